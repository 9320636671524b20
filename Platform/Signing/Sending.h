#pragma once
// A container posted to a server.

#include <cstdint>
#include <string>
#include <string_view>

namespace Signing {

// POSTs the container, byte for byte, to the http or https address. S_OK for
// a reply of status 2xx; E_INVALIDARG for an address that is none; E_FAIL
// with the reason for anything else.
int32_t SendContainer(std::string_view container, const std::string& address, std::string& reason);

} // namespace Signing
