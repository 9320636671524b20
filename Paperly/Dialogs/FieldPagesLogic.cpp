#include "FieldPagesLogic.h"

#include "PropertyMask.h"

#include "DateFormat.h"
#include "DecimalText.h"

#include "File.h"
#include "String.h"

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <limits>
#include <string>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_SEPARATOR_LENGTH_MUST_BE_ONE_CHAR(u"MSG_QW_SEPARATOR_LENGTH_MUST_BE_ONE_CHAR", 0);
CMessage MSG_QW_INCORRECT_NUMBER(u"MSG_QW_INCORRECT_NUMBER", 0);
CMessage MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND(u"MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND", 0);

const CMessage* NumberSeparatorProblem(const CUnicodeString& text, bool separatorCommon)
{
    if (text.Length() == 1 || (text.IsEmpty() && !separatorCommon))
        return nullptr;
    return &MSG_QW_SEPARATOR_LENGTH_MUST_BE_ONE_CHAR;
}

// ---------------------------------------------------------------- list

namespace {

CUnicodeString FileText(std::string_view bytes)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const char16_t unit = char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        return CUnicodeString(text.c_str(), int(text.size()));
    }
    const std::string text(bytes.substr(0, bytes.find('\0')));
    return CUnicodeString(text.c_str(), 0);
}

} // namespace

CStrings ValuesFromFileBytes(std::string_view bytes)
{
    CStrings values;
    const CUnicodeString text = FileText(bytes);
    if (text.IsEmpty())
        return values;
    int start = 0;
    for (int feed = text.CharPos(u'\n'); feed >= 0; feed = text.CharPos(u'\n', start)) {
        // Only a carriage return is dropped: a bare line feed ends a value whole.
        const int end = feed > start && text[feed - 1] == u'\r' ? feed - 1 : feed;
        values.Add(text.Mid(start, end - start));
        start = feed + 1;
    }
    values.Add(text.Mid(start));
    return values;
}

CStrings ReadValueFile(const CUnicodeString& path)
{
    NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
    std::string bytes(size_t(file.GetLength()), '\0');
    if (!bytes.empty())
        file.ReadRecord(bytes.data(), int(bytes.size()));
    file.Close();
    return ValuesFromFileBytes(bytes);
}

int AddListValue(CStrings& values, const CUnicodeString& text)
{
    bool listed = false;
    for (const CUnicodeString& value : values)
        listed = listed || value == text;
    if (!listed)
        values.Add(text);
    return values.Size() - 1;
}

int DeleteListValue(CStrings& values, int selected)
{
    if (selected < 0 || selected >= values.Size())
        return -1;
    values.DeleteAt(selected);
    return selected < values.Size() ? selected : values.Size() - 1;
}

bool CanMoveUp(int selected, int count)
{
    return count > 1 && selected > 0 && selected < count;
}

bool CanMoveDown(int selected, int count)
{
    return count > 1 && selected >= 0 && selected < count - 1;
}

// ---------------------------------------------------------------- date

std::vector<CDateFormatItem> DateFormatItems(const CUnicodeString& separator, int yearDigits)
{
    std::vector<CDateFormatItem> items;
    for (int order : {doDayMonthYear, doMonthDayYear, doYearMonthDay, doYearMonth}) {
        const int digits = order == doYearMonth ? 4 : yearDigits;
        items.push_back({order, DateFormatToPattern(CDateFormatInfo(order, digits, separator))});
    }
    return items;
}

CSeparatorTyped TypeSeparator(std::vector<CUnicodeString>& items, const CUnicodeString& typed, int current,
                              int standardCount)
{
    if (typed.IsEmpty())
        return {current, false};
    const CUnicodeString first = typed.Left(1);
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].IsEmpty() && items[i].Left(1).CompareNoCase(first.Ptr()) == 0)
            return {int(i), true};
    if (int(items.size()) > standardCount)
        items.erase(items.begin());
    items.insert(items.begin(), first);
    return {0, true};
}

// ---------------------------------------------------------------- check

TCheckPageMode CheckPageMode(int kinds, const CPropertyMask& common)
{
    if (!common.Test(PROP_ONE_FIELD))
        return checkRequiredOnly;
    if (kinds == 2)
        return checkDateRange;
    if (kinds == 8)
        return checkNumberRange;
    return checkRequiredOnly;
}

CRangeProblem NumberRangeProblem(const CUnicodeString& from, const CUnicodeString& to,
                                 const CUnicodeString& separator)
{
    int64_t minimum = std::numeric_limits<int64_t>::min();
    int64_t maximum = std::numeric_limits<int64_t>::max();
    if (!from.IsEmpty() && !DecimalTextToCurrency(from, separator, minimum))
        return {&MSG_QW_INCORRECT_NUMBER, true};
    if (!to.IsEmpty() && !DecimalTextToCurrency(to, separator, maximum))
        return {&MSG_QW_INCORRECT_NUMBER, false};
    if (minimum > maximum)
        return {&MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND, true};
    return {};
}

bool DateRangeFails(const NObj::SYSTEMTIME& minimum, const NObj::SYSTEMTIME& maximum)
{
    return !IsEmptyDate(minimum) && !IsEmptyDate(maximum) && !SameDay(minimum, maximum) &&
           !IsEarlierDate(minimum, maximum);
}

TDateEditKey DateEditKeyAction(bool dateMode, int qtKey, char16_t character)
{
    if (!dateMode)
        return TDateEditKey::edit;
    if (qtKey == Qt::Key_Delete || qtKey == Qt::Key_Backspace)
        return TDateEditKey::empty;
    if (character >= 32)
        return TDateEditKey::ignore;
    return TDateEditKey::edit;
}
