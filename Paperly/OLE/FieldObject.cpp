/*
 * Wraps one block of a form as a script object that reads its text, converts it, writes a checked
 * value and edits its value list. The constructor binds the script's member names to private
 * methods, which work on the same block. Conversions take separators and date types from the
 * arguments or the shared script defaults. They return an Empty value both for an empty field and
 * for text that does not convert, but only the second is recorded as an error.
 */
#include "FieldObject.h"

#include "ScriptFormatting.h"

#include "DecimalText.h"
#include "FormNumberBlock.h"
#include "FormattedBlockBase.h"
#include "QwMessages.h"

#include "DateFormat.h"

#include <Automation/Conversion.h>
#include <Automation/DateSerial.h>
#include <Automation/Errors.h>

#include "Exceptions.h"

using Automation::CVariant;
using Automation::EVarType;
using NObj::CUnicodeString;
using namespace ScriptObjects;

NObj::CMessage MSG_QW_INCORRECT_DECIMAL_CONTENT(u"MSG_QW_INCORRECT_DECIMAL_CONTENT", 1);
NObj::CMessage MSG_QW_INVALID_ARGUMENT_TYPE(u"MSG_QW_INVALID_ARGUMENT_TYPE", 0);
NObj::CMessage MSG_QW_INVALID_TYPE_ARRAY_ELEMENT(u"MSG_QW_INVALID_TYPE_ARRAY_ELEMENT", 0);
NObj::CError ERR_QW_CHECK_VALUE_MUST_BE_STRING(u"ERR_QW_CHECK_VALUE_MUST_BE_STRING", 0);
NObj::CError ERR_QW_INCORRECT_FIELD_VALUE(u"ERR_QW_INCORRECT_FIELD_VALUE", 1);

namespace {

// Accepts only the ten ASCII digits; value and numberText treat any other character except the
// minus sign as a separator.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

CUnicodeString DatePattern(int order, int yearLength, const CUnicodeString& separator)
{
    return DateFormatToPattern(CDateFormatInfo(order, yearLength, separator));
}

// The result is an array value even when there are no items, which lets a script tell an empty
// list from the Empty value returned elsewhere.
CVariant ListArray(const CStrings& items)
{
    std::vector<CVariant> values;
    for (const CUnicodeString& item : items)
        values.emplace_back(Text(item));
    return CVariant(Automation::CVariantArray::FromValues(std::move(values)));
}

} // namespace

// The block is kept as a plain pointer and not deleted here, so it has to outlive this object.
CFormField::CFormField(IBlock* block) : m_block(block)
{
    DefineReadOnly(u"Name", 1, [this] { return CVariant(Text(m_block->GetName())); });
    DefineReadOnly(u"Value", 3, [this] { return value(); });
    // Reads the same text as Value; neither can be assigned, and a script writes through
    // SetCheckValue.
    DefineReadOnly(u"CheckValue", 4, [this] { return value(); });
    DefineMethod(u"SetCheckValue", 5, 4, [this](TArgs args) {
        setCheckValue(args);
        return CVariant();
    });
    DefineMethod(u"ToDate", 6, 2, [this](TArgs args) { return toDate(args); });
    DefineMethod(u"ToDecimal", 7, 1, [this](TArgs args) { return toNumber(args, true); });
    DefineMethod(u"ToCurrency", 8, 1, [this](TArgs args) { return toNumber(args, true); });
    DefineMethod(u"ToDouble", 9, 1, [this](TArgs args) { return toNumber(args, false); });
    DefineMember(u"ReadOnly", 10, [this](uint32_t kind, TArgs args, CVariant* result) {
        // On assignment the new value is the last argument, after any others.
        if (kind & (Automation::ikPropertyPut | Automation::ikPropertyPutRef)) {
            m_block->SetReadOnly(Automation::ToBoolean(Arg(args, args.size() - 1)) ? 1 : 0);
            return;
        }
        if (!args.empty())
            Automation::ThrowScriptError(Automation::errWrongArgCount);
        if (result)
            *result = CVariant(m_block->IsReadOnly());
    });
    DefineMethod(u"DettachList", 50, 0, [this](TArgs) { return detachList(); });
    DefineMethod(u"GetList", 51, 0, [this](TArgs) { return getList(); });
    // The 1 given to DefineMethod is only an upper limit, so a call without arguments has to be
    // refused here before args[0] is read.
    DefineMethod(u"AttachList", 52, 1, [this](TArgs args) {
        if (args.empty())
            Automation::ThrowScriptError(Automation::errWrongArgCount);
        attachList(args[0]);
        return CVariant();
    });
}

