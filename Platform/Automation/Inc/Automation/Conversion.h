#pragma once
// Coercion of variants between subtypes, as scripts see it.

#include "Automation/Variant.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Automation {

enum class EDateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The user locale of number and date texts; the host sets it, nothing reads
// the process locale.
struct SLocale {
    int32_t lcid = 1033;  // the Windows locale identifier scripts see
    char16_t decimalSeparator = u'.';
    char16_t dateSeparator = u'/';
    EDateOrder dateOrder = EDateOrder::MonthDayYear;
    bool twelveHourClock = true;
    char16_t groupSeparator = u',';
    std::u16string currencySymbol = u"$";
    // Where the symbol goes, as the system numbers the orders: positive
    // amounts 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; negative ones 0 "($1)",
    // 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
    // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $",
    // 14 "($ 1)", 15 "(1 $)".
    int currencyOrder = 0;
    int negativeCurrencyOrder = 0;
    // The long date: d, dd, ddd, dddd, M, MM, MMM, MMMM, yy, yyyy and
    // 'quoted' text. A month next to a day takes the genitive name when the
    // language has one.
    std::u16string longDatePattern = u"dddd, MMMM d, yyyy";
    std::array<std::u16string, 12> monthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                                 u"July",    u"August",   u"September", u"October", u"November", u"December"};
    std::array<std::u16string, 7> dayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                              u"Thursday", u"Friday", u"Saturday"};
    std::array<std::u16string, 12> genitiveMonthNames;  // empty: as monthNames
};
const SLocale& GetLocale();
void SetLocale(const SLocale& locale);
// The locales scripts may switch to (SetLocale), by identifier or by a tag
// such as "lt-lt"; false for others.
bool FindLocale(int32_t lcid, SLocale& locale);
int32_t LcidOfTag(std::u16string_view tag);

// The value of an object's default member (read), other values unchanged.
CVariant ValueOf(const CVariant& value);

// Text to number: blanks around; a sign before or after the digits, or
// parentheses for a negative number; the currency symbol; group separators
// in the whole part; the locale's decimal separator (or "." where it is no
// group separator); an exponent; &H and &O forms. No value for anything
// else; an infinity beyond Double's range, 0 below it.
std::optional<double> ParseNumber(std::u16string_view text, const SLocale& locale = GetLocale());
// Text to a day number: a date (in the locale's order, or year first; the
// month may be named, a missing year is this year's) with an optional time,
// or a time alone.
std::optional<double> ParseDate(std::u16string_view text, EDateOrder order, const SLocale& locale = GetLocale());

// Numbers as text the way scripts show them (15 significant digits for
// Double, 7 for Single, up to 4 fraction digits for Currency).
std::u16string DoubleToText(double value, int digits = 15, const SLocale& locale = GetLocale());
std::u16string CurrencyToText(int64_t tenThousandths, const SLocale& locale = GetLocale());
std::u16string DateToText(double dayNumber, const SLocale& locale = GetLocale());
// The date or the time of a day number alone, as DateToText shows them.
std::u16string ShortDateToText(double dayNumber, const SLocale& locale = GetLocale());
std::u16string TimeToText(double dayNumber, const SLocale& locale = GetLocale());

// The conversions raise type mismatch (13), overflow (6) or invalid use of
// Null (94) as a script error.
double ToDouble(const CVariant& value);
int32_t ToLong(const CVariant& value);      // banker's rounding
int16_t ToInteger(const CVariant& value);   // banker's rounding
bool ToBoolean(const CVariant& value);
int64_t ToCurrency(const CVariant& value);  // ten-thousandths, banker's rounding
double ToDate(const CVariant& value);
std::u16string ToString(const CVariant& value);
// Converts to the given subtype (Empty, Null and Object excepted).
CVariant ChangeType(const CVariant& value, EVarType type);

// Round half to even, then range-checked.
int32_t RoundToLong(double value);
int64_t DoubleToCurrency(double value);
double CurrencyToDouble(int64_t tenThousandths);

// The subtype name scripts' TypeName reports.
std::u16string TypeName(const CVariant& value);

} // namespace Automation
