#include "ScriptFormatting.h"

#include "DecimalText.h"

#include "DateFormat.h"

#include <Automation/Conversion.h>
#include <Automation/DateSerial.h>
#include <Automation/Errors.h>
#include <Automation/Operators.h>

#include <charconv>
#include <cmath>
#include <optional>

using Automation::CVariant;
using Automation::EVarType;
using NObj::CUnicodeString;
using namespace ScriptObjects;

NObj::CMessage MSG_QW_INCORRECT_DATE_FORMAT(u"MSG_QW_INCORRECT_DATE_FORMAT", 0);
NObj::CMessage MSG_QW_INCORRECT_DECIMAL_FORMAT(u"MSG_QW_INCORRECT_DECIMAL_FORMAT", 0);
NObj::CMessage MSG_QW_ROUND_CANNOT_CONVERT(u"MSG_QW_ROUND_CANNOT_CONVERT", 0);
NObj::CError ERR_QW_INCORRECT_PRECISION(u"ERR_QW_INCORRECT_PRECISION", 0);

namespace {

// The value converted, or none after the conversion refused it.
std::optional<CVariant> Converted(const CVariant& value, EVarType type)
{
    try {
        return Automation::ChangeType(value, type);
    } catch (const Automation::CAutomationException&) {
        return std::nullopt;
    }
}

// A number given as a string with an exponent is written out first, with
// the separator argument or, without one, ",".
CVariant PositionalValue(TArgs args)
{
    const CVariant& value = Arg(args, 0);
    if (!value.IsString())
        return value;
    const CVariant& separator = Arg(args, 1);
    const CUnicodeString written =
        WithoutExponent(Text(value.String()), separator.IsString() && !separator.String().empty()
                                                  ? Text(separator.String())
                                                  : CUnicodeString(u","));
    return CVariant(Text(written));
}

CVariant EmptyText()
{
    return CVariant(std::u16string());
}

} // namespace

