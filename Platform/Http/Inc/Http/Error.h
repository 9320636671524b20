#pragma once
// Why a request did not bring a reply. Every bound of a transfer has its own
// code, so that callers can say which one was reached.

#include <cstdint>
#include <string>

namespace Http {

enum class TErrorCode : int {
    none = 0,
    badUrl = 1,         // not an absolute http or https address
    resolve = 2,        // the host name (or the proxy's) is unknown
    connect = 3,        // refused or unreachable
    connectTimeout = 4, // no connection within the connect bound
    stalled = 5,        // nothing moved for the stall bound
    timedOut = 6,       // the whole transfer took longer than its bound
    tooLarge = 7,       // the reply's body exceeds the size bound
    tls = 8,            // the secure connection failed or the peer is not trusted
    redirect = 9,       // too many redirections, or one to a scheme not allowed
    aborted = 10,       // stopped by the caller
    transfer = 11,      // any other failure while sending or receiving
    badRequest = 12,    // a verb or header line that would change the request's form
};

struct CError {
    TErrorCode code = TErrorCode::none;
    // What happened, in English, for details and logs.
    std::string text;
    // The bound that was reached: milliseconds, or bytes for tooLarge; else 0.
    int64_t limit = 0;
};

} // namespace Http
