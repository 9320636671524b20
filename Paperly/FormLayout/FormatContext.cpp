#include "FormatContext.h"

#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormNumberBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormTextBlock.h"
#include "FormattedBlockBase.h"

#include "BlockText.h"

#include "DateFormat.h"
#include "Permutation.h"

#include "ERRORS.h"

using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

// Dates agree by their day; the time of day is not looked at.
bool SameValue(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return SameDay(a, b);
}

bool SameValue(const CStrings& a, const CStrings& b)
{
    return ListsEqual(a, b);
}

template <class T>
bool SameValue(const T& a, const T& b)
{
    return a == b;
}

int Flag(int32_t attributes, int32_t bit)
{
    return (attributes & bit) != 0 ? 1 : 0;
}

} // namespace

void CPropertyMask::Set(int bit)
{
    if (NOBJ_ASSERT(bit >= 0 && bit < PROP_COUNT))
        m_words[bit / 32] |= 1u << (bit % 32);
}

void CPropertyMask::Clear(int bit)
{
    if (NOBJ_ASSERT(bit >= 0 && bit < PROP_COUNT))
        m_words[bit / 32] &= ~(1u << (bit % 32));
}

bool CPropertyMask::Test(int bit) const
{
    if (!NOBJ_ASSERT(bit >= 0 && bit < PROP_COUNT))
        return false;
    return (m_words[bit / 32] & (1u << (bit % 32))) != 0;
}

CPropertyMask& CPropertyMask::operator|=(const CPropertyMask& other)
{
    m_words[0] |= other.m_words[0];
    m_words[1] |= other.m_words[1];
    return *this;
}

CPropertyMask& CPropertyMask::operator&=(const CPropertyMask& other)
{
    m_words[0] &= other.m_words[0];
    m_words[1] &= other.m_words[1];
    return *this;
}

CPropertyMask PropertyMask(std::initializer_list<int> bits)
{
    CPropertyMask mask;
    for (int bit : bits)
        mask.Set(bit);
    return mask;
}

void CFormatContext::Reset()
{
    seen.Empty();
    uniform.Empty();
    locked.Empty();
    name = orderText = comment = settingName = CUnicodeString();
    horizontalAlignment = verticalAlignment = -1;
    fontName = CUnicodeString();
    fontSize = autoSizeFont = bold = italic = underline = strikeOut = 0;
    fieldMarking = hasCellsMarking = cellsInRowCount = rowsCount = 0;
    digitsAfterSeparator = 0;
    separator = u".";
    displaySeparator = 1;
    required = readOnly = 0;
    minimumText = maximumText = CUnicodeString();
    minimumDate = maximumDate = SYSTEMTIME{};
    groupMembers.DeleteAll();
    listUseMode = sortList = 0;
    listValues.DeleteAll();
    pageFieldNames.DeleteAll();
    dateOrder = 0;
    yearDigits = 2;
    upperCase = 0;
    kinds = 0;
    oneField = nullptr;
    checkmarkType = 0;
}

int CFormatContext::GetKindBit(int kind)
{
    switch (kind) {
    case BLOCK_TEXT: return 1;
    case BLOCK_DATE: return 2;
    case BLOCK_CHECKMARK: return 4;
    case BLOCK_RADIO_GROUP: return 16;
    case BLOCK_NUMBER: return 8;
    default: NOBJ_ASSERT(!"a field kind without a kind bit"); return 0;
    }
}

template <class T>
void CFormatContext::merge(int bit, T& stored, const T& value, bool lock, const T& neutral, bool lockOnSecond)
{
    locked.SetTo(bit, lock || locked.Test(bit));
    if (!seen.Test(bit)) {
        stored = value;
        seen.Set(bit);
        uniform.Set(bit);
        return;
    }
    if (lockOnSecond)
        locked.Set(bit);
    if (uniform.Test(bit) && !SameValue(stored, value)) {
        uniform.Clear(bit);
        stored = neutral;
    }
}