CVariant CFormField::value() const
{
    CUnicodeString text = m_block->GetText();
    const CUnicodeString& separator = ScriptDefaults().decimalSeparator;
    // Only number fields are rewritten, and only when a one-character default is set: "12.50" with
    // the default "," reads as "12,50". Otherwise the text is returned unchanged.
    if (m_block->GetKind() == BLOCK_NUMBER && separator.Length() == 1)
        for (int i = 0; i < text.Length(); ++i)
            if (text[i] != u'-' && !IsDigit(text[i]))
                text.SetAt(i, separator[0]);
    return CVariant(Text(text));
}

CUnicodeString CFormField::conversionSeparator(const CVariant& argument) const
{
    CUnicodeString separator = UserDecimalSeparator();
    if (const auto* number = dynamic_cast<const IFormNumberBlock*>(m_block);
        number && m_block->GetKind() == BLOCK_NUMBER)
        separator = number->GetDecimalSeparator();
    if (ScriptDefaults().decimalSeparator.Length() == 1)
        separator = ScriptDefaults().decimalSeparator;
    // A missing argument is kept away from ResolveDecimalSeparator, which would raise if no
    // default were set. Here the field's or the user's separator serves instead.
    if (!IsMissing(argument))
        separator = ResolveDecimalSeparator(argument);
    return separator;
}

CUnicodeString CFormField::numberText(const CUnicodeString& separator) const
{
    const CUnicodeString text = m_block->GetText();
    CUnicodeString result;
    // Makes the text agree with the separator handed to the parser: "-12.5" with "," becomes
    // "-12,5". Each foreign character is replaced, so text with two of them keeps two separators.
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] == u'-' || IsDigit(text[i]))
            result += text[i];
        else
            result += separator;
    }
    return result;
}

CVariant CFormField::toNumber(TArgs args, bool currency) const
{
    // Tested before the argument is resolved, so an empty field gives Empty even when the
    // separator passed is unusable.
    if (m_block->GetText().IsEmpty())
        return CVariant();
    const CUnicodeString separator = conversionSeparator(Arg(args, 0));
    const CUnicodeString text = numberText(separator);
    int64_t amount = 0;
    double number = 0;
    // The flag picks one parser, and only the variable that parser fills is read.
    if (currency ? DecimalTextToCurrency(text, separator, amount) : DecimalTextToDouble(text, separator, number))
        return currency ? CVariant::Currency(amount) : CVariant(number);
    Record(MSG_QW_INCORRECT_DECIMAL_CONTENT.SubstParam(m_block->GetName()), m_block);
    return CVariant();
}

CVariant CFormField::toDate(TArgs args) const
{
    const CUnicodeString text = m_block->GetText();
    if (text.IsEmpty())
        return CVariant();
    // Both resolvers raise when their argument is missing and no default date format has been set,
    // before any parsing starts.
    const int dateType = ResolveDateType(Arg(args, 0));
    const CUnicodeString separator = ResolveDateSeparator(Arg(args, 1));
    NObj::SYSTEMTIME date{};
    bool parsed = false;
    // Seven characters are a four-digit year, a separator and a month: "2024-05" becomes
    // "2024-05-01". Text of another length goes to the parser as it is.
    if (dateType == doYearMonth) {
        // A year and month means the first of the month.
        const CUnicodeString full = text.Length() == 7 ? text + separator + u"01" : text;
        parsed = ParseDate(full, DatePattern(doYearMonthDay, 4, separator), date);
    } else {
        // The four-digit year is tried first, and the two-digit pattern is used only if that
        // fails.
        parsed = ParseDate(text, DatePattern(dateType, 4, separator), date) ||
                 ParseDate(text, DatePattern(dateType, 2, separator), date);
    }
    double day = 0;
    // The parts must also form a valid date serial; failing here ends in the same recorded error
    // as failing to parse.
    if (parsed && Automation::DateFromParts({date.wYear, date.wMonth, date.wDay}, day))
        return CVariant::Date(day);
    Record(MSG_QW_INCORRECT_DATE_CONTENT.SubstParam(m_block->GetName()), m_block);
    return CVariant();
}

