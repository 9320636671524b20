#include "UrlComponents.h"

#include "InternetException.h"

#include "Http/Url.h"

#include "ERRORS.h"

void CUrlComponents::Crack(const char* url)
{
    NOBJ_ASSERT(url != nullptr);
    Http::CUrl parts;
    Http::CError error;
    if (!Http::SplitUrl(url, parts, error))
        ThrowInternetException(error);
    *this = CUrlComponents();
    m_scheme = parts.scheme.c_str();
    m_port = parts.port;
    m_schemeNumber = parts.scheme == "https" ? kSchemeHttps : kSchemeHttp;
    m_host = parts.host.c_str();
    m_path = parts.path.c_str();
    m_userName = parts.user.c_str();
    m_password = parts.password.c_str();
    m_extraInfo = parts.query.c_str();
}