namespace ScriptObjects {

CUnicodeString WithoutExponent(const CUnicodeString& text, const CUnicodeString& separator)
{
    double number = 0;
    if (!text.Value(number) || text.Length() < 2 || (text.CharPos(u'E', 1) < 0 && text.CharPos(u'e', 1) < 0))
        return text;
    // Eleven digits after the point, whatever the user's locale prints.
    char digits[400];
    const char* end =
        std::to_chars(digits, digits + sizeof digits, std::fabs(number), std::chars_format::fixed, 11).ptr;
    CUnicodeString written(number < 0 ? u"-" : u"");
    for (const char* c = digits; c != end; ++c)
        written += *c == '.' ? separator : CUnicodeString(char16_t(*c), 1);
    return written;
}

CVariant FormatDate(TArgs args)
{
    const std::optional<CVariant> date = Converted(Arg(args, 0), EVarType::Date);
    if (!date || !Automation::IsValidDayNumber(date->DateValue())) {
        Record(MSG_QW_INCORRECT_DATE_FORMAT.UnicodeStr());
        return EmptyText();
    }
    NObj::SYSTEMTIME time{};
    if (date->DateValue() == 0) {
        // Day zero is written as this day.
        time.wYear = 1999;
        time.wMonth = 11;
        time.wDay = 30;
    } else {
        const Automation::SDateParts parts = Automation::PartsFromDate(std::floor(date->DateValue()));
        time.wYear = uint16_t(parts.year);
        time.wMonth = uint16_t(parts.month);
        time.wDay = uint16_t(parts.day);
        time.wDayOfWeek = uint16_t(Automation::WeekdayOf(date->DateValue()) - 1);
    }
    const CUnicodeString separator = ResolveDateSeparator(Arg(args, 3));
    const int yearLength = ResolveYearLength(Arg(args, 2));
    const int dateType = ResolveDateType(Arg(args, 1));
    return CVariant(Text(::FormatDate(time, DateFormatToPattern(CDateFormatInfo(dateType, yearLength, separator)))));
}

CVariant FormatDecimal(TArgs args)
{
    const std::optional<CVariant> amount = Converted(PositionalValue(args), EVarType::Currency);
    if (!amount) {
        Record(MSG_QW_INCORRECT_DECIMAL_FORMAT.UnicodeStr());
        return EmptyText();
    }
    const CUnicodeString separator = ResolveDecimalSeparator(Arg(args, 1));
    return CVariant(Text(CurrencyToDecimalText(amount->CurrencyValue(), separator)));
}

CVariant FormatNumeric(TArgs args)
{
    const CVariant value = PositionalValue(args);
    if (!Converted(value, EVarType::Double)) {
        Record(MSG_QW_INCORRECT_DECIMAL_FORMAT.UnicodeStr());
        return EmptyText();
    }
    CUnicodeString text = Text(Automation::ToString(value));
    const CUnicodeString separator = ResolveDecimalSeparator(Arg(args, 1));
    text.ReplaceAll(u".", separator.Ptr());
    text.ReplaceAll(u",", separator.Ptr());
    text.ReplaceAll(u" ", u"");
    if (text.IsEmpty())
        text = u"0";
    // Four fraction digits at least; more are kept as they are.
    const int at = text.Find(separator.Ptr());
    if (at > 0) {
        for (int following = text.Length() - at - separator.Length(); following < 4; ++following)
            text += u'0';
    } else {
        text += separator + u"0000";
    }
    return CVariant(Text(text));
}

CVariant RoundValue(TArgs args, bool arithmetic)
{
    int digits = 0;
    const CVariant& given = Arg(args, 1);
    if (!IsMissing(given)) {
        if (given.Type() != EVarType::Integer && given.Type() != EVarType::Long)
            Raise(ERR_QW_INCORRECT_PRECISION);
        digits = int16_t(given.Long() & 0xFFFF);
        if (digits < 0 || digits > 8)
            Raise(ERR_QW_INCORRECT_PRECISION);
    }
    auto cannotConvert = [] {
        Record(MSG_QW_ROUND_CANNOT_CONVERT.UnicodeStr());
        return CVariant();
    };
    CVariant value = Arg(args, 0).Deref();
    if (IsMissing(value))
        return cannotConvert();
    if (value.IsString()) {
        // A text in the script's own notation reads with the user's separator.
        std::u16string text;
        for (char16_t c : value.String())
            if (c != u' ')
                text += c;
        const char16_t user = UserDecimalSeparator()[0];
        const size_t other = text.find_first_not_of(std::u16string(u"-0123456789") + user);
        if (other != std::u16string::npos) {
            if (ScriptDefaults().decimalSeparator.Length() != 1)
                return cannotConvert();
            text[other] = user;
        }
        value = CVariant(text);
    }
    if (value.Type() == EVarType::Currency)
        value = CVariant(Automation::CurrencyToDouble(value.CurrencyValue()));
    CVariant sum;
    try {
        sum = Automation::BinaryOperation(Automation::EBinaryOp::Add, CVariant(0.0), value);
    } catch (const Automation::CAutomationException&) {
        return cannotConvert();
    }
    if (sum.Type() == EVarType::Error || sum.IsEmpty() || sum.IsNull())
        return cannotConvert();
    const double x = Automation::ToDouble(sum);
    const double scale = std::pow(10.0, digits);
    if (!arithmetic)
        return CVariant(std::nearbyint(x * scale) / scale);
    // Half away from zero, a product a hair below the half counting as one.
    const double sign = x > 0 ? 1 : -1;
    const double scaled = x * scale;
    const double whole = std::trunc(scaled);
    if (std::fabs(scaled - whole) + 1e-11 > 0.5)
        return CVariant((std::fabs(whole) + 1) * sign / scale);
    return CVariant(whole / scale);
}

} // namespace ScriptObjects

CMath::CMath()
{
    DefineMethod(u"RoundA", 49, 2, [](TArgs args) { return RoundValue(args, true); });
    DefineMethod(u"RoundE", 50, 2, [](TArgs args) { return RoundValue(args, false); });
}