void CFormatContext::AddBlock(IBlock* field, bool fieldLocked, bool viewLocked)
{
    if (!NOBJ_ASSERT(field != nullptr))
        return;
    const bool L = viewLocked;
    const bool LF = viewLocked || fieldLocked;
    const int kind = field->GetKind();
    kinds |= GetKindBit(kind);

    // Names are edited one field at a time.
    merge(PROP_NAME, name, field->GetName(), L, CUnicodeString(), true);
    merge(PROP_COMMENT, comment, field->GetComment(), L, CUnicodeString(), true);
    merge(PROP_SETTING_NAME, settingName, field->GetSettingName(), L, CUnicodeString(), true);
    ILayout* owner = field->GetOwner();
    const int position = owner ? owner->GetBlocks()->IndexOf(field) : -1;
    merge(PROP_ORDER, orderText, NObj::UnicodeStr(position + 1), true, CUnicodeString());

    merge(PROP_REQUIRED, required, field->IsRequired() ? 1 : 0, L, 0);
    merge(PROP_ONE_FIELD, oneField, field, L, static_cast<IBlock*>(nullptr));

    if (kind == BLOCK_DATE) {
        auto* date = dynamic_cast<IFormDateBlock*>(field);
        if (!NOBJ_ASSERT(date != nullptr))
            return;
        CUnicodeString pattern;
        date->GetDateFormat(pattern);
        CDateFormatInfo info;
        PatternToDateFormat(pattern, info);
        merge(PROP_DATE_ORDER, dateOrder, info.order, LF, 0);
        merge(PROP_YEAR_DIGITS, yearDigits, info.yearSize, LF, 0);
        merge(PROP_SEPARATOR, separator, info.separator, LF, CUnicodeString());
        merge(PROP_DISPLAY_SEPARATOR, displaySeparator, date->GetShowSeparator(), LF, 0);
        merge(PROP_MINIMUM, minimumDate, date->GetMinValue(), L, SYSTEMTIME{});
        merge(PROP_MAXIMUM, maximumDate, date->GetMaxValue(), L, SYSTEMTIME{});
    }
    if (kind == BLOCK_TEXT) {
        auto* text = dynamic_cast<IFormTextBlock*>(field);
        if (!NOBJ_ASSERT(text != nullptr))
            return;
        merge(PROP_UPPER_CASE, upperCase, text->GetUseUppercase(), L, 0);
    } else {
        merge(PROP_UPPER_CASE, upperCase, 0, true, 0);
    }
    if (kind == BLOCK_NUMBER) {
        auto* number = dynamic_cast<IFormNumberBlock*>(field);
        if (!NOBJ_ASSERT(number != nullptr))
            return;
        merge(PROP_DIGITS_AFTER_SEPARATOR, digitsAfterSeparator, number->GetDecimalPlaces(), LF, 0);
        merge(PROP_SEPARATOR, separator, number->GetDecimalSeparator(), LF, CUnicodeString());
        merge(PROP_DISPLAY_SEPARATOR, displaySeparator, number->GetShowSeparator(), LF, 0);
        merge(PROP_MINIMUM, minimumText, number->GetMinValue(), L, CUnicodeString());
        merge(PROP_MAXIMUM, maximumText, number->GetMaxValue(), L, CUnicodeString());
    }
    if (kind == BLOCK_CHECKMARK) {
        auto* checkmark = dynamic_cast<IFormCheckmarkBlock*>(field);
        if (!NOBJ_ASSERT(checkmark != nullptr))
            return;
        merge(PROP_CHECKMARK_TYPE, checkmarkType, checkmark->GetSymbol(), L, 0);
    }
    if (kind == BLOCK_RADIO_GROUP) {
        auto* group = dynamic_cast<IFormRadioGroupBlock*>(field);
        if (!NOBJ_ASSERT(group != nullptr))
            return;
        CStrings names;
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (auto* member = dynamic_cast<IBlock*>(group->GetItem(i)))
                names.Add(member->GetName());
        merge(PROP_GROUP_MEMBERS, groupMembers, names, L, CStrings());
    }
    // A checkmark's or group's read-only flag is not theirs to change here.
    const bool readOnlyLocked = kind == BLOCK_CHECKMARK || kind == BLOCK_RADIO_GROUP ? true : L;
    merge(PROP_READ_ONLY, readOnly, field->IsReadOnly() ? 1 : 0, readOnlyLocked, 0);

    if (auto* list = dynamic_cast<IFormListBlock*>(field)) {
        CStrings items;
        list->GetListItems(items);
        merge(PROP_LIST_USE_MODE, listUseMode, list->GetUseListMode(), L, 0);
        merge(PROP_LIST_VALUES, listValues, items, L, CStrings());
        merge(PROP_SORT_LIST, sortList, list->GetSortList(), L, 0);
    }
    if (auto* format = dynamic_cast<IFormatInfo*>(field)) {
        AddFormat(format, L);
        // Date and number fields have one row.
        addMarking(format, LF, LF || kind == BLOCK_DATE || kind == BLOCK_NUMBER);
    }
}

