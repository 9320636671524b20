#pragma once
// One HTTP request run to its end on the calling thread, over libcurl.
//
// Every request is HTTP/1.1 with the caller's agent and "Pragma: no-cache",
// keeps no cookies, goes to the scheme and port its address names, verifies
// the TLS peer and host name, follows at most a few redirections and only to
// http or https, and goes through the proxy the environment names
// (http_proxy, https_proxy, no_proxy). Each bound below ends it with its own
// error; Abort ends it from any thread.

#include "Http/Error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Http {

struct CLimits {
    std::chrono::milliseconds connect{15000};
    // Nothing sent or received for this long.
    std::chrono::milliseconds stall{30000};
    std::chrono::milliseconds total{300000};
    // The reply's body.
    int64_t maxBytes = 256LL * 1024 * 1024;
    int maxRedirects = 5;
};

struct CCredentials {
    std::string user, password;
    bool IsSet() const { return !user.empty(); }
};

struct CRequest {
    std::string url;
    std::string verb = "GET";
    // Whole header lines without line ends ("Name: value").
    std::vector<std::string> headers;
    // Sent as one Accept header; none when empty.
    std::vector<std::string> acceptTypes;
    std::string body;
    std::string agent;
    CLimits limits;
    // For the server, and for the proxy. While server credentials are set,
    // redirections may only lead to https.
    CCredentials credentials, proxyCredentials;
    // Certificates (PEM) trusted instead of the system's; empty: the system's.
    std::string caFile;
};

struct CEvents {
    // The request went out and the reply began.
    std::function<void()> sent;
    // A piece of the reply's body; false ends the transfer as aborted.
    std::function<bool(const char* data, std::size_t size)> chunk;
};

class CTransfer {
public:
    CTransfer();
    ~CTransfer();
    CTransfer(const CTransfer&) = delete;
    CTransfer& operator=(const CTransfer&) = delete;

    // True when a reply arrived, whatever its status; false with Error() set.
    // Redirections are followed: the status is the last reply's.
    bool Perform(const CRequest& request, const CEvents& events);

    // Any thread, also before Perform: the running or next Perform ends at
    // once as aborted, until Rearm.
    void Abort();
    bool IsAborted() const { return m_aborted.load(); }
    void Rearm() { m_aborted.store(false); }

    int StatusCode() const { return m_status; }
    // The reason phrase of the status line, as sent.
    const std::string& StatusText() const { return m_statusText; }
    const CError& Error() const { return m_error; }

private:
    struct CRun;

    std::atomic<bool> m_aborted{false};
    int m_status = 0;
    std::string m_statusText;
    CError m_error;
    // The multi handle lives as long as the object, so that Abort can always
    // wake a running Perform.
    void* m_multi = nullptr;
    void* m_easy = nullptr;
};

} // namespace Http
