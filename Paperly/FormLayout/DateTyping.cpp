// What the user types into a date field's editor.

#include "DateTyping.h"

#include "LocaleDate.h"

#include <algorithm>
#include <utility>

using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

// Typed between the parts whatever the picture writes there: the usual date
// separators, so that 03/12/1985 fills a dd.MM.yyyy field too.
constexpr const char16_t* kSeparators = u" .,/-:\u2013";

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int DigitsValue(const CUnicodeString& digits)
{
    int value = 0;
    for (int i = 0; i < digits.Length(); ++i)
        value = value * 10 + (digits[i] - u'0');
    return value;
}

} // namespace

CDateTyping::CDateTyping(const CUnicodeString& picture) : m_genitive(CDatePicture::HasDayNumber(picture))
{
    CDatePicture walk(picture);
    int code = 0;
    CUnicodeString literal;
    while (walk.Next(code, literal)) {
        if (code == dtEra)
            continue;
        m_items.push_back({code, code == dtLiteral ? literal : CUnicodeString()});
        const int item = int(m_items.size()) - 1;
        switch (code) {
        case dtDay:
        case dtDay2:
            m_parts.push_back({item, pkDay, code, 2, 1});
            break;
        case dtMonth:
        case dtMonth2:
        case dtShortMonthName:
        case dtMonthName:
            m_parts.push_back({item, pkMonth, code, 2, 1});
            break;
        case dtYear:
        case dtYear2:
            m_parts.push_back({item, pkYear, code, 2, 2000});
            break;
        case dtYear4:
            m_parts.push_back({item, pkYear, code, 4, 2000});
            break;
        default:
            break;
        }
    }
}

void CDateTyping::SetDate(const SYSTEMTIME& date)
{
    for (CPart& part : m_parts)
        part.value = part.kind == pkDay ? date.wDay : part.kind == pkMonth ? date.wMonth : date.wYear;
    m_typed = CUnicodeString();
    m_justEnded = false;
    m_changed = false;
}

int CDateTyping::firstDigitEnds(const CPart& part) const
{
    // The first digit above which no two-digit day or month begins.
    return part.kind == pkDay ? 3 : part.kind == pkMonth ? 1 : 9;
}

CDateTyping::TTyped CDateTyping::Type(char16_t c)
{
    if (m_parts.empty())
        return tyRefused;
    if (IsDigit(c)) {
        m_typed += c;
        m_changed = true;
        m_justEnded = false;
        CPart& part = current();
        const bool ended =
            m_typed.Length() >= part.width || (m_typed.Length() == 1 && c - u'0' > firstDigitEnds(part));
        if (!ended)
            return tyTyped;
        Finish();
        if (m_current + 1 == GetPartCount())
            return tyLastDone;
        ++m_current;
        m_justEnded = true;
        return tyTyped;
    }
    bool separator = CUnicodeString(kSeparators).CharPos(c) >= 0;
    for (const CItem& item : m_items)
        separator = separator || (item.code == dtLiteral && item.literal.CharPos(c) >= 0);
    if (!separator)
        return tyRefused;
    if (std::exchange(m_justEnded, false))
        return tyTyped;
    Finish();
    m_current = std::min(m_current + 1, GetPartCount() - 1);
    return tyTyped;
}

bool CDateTyping::Backspace()
{
    if (!IsTyping())
        return false;
    m_typed.StrDel(m_typed.Length() - 1);
    return true;
}

void CDateTyping::Finish()
{
    if (!IsTyping())
        return;
    CPart& part = current();
    const int value = DigitsValue(m_typed);
    part.value = part.kind == pkYear ? CenturyYear(value) : value;
    m_typed = CUnicodeString();
}

void CDateTyping::Step(int delta)
{
    if (m_parts.empty())
        return;
    Finish();
    m_changed = true;
    m_justEnded = false;
    CPart& part = current();
    if (part.kind == pkYear) {
        part.value = std::clamp(part.value + delta, 1601, 9999);
        return;
    }
    int count = 12;
    if (part.kind == pkDay) {
        count = 31;
        SYSTEMTIME date{};
        if (GetDate(date, date) || (date.wMonth >= 1 && date.wMonth <= 12))
            count = DaysInMonth(std::max<int>(date.wYear, 1), date.wMonth);
    }
    const int from = std::clamp(part.value, 1, count) - 1;
    part.value = ((from + delta) % count + count) % count + 1;
}