void CFormatContext::AddFormat(const IFormatInfo* format, bool lock)
{
    if (!NOBJ_ASSERT(format != nullptr))
        return;
    const int32_t attributes = format->GetAttributes();
    merge(PROP_HORIZONTAL_ALIGNMENT, horizontalAlignment, format->GetHorizontalAlignment(), lock, int16_t(-1));
    merge(PROP_VERTICAL_ALIGNMENT, verticalAlignment, format->GetVerticalAlignment(), lock, int16_t(-1));
    merge(PROP_FONT_NAME, fontName, format->GetFontName(), lock, CUnicodeString());
    merge(PROP_FONT_SIZE, fontSize, int(format->GetFontSize()), lock, 0);
    merge(PROP_AUTO_SIZE_FONT, autoSizeFont, Flag(attributes, FORMAT_AUTOSIZE_FONT), lock, 0);
    merge(PROP_BOLD, bold, Flag(attributes, FORMAT_BOLD), lock, 0);
    merge(PROP_ITALIC, italic, Flag(attributes, FORMAT_ITALIC), lock, 0);
    merge(PROP_UNDERLINE, underline, Flag(attributes, FORMAT_UNDERLINE), lock, 0);
    merge(PROP_STRIKEOUT, strikeOut, Flag(attributes, FORMAT_STRIKEOUT), lock, 0);
}

void CFormatContext::AddMarking(const IFormatInfo* format, bool lock)
{
    addMarking(format, lock, lock);
}

void CFormatContext::addMarking(const IFormatInfo* format, bool lock, bool rowsLocked)
{
    if (!NOBJ_ASSERT(format != nullptr))
        return;
    merge(PROP_FIELD_MARKING, fieldMarking, int(format->GetHasCellsMarking()), lock, 0);
    merge(PROP_HAS_CELLS_MARKING, hasCellsMarking, int(format->GetHasMultipleRows()), rowsLocked, 0);
    merge(PROP_CELLS_IN_ROW_COUNT, cellsInRowCount, int(format->GetCellsInRowCount()), lock, 0);
    merge(PROP_ROWS_COUNT, rowsCount, int(format->GetRowsCount()), rowsLocked, 0);
}

bool CFormatContext::changed(const CPropertyMask& changes, int bit) const
{
    if (!changes.Test(bit))
        return false;
    return NOBJ_ASSERT(uniform.Test(bit));
}

void CFormatContext::ApplyToBlock(IBlock* field, const CPropertyMask& changes)
{
    if (!NOBJ_ASSERT(field != nullptr))
        return;
    if (changed(changes, PROP_NAME))
        field->SetName(name);
    if (changed(changes, PROP_COMMENT))
        field->SetComment(comment);
    if (changed(changes, PROP_SETTING_NAME))
        field->SetSettingName(settingName);
    if (changed(changes, PROP_REQUIRED))
        field->SetRequired(required);
    if (changed(changes, PROP_READ_ONLY))
        field->SetReadOnly(readOnly);

    switch (field->GetKind()) {
    case BLOCK_TEXT:
        // The sheet may set the flag for a text field within a mixed selection.
        if (changes.Test(PROP_UPPER_CASE))
            if (auto* text = dynamic_cast<IFormTextBlock*>(field))
                text->SetUseUppercase(upperCase);
        break;
    case BLOCK_DATE: applyDate(field, changes); break;
    case BLOCK_NUMBER: applyNumber(field, changes); break;
    case BLOCK_CHECKMARK:
        if (changed(changes, PROP_CHECKMARK_TYPE))
            if (auto* checkmark = dynamic_cast<IFormCheckmarkBlock*>(field))
                checkmark->SetSymbol(checkmarkType);
        break;
    case BLOCK_RADIO_GROUP:
        if (changed(changes, PROP_GROUP_MEMBERS))
            applyGroupMembers(field);
        break;
    default: break;
    }

    if (auto* list = dynamic_cast<IFormListBlock*>(field)) {
        if (changed(changes, PROP_LIST_USE_MODE))
            list->SetUseListMode(listUseMode);
        if (changed(changes, PROP_LIST_VALUES))
            list->SetListItems(listValues);
        if (changed(changes, PROP_SORT_LIST))
            list->SetSortList(sortList);
    }
    if (auto* format = dynamic_cast<IFormatInfo*>(field))
        ApplyToFormat(format, changes);
}

