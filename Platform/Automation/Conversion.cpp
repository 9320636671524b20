#include "Automation/Conversion.h"

#include "Automation/DateSerial.h"
#include "Automation/Dispatch.h"
#include "Automation/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Automation {

namespace {

SLocale g_locale;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

bool ParseRadix(std::u16string_view digits, int radix, double& out) {
    if (digits.empty() || digits.size() > 22)
        return false;
    uint64_t value = 0;
    for (char16_t c : digits) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        if (d >= radix)
            return false;
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
        if (value > 0xFFFFFFFFu)
            return false;
    }
    // Up to four hex digits read as a 16-bit value, longer as 32-bit, both signed.
    if (radix == 16 && digits.size() <= 4)
        out = static_cast<int16_t>(static_cast<uint16_t>(value));
    else
        out = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

[[noreturn]] void Mismatch() { ThrowScriptError(errTypeMismatch); }

const CVariant& Plain(const CVariant& value, CVariant& holder) {
    const CVariant& v = value.Deref();
    if (v.IsObject()) {
        holder = ValueOf(v);
        return holder;
    }
    return v;
}

} // namespace

const SLocale& GetLocale() { return g_locale; }
void SetLocale(const SLocale& locale) { g_locale = locale; }

CVariant ValueOf(const CVariant& value) {
    const CVariant& v = value.Deref();
    if (!v.IsObject())
        return v;
    if (!v.Object())
        ThrowScriptError(errObjectVariableNotSet);
    CVariant result;
    v.Object()->Invoke(kDispidValue, ikMethod | ikPropertyGet, {}, &result);
    if (result.IsObject())
        ThrowScriptError(errNoSuchMember);
    return result;
}

