// The date parser.

#include "DateParser.h"

#include "ERRORS.h"

#include <algorithm>

using NObj::CUnicodeString;

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

CDateParser::CDateParser(const CUnicodeString& pattern, const CUnicodeString& text) : m_pattern(pattern), m_text(text)
{
}

bool CDateParser::Parse()
{
    m_date = {};
    m_textPos = 0;
    bool read = true;
    CDatePicture picture(m_pattern);
    int code = 0;
    CUnicodeString literal;
    while (read && m_textPos < m_text.Length() && picture.Next(code, literal)) {
        switch (code) {
        case dtDay: read = readVariableNumber(m_date.wDay); break;
        case dtDay2: read = readNumber(2, m_date.wDay); break;
        case dtShortDayName:
            loadNames();
            read = readName(m_shortDays) != nullptr;
            break;
        case dtDayName:
            loadNames();
            read = readName(m_days) != nullptr;
            break;
        case dtMonth: read = readVariableNumber(m_date.wMonth); break;
        case dtMonth2: read = readNumber(2, m_date.wMonth); break;
        case dtShortMonthName: {
            loadNames();
            const CName* name = readName(m_shortMonths);
            read = name != nullptr;
            if (name)
                m_date.wMonth = static_cast<uint16_t>(name->number);
            break;
        }
        case dtMonthName: read = readMonthName(); break;
        case dtYear: read = readYear(0); break;
        case dtYear2: read = readYear(2); break;
        case dtYear4: read = readYear(4); break;
        case dtEra: read = NOBJ_ASSERT(!"era token in a date pattern"); break;
        default:
            read = m_text.CompareSubstr(m_textPos, literal, literal.Length()) == 0;
            if (read)
                m_textPos += literal.Length();
            break;
        }
    }
    CUnicodeString check;
    if (!read || m_textPos != m_text.Length() || !FormatLocaleDate(m_date, m_pattern, check)) {
        m_date = {};
        return false;
    }
    return true;
}

bool CDateParser::readNumber(int digits, uint16_t& field)
{
    if (m_text.Length() - m_textPos < digits)
        return false;
    unsigned value = 0;
    for (int i = 0; i < digits; ++i) {
        const char16_t c = m_text[m_textPos + i];
        // Digits only: no blank, no sign.
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - u'0');
    }
    field = static_cast<uint16_t>(value);
    m_textPos += digits;
    return true;
}

bool CDateParser::readVariableNumber(uint16_t& field)
{
    const bool two = m_textPos + 1 < m_text.Length() && IsDigit(m_text[m_textPos + 1]);
    return readNumber(two ? 2 : 1, field);
}

bool CDateParser::readYear(int digits)
{
    if (!(digits ? readNumber(digits, m_date.wYear) : readVariableNumber(m_date.wYear)))
        return false;
    m_date.wYear = uint16_t(CenturyYear(m_date.wYear));
    return true;
}

const CDateParser::CName* CDateParser::readName(const TNames& names)
{
    for (const CName& name : names)
        if (!name.text.IsEmpty() && m_text.CompareSubstr(m_textPos, name.text, name.text.Length()) == 0) {
            m_textPos += name.text.Length();
            return &name;
        }
    return nullptr;
}

bool CDateParser::readMonthName()
{
    loadNames();
    // The i-th long name, then the i-th genitive name, from the longest on.
    for (int i = 0; i < m_months.Size(); ++i)
        for (const CName* name : {&m_months[i], &m_genitiveMonths[i]})
            if (!name->text.IsEmpty() &&
                m_text.CompareSubstr(m_textPos, name->text, name->text.Length()) == 0) {
                m_textPos += name->text.Length();
                m_date.wMonth = static_cast<uint16_t>(name->number);
                return true;
            }
    return false;
}

void CDateParser::loadNames()
{
    if (m_namesLoaded)
        return;
    m_namesLoaded = true;
    const CDateNames names = LocaleDateNames();
    for (int m = 0; m < 12; ++m) {
        m_genitiveMonths.Add({names.genitiveMonths[m], m + 1});
        m_months.Add({names.months[m], m + 1});
        m_shortMonths.Add({names.shortMonths[m], m + 1});
    }
    for (int d = 0; d < 7; ++d) {
        m_days.Add({names.days[d], 0});
        m_shortDays.Add({names.shortDays[d], 0});
    }
    for (TNames* list : {&m_days, &m_shortDays, &m_genitiveMonths, &m_months, &m_shortMonths})
        sortLongestFirst(*list);
}

void CDateParser::sortLongestFirst(TNames& names)
{
    // A name that begins another ("Jun" of "June") must come after it.
    std::stable_sort(names.begin(), names.end(),
                     [](const CName& a, const CName& b) { return a.text.Length() > b.text.Length(); });
}
