#pragma once
// Decimal numbers as text with a one-character decimal separator ("12,5"),
// shared by the number field, the script model and the property pages.
// Currency values are 64-bit integers scaled by 10000.

#include "UnicodeString.h"

#include <cstdint>

// Cuts the trimmed text at the first separator. True when what is left of
// both parts, less one leading "-", is digits only (the empty text too); the
// "-" stays in the integer part. A fraction part left unwritten (no
// separator, or nothing after it) keeps what the caller passed in. On
// failure both parts are emptied.
bool SplitDecimalText(const NObj::CUnicodeString& text, const NObj::CUnicodeString& separator,
                      NObj::CUnicodeString& integerPart, NObj::CUnicodeString& fractionPart);

// Rounds to places fraction digits, half away from zero, carrying into the
// integer part; exponent notation ("1,5e3") is first written out plainly.
// A text with no more fraction digits than that stays as it is. False, with
// the text as it was, when it is not a number. A negative count rounds to
// whole numbers.
bool RoundDecimalText(NObj::CUnicodeString& text, int places, const NObj::CUnicodeString& separator);

// The value times 10000, rounded to four fraction digits; false when the
// text is not a number or lies outside -922337203685477,5807 to
// 922337203685477,5807.
bool DecimalTextToCurrency(const NObj::CUnicodeString& text, const NObj::CUnicodeString& separator,
                           int64_t& value);

// False when the text is not a number.
bool DecimalTextToDouble(const NObj::CUnicodeString& text, const NObj::CUnicodeString& separator, double& value);

// Always four fraction digits: 15000 is "1,5000", -5 is "-0,0005".
NObj::CUnicodeString CurrencyToDecimalText(int64_t value, const NObj::CUnicodeString& separator);