namespace {

// A number text as the user writes it: the sign before or after the digits
// or parentheses around them, the currency symbol, group separators in the
// whole part. The value is digits * 10^exponent.
struct SNumberText {
    bool negative = false;
    std::string digits;
    int64_t exponent = 0;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::optional<SNumberText> ScanNumber(std::u16string_view text, const SLocale& locale) {
    const std::u16string_view currency = locale.currencySymbol;
    size_t pos = 0;
    bool plus = false, minus = false, paren = false, symbol = false;
    auto at = [&](std::u16string_view what) { return !what.empty() && text.substr(pos, what.size()) == what; };
    // Around the digits: blanks, one sign, the currency symbol, "(" before
    // and ")" after them.
    auto affixes = [&](char16_t bracket, bool allowed, bool& seen) {
        for (;;) {
            if (pos < text.size() && IsSpace(text[pos])) {
                ++pos;
            } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-') && !plus && !minus) {
                (text[pos] == u'+' ? plus : minus) = true;
                ++pos;
            } else if (!symbol && at(currency)) {
                symbol = true;
                pos += currency.size();
            } else if (pos < text.size() && text[pos] == bracket && allowed && !seen) {
                seen = true;
                ++pos;
            } else {
                break;
            }
        }
    };
    affixes(u'(', true, paren);
    SNumberText number;
    // The locale's decimal separator, or "." where it is no group separator.
    auto isDecimal = [&](char16_t c) {
        return c == locale.decimalSeparator || (c == u'.' && locale.groupSeparator != u'.');
    };
    bool anyDigit = false;
    for (; pos < text.size(); ++pos) {
        char16_t c = text[pos];
        if (IsDigit(c)) {
            number.digits += static_cast<char>(c);
            anyDigit = true;
        } else if (c == locale.groupSeparator && anyDigit && !isDecimal(c)) {
            continue;
        } else {
            break;
        }
    }
    if (pos < text.size() && isDecimal(text[pos])) {
        for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos) {
            number.digits += static_cast<char>(text[pos]);
            --number.exponent;
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        size_t p = pos + 1;
        bool negativeExponent = false;
        if (p < text.size() && (text[p] == u'+' || text[p] == u'-'))
            negativeExponent = text[p++] == u'-';
        if (p >= text.size() || !IsDigit(text[p]))
            return std::nullopt;
        int64_t e = 0;
        for (; p < text.size() && IsDigit(text[p]); ++p)
            e = std::min<int64_t>(e * 10 + (text[p] - u'0'), 100000);
        number.exponent += negativeExponent ? -e : e;
        pos = p;
    }
    bool closed = false;
    affixes(u')', paren, closed);
    if (pos != text.size() || paren != closed || (paren && (plus || minus)))
        return std::nullopt;
    number.negative = minus || paren;
    return number;
}

// The value of a scanned number; beyond Double's range an infinity, below
// it zero.
double NumberValue(const SNumberText& number) {
    size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return number.negative ? -0.0 : 0.0;
    std::string text = number.digits.substr(first) + "e" + std::to_string(number.exponent);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // The magnitude's power of ten tells overflow from underflow.
        int64_t magnitude = static_cast<int64_t>(number.digits.size() - first) + number.exponent;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return number.negative ? -value : value;
}

// Ten-thousandths of a scanned number, exactly, halves to the even
// neighbour; none when it is out of Currency's range.
std::optional<int64_t> TenThousandths(const SNumberText& number) {
    size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    std::string_view digits = std::string_view(number.digits).substr(first);
    const int64_t count = static_cast<int64_t>(digits.size());
    const int64_t scale = number.exponent + 4;  // digits * 10^scale ten-thousandths
    if (count + scale > 19)
        return std::nullopt;
    const int64_t kept = std::clamp<int64_t>(count + std::min<int64_t>(scale, 0), 0, count);
    __int128 whole = 0;
    for (int64_t i = 0; i < kept; ++i)
        whole = whole * 10 + (digits[static_cast<size_t>(i)] - '0');
    for (int64_t i = 0; i < scale; ++i)
        whole *= 10;
    if (kept < count && count + scale >= 0) {
        // The dropped digits against a half: above, equal or below.
        std::string_view rest = digits.substr(static_cast<size_t>(kept));
        bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string_view::npos);
        bool half = rest[0] == '5' && !above;
        if (above || (half && (whole & 1)))
            ++whole;
    }
    if (number.negative)
        whole = -whole;
    if (whole > std::numeric_limits<int64_t>::max() || whole < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return static_cast<int64_t>(whole);
}

} // namespace

std::optional<double> ParseNumber(std::u16string_view text, const SLocale& locale) {
    text = Trim(text);
    if (text.size() > 2 && text[0] == u'&') {
        double out;
        if ((text[1] == u'H' || text[1] == u'h') && ParseRadix(text.substr(2), 16, out))
            return out;
        if ((text[1] == u'O' || text[1] == u'o') && ParseRadix(text.substr(2), 8, out))
            return out;
        return std::nullopt;
    }
    auto number = ScanNumber(text, locale);
    if (!number)
        return std::nullopt;
    return NumberValue(*number);
}

namespace {

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7); }

// A word names a month or a day when it is the whole name or its first
// three letters or more; the locale's names and the English ones count.
template <size_t N>
int NameIndex(std::u16string_view word, const std::array<std::u16string, N>& names) {
    if (word.size() < 3)
        return -1;
    for (size_t i = 0; i < N; ++i)
        if (word.size() <= names[i].size() && NamesEqual(word, std::u16string_view(names[i]).substr(0, word.size())))
            return static_cast<int>(i);
    return -1;
}

int MonthOfWord(std::u16string_view word, const SLocale& locale) {
    int m = NameIndex(word, locale.monthNames);
    return m >= 0 ? m : NameIndex(word, SLocale().monthNames);
}

bool IsDayWord(std::u16string_view word, const SLocale& locale) {
    return NameIndex(word, locale.dayNames) >= 0 || NameIndex(word, SLocale().dayNames) >= 0;
}

int CurrentYear() { return PartsFromDate(Now()).year; }

} // namespace