void CFormField::setCheckValue(TArgs args) const
{
    const CVariant& value = Arg(args, 0);
    // No conversion is made: a script passing the number 5 instead of "5" gets an error.
    if (value.Type() != EVarType::String)
        Raise(ERR_QW_CHECK_VALUE_MUST_BE_STRING);
    const CUnicodeString given = Text(value.String());
    // The text is rewritten below, while given keeps the script's own wording for the error
    // message.
    CUnicodeString text = given;
    const auto* number = m_block->GetKind() == BLOCK_NUMBER ? dynamic_cast<const IFormNumberBlock*>(m_block) : nullptr;
    CUnicodeString separator;
    if (number) {
        // Written with the field's own separator and rounded to its places.
        separator = number->GetDecimalSeparator();
        // A point anywhere makes the point the decimal separator, otherwise it is the comma. For a
        // field with "," and two places, "1234.567" becomes "1234,567" and then "1234,57". If the
        // split fails, the text is not rejoined.
        const CUnicodeString cut(text.CharPos(u'.') >= 0 ? u"." : u",");
        CUnicodeString integerPart, fractionPart;
        if (SplitDecimalText(text, cut, integerPart, fractionPart))
            text = fractionPart.IsEmpty() ? integerPart : integerPart + separator + fractionPart;
        RoundDecimalText(text, number->GetDecimalPlaces(), separator);
        text.Trim();
    }
    const CVariant& digits = Arg(args, 2);
    // Other types, a missing argument among them, are ignored and leave the precision to the
    // field.
    if (digits.Type() == EVarType::Integer || digits.Type() == EVarType::Long) {
        // Only the low 16 bits count, read as a signed number: 65538 gives 2, and 65535 gives -1
        // and raises. The range is checked for text fields too, though only number fields are
        // rounded.
        const int places = int16_t(digits.Long() & 0xFFFF);
        if (places < 1 || places > 7)
            Raise(ERR_QW_INCORRECT_PRECISION);
        if (number)
            RoundDecimalText(text, places, separator);
    }
    // The block has the last word on the text; a refusal is raised with the value as the script
    // gave it.
    if (!m_block->SetText(text, 0))
        Raise(ERR_QW_INCORRECT_FIELD_VALUE, given);
}

bool CFormField::listInUse() const
{
    // The kind is tested first, so the assertion concerns only text and number blocks that lack
    // the list interface.
    const int kind = m_block->GetKind();
    const auto* list = dynamic_cast<const IFormListBlock*>(m_block);
    if ((kind != BLOCK_TEXT && kind != BLOCK_NUMBER) || !NOBJ_ASSERT(list != nullptr))
        return false;
    return list->GetUseListMode() == LIST_USE || list->GetUseListMode() == LIST_USE_ONLY;
}

void CFormField::attachList(const CVariant& argument) const
{
    if (!listInUse())
        return;
    // A script may pass its array by reference, so the reference is followed before the type is
    // tested.
    const CVariant& value = argument.Deref();
    if (!value.IsArray()) {
        Record(MSG_QW_INVALID_ARGUMENT_TYPE.UnicodeStr(), m_block);
        return;
    }
    // Every element is checked before the list changes: a bad one leaves it whole.
    const Automation::CVariantArray& array = value.Array();
    // Only the first dimension's count is used, and an array without dimensions gives zero items,
    // which empties the list.
    const int32_t count = array.Dimensions() ? array.Bounds()[0].count : 0;
    const bool numberField = m_block->GetKind() == BLOCK_NUMBER;
    CStrings items;
    for (int32_t i = 0; i < count; ++i) {
        const CVariant& element = array.Elements()[size_t(i)];
        const EVarType type = element.Type();
        // Numbers are turned into text for number fields only: an Integer 5 becomes "5" there, but
        // is recorded as a bad element in a text field.
        if (type == EVarType::String)
            items.Add(Text(element.String()));
        else if (numberField && type == EVarType::Integer)
            items.Add(NObj::UnicodeStr(int(element.Integer())));
        else if (numberField && type == EVarType::Long)
            items.Add(NObj::UnicodeStr(int(element.Long())));
        else if (numberField && type == EVarType::Double)
            items.Add(NObj::UnicodeStr(element.Double()));
        else {
            Record(MSG_QW_INVALID_TYPE_ARRAY_ELEMENT.UnicodeStr(), m_block);
            return;
        }
    }
    // The cast needs no test because listInUse has already found the interface on this block.
    dynamic_cast<IFormListBlock*>(m_block)->SetListItems(items);
    // The field keeps its text only if it equals one of the new items exactly; otherwise it is
    // cleared, as it always is for an empty list.
    const CUnicodeString current = m_block->GetText();
    for (const CUnicodeString& item : items)
        if (item == current)
            return;
    m_block->SetText(CUnicodeString(), 0);
}

CVariant CFormField::getList() const
{
    if (!listInUse())
        return CVariant();
    CStrings items;
    dynamic_cast<const IFormListBlock*>(m_block)->GetListItems(items);
    return ListArray(items);
}

CVariant CFormField::detachList() const
{
    // Three results are possible: an empty array for other kinds of field, Empty for a text or
    // number field not in list mode, and the former items for one that is.
    const int kind = m_block->GetKind();
    if (kind != BLOCK_TEXT && kind != BLOCK_NUMBER)
        return ListArray(CStrings());
    if (!listInUse())
        return CVariant();
    auto* list = dynamic_cast<IFormListBlock*>(m_block);
    CStrings items;
    // The items are copied out before the list is emptied, since they are the return value.
    list->GetListItems(items);
    list->SetListItems(CStrings());
    m_block->SetText(CUnicodeString(), 0);
    return ListArray(items);
}