void CFormatContext::applyDate(IBlock* field, const CPropertyMask& changes)
{
    auto* date = dynamic_cast<IFormDateBlock*>(field);
    if (!NOBJ_ASSERT(date != nullptr))
        return;
    // The picture is rebuilt from its parts even when none changed; the field
    // stores it in that form already.
    CUnicodeString pattern;
    date->GetDateFormat(pattern);
    CDateFormatInfo info;
    PatternToDateFormat(pattern, info);
    if (changed(changes, PROP_DATE_ORDER))
        info.order = dateOrder;
    if (changed(changes, PROP_YEAR_DIGITS))
        info.yearSize = yearDigits;
    if (changed(changes, PROP_SEPARATOR))
        info.separator = separator;
    date->SetDateFormat(DateFormatToPattern(info));
    if (changed(changes, PROP_MINIMUM))
        date->SetMinValue(minimumDate);
    if (changed(changes, PROP_MAXIMUM))
        date->SetMaxValue(maximumDate);
    if (changed(changes, PROP_DISPLAY_SEPARATOR))
        date->SetShowSeparator(displaySeparator);
}

void CFormatContext::applyNumber(IBlock* field, const CPropertyMask& changes)
{
    auto* number = dynamic_cast<IFormNumberBlock*>(field);
    if (!NOBJ_ASSERT(number != nullptr))
        return;
    if (changed(changes, PROP_DIGITS_AFTER_SEPARATOR))
        number->SetDecimalPlaces(digitsAfterSeparator);
    if (changed(changes, PROP_SEPARATOR))
        number->SetDecimalSeparator(separator);
    if (changed(changes, PROP_DISPLAY_SEPARATOR))
        number->SetShowSeparator(displaySeparator);
    if (changed(changes, PROP_MINIMUM))
        number->SetMinValue(minimumText);
    if (changed(changes, PROP_MAXIMUM))
        number->SetMaxValue(maximumText);
}

// The field named by the i-th stored name takes the place of the group's
// i-th member, so the members stand in the stored order after one renumbering.
void CFormatContext::applyGroupMembers(IBlock* field)
{
    auto* group = dynamic_cast<IFormRadioGroupBlock*>(field);
    ILayout* owner = field->GetOwner();
    if (!NOBJ_ASSERT(group != nullptr && owner != nullptr))
        return;
    IBlocks* blocks = owner->GetBlocks();
    if (!NOBJ_ASSERT(groupMembers.Size() == group->GetItemCount()))
        return;
    CPermutation order(blocks->Size());
    for (int i = 0; i < groupMembers.Size(); ++i) {
        const int named = blocks->FindByName(groupMembers[i]);
        const int member = blocks->IndexOf(dynamic_cast<IBlock*>(group->GetItem(i)));
        if (!NOBJ_ASSERT(named >= 0 && member >= 0))
            return;
        order[named] = member;
    }
    // A stored name that is no member leaves two fields on one place.
    if (!NOBJ_ASSERT(order.IsValid()))
        return;
    blocks->Renumber(order);
}

void CFormatContext::applyAttribute(IFormatInfo* format, const CPropertyMask& changes, int bit, int value,
                                    int32_t attribute)
{
    if (!changed(changes, bit))
        return;
    if (value)
        format->SetAttributes(0, attribute);
    else
        format->SetAttributes(attribute, 0);
}

void CFormatContext::ApplyToFormat(IFormatInfo* format, const CPropertyMask& changes)
{
    if (!NOBJ_ASSERT(format != nullptr))
        return;
    if (changed(changes, PROP_HORIZONTAL_ALIGNMENT))
        format->SetHorizontalAlignment(horizontalAlignment);
    if (changed(changes, PROP_VERTICAL_ALIGNMENT))
        format->SetVerticalAlignment(verticalAlignment);
    if (changed(changes, PROP_FONT_NAME))
        format->SetFontName(fontName);
    applyAttribute(format, changes, PROP_AUTO_SIZE_FONT, autoSizeFont, FORMAT_AUTOSIZE_FONT);
    if (changed(changes, PROP_FONT_SIZE))
        format->SetFontSize(fontSize);
    applyAttribute(format, changes, PROP_BOLD, bold, FORMAT_BOLD);
    applyAttribute(format, changes, PROP_ITALIC, italic, FORMAT_ITALIC);
    applyAttribute(format, changes, PROP_UNDERLINE, underline, FORMAT_UNDERLINE);
    applyAttribute(format, changes, PROP_STRIKEOUT, strikeOut, FORMAT_STRIKEOUT);
    if (changed(changes, PROP_FIELD_MARKING))
        format->SetHasCellsMarking(fieldMarking);
    if (changed(changes, PROP_HAS_CELLS_MARKING))
        format->SetHasMultipleRows(hasCellsMarking);
    if (changed(changes, PROP_CELLS_IN_ROW_COUNT))
        format->SetCellsInRowCount(cellsInRowCount);
    if (changed(changes, PROP_ROWS_COUNT))
        format->SetRowsCount(rowsCount);
}
