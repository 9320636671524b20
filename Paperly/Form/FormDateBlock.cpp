#include "FormDateBlock.h"

#include "BlockChange.h"
#include "DateFormat.h"
#include "QwMessages.h"
#include "xmlSup.h"

#include "Archive.h"
#include "String.h"

using namespace NObj;

namespace {

bool SameRecord(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
           a.wMilliseconds == b.wMilliseconds;
}

// The format behind a pattern; the default one when the pattern names none.
CDateFormatInfo PatternFormat(const CUnicodeString& pattern)
{
    CDateFormatInfo info;
    PatternToDateFormat(pattern, info);
    return info;
}

} // namespace

CFormDateBlock::CFormDateBlock(int kind) : CFormattedBlock(kind), m_pattern(DateFormatToPattern(CDateFormatInfo()))
{
    NOBJ_ASSERT(kind == BLOCK_DATE);
}

template <class F>
void CFormDateBlock::changeAttribute(bool equal, F&& store)
{
    ChangeBlockValue<CFormDateBlockAttrUndoEvent>(this, equal, store);
}

void CFormDateBlock::SetDateFormat(const CUnicodeString& pattern)
{
    const CUnicodeString canonical = DateFormatToPattern(PatternFormat(pattern));
    changeAttribute(canonical == m_pattern, [&] { m_pattern = canonical; });
}

void CFormDateBlock::SetMinValue(const SYSTEMTIME& date)
{
    changeAttribute(SameDay(date, m_minValue), [&] { m_minValue = date; });
}

void CFormDateBlock::SetMaxValue(const SYSTEMTIME& date)
{
    changeAttribute(SameDay(date, m_maxValue), [&] { m_maxValue = date; });
}

void CFormDateBlock::SetShowSeparator(int flag)
{
    changeAttribute((flag != 0) == (m_showSeparator != 0), [&] { m_showSeparator = flag; });
}

void CFormDateBlock::SetDate(const SYSTEMTIME& date, int mergeKey)
{
    // A year-month field holds the first of the month; the empty date stays
    // empty.
    SYSTEMTIME stored = date;
    if (PatternFormat(m_pattern).order == doYearMonth) {
        stored = m_value;
        stored.wYear = date.wYear;
        stored.wMonth = date.wMonth;
        stored.wDay = IsEmptyDate(date) ? 0 : 1;
    }
    if (SameRecord(stored, m_value))
        return;
    NotifyBeforeChange();
    if (IUndoStack* stack = GetUndoStack())
        stack->AddEvent(new CFormDateBlockDateUndoEvent(this, mergeKey));
    m_value = stored;
    NotifyAfterChange();
}

void CFormDateBlock::Check(CStrings& messages) const
{
    CShellBlock::Check(messages);
    if (IsEmpty())
        return;
    const bool aboveMin = IsEmptyDate(m_minValue) || !IsEarlierDate(m_value, m_minValue);
    const bool belowMax = IsEmptyDate(m_maxValue) || !IsEarlierDate(m_maxValue, m_value);
    if (!aboveMin || !belowMax)
        messages.Add(MSG_QW_INVALID_DATA_RANGE.SubstParam(FormatDate(m_minValue, m_pattern),
                                                          FormatDate(m_maxValue, m_pattern)));
}

CUnicodeString CFormDateBlock::GetText() const
{
    return FormatDate(m_value, m_pattern);
}

bool CFormDateBlock::SetText(const CUnicodeString& text, int)
{
    SYSTEMTIME date{};
    if (!text.IsEmpty() && !ParseDate(text, m_pattern, date))
        return false;
    SetDate(date, 0);
    return true;
}

void CFormDateBlock::CopyValue(IObject* source)
{
    if (auto* date = dynamic_cast<CFormDateBlock*>(source))
        SetDate(date->GetDate(), 0);
}

void CFormDateBlock::CopyFrom(IObject* source)
{
    CFormattedBlock::CopyFrom(source);
    if (auto* date = dynamic_cast<CFormDateBlock*>(source)) {
        SetMinValue(date->GetMinValue());
        SetMaxValue(date->GetMaxValue());
    }
}

void CFormDateBlock::ClearValue()
{
    SetDate(SYSTEMTIME{}, 0);
}

void CFormDateBlock::CopyAttributes(IObject* source)
{
    CFormattedBlock::CopyAttributes(source);
    auto* date = dynamic_cast<IFormDateBlock*>(source);
    if (!date)
        return;
    SetMinValue(date->GetMinValue());
    SetMaxValue(date->GetMaxValue());
    SetShowSeparator(date->GetShowSeparator());
    CUnicodeString pattern;
    date->GetDateFormat(pattern);
    SetDateFormat(pattern);
}