std::optional<double> ParseDate(std::u16string_view text, EDateOrder order, const SLocale& locale) {
    text = Trim(text);
    // Runs of digits and words; separators are / - . , and space. A word is
    // AM or PM, a month name or a day name (which says nothing).
    int nums[6];
    int count = 0;
    int dateParts = 0;
    bool hasTime = false;
    int pm = -1;
    int month = -1;      // from a month name
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            if (count == 6)
                return std::nullopt;
            int v = 0;
            size_t start = i;
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 5)
                v = v * 10 + (text[i++] - u'0');
            nums[count++] = v;
            if (!hasTime)
                dateParts = count;
            continue;
        }
        if (c == u':') {
            // A time needs its hour before the colon.
            if (count == 0)
                return std::nullopt;
            if (!hasTime) {
                hasTime = true;
                dateParts = count - 1;
            }
            ++i;
            continue;
        }
        if (IsLetter(c)) {
            size_t start = i;
            while (i < text.size() && IsLetter(text[i]))
                ++i;
            std::u16string_view word = text.substr(start, i - start);
            if (NamesEqual(word, u"AM") || NamesEqual(word, u"A") || NamesEqual(word, u"PM") || NamesEqual(word, u"P")) {
                pm = (word[0] == u'P' || word[0] == u'p') ? 1 : 0;
                continue;
            }
            int m = MonthOfWord(word, locale);
            if (m >= 0 && month < 0 && !hasTime) {
                month = m + 1;
                continue;
            }
            if (IsDayWord(word, locale) && count == 0 && month < 0)
                continue;
            return std::nullopt;
        }
        if (c == u'/' || c == u'-' || c == u'.' || c == u',' || IsSpace(c) || c == locale.dateSeparator) {
            ++i;
            continue;
        }
        return std::nullopt;
    }
    if (!hasTime && pm >= 0 && count >= 1 && dateParts == count && count <= 1 && month < 0) {
        hasTime = true;
        dateParts = 0;
    }
    SDateParts parts;
    int timeCount = count - dateParts;
    if (hasTime) {
        if (timeCount < 1 || timeCount > 3)
            return std::nullopt;
        parts.hour = nums[dateParts];
        parts.minute = timeCount > 1 ? nums[dateParts + 1] : 0;
        parts.second = timeCount > 2 ? nums[dateParts + 2] : 0;
        if (pm >= 0) {
            if (parts.hour < 1 || parts.hour > 12)
                return std::nullopt;
            parts.hour = parts.hour % 12 + (pm ? 12 : 0);
        }
    } else if (pm >= 0) {
        return std::nullopt;
    }
    if (dateParts == 0 && month < 0) {
        if (!hasTime)
            return std::nullopt;
        double t;
        SDateParts onlyTime = parts;
        if (!DateFromParts(onlyTime, t))
            return std::nullopt;
        return t;
    }
    if (month >= 0) {
        // A month name: the numbers are the day and the year, the year first
        // when it cannot be a day; a number alone is a day of this year or,
        // when it cannot be one, a year whose first day is meant.
        parts.month = month;
        if (dateParts == 2) {
            bool yearFirst = nums[0] > 31;
            parts.day = yearFirst ? nums[1] : nums[0];
            parts.year = yearFirst ? nums[0] : nums[1];
        } else if (dateParts == 1) {
            bool year = nums[0] > 31;
            parts.day = year ? 1 : nums[0];
            parts.year = year ? nums[0] : CurrentYear();
        } else {
            return std::nullopt;
        }
    } else if (dateParts == 2) {
        // Two numbers: a month and a day of this year, or a month and a year
        // when the second cannot be a day.
        int a = nums[0], b = nums[1];
        if (order == EDateOrder::YearMonthDay && a > 31) {
            parts.year = a, parts.month = b, parts.day = 1;
        } else if (b > 31) {
            parts.month = a, parts.year = b, parts.day = 1;
        } else if (order == EDateOrder::DayMonthYear) {
            parts.day = a, parts.month = b, parts.year = CurrentYear();
        } else {
            parts.month = a, parts.day = b, parts.year = CurrentYear();
        }
    } else if (dateParts == 3) {
        int a = nums[0], b = nums[1], c = nums[2];
        if (a > 31 || order == EDateOrder::YearMonthDay) {
            parts.year = a, parts.month = b, parts.day = c;
        } else if (order == EDateOrder::DayMonthYear) {
            parts.day = a, parts.month = b, parts.year = c;
        } else {
            parts.month = a, parts.day = b, parts.year = c;
        }
    } else {
        return std::nullopt;
    }
    if (parts.year < 100)
        parts.year += parts.year < 30 ? 2000 : 1900;
    double result;
    if (!DateFromParts(parts, result))
        return std::nullopt;
    return result;
}