void CDateTyping::MovePart(int delta)
{
    SelectPart(m_current + delta);
}

void CDateTyping::SelectPart(int part)
{
    if (m_parts.empty())
        return;
    Finish();
    m_justEnded = false;
    m_current = std::clamp(part, 0, GetPartCount() - 1);
}

void CDateTyping::SelectPartAt(int textPosition)
{
    int part = 0;
    while (part + 1 < GetPartCount()) {
        int start = 0, length = 0;
        GetPartSpan(part, start, length);
        if (textPosition <= start + length)
            break;
        ++part;
    }
    SelectPart(part);
}

bool CDateTyping::GetDate(const SYSTEMTIME& base, SYSTEMTIME& date) const
{
    date = base;
    bool hasDay = false;
    for (int i = 0; i < GetPartCount(); ++i) {
        const CPart& part = m_parts[size_t(i)];
        int value = part.value;
        if (i == m_current && IsTyping())
            value = part.kind == pkYear ? CenturyYear(DigitsValue(m_typed)) : DigitsValue(m_typed);
        const auto field = uint16_t(std::clamp(value, 0, 0xFFFF));
        if (part.kind == pkDay) {
            date.wDay = field;
            hasDay = true;
        } else if (part.kind == pkMonth) {
            date.wMonth = field;
        } else {
            date.wYear = field;
        }
    }
    // A picture of year and month names the month's first day.
    if (!hasDay)
        date.wDay = 1;
    if (!IsValidCalendarDate(date))
        return false;
    date.wDayOfWeek = uint16_t(DayOfWeek(date));
    return true;
}

CUnicodeString CDateTyping::partText(const CPart& part, bool typing) const
{
    if (typing)
        return m_typed;
    const bool name = part.code == dtMonthName || part.code == dtShortMonthName;
    if (name && part.value >= 1 && part.value <= 12) {
        const CDateNames names = LocaleDateNames();
        const int m = part.value - 1;
        return part.code == dtShortMonthName ? names.shortMonths[m]
               : m_genitive                  ? names.genitiveMonths[m]
                                             : names.months[m];
    }
    // One token of a day that has this part's value: the formatter writes
    // it; a value no date has is written as its digits.
    SYSTEMTIME one{};
    one.wYear = 2000;
    one.wMonth = 1;
    one.wDay = 1;
    uint16_t& field = part.kind == pkDay ? one.wDay : part.kind == pkMonth ? one.wMonth : one.wYear;
    field = uint16_t(std::clamp(part.value, 0, 0xFFFF));
    CUnicodeString text;
    if (!name && FormatLocaleDate(one, GetDateFormatToken(part.code), text))
        return text;
    if (part.kind == pkYear)
        return part.width == 4 ? CUnicodeString::Sprintf(u"%04d", part.value)
                               : CUnicodeString::Sprintf(u"%02d", part.value % 100);
    return CUnicodeString::Sprintf(u"%02d", part.value);
}

CUnicodeString CDateTyping::compose(std::vector<CSpan>* spans) const
{
    SYSTEMTIME date{};
    const bool valid = GetDate(date, date);
    CUnicodeString text;
    size_t next = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CItem& item = m_items[i];
        if (next < m_parts.size() && m_parts[next].item == int(i)) {
            const CUnicodeString part = partText(m_parts[next], int(next) == m_current && IsTyping());
            if (spans)
                spans->push_back({text.Length(), part.Length()});
            text += part;
            ++next;
        } else if (item.code == dtLiteral) {
            text += item.literal;
        } else if (valid) {
            // A day name: what the date's weekday is called.
            CUnicodeString name;
            FormatLocaleDate(date, GetDateFormatToken(item.code), name);
            text += name;
        }
    }
    return text;
}

CUnicodeString CDateTyping::GetText() const
{
    return compose(nullptr);
}

void CDateTyping::GetPartSpan(int part, int& start, int& length) const
{
    std::vector<CSpan> spans;
    compose(&spans);
    const bool inside = part >= 0 && part < int(spans.size());
    start = inside ? spans[size_t(part)].start : 0;
    length = inside ? spans[size_t(part)].length : 0;
}
