#include "FormNumberBlock.h"

#include "BlockChange.h"
#include "BlockText.h"
#include "DecimalText.h"
#include "QwMessages.h"
#include "xmlSup.h"

#include "Archive.h"
#include "Exceptions.h"
#include "String.h"
#include "SystemSeam.h"

#include <algorithm>

using namespace NObj;

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSeparatorChar(char16_t c, char16_t separator)
{
    return c == u',' || c == u'.' || c == separator;
}

// The text at its place in width fill characters; a longer text is cut to
// the characters that place selects.
CUnicodeString PadToWidth(const CUnicodeString& text, int width, char16_t fill, int alignment)
{
    if (width <= 0)
        return CUnicodeString();
    int place = 0;
    switch (alignment) {
    case ALIGN_LEFT:
        break;
    case ALIGN_RIGHT:
        place = width - text.Length();
        break;
    case ALIGN_CENTER:
        place = (width - text.Length()) >= 0 ? (width - text.Length()) / 2 : -((text.Length() - width + 1) / 2);
        break;
    default:
        NOBJ_ASSERT(!"unknown alignment");
        break;
    }
    const CUnicodeString shown = place < 0 ? text.Mid(-place, width) : text.Left(width);
    CUnicodeString padded(fill, width);
    padded.Replace(std::max(place, 0), shown.Length(), shown);
    return padded;
}

} // namespace

CFormNumberBlock::CFormNumberBlock(int kind)
    : CFormNumberValue(kind), m_decimalSeparator(SystemSeam::LocaleSeparators().decimalSeparator, 1)
{
    NOBJ_ASSERT(kind == BLOCK_NUMBER);
}

template <class F>
void CFormNumberBlock::change(bool equal, F&& store)
{
    ChangeBlockValue<CFormNumberBlockUndoEvent>(this, equal, store);
}

void CFormNumberBlock::SetDecimalPlaces(int places)
{
    change(places == m_decimalPlaces, [&] { m_decimalPlaces = places; });
}

void CFormNumberBlock::SetDecimalSeparator(const CUnicodeString& separator)
{
    // Separators come from form files and scripts: the user's error.
    if (separator.Length() != 1)
        GenerateCheck(ERR_QW_INCORRECT_DECIMAL_SEPARATOR_LENGHT);
    change(separator == m_decimalSeparator, [&] { m_decimalSeparator = separator; });
}

void CFormNumberBlock::SetShowSeparator(int flag)
{
    change((flag != 0) == (m_showSeparator != 0), [&] { m_showSeparator = flag; });
}

void CFormNumberBlock::SetMinValue(const CUnicodeString& value)
{
    change(value == m_minValue, [&] {
        m_minValue = value;
        m_badLimitReported = false;
    });
}

void CFormNumberBlock::SetMaxValue(const CUnicodeString& value)
{
    change(value == m_maxValue, [&] {
        m_maxValue = value;
        m_badLimitReported = false;
    });
}

void CFormNumberBlock::storeValue(const CUnicodeString& value)
{
    change(value == m_value, [&] { m_value = value; });
}

CUnicodeString CFormNumberBlock::GetDisplayText() const
{
    CStrings rows;
    SplitText(m_value, CUnicodeString(u"\r\n"), rows);
    CStrings shown;
    for (int i = 0; i < rows.Size(); ++i)
        if (!rows[i].IsEmpty())
            shown.Add(FormatNumberForCells(rows[i], GetHorizontalAlignment(), m_showSeparator));
    return JoinLines(shown, shown.Size());
}

CUnicodeString CFormNumberBlock::FormatNumberForCells(const CUnicodeString& row, int alignment, int showSeparator) const
{
    CUnicodeString laidOut;
    return layoutRow(row, alignment, showSeparator, laidOut) ? laidOut : m_value;
}

bool CFormNumberBlock::layoutRow(const CUnicodeString& row, int alignment, int showSeparator,
                                 CUnicodeString& laidOut) const
{
    laidOut = CUnicodeString();
    if (row.IsEmpty())
        return true;
    CUnicodeString integer, fraction;
    if (!SplitDecimalText(row, m_decimalSeparator, integer, fraction))
        return false;
    const bool cells = GetHasCellsMarking() == 1;
    const int width = GetCellsInRowCount();
    const int integerLength = std::min(integer.Length(), width);
    int shownPlaces = m_decimalPlaces;
    if (cells)
        shownPlaces = m_decimalPlaces > 0 && width - integerLength > 1
                          ? std::min(width - integerLength - 1, int(m_decimalPlaces))
                          : 0;
    CUnicodeString rounded = row;
    if (!RoundDecimalText(rounded, shownPlaces, m_decimalSeparator) || !cells) {
        laidOut = rounded;
        return true;
    }
    CUnicodeString roundedInteger, roundedFraction;
    if (!SplitDecimalText(rounded, m_decimalSeparator, roundedInteger, roundedFraction)) {
        laidOut = rounded;
        return true;
    }
    if (shownPlaces <= 0) {
        laidOut = PadToWidth(roundedInteger, width, u' ', alignment);
        return true;
    }
    if (roundedInteger.IsEmpty())
        roundedInteger = u"0";
    laidOut = PadToWidth(roundedInteger, width - shownPlaces - 1, u' ', alignment) +
              (showSeparator ? m_decimalSeparator : CUnicodeString(u" ")) +
              PadToWidth(roundedFraction, shownPlaces, u'0', ALIGN_LEFT);
    return true;
}

