#pragma once
// The parts of a request's address, 8-bit as the address was given.

#include "String.h"

#include <cstdint>

// The scheme numbers of the parts.
enum : int { kSchemeHttp = 3, kSchemeHttps = 4 };

class CUrlComponents {
public:
    // Throws CInternetException for anything but an absolute http or https
    // address; a null address is an internal error.
    void Crack(const char* url);

    bool IsSecure() const { return m_schemeNumber == kSchemeHttps; }

    NObj::CString m_scheme;
    uint16_t m_port = 0;
    int m_schemeNumber = 0;
    NObj::CString m_host;
    NObj::CString m_path;
    NObj::CString m_userName;
    NObj::CString m_password;
    // The query with its leading "?"; empty when there is none.
    NObj::CString m_extraInfo;
};