void CFormDateBlock::Serialize(CArchive& archive, bool withoutContent)
{
    const int version = archive.SerializeVersion(2);
    if (archive.IsLoading() && version > 2)
        archive.ThrowBadVersion();
    CFormattedBlock::Serialize(archive, withoutContent);
    if (archive.IsStoring() || version >= 2) {
        archive.Serialize(m_pattern);
    } else {
        CString pattern;
        archive >> pattern;
        m_pattern = pattern.CreateUnicodeString(0);
    }
    if (archive.IsLoading())
        SetDateFormat(m_pattern);
    if (version >= 1) {
        SerializeDateRecord(archive, m_minValue);
        SerializeDateRecord(archive, m_maxValue);
        archive.Serialize(m_showSeparator);
    }
    if (!withoutContent)
        SerializeDateRecord(archive, m_value);
}

CUnicodeString CFormDateBlock::GetFieldDefXml() const
{
    const CDateFormatInfo info = PatternFormat(m_pattern);
    return CFormattedBlock::GetFieldDefXml() + XmlTextElement(CUnicodeString(u"DateFormat"), DateOrderName(info.order)) +
           XmlIntElement(CUnicodeString(u"DateYearSize"), info.yearSize) +
           XmlTextElement(CUnicodeString(u"DateSeparator"), info.separator) +
           XmlBoolElement(CUnicodeString(u"ShowSeparator"), m_showSeparator) +
           XmlTextElement(CUnicodeString(u"MinValue"), FormatIsoDate(m_minValue)) +
           XmlTextElement(CUnicodeString(u"MaxValue"), FormatIsoDate(m_maxValue));
}

bool IsEmptyDate(const SYSTEMTIME& date)
{
    return date.wYear == 0 && date.wMonth == 0 && date.wDay == 0;
}

CUnicodeString DateOrderName(int order)
{
    switch (order) {
    case doDayMonthYear:
        return CUnicodeString(u"DayMonthYear");
    case doMonthDayYear:
        return CUnicodeString(u"MonthDayYear");
    case doYearMonthDay:
        return CUnicodeString(u"YearMonthDay");
    case doYearMonth:
        return CUnicodeString(u"YearMonth");
    }
    NOBJ_ASSERT(!"unknown date order");
    return CUnicodeString();
}

CUnicodeString FormatIsoDate(const SYSTEMTIME& date)
{
    return CUnicodeString::Sprintf(u"%04d-%02d-%02d", int(date.wYear), int(date.wMonth), int(date.wDay));
}

SYSTEMTIME ParseIsoDate(const CUnicodeString& text)
{
    SYSTEMTIME date{};
    const char16_t* p = text.Ptr();
    // Each part: optional blanks and sign-free digits, as a scan of "%d" reads them.
    auto number = [&p](uint16_t& out) {
        while (*p == u' ' || *p == u'\t')
            ++p;
        if (*p < u'0' || *p > u'9')
            return false;
        unsigned value = 0;
        for (; *p >= u'0' && *p <= u'9'; ++p)
            value = value < 100000 ? value * 10 + unsigned(*p - u'0') : value;
        out = uint16_t(value > 0xFFFF ? 0xFFFF : value);
        return true;
    };
    if (number(date.wYear) && *p++ == u'-' && number(date.wMonth) && *p++ == u'-')
        number(date.wDay);
    return date;
}

void SerializeDateRecord(CArchive& archive, SYSTEMTIME& date)
{
    for (uint16_t* field : {&date.wYear, &date.wMonth, &date.wDayOfWeek, &date.wDay, &date.wHour, &date.wMinute,
                            &date.wSecond, &date.wMilliseconds})
        archive.Serialize(*field);
}

CFormDateBlockAttrUndoEvent::CFormDateBlockAttrUndoEvent(CFormDateBlock* block)
    : m_block(block), m_showSeparator(block->GetShowSeparator()), m_minValue(block->GetMinValue()),
      m_maxValue(block->GetMaxValue())
{
    block->GetDateFormat(m_pattern);
}

void CFormDateBlockAttrUndoEvent::Apply()
{
    m_block->SetDateFormat(m_pattern);
    m_block->SetMinValue(m_minValue);
    m_block->SetShowSeparator(m_showSeparator);
    m_block->SetMaxValue(m_maxValue);
}

bool CFormDateBlockDateUndoEvent::Merge(IUndoEvent* later, bool, IUndoEvent*& merged)
{
    auto* other = dynamic_cast<CFormDateBlockDateUndoEvent*>(later);
    if (!other || other->m_block.Get() != m_block.Get() || m_mergeKey == 0 || other->m_mergeKey != m_mergeKey)
        return false;
    merged = this;
    return true;
}
