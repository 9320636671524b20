// Number texts in files, drawings and protocols are read and written in the
// "C" locale, whatever the user's locale says: for the calls of libraries
// that print or read numbers under the thread's locale (printf, strtod).
#pragma once

#include <locale.h>

namespace Unicode {

// The "C" locale of every category, made once.
locale_t CLocale();

// Holds the "C" locale for the calling thread while it lives; the thread's
// own locale comes back at its end. Outside it the user's locale stays, for
// what the user sees and types.
class CCLocaleScope {
public:
    CCLocaleScope();
    ~CCLocaleScope();
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_saved;
};

} // namespace Unicode
