#include "Unicode/CLocale.h"

namespace Unicode {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

CCLocaleScope::CCLocaleScope() : m_saved(uselocale(CLocale()))
{
}

CCLocaleScope::~CCLocaleScope()
{
    uselocale(m_saved);
}

} // namespace Unicode
