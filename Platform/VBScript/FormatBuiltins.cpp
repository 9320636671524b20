// Built-in formatting functions, one table row each, in the user locale
// the host set.

#include "Builtins.h"

#include <Automation/Conversion.h>
#include <Automation/DateSerial.h>
#include <Automation/Errors.h>

#include <charconv>
#include <cmath>

namespace VBScript {

using namespace Automation;

namespace {

// A tristate argument: -1 true, 0 false, -2 (or missing) the default.
bool Tristate(TArgs a, size_t i, bool fallback) {
    if (!Given(a, i))
        return fallback;
    int32_t v = ToLong(a[i]);
    if (v == -2)
        return fallback;
    if (v != 0 && v != -1)
        BadArgument();
    return v == -1;
}

struct SNumberStyle {
    int digits = 2;
    bool leadingDigit = true;
    bool parentheses = false;
    bool grouping = true;
};

SNumberStyle StyleOf(TArgs a, bool parenthesesByDefault) {
    SNumberStyle style;
    int32_t digits = Given(a, 1) ? ToLong(a[1]) : -1;
    if (digits < -1 || digits > 99)
        BadArgument();
    style.digits = digits == -1 ? 2 : digits;
    style.leadingDigit = Tristate(a, 2, true);
    style.parentheses = Tristate(a, 3, parenthesesByDefault);
    style.grouping = Tristate(a, 4, true);
    return style;
}

// The value in fixed notation: rounded half away from zero on its shown
// 15 significant digits, so 2.675 gives 2.68.
std::string FixedDigits(double value, int digits) {
    char buffer[400];
    auto shown = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    double cleaned = 0;
    std::from_chars(buffer, shown.ptr, cleaned);
    double scale = std::pow(10.0, digits);
    double rounded = std::round(std::fabs(cleaned) * scale) / scale;
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, digits);
    if (fixed.ec != std::errc())
        ThrowScriptError(errOverflow);
    return std::string(buffer, fixed.ptr);
}

// The digits of a number with the locale's separators, without a sign;
// negative tells whether a sign belongs to what is shown.
std::u16string Magnitude(double value, const SNumberStyle& style, bool& negative) {
    if (!std::isfinite(value))
        ThrowScriptError(errOverflow);
    std::string digits = FixedDigits(value, style.digits);
    negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
    const SLocale& locale = GetLocale();
    size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::u16string text;
    if (!(whole == "0" && !style.leadingDigit)) {
        for (size_t i = 0; i < whole.size(); ++i) {
            if (style.grouping && i > 0 && (whole.size() - i) % 3 == 0)
                text += locale.groupSeparator;
            text += static_cast<char16_t>(whole[i]);
        }
    }
    if (point != std::string::npos) {
        text += locale.decimalSeparator;
        for (size_t i = point + 1; i < digits.size(); ++i)
            text += static_cast<char16_t>(digits[i]);
    }
    return text;
}

std::u16string FormatNumberText(double value, const SNumberStyle& style, const std::u16string& suffix) {
    bool negative;
    std::u16string text = Magnitude(value, style, negative) + suffix;
    if (negative)
        return style.parentheses ? u"(" + text + u")" : u"-" + text;
    return text;
}

// An amount in the locale's order of number, symbol and sign. Asked for
// parentheses, a negative amount has them around its positive form; asked
// for none, it has a minus where the locale would put parentheses.
std::u16string CurrencyText(double value, const SNumberStyle& style, int parentheses) {
    const SLocale& locale = GetLocale();
    bool negative;
    const std::u16string n = Magnitude(value, style, negative);
    const std::u16string_view s = locale.currencySymbol;
    auto join = [](std::initializer_list<std::u16string_view> parts) {
        std::u16string text;
        for (auto part : parts)
            text += part;
        return text;
    };
    const std::u16string positive = locale.currencyOrder == 1   ? join({n, s})
                                    : locale.currencyOrder == 2 ? join({s, u" ", n})
                                    : locale.currencyOrder == 3 ? join({n, u" ", s})
                                                                : join({s, n});
    if (!negative)
        return positive;
    int order = locale.negativeCurrencyOrder;
    bool inParentheses = order == 0 || order == 4 || order == 14 || order == 15;
    if (parentheses > 0)
        return join({u"(", positive, u")"});
    if (parentheses == 0 && inParentheses)
        return join({u"-", positive});
    switch (order) {
    case 0: return join({u"(", s, n, u")"});
    case 1: return join({u"-", s, n});
    case 2: return join({s, u"-", n});
    case 3: return join({s, n, u"-"});
    case 4: return join({u"(", n, s, u")"});
    case 5: return join({u"-", n, s});
    case 6: return join({n, u"-", s});
    case 7: return join({n, s, u"-"});
    case 8: return join({u"-", n, u" ", s});
    case 9: return join({u"-", s, u" ", n});
    case 10: return join({n, u" ", s, u"-"});
    case 11: return join({s, u" ", n, u"-"});
    case 12: return join({s, u" -", n});
    case 13: return join({n, u"- ", s});
    case 14: return join({u"(", s, u" ", n, u")"});
    default: return join({u"(", n, u" ", s, u")"});
    }
}

double NumberArgument(const CVariant& v) {
    if (v.IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    return ToDouble(v);
}

CVariant FormatNumberFn(CRuntime&, TArgs a) {
    return CVariant(FormatNumberText(NumberArgument(a[0]), StyleOf(a, false), u""));
}

CVariant FormatCurrencyFn(CRuntime&, TArgs a) {
    // The parentheses argument: -1 yes, 0 no, missing or -2 the locale's way.
    int parentheses = Given(a, 3) && ToLong(a[3]) != -2 ? (Tristate(a, 3, false) ? 1 : 0) : -1;
    return CVariant(CurrencyText(NumberArgument(a[0]), StyleOf(a, false), parentheses));
}

CVariant FormatPercentFn(CRuntime&, TArgs a) {
    return CVariant(FormatNumberText(NumberArgument(a[0]) * 100, StyleOf(a, false), u"%"));
}

std::u16string Number(int v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::u16string TwoDigits(int v) { return Number(v % 100 + 100).substr(1); }

// A date in one of the locale's patterns (see SLocale::longDatePattern).
std::u16string DateByPattern(double day, const std::u16string& pattern) {
    const SLocale& locale = GetLocale();
    SDateParts p = PartsFromDate(day);
    bool genitive = !locale.genitiveMonthNames[0].empty() && pattern.find(u'd') != std::u16string::npos;
    std::u16string text;
    for (size_t i = 0; i < pattern.size();) {
        char16_t c = pattern[i];
        if (c == u'\'') {
            size_t end = pattern.find(u'\'', i + 1);
            text += pattern.substr(i + 1, (end == std::u16string::npos ? pattern.size() : end) - i - 1);
            i = end == std::u16string::npos ? pattern.size() : end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        const std::u16string& dayName = locale.dayNames[static_cast<size_t>(WeekdayOf(day) - 1)];
        const auto& months = genitive ? locale.genitiveMonthNames : locale.monthNames;
        const std::u16string& monthName = months[static_cast<size_t>(p.month - 1)];
        switch (c) {
        case u'd':
            text += run == 1 ? Number(p.day) : run == 2 ? TwoDigits(p.day) : run == 3 ? dayName.substr(0, 3) : dayName;
            break;
        case u'M':
            text += run == 1 ? Number(p.month) : run == 2 ? TwoDigits(p.month) : run == 3 ? monthName.substr(0, 3) : monthName;
            break;
        case u'y': text += run <= 2 ? TwoDigits(p.year) : Number(p.year); break;
        default: text.append(run, c); break;
        }
    }
    return text;
}

CVariant FormatDateTimeFn(CRuntime&, TArgs a) {
    if (a[0].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    double day = ToDate(a[0]);
    int32_t format = Given(a, 1) ? ToLong(a[1]) : 0;
    SDateParts p = PartsFromDate(day);
    const SLocale& locale = GetLocale();
    switch (format) {
    case 0: return CVariant(DateToText(day));
    case 1: return CVariant(DateByPattern(day, locale.longDatePattern));
    case 2: return CVariant(ShortDateToText(day));
    case 3: return CVariant(TimeToText(day));
    case 4: {
        std::u16string minutes = Number(p.minute + 100).substr(1);
        return CVariant(Number(p.hour + 100).substr(1) + u":" + minutes);
    }
    default: BadArgument();
    }
}

constexpr SBuiltin kFormats[] = {
    {u"FormatNumber", 1, 5, FormatNumberFn},
    {u"FormatCurrency", 1, 5, FormatCurrencyFn},
    {u"FormatPercent", 1, 5, FormatPercentFn},
    {u"FormatDateTime", 1, 2, FormatDateTimeFn},
};

} // namespace

std::span<const SBuiltin> FormatBuiltins() { return kFormats; }

} // namespace VBScript
