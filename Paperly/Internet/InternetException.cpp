#include "InternetException.h"

#include <iterator>

using NObj::CUnicodeString;

NObj::CError ERR_SH_INTERNET_BAD_URL(u"ERR_SH_INTERNET_BAD_URL", 1);
NObj::CError ERR_SH_INTERNET_BAD_REQUEST(u"ERR_SH_INTERNET_BAD_REQUEST", 1);
NObj::CError ERR_SH_INTERNET_RESOLVE(u"ERR_SH_INTERNET_RESOLVE", 1);
NObj::CError ERR_SH_INTERNET_CONNECT(u"ERR_SH_INTERNET_CONNECT", 1);
NObj::CError ERR_SH_INTERNET_CONNECT_TIMEOUT(u"ERR_SH_INTERNET_CONNECT_TIMEOUT", 1);
NObj::CError ERR_SH_INTERNET_STALLED(u"ERR_SH_INTERNET_STALLED", 1);
NObj::CError ERR_SH_INTERNET_TIMEOUT(u"ERR_SH_INTERNET_TIMEOUT", 1);
NObj::CError ERR_SH_INTERNET_TOO_LARGE(u"ERR_SH_INTERNET_TOO_LARGE", 1);
NObj::CError ERR_SH_INTERNET_TLS(u"ERR_SH_INTERNET_TLS", 1);
NObj::CError ERR_SH_INTERNET_REDIRECT(u"ERR_SH_INTERNET_REDIRECT", 1);
NObj::CError ERR_SH_INTERNET_ABORTED(u"ERR_SH_INTERNET_ABORTED", 0);
NObj::CError ERR_SH_INTERNET_TRANSFER(u"ERR_SH_INTERNET_TRANSFER", 1);

namespace {

// Seconds, with a fraction only where the bound has one.
CUnicodeString Seconds(int64_t milliseconds)
{
    if (milliseconds % 1000 == 0)
        return NObj::UnicodeStr(static_cast<long long>(milliseconds / 1000));
    return NObj::UnicodeStr(static_cast<double>(milliseconds) / 1000.0);
}

} // namespace

const NObj::CError& CInternetException::GetError() const
{
    // In the order of the codes.
    static const NObj::CError* const errors[] = {
        &ERR_SH_INTERNET_TRANSFER,        &ERR_SH_INTERNET_BAD_URL,  &ERR_SH_INTERNET_RESOLVE,
        &ERR_SH_INTERNET_CONNECT,         &ERR_SH_INTERNET_CONNECT_TIMEOUT, &ERR_SH_INTERNET_STALLED,
        &ERR_SH_INTERNET_TIMEOUT,         &ERR_SH_INTERNET_TOO_LARGE, &ERR_SH_INTERNET_TLS,
        &ERR_SH_INTERNET_REDIRECT,        &ERR_SH_INTERNET_ABORTED,  &ERR_SH_INTERNET_TRANSFER,
        &ERR_SH_INTERNET_BAD_REQUEST,
    };
    const auto code = static_cast<std::size_t>(m_error.code);
    return code < std::size(errors) ? *errors[code] : ERR_SH_INTERNET_TRANSFER;
}

CUnicodeString CInternetException::GetDetails() const
{
    return CUnicodeString(m_error.text.c_str(), 65001);
}

CUnicodeString CInternetException::GetMessageText() const
{
    using Http::TErrorCode;
    switch (m_error.code) {
    case TErrorCode::connectTimeout:
    case TErrorCode::stalled:
    case TErrorCode::timedOut:
        return GetError().SubstParam(Seconds(m_error.limit));
    case TErrorCode::tooLarge:
        return GetError().SubstParam(NObj::UnicodeStr(static_cast<long long>(m_error.limit)));
    default:
        return GetError().SubstParam(GetDetails());
    }
}

void ThrowInternetException(const Http::CError& error)
{
    throw new CInternetException(error);
}