std::u16string DoubleToText(double value, int digits, const SLocale& locale) {
    if (value == 0)
        return u"0";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    if (ec != std::errc())
        return u"0";
    std::u16string text;
    for (char* p = buffer; p != end; ++p) {
        if (*p == 'e')
            text += u'E';
        else if (*p == '.')
            text += locale.decimalSeparator;
        else
            text += static_cast<char16_t>(*p);
    }
    return text;
}

std::u16string CurrencyToText(int64_t cy, const SLocale& locale) {
    bool negative = cy < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cy) : static_cast<uint64_t>(cy);
    std::string whole = std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    std::u16string text = negative ? u"-" : u"";
    text += Widen(whole);
    if (fraction) {
        std::string f = std::to_string(fraction + 10000).substr(1);
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        text += locale.decimalSeparator;
        text += Widen(f);
    }
    return text;
}

namespace {

std::u16string TwoDigits(int v) { return Widen(std::to_string(v + 100).substr(1)); }

} // namespace

std::u16string ShortDateToText(double dayNumber, const SLocale& locale) {
    SDateParts p = PartsFromDate(dayNumber);
    std::u16string y = Widen(std::to_string(p.year)), m = Widen(std::to_string(p.month)),
                   d = Widen(std::to_string(p.day));
    char16_t s = locale.dateSeparator;
    switch (locale.dateOrder) {
    case EDateOrder::MonthDayYear: return m + s + d + s + y;
    case EDateOrder::DayMonthYear: return d + s + m + s + y;
    default: return y + s + TwoDigits(p.month) + s + TwoDigits(p.day);
    }
}

std::u16string TimeToText(double dayNumber, const SLocale& locale) {
    SDateParts p = PartsFromDate(dayNumber);
    std::u16string minutesAndSeconds = u":" + TwoDigits(p.minute) + u":" + TwoDigits(p.second);
    if (!locale.twelveHourClock)
        return TwoDigits(p.hour) + minutesAndSeconds;
    int h = p.hour % 12 == 0 ? 12 : p.hour % 12;
    return Widen(std::to_string(h)) + minutesAndSeconds + (p.hour < 12 ? u" AM" : u" PM");
}

std::u16string DateToText(double dayNumber, const SLocale& locale) {
    // Day 0 shows as a time only, midnight included; a whole day as a date.
    SDateParts p = PartsFromDate(dayNumber);
    bool hasDate = std::trunc(dayNumber) != 0;
    bool hasTime = p.hour || p.minute || p.second || !hasDate;
    if (!hasTime)
        return ShortDateToText(dayNumber, locale);
    if (!hasDate)
        return TimeToText(dayNumber, locale);
    return ShortDateToText(dayNumber, locale) + u" " + TimeToText(dayNumber, locale);
}

int32_t RoundToLong(double value) {
    if (!std::isfinite(value))
        ThrowScriptError(errOverflow);
    double r = std::nearbyint(value);
    if (r < -2147483648.0 || r > 2147483647.0)
        ThrowScriptError(errOverflow);
    return static_cast<int32_t>(r);
}