bool CFormNumberBlock::refuse()
{
    m_inputRefused = 1;
    m_shownAsTyped = 0;
    return false;
}

bool CFormNumberBlock::SetText(const CUnicodeString& text, int normalise)
{
    CUnicodeString number = text;
    m_inputRefused = 0;
    m_shownAsTyped = 1;
    const char16_t separator = m_decimalSeparator.IsEmpty() ? u',' : m_decimalSeparator[0];
    const CUnicodeString separatorText(separator, 1);
    const int places = m_decimalPlaces;

    // An imported number with more fraction digits than the field keeps, or
    // more characters than its cells, empties the field.
    auto empty = [&] {
        m_editingText = CUnicodeString();
        storeValue(CUnicodeString());
        return refuse();
    };
    if (m_importMode) {
        for (int i = 0; i < number.Length(); ++i)
            if (!IsDigit(number[i]) && number[i] != u'-') {
                number.SetAt(i, separator);
                if (number.Length() - i - 1 > places)
                    return empty();
                break;
            }
    }

    int separators = 0;
    char16_t lastSeparator = 0;
    if (!number.IsEmpty()) {
        if (GetHasCellsMarking() == 1 && number.Length() > GetCellsInRowCount())
            return empty();
        for (int i = 0; i < number.Length(); ++i) {
            const char16_t c = number[i];
            if (IsSeparatorChar(c, separator)) {
                if (++separators > 1)
                    return refuse();
                lastSeparator = c;
                if (number.Find(u"-.") >= 0 || number.Find(u"-,") >= 0)
                    return refuse();
                // Deleting the integer part in the editor leaves ",5": kept
                // while the editing text ends in the same fraction.
                if (i == 0) {
                    const int at = m_editingText.CharPos(c, 1);
                    if (at < 0 || m_editingText.Mid(at + 1) != number.Mid(1))
                        return refuse();
                }
                if (places > 0 && number.Length() - i - 1 > places && !m_importMode) {
                    if (m_editingText.IsEmpty())
                        m_editingText = m_value;
                    return refuse();
                }
            } else if (c == u'-') {
                if (i != 0)
                    return refuse();
            } else if (!IsDigit(c)) {
                return refuse();
            }
        }
    }

    CUnicodeString editing;
    if (places > 0 && normalise) {
        CUnicodeString integer, fraction;
        if (SplitDecimalText(number, u".", integer, fraction) || SplitDecimalText(number, u",", integer, fraction)) {
            number = fraction.IsEmpty() ? integer : integer + separatorText + fraction;
            editing = integer + (separators == 1 ? separatorText : CUnicodeString()) + fraction;
        } else {
            editing = number;
        }
    } else if (places > 0) {
        editing = number;
    } else {
        const int at = lastSeparator ? number.CharPos(lastSeparator) : -1;
        if (at >= 0)
            number.SetAt(at, separator);
        editing = number;
        if (at == 0)
            number = u"0" + number;
    }

    CUnicodeString laidOut;
    // A number the field's separator cannot split cannot be stored.
    if (!layoutRow(number, ALIGN_RIGHT, 1, laidOut))
        return refuse();
    laidOut.Trim();
    editing.Trim();
    if (!m_importMode && !editing.IsEmpty() && editing.Length() == laidOut.Length() &&
        editing[editing.Length() - 1] != laidOut[laidOut.Length() - 1])
        laidOut.SetAt(laidOut.Length() - 1, editing[editing.Length() - 1]);

    m_editingText = editing;
    storeValue(laidOut);
    if (!m_importMode && text != m_editingText)
        m_shownAsTyped = 0;
    return true;
}

bool CFormNumberBlock::limitHolds(const CUnicodeString& limit, int64_t value, bool lower) const
{
    if (limit.IsEmpty())
        return true;
    int64_t bound = 0;
    if (!DecimalTextToCurrency(limit, m_decimalSeparator, bound)) {
        if (!m_badLimitReported) {
            m_badLimitReported = true;
            MessageBoxW(MSG_QW_INVALID_RANGE_LIMIT.SubstParam(GetName(), limit), mbOk | mbIconExclamation);
        }
        return true;
    }
    return lower ? value >= bound : value <= bound;
}

