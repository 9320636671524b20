// Decimal-text functions.

#include "DecimalText.h"

#include <cmath>
#include <charconv>
#include <string>

using NObj::CUnicodeString;

namespace {

// Only the ASCII digits count, so the callers may compute a digit's value as c - '0'.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// True when nothing is left to check, so an empty text passes as a number without digits.
bool AllDigits(const CUnicodeString& text, int from)
{
    for (int i = from; i < text.Length(); ++i)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Takes off a leading "-"; true when there was one.
bool TakeSign(CUnicodeString& integerPart)
{
    if (integerPart.IsEmpty() || integerPart[0] != u'-')
        return false;
    integerPart = integerPart.Mid(1);
    return true;
}

// A number in exponent notation such as "1,5e3" or "-2E-4"; hexadecimal
// and the like are not numbers here.
bool IsExponentNotation(const CUnicodeString& text, const CUnicodeString& separator, double& value)
{
    // The characters are filtered before Value sees the text, so forms such as "0x1p3" are refused
    // whatever Value accepts. An "e" in first place does not count as an exponent.
    bool exponent = false;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text[i];
        if ((c == u'e' || c == u'E') && i > 0)
            exponent = true;
        else if (!IsDigit(c) && c != u'+' && c != u'-' && c != u'.' && c != u',' && !CUnicodeString::IsSpace(c) &&
                 separator.CharPos(c) < 0)
            return false;
    }
    CUnicodeString plain = text;
    // Value is given a point: with "," as separator "1,5e3" becomes "1.5e3" and yields 1500. A
    // separator of several characters is left as it is.
    if (separator.Length() == 1)
        plain.ReplaceAll(separator[0], u'.');
    return exponent && plain.Value(value);
}

// The digits of the value with the given fraction digits, in plain notation.
CUnicodeString PlainNotation(double value, int fractionDigits, const CUnicodeString& separator)
{
    // A double has at most 309 integer digits.
    std::string digits(size_t(fractionDigits) + 400, '\0');
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed,
                                   fractionDigits);
    digits.resize(size_t(end.ptr - digits.data()));
    CUnicodeString text;
    for (char c : digits) {
        // to_chars writes a point in every locale, which is exchanged here for the caller's
        // separator.
        if (c == '.')
            text += separator;
        else
            text += char16_t(c);
    }
    return text;
}

// Adds 1 to the last digit, carrying leftwards; true when it carries out.
bool AddOne(CUnicodeString& digits)
{
    // "199" becomes "200" and returns false; "99" becomes "00" and returns true, leaving the extra
    // 1 to the caller. Empty text returns true at once, which passes the carry on to the integer
    // part when no fraction digits are kept.
    for (int i = digits.Length() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits.SetAt(i, char16_t(digits[i] + 1));
            return false;
        }
        digits.SetAt(i, u'0');
    }
    return true;
}

} // namespace

bool SplitDecimalText(const CUnicodeString& text, const CUnicodeString& separator, CUnicodeString& integerPart,
                      CUnicodeString& fractionPart)
{
    CUnicodeString trimmed = text;
    trimmed.Trim();
    CUnicodeString integer = trimmed;
    // Starts from the caller's value, so without a separator, or with nothing after it,
    // fractionPart keeps what was passed in. The callers in this file pass empty strings.
    CUnicodeString fraction = fractionPart;
    const int at = separator.IsEmpty() ? -1 : trimmed.Find(separator);
    if (at >= 0) {
        integer = trimmed.Left(at);
        const int rest = at + separator.Length();
        if (rest < trimmed.Length())
            fraction = trimmed.Mid(rest);
    }
    // Both parts are checked as one string, so a second separator is refused: "1,2,3" leaves a
    // comma in the fraction. On failure both outputs are cleared.
    const CUnicodeString digits = integer + fraction;
    if (!AllDigits(digits, !digits.IsEmpty() && digits[0] == u'-' ? 1 : 0)) {
        integerPart = CUnicodeString();
        fractionPart = CUnicodeString();
        return false;
    }
    integerPart = integer;
    fractionPart = fraction;
    return true;
}