int64_t DoubleToCurrency(double value) {
    // The whole part and the fraction apart: a large whole number times
    // 10000 would lose its last digits to the Double's precision.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e14)
        ThrowScriptError(errOverflow);
    double whole = std::trunc(value);
    __int128 scaled = static_cast<__int128>(static_cast<int64_t>(whole)) * 10000 +
                      static_cast<int64_t>(std::nearbyint((value - whole) * 10000.0));
    if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min())
        ThrowScriptError(errOverflow);
    return static_cast<int64_t>(scaled);
}

double CurrencyToDouble(int64_t cy) { return static_cast<double>(cy) / 10000.0; }

double ToDouble(const CVariant& value) {
    CVariant holder;
    const CVariant& v = Plain(value, holder);
    switch (v.Type()) {
    case EVarType::Empty: return 0;
    case EVarType::Null: ThrowScriptError(errInvalidUseOfNull);
    case EVarType::Integer: return v.Integer();
    case EVarType::Long: return v.Long();
    case EVarType::Single: return v.Single();
    case EVarType::Double: return v.Double();
    case EVarType::Date: return v.DateValue();
    case EVarType::Currency: return CurrencyToDouble(v.CurrencyValue());
    case EVarType::Boolean: return v.Boolean() ? -1 : 0;
    case EVarType::Byte: return v.ByteValue();
    case EVarType::String: {
        auto n = ParseNumber(v.String());
        if (!n)
            Mismatch();
        if (!std::isfinite(*n))
            ThrowScriptError(errOverflow);
        return *n;
    }
    default: Mismatch();
    }
}

int32_t ToLong(const CVariant& value) {
    const CVariant& v = value.Deref();
    switch (v.Type()) {
    case EVarType::Integer: return v.Integer();
    case EVarType::Long: return v.Long();
    case EVarType::Boolean: return v.Boolean() ? -1 : 0;
    case EVarType::Byte: return v.ByteValue();
    case EVarType::Empty: return 0;
    case EVarType::Currency: {
        // Halves go to the even neighbour, in whole ten-thousandths.
        int64_t q = v.CurrencyValue() / 10000, r = v.CurrencyValue() % 10000;
        if (r > 5000 || (r == 5000 && (q & 1)))
            ++q;
        else if (r < -5000 || (r == -5000 && (q & 1)))
            --q;
        if (q < INT32_MIN || q > INT32_MAX)
            ThrowScriptError(errOverflow);
        return static_cast<int32_t>(q);
    }
    default: return RoundToLong(ToDouble(v));
    }
}

int16_t ToInteger(const CVariant& value) {
    int32_t l = ToLong(value);
    if (l < -32768 || l > 32767)
        ThrowScriptError(errOverflow);
    return static_cast<int16_t>(l);
}

bool ToBoolean(const CVariant& value) {
    CVariant holder;
    const CVariant& v = Plain(value, holder);
    switch (v.Type()) {
    case EVarType::Boolean: return v.Boolean();
    case EVarType::String: {
        auto t = Trim(v.String());
        if (NamesEqual(t, u"True"))
            return true;
        if (NamesEqual(t, u"False"))
            return false;
        auto n = ParseNumber(t);
        if (!n)
            Mismatch();
        return *n != 0;
    }
    case EVarType::Currency: return v.CurrencyValue() != 0;
    default: return ToDouble(v) != 0;
    }
}

int64_t ToCurrency(const CVariant& value) {
    const CVariant& v = value.Deref();
    switch (v.Type()) {
    case EVarType::Currency: return v.CurrencyValue();
    case EVarType::Integer: return int64_t(v.Integer()) * 10000;
    case EVarType::Long: return int64_t(v.Long()) * 10000;
    case EVarType::Boolean: return v.Boolean() ? -10000 : 0;
    case EVarType::Byte: return int64_t(v.ByteValue()) * 10000;
    case EVarType::Empty: return 0;
    case EVarType::String: {
        // Decimal text converts exactly, all of Currency's digits kept.
        auto text = Trim(v.String());
        if (!text.empty() && text[0] != u'&') {
            auto number = ScanNumber(text, GetLocale());
            if (!number)
                Mismatch();
            auto cy = TenThousandths(*number);
            if (!cy)
                ThrowScriptError(errOverflow);
            return *cy;
        }
        return DoubleToCurrency(ToDouble(v));
    }
    default: return DoubleToCurrency(ToDouble(v));
    }
}

