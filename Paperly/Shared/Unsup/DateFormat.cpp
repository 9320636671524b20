// Date formats, patterns and the reading and writing of dates by them.

#include "DateFormat.h"

#include "DateParser.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "SystemSeam.h"

using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

NObj::CError ERR_QW_INCORRECT_YEAR_LENGTH(u"ERR_QW_INCORRECT_YEAR_LENGTH", 0);

namespace {

constexpr char16_t kEnDash = u'\u2013';
// The most characters the system's date formatting writes.
constexpr int kMaxDateText = 127;

// Reads a date pattern from the start, a token or a separator at a time.
class CPatternReader {
public:
    explicit CPatternReader(const CUnicodeString& pattern) : m_pattern(pattern) {}

    bool Token(const char16_t* token)
    {
        const int n = CUnicodeString(token).Length();
        if (m_pattern.CompareSubstr(m_pos, token, n) != 0)
            return false;
        m_pos += n;
        return true;
    }

    bool Year(int& yearSize)
    {
        if (Token(u"yyyy"))
            yearSize = 4;
        else if (Token(u"yy"))
            yearSize = 2;
        else
            return false;
        return true;
    }

    // One character, or one character in single quotes; never a pattern
    // character.
    bool Separator(CUnicodeString& separator)
    {
        const int length = m_pattern.Length();
        if (m_pos >= length)
            return false;
        char16_t c = m_pattern[m_pos];
        int used = 1;
        if (c == u'\'') {
            if (m_pos + 2 >= length || m_pattern[m_pos + 2] != u'\'')
                return false;
            c = m_pattern[m_pos + 1];
            used = 3;
        }
        if (c == u'y' || c == u'M' || c == u'd' || c == u'\'')
            return false;
        separator = CUnicodeString(c, 1);
        m_pos += used;
        return true;
    }

    // A second separator, which must equal the first.
    bool SameSeparator(const CUnicodeString& first)
    {
        CUnicodeString second;
        return Separator(second) && second == first;
    }

private:
    const CUnicodeString& m_pattern;
    int m_pos = 0;
};

} // namespace

CDateFormatInfo::CDateFormatInfo()
{
    SetDefault();
}

CDateFormatInfo::CDateFormatInfo(int order_, int yearSize_, const CUnicodeString& separator_)
    : order(order_), yearSize(yearSize_), separator(separator_)
{
}

void CDateFormatInfo::SetDefault()
{
    order = doDayMonthYear;
    yearSize = 4;
    const char16_t c = NObj::SystemSeam::LocaleSeparators().dateSeparator;
    separator = c ? CUnicodeString(c, 1) : CUnicodeString();
}

CUnicodeString GetDateSeparatorChars()
{
    return u"/.-";
}

CUnicodeString DateFormatToPattern(const CDateFormatInfo& info)
{
    const CUnicodeString sep = info.separator.IsEmpty() || info.separator == CUnicodeString(kEnDash, 1)
                                   ? CUnicodeString(u"-")
                                   : info.separator;
    // The year size comes from form files: a user-level error, not a fault.
    if (info.yearSize != 2 && info.yearSize != 4) {
        NObj::GenerateCheck(ERR_QW_INCORRECT_YEAR_LENGTH);
        return CUnicodeString();
    }
    const CUnicodeString year = info.yearSize == 4 ? u"yyyy" : u"yy";
    switch (info.order) {
    case doDayMonthYear: return u"dd" + sep + u"MM" + sep + year;
    case doMonthDayYear: return u"MM" + sep + u"dd" + sep + year;
    case doYearMonthDay: return year + sep + u"MM" + sep + u"dd";
    case doYearMonth: return year + sep + u"MM";
    default: NOBJ_ASSERT(!"unknown date order"); return CUnicodeString();
    }
}

bool PatternToDateFormat(const CUnicodeString& pattern, CDateFormatInfo& info)
{
    // Every field is read on success, so the locale's default is not needed.
    CDateFormatInfo result(doDayMonthYear, 4, CUnicodeString());
    CPatternReader read(pattern);
    bool ok = false;
    if (pattern.CompareSubstr(0, u"dd", 2) == 0) {
        result.order = doDayMonthYear;
        ok = read.Token(u"dd") && read.Separator(result.separator) && read.Token(u"MM") &&
             read.SameSeparator(result.separator) && read.Year(result.yearSize);
    } else if (pattern.CompareSubstr(0, u"MM", 2) == 0) {
        result.order = doMonthDayYear;
        ok = read.Token(u"MM") && read.Separator(result.separator) && read.Token(u"dd") &&
             read.SameSeparator(result.separator) && read.Year(result.yearSize);
    } else if (pattern.CompareSubstr(0, u"yy", 2) == 0 && pattern.Length() > 7) {
        result.order = doYearMonthDay;
        ok = read.Year(result.yearSize) && read.Separator(result.separator) && read.Token(u"MM") &&
             read.SameSeparator(result.separator) && read.Token(u"dd");
    } else if (pattern.CompareSubstr(0, u"yy", 2) == 0) {
        result.order = doYearMonth;
        ok = read.Year(result.yearSize) && read.Separator(result.separator) && read.Token(u"MM");
    }
    if (ok)
        info = result;
    return ok;
}

CUnicodeString FormatDate(const SYSTEMTIME& date, const CUnicodeString& pattern)
{
    CUnicodeString text;
    if (!FormatLocaleDate(date, pattern, text) || text.Length() > kMaxDateText)
        return CUnicodeString();
    return text;
}

bool ParseDate(const CUnicodeString& text, const CUnicodeString& pattern, SYSTEMTIME& date)
{
    CUnicodeString readText = text;
    readText.ReplaceAll(kEnDash, u'-');
    CUnicodeString readPattern = pattern;
    // A year-month pattern as DateFormatToPattern writes it (an en dash read
    // as "-") names the first of the month.
    CDateFormatInfo info(doDayMonthYear, 4, CUnicodeString());
    if (PatternToDateFormat(pattern, info) && info.order == doYearMonth) {
        const CUnicodeString canonical = DateFormatToPattern(info);
        CUnicodeString plain = pattern;
        plain.ReplaceAll(kEnDash, u'-');
        if (plain == canonical) {
            const char16_t sep = canonical[info.yearSize];
            readPattern = canonical + sep + u"dd";
            readText += sep;
            readText += u"01";
        }
    }
    CDateParser parser(readPattern, readText);
    if (!parser.Parse())
        return false;
    date = parser.GetDate();
    return true;
}

bool IsEarlierDate(const SYSTEMTIME& first, const SYSTEMTIME& second)
{
    if (first.wYear != second.wYear)
        return first.wYear < second.wYear;
    if (first.wMonth != second.wMonth)
        return first.wMonth < second.wMonth;
    return first.wDay < second.wDay;
}

bool SameDay(const SYSTEMTIME& first, const SYSTEMTIME& second)
{
    return first.wYear == second.wYear && first.wMonth == second.wMonth && first.wDay == second.wDay;
}
