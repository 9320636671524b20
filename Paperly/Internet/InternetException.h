#pragma once
// The exception of a request that brought no reply: the transport's error
// code, its own English details and the bound that was reached. Its message
// text is a named message of the resource modules for each code.

#include "Http/Error.h"

#include "Exceptions.h"
#include "Messages.h"
#include "String.h"

extern NObj::CError ERR_SH_INTERNET_BAD_URL;
extern NObj::CError ERR_SH_INTERNET_BAD_REQUEST;
extern NObj::CError ERR_SH_INTERNET_RESOLVE;
extern NObj::CError ERR_SH_INTERNET_CONNECT;
extern NObj::CError ERR_SH_INTERNET_CONNECT_TIMEOUT;
extern NObj::CError ERR_SH_INTERNET_STALLED;
extern NObj::CError ERR_SH_INTERNET_TIMEOUT;
extern NObj::CError ERR_SH_INTERNET_TOO_LARGE;
extern NObj::CError ERR_SH_INTERNET_TLS;
extern NObj::CError ERR_SH_INTERNET_REDIRECT;
extern NObj::CError ERR_SH_INTERNET_ABORTED;
extern NObj::CError ERR_SH_INTERNET_TRANSFER;

class CInternetException : public NObj::CException {
public:
    explicit CInternetException(const Http::CError& error) : m_error(error) {}
    NObj::CUnicodeString GetMessageText() const override;

    Http::TErrorCode GetErrorCode() const { return m_error.code; }
    // The transport's details, in English.
    NObj::CUnicodeString GetDetails() const;
    // The named message of the code.
    const NObj::CError& GetError() const;

private:
    Http::CError m_error;
};

[[noreturn]] void ThrowInternetException(const Http::CError& error);