double ToDate(const CVariant& value) {
    CVariant holder;
    const CVariant& v = Plain(value, holder);
    // A text converts as a date only: "37000" is no date.
    if (v.IsString()) {
        auto parsed = ParseDate(v.String(), GetLocale().dateOrder);
        if (!parsed)
            Mismatch();
        return *parsed;
    }
    double d = ToDouble(v);
    if (!IsValidDayNumber(d))
        ThrowScriptError(errOverflow);
    return d;
}

std::u16string ToString(const CVariant& value) {
    CVariant holder;
    const CVariant& v = Plain(value, holder);
    switch (v.Type()) {
    case EVarType::Empty: return {};
    case EVarType::Null: ThrowScriptError(errInvalidUseOfNull);
    case EVarType::String: return v.String();
    case EVarType::Integer: return Widen(std::to_string(v.Integer()));
    case EVarType::Long: return Widen(std::to_string(v.Long()));
    case EVarType::Byte: return Widen(std::to_string(v.ByteValue()));
    case EVarType::Single: return DoubleToText(v.Single(), 7);
    case EVarType::Double: return DoubleToText(v.Double());
    case EVarType::Currency: return CurrencyToText(v.CurrencyValue());
    case EVarType::Date: return DateToText(v.DateValue());
    case EVarType::Boolean: return v.Boolean() ? u"True" : u"False";
    case EVarType::Error: return u"Error " + Widen(std::to_string(ScriptErrorNumber(v.ErrorCode())));
    default: Mismatch();
    }
}

CVariant ChangeType(const CVariant& value, EVarType type) {
    switch (type) {
    case EVarType::Integer: return CVariant(ToInteger(value));
    case EVarType::Long: return CVariant(ToLong(value));
    case EVarType::Single: {
        double d = ToDouble(value);
        if (std::fabs(d) > std::numeric_limits<float>::max() && std::isfinite(d))
            ThrowScriptError(errOverflow);
        return CVariant(static_cast<float>(d));
    }
    case EVarType::Double: return CVariant(ToDouble(value));
    case EVarType::Currency: return CVariant::Currency(ToCurrency(value));
    case EVarType::Date: return CVariant::Date(ToDate(value));
    case EVarType::String: return CVariant(ToString(value));
    case EVarType::Boolean: return CVariant(ToBoolean(value));
    case EVarType::Byte: {
        int32_t l = ToLong(value);
        if (l < 0 || l > 255)
            ThrowScriptError(errOverflow);
        return CVariant::Byte(static_cast<uint8_t>(l));
    }
    case EVarType::Variant: return value.Deref();
    default: Mismatch();
    }
}

std::u16string TypeName(const CVariant& value) {
    const CVariant& v = value.Deref();
    switch (v.Type()) {
    case EVarType::Empty: return u"Empty";
    case EVarType::Null: return u"Null";
    case EVarType::Integer: return u"Integer";
    case EVarType::Long: return u"Long";
    case EVarType::Single: return u"Single";
    case EVarType::Double: return u"Double";
    case EVarType::Currency: return u"Currency";
    case EVarType::Date: return u"Date";
    case EVarType::String: return u"String";
    case EVarType::Object: return v.Object() ? u"Object" : u"Nothing";
    case EVarType::Error: return u"Error";
    case EVarType::Boolean: return u"Boolean";
    case EVarType::Byte: return u"Byte";
    case EVarType::Array: return u"Variant()";
    default: return u"Unknown";
    }
}

} // namespace Automation
