// The locales a script may switch to: their number and date texts.

#include "Automation/Conversion.h"
#include "Automation/Dispatch.h"

namespace Automation {

namespace {

struct SKnownLocale {
    int32_t lcid;
    const char16_t* tag;
    const char16_t* language;  // the tag without its country, for "lt" and the like
};

constexpr SKnownLocale kLocales[] = {
    {1033, u"en-us", u"en"},
    {2057, u"en-gb", nullptr},
    {1063, u"lt-lt", u"lt"},
    {1031, u"de-de", u"de"},
};

SLocale English() { return SLocale{}; }

SLocale British() {
    SLocale l;
    l.lcid = 2057;
    l.dateOrder = EDateOrder::DayMonthYear;
    l.twelveHourClock = false;
    l.currencySymbol = u"\u00A3";
    l.negativeCurrencyOrder = 1;
    l.longDatePattern = u"dd MMMM yyyy";
    return l;
}

SLocale Lithuanian() {
    SLocale l;
    l.lcid = 1063;
    l.decimalSeparator = u',';
    l.groupSeparator = u'\u00A0';
    l.dateSeparator = u'-';
    l.dateOrder = EDateOrder::YearMonthDay;
    l.twelveHourClock = false;
    l.currencySymbol = u"\u20AC";
    l.currencyOrder = 3;
    l.negativeCurrencyOrder = 8;
    l.longDatePattern = u"yyyy 'm.' MMMM d 'd.'";
    l.genitiveMonthNames = {u"sausio", u"vasario", u"kovo", u"baland\u017Eio", u"gegu\u017E\u0117s",
                            u"bir\u017Eelio", u"liepos", u"rugpj\u016B\u010Dio", u"rugs\u0117jo", u"spalio",
                            u"lapkri\u010Dio", u"gruod\u017Eio"};
    l.monthNames = {u"sausis",  u"vasaris", u"kovas",   u"balandis", u"gegu\u017E\u0117",  u"bir\u017Eelis",
                    u"liepa",   u"rugpj\u016Btis", u"rugs\u0117jis", u"spalis", u"lapkritis", u"gruodis"};
    l.dayNames = {u"sekmadienis",  u"pirmadienis", u"antradienis",  u"tre\u010Diadienis",
                  u"ketvirtadienis", u"penktadienis", u"\u0161e\u0161tadienis"};
    return l;
}

SLocale German() {
    SLocale l;
    l.lcid = 1031;
    l.decimalSeparator = u',';
    l.groupSeparator = u'.';
    l.dateSeparator = u'.';
    l.dateOrder = EDateOrder::DayMonthYear;
    l.twelveHourClock = false;
    l.currencySymbol = u"\u20AC";
    l.currencyOrder = 3;
    l.negativeCurrencyOrder = 8;
    l.longDatePattern = u"dddd, d. MMMM yyyy";
    l.monthNames = {u"Januar", u"Februar", u"M\u00E4rz",     u"April",   u"Mai",      u"Juni",
                    u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
    l.dayNames = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"};
    return l;
}

} // namespace

bool FindLocale(int32_t lcid, SLocale& locale) {
    switch (lcid) {
    case 1033: locale = English(); return true;
    case 2057: locale = British(); return true;
    case 1063: locale = Lithuanian(); return true;
    case 1031: locale = German(); return true;
    default: return false;
    }
}

int32_t LcidOfTag(std::u16string_view tag) {
    for (const auto& l : kLocales)
        if (NamesEqual(tag, l.tag) || (l.language && NamesEqual(tag, l.language)))
            return l.lcid;
    return 0;
}

} // namespace Automation
