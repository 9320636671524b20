// The date formatter of the user's locale.

#include "LocaleDate.h"

#include "SystemSeam.h"

#include <optional>

using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

struct CTokenEntry {
    const char16_t* text;
    int code;
    int length;
};

// In the order tried at a picture position: the longest token first.
constexpr CTokenEntry kTokens[] = {
    {u"dddd", dtDayName, 4}, {u"ddd", dtShortDayName, 3}, {u"dd", dtDay2, 2},      {u"d", dtDay, 1},
    {u"MMMM", dtMonthName, 4}, {u"MMM", dtShortMonthName, 3}, {u"MM", dtMonth2, 2}, {u"M", dtMonth, 1},
    {u"yyyy", dtYear4, 4},   {u"yy", dtYear2, 2},           {u"y", dtYear, 1},      {u"gg", dtEra, 2},
};

CUnicodeString TwoDigits(int value)
{
    if (value < 0 || value > 99)
        return CUnicodeString::Sprintf(u"%02d", value);
    const char16_t digits[3] = {char16_t(u'0' + value / 10), char16_t(u'0' + value % 10), 0};
    return CUnicodeString(digits);
}

} // namespace

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int CenturyYear(int year)
{
    if (year >= 100)
        return year;
    return year + (year >= 30 ? 1900 : 2000);
}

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
        if (m_picture[m_pos] == t.text[0] && m_picture.CompareSubstr(m_pos, t.text, t.length) == 0) {
            code = t.code;
            m_pos += t.length;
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
    std::optional<CDateNames> names;
    auto localeNames = [&]() -> const CDateNames& {
        if (!names)
            names = LocaleDateNames();
        return *names;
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