void CFormNumberBlock::Check(CStrings& messages) const
{
    CShellBlock::Check(messages);
    if (m_value.IsEmpty())
        return;
    CUnicodeString integer, fraction;
    if (!SplitDecimalText(m_value, m_decimalSeparator, integer, fraction)) {
        messages.Add(MSG_QW_INVALID_NUMBER.UnicodeStr());
        return;
    }
    int64_t value = 0;
    const bool converts = DecimalTextToCurrency(m_value, m_decimalSeparator, value);
    // Both limits are looked at, so that each bad one is reported.
    const bool aboveMin = limitHolds(m_minValue, value, true);
    const bool belowMax = limitHolds(m_maxValue, value, false);
    if (!converts || !aboveMin || !belowMax)
        messages.Add(MSG_QW_INVALID_DATA_RANGE.SubstParam(m_minValue, m_maxValue));
    if (GetHasCellsMarking() == 1 &&
        integer.Length() > GetCellsInRowCount() - m_decimalPlaces - (m_decimalPlaces > 0 ? 1 : 0))
        messages.Add(MSG_QW_INVALID_NUMBER_LENGTH.UnicodeStr());
}

void CFormNumberBlock::CopyValue(IObject* source)
{
    if (auto* number = dynamic_cast<CFormNumberBlock*>(source))
        SetText(number->GetValue(), 0);
}

void CFormNumberBlock::CopyFrom(IObject* source)
{
    CFormattedBlockWithList::CopyFrom(source);
    if (auto* number = dynamic_cast<CFormNumberBlock*>(source)) {
        SetMinValue(number->GetMinValue());
        SetMaxValue(number->GetMaxValue());
    }
}

void CFormNumberBlock::CopyAttributes(IObject* source)
{
    CFormattedBlockWithList::CopyAttributes(source);
    if (auto* number = dynamic_cast<IFormNumberBlock*>(source)) {
        SetDecimalPlaces(number->GetDecimalPlaces());
        SetDecimalSeparator(number->GetDecimalSeparator());
        SetShowSeparator(number->GetShowSeparator());
    }
}

void CFormNumberBlock::Serialize(CArchive& archive, bool withoutContent)
{
    const int version = archive.SerializeVersion(1);
    if (archive.IsLoading() && version > 1)
        archive.ThrowBadVersion();
    CFormattedBlock::Serialize(archive, withoutContent);
    archive.Serialize(m_decimalSeparator);
    archive.Serialize(m_decimalPlaces);
    archive.Serialize(m_showSeparator);
    if (archive.IsStoring() || version >= 1) {
        archive.Serialize(m_minValue);
        archive.Serialize(m_maxValue);
    } else {
        CString minValue, maxValue;
        archive >> minValue >> maxValue;
        m_minValue = minValue.CreateUnicodeString(0);
        m_maxValue = maxValue.CreateUnicodeString(0);
    }
    if (archive.IsLoading())
        m_badLimitReported = false;
    if (!withoutContent)
        archive.Serialize(m_value);
}

CUnicodeString CFormNumberBlock::GetFieldDefXml() const
{
    return CFormattedBlock::GetFieldDefXml() + XmlIntElement(CUnicodeString(u"DecimalPlaces"), m_decimalPlaces) +
           XmlTextElement(CUnicodeString(u"DecimalSeparator"), m_decimalSeparator) +
           XmlBoolElement(CUnicodeString(u"ShowSeparator"), m_showSeparator) +
           XmlTextElement(CUnicodeString(u"MinValue"), m_minValue) +
           XmlTextElement(CUnicodeString(u"MaxValue"), m_maxValue);
}

CFormNumberBlockUndoEvent::CFormNumberBlockUndoEvent(CFormNumberBlock* block)
    : m_block(block), m_value(block->GetValue()), m_decimalSeparator(block->GetDecimalSeparator()),
      m_decimalPlaces(block->GetDecimalPlaces()), m_showSeparator(block->GetShowSeparator()),
      m_minValue(block->GetMinValue()), m_maxValue(block->GetMaxValue())
{
}

void CFormNumberBlockUndoEvent::Apply()
{
    m_block->SetText(m_value, 0);
    m_block->SetDecimalPlaces(m_decimalPlaces);
    m_block->SetDecimalSeparator(m_decimalSeparator);
    m_block->SetShowSeparator(m_showSeparator);
    m_block->SetMinValue(m_minValue);
    m_block->SetMaxValue(m_maxValue);
}
