#include "PTDNames.h"

#include "FormCheckmarkBlock.h"
#include "FormatInfo.h"
#include "FormattedBlockBase.h"
#include "PTDMessages.h"
#include "XmlMessages.h"

#include "Exceptions.h"

#include <span>

using NObj::CUnicodeString;

namespace {

struct CNamedCode {
    const char16_t* name;
    int code;
};

const CNamedCode dateOrders[] = {
    {u"DayMonthYear", 0}, {u"MonthDayYear", 1}, {u"YearMonthDay", 2}, {u"YearMonth", 3}};
const CNamedCode horizontalAlignments[] = {
    {u"LeftJustified", ALIGN_LEFT}, {u"RightJustified", ALIGN_RIGHT}, {u"Centered", ALIGN_CENTER}};
const CNamedCode verticalAlignments[] = {
    {u"Top", ALIGN_TOP}, {u"Bottom", ALIGN_BOTTOM}, {u"BaseLine", ALIGN_BASELINE}};
const CNamedCode checkmarkSymbols[] = {{u"Checkmark", SYMBOL_CHECKMARK},
                                       {u"Cross", SYMBOL_CROSS},
                                       {u"FilledSquare", SYMBOL_FILLED_SQUARE},
                                       {u"FilledCircle", SYMBOL_FILLED_CIRCLE},
                                       {u"Unknown", SYMBOL_CHECKMARK}};
const CNamedCode listUses[] = {
    {u"DontUseList", LIST_DONT_USE}, {u"UseList", LIST_USE}, {u"UseListOnly", LIST_USE_ONLY}};

// The code of the name; -1 when the table does not hold it.
int find(std::span<const CNamedCode> table, const CUnicodeString& name)
{
    for (const CNamedCode& entry : table)
        if (name == entry.name)
            return entry.code;
    return -1;
}

// The code of a name written as the text of element.
int codeOf(std::span<const CNamedCode> table, const CUnicodeString& name, const char16_t* element)
{
    const int code = find(table, name);
    if (code < 0)
        NObj::GenerateCheck(ERR_XML_INVALID_TAG_VALUE, element, name.Ptr());
    return code;
}

} // namespace

int DateFormatCode(const CUnicodeString& name)
{
    const int code = find(dateOrders, name);
    if (code < 0)
        NObj::GenerateCheck(ERR_XML_UNKNOWN_DATE_FORMAT, name.Ptr());
    return code;
}

int16_t HorizontalAlignmentCode(const CUnicodeString& name)
{
    return static_cast<int16_t>(codeOf(horizontalAlignments, name, u"HorizontalAlignment"));
}

int16_t VerticalAlignmentCode(const CUnicodeString& name)
{
    return static_cast<int16_t>(codeOf(verticalAlignments, name, u"VerticalAlignment"));
}

int CheckmarkSymbolCode(const CUnicodeString& name)
{
    return codeOf(checkmarkSymbols, name, u"CheckmarkSymbol");
}

int UseListModeCode(const CUnicodeString& name)
{
    return codeOf(listUses, name, u"UseListPropperties");
}
