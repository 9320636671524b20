// The date formatter of the user's locale.

#include "LocaleDate.h"

#include "SystemSeam.h"

using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

struct CTokenEntry {
    const char16_t* text;
    int code;
};

// In the order tried at a picture position: the longest token first.
constexpr CTokenEntry kTokens[] = {
    {u"dddd", dtDayName}, {u"ddd", dtShortDayName}, {u"dd", dtDay2},      {u"d", dtDay},
    {u"MMMM", dtMonthName}, {u"MMM", dtShortMonthName}, {u"MM", dtMonth2}, {u"M", dtMonth},
    {u"yyyy", dtYear4},   {u"yy", dtYear2},           {u"y", dtYear},      {u"gg", dtEra},
};

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

CUnicodeString TwoDigits(int value)
{
    return CUnicodeString::Sprintf(u"%02d", value);
}

} // namespace

CUnicodeString GetDateFormatToken(int code)
{
    for (const CTokenEntry& t : kTokens)
        if (t.code == code)
            return t.text;
    return CUnicodeString();
}

CDatePicture::CDatePicture(const CUnicodeString& picture) : m_picture(picture) {}

bool CDatePicture::Next(int& code, CUnicodeString& literal)
{
    if (AtEnd())
        return false;
    for (const CTokenEntry& t : kTokens) {
        const int n = CUnicodeString(t.text).Length();
        if (m_picture.CompareSubstr(m_pos, t.text, n) == 0) {
            code = t.code;
            m_pos += n;
            return true;
        }
    }
    code = dtLiteral;
    literal = CUnicodeString();
    const int length = m_picture.Length();
    if (m_picture[m_pos] != u'\'') {
        literal += m_picture[m_pos++];
        return true;
    }
    // Quoted text up to the closing quote (or the end); a doubled quote,
    // inside or outside, is one quote.
    ++m_pos;
    if (m_pos < length && m_picture[m_pos] == u'\'') {
        literal += u'\'';
        ++m_pos;
        return true;
    }
    while (m_pos < length) {
        const char16_t c = m_picture[m_pos++];
        if (c != u'\'') {
            literal += c;
        } else if (m_pos < length && m_picture[m_pos] == u'\'') {
            literal += u'\'';
            ++m_pos;
        } else {
            break;
        }
    }
    return true;
}

bool CDatePicture::HasDayNumber(const CUnicodeString& picture)
{
    CDatePicture walk(picture);
    int code = 0;
    CUnicodeString literal;
    while (walk.Next(code, literal))
        if (code == dtDay || code == dtDay2)
            return true;
    return false;
}

CDateNames LocaleDateNames()
{
    const NObj::SystemSeam::CLocaleDefaults locale = NObj::SystemSeam::LocaleDefaults();
    CDateNames names;
    for (int m = 0; m < 12; ++m) {
        names.months[m] = locale.nominativeMonthNames[m];
        names.genitiveMonths[m] = locale.monthNames[m];
        names.shortMonths[m] = locale.shortMonthNames[m];
    }
    for (int d = 0; d < 7; ++d) {
        names.days[d] = locale.dayNames[d];
        names.shortDays[d] = locale.shortDayNames[d];
    }
    return names;
}

bool IsValidCalendarDate(const SYSTEMTIME& date)
{
    return date.wYear >= 1601 && date.wYear <= 30827 && date.wMonth >= 1 && date.wMonth <= 12 &&
           date.wDay >= 1 && date.wDay <= DaysInMonth(date.wYear, date.wMonth);
}

int DayOfWeek(const SYSTEMTIME& date)
{
    static constexpr int shift[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = date.wYear;
    if (date.wMonth < 3)
        --y;
    return (y + y / 4 - y / 100 + y / 400 + shift[date.wMonth - 1] + date.wDay) % 7;
}

bool FormatLocaleDate(const SYSTEMTIME& date, const CUnicodeString& picture, CUnicodeString& text)
{
    text = CUnicodeString();
    if (!IsValidCalendarDate(date))
        return false;
    CDateNames names;
    bool haveNames = false;
    auto localeNames = [&]() -> const CDateNames& {
        if (!haveNames) {
            names = LocaleDateNames();
            haveNames = true;
        }
        return names;
    };
    const int month = date.wMonth - 1;
    CDatePicture walk(picture);
    int code = 0;
    CUnicodeString literal;
    while (walk.Next(code, literal)) {
        switch (code) {
        case dtDay: text += NObj::UnicodeStr(int(date.wDay)); break;
        case dtDay2: text += TwoDigits(date.wDay); break;
        case dtShortDayName: text += localeNames().shortDays[DayOfWeek(date)]; break;
        case dtDayName: text += localeNames().days[DayOfWeek(date)]; break;
        case dtMonth: text += NObj::UnicodeStr(int(date.wMonth)); break;
        case dtMonth2: text += TwoDigits(date.wMonth); break;
        case dtShortMonthName: text += localeNames().shortMonths[month]; break;
        case dtMonthName:
            text += CDatePicture::HasDayNumber(picture) ? localeNames().genitiveMonths[month]
                                                        : localeNames().months[month];
            break;
        case dtYear: text += NObj::UnicodeStr(date.wYear % 100); break;
        case dtYear2: text += TwoDigits(date.wYear % 100); break;
        case dtYear4: text += CUnicodeString::Sprintf(u"%04d", int(date.wYear)); break;
        case dtEra: break;
        default: text += literal; break;
        }
    }
    return true;
}
