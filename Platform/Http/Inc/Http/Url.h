#pragma once
// Splitting an address into its parts, as the transfer will use them.

#include "Http/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Http {

struct CUrl {
    std::string scheme; // "http" or "https"
    std::string host;
    uint16_t port = 0;  // the address's own, else the scheme's
    std::string user, password;
    std::string path;   // "/" at least
    std::string query;  // with its leading "?"; empty when there is none
    // The whole address with spaces and bytes outside ASCII percent-encoded
    // (escapes already there are kept).
    std::string normalized;
};

// False, with error (badUrl), unless text is an absolute http or https address.
bool SplitUrl(std::string_view text, CUrl& url, CError& error);

} // namespace Http