// Rounds half away from zero on the digits themselves, so plain decimal text does not pass through
// a double. To 2 places "2,345" gives "2,35" and "-9,996" gives "-10,00". On failure the text
// stays unchanged.
bool RoundDecimalText(CUnicodeString& text, int places, const CUnicodeString& separator)
{
    if (places < 0)
        places = 0;
    CUnicodeString number = text;
    double value = 0;
    // One digit more than is kept is produced, because the code below decides by the digit after
    // the last kept one: "1,5e3" to 2 places becomes "1500,000" and then "1500,00".
    if (IsExponentNotation(number, separator, value))
        number = PlainNotation(value, places + 1, separator);
    CUnicodeString integer, fraction;
    if (!SplitDecimalText(number, separator, integer, fraction))
        return false;
    // A short fraction is not padded: "1,5" to 2 places stays "1,5". Past this point
    // fraction[places] exists.
    if (fraction.Length() <= places) {
        text = number;
        return true;
    }
    const bool roundUp = fraction[places] >= u'5';
    fraction = fraction.Left(places);
    // The sign comes off before AddOne, which expects digits only.
    const bool negative = TakeSign(integer);
    if (integer.IsEmpty())
        integer = u"0";
    // The order carries the digit: the integer part is raised only when the fraction overflows,
    // and a leading 1 is added only when the integer overflows too.
    if (roundUp && AddOne(fraction) && AddOne(integer))
        integer = u"1" + integer;
    text = negative ? u"-" + integer : integer;
    if (places > 0)
        text += separator + fraction;
    return true;
}

// The result is the number times 10000, rounded to four places: "12,5" gives 125000. Empty text
// gives 0.
bool DecimalTextToCurrency(const CUnicodeString& text, const CUnicodeString& separator, int64_t& value)
{
    CUnicodeString rounded = text;
    CUnicodeString integer, fraction;
    if (!RoundDecimalText(rounded, 4, separator) || !SplitDecimalText(rounded, separator, integer, fraction))
        return false;
    const bool negative = TakeSign(integer);
    // RoundDecimalText does not pad, so the fraction is filled up to exactly four digits here;
    // without that "12,5" would be scaled wrongly.
    const CUnicodeString digits = integer + (fraction + u"0000").Left(4);
    uint64_t magnitude = 0;
    for (int i = 0; i < digits.Length(); ++i) {
        const unsigned digit = digits[i] - u'0';
        // Tested before the multiplication, so magnitude stays within INT64_MAX for either sign
        // and value is left alone on overflow.
        if (magnitude > (uint64_t(INT64_MAX) - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

// Takes no exponent notation, unlike RoundDecimalText, because the split refuses the "e".
bool DecimalTextToDouble(const CUnicodeString& text, const CUnicodeString& separator, double& value)
{
    CUnicodeString integer, fraction;
    if (!SplitDecimalText(text, separator, integer, fraction))
        return false;
    const bool negative = TakeSign(integer);
    const CUnicodeString digits = integer + fraction;
    double result = 0;
    for (int i = 0; i < digits.Length(); ++i)
        result = result * 10 + (digits[i] - u'0');
    // The digits were gathered as one whole number: "-1,25" collects 125, divides by 10 to the
    // power 2 and gets its sign back last.
    result /= std::pow(10.0, fraction.Length());
    value = negative ? -result : result;
    return true;
}

CUnicodeString CurrencyToDecimalText(int64_t value, const CUnicodeString& separator)
{
    // The magnitude of the smallest value does not fit in 63 bits.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    CUnicodeString digits = NObj::UnicodeStr(static_cast<unsigned long long>(magnitude));
    // Five digits leave one before the separator and four after it: 25 becomes "00025" and then
    // "0,0025". Trailing zeros are kept, so -125000 gives "-12,5000".
    if (digits.Length() < 5)
        digits = CUnicodeString(u'0', 5 - digits.Length()) + digits;
    const CUnicodeString text = digits.Left(digits.Length() - 4) + separator + digits.Right(4);
    return value < 0 ? u"-" + text : text;
}
