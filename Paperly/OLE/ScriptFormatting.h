#pragma once
// Formatting and rounding for form scripts: the document's "FormatDate",
// "FormatDecimal", "FormatCurrency" and "FormatNumeric", and the Math
// object's "RoundA" (half away from zero) and "RoundE" (half to even).
// Values that do not convert are recorded and give an empty result.

#include "OLEObjects.h"

extern NObj::CMessage MSG_QW_INCORRECT_DATE_FORMAT;
extern NObj::CMessage MSG_QW_INCORRECT_DECIMAL_FORMAT;
extern NObj::CMessage MSG_QW_ROUND_CANNOT_CONVERT;
extern NObj::CError ERR_QW_INCORRECT_PRECISION;

namespace ScriptObjects {

// (date value, date type, year length, date separator)
CVariant FormatDate(TArgs args);
// (value, decimal separator); "FormatCurrency" is the same.
CVariant FormatDecimal(TArgs args);
CVariant FormatNumeric(TArgs args);

// A string that reads as a number written with an exponent after its first
// character, in positional notation with 11 fraction digits and the given
// separator; any other text unchanged.
NObj::CUnicodeString WithoutExponent(const NObj::CUnicodeString& text, const NObj::CUnicodeString& separator);

// (value, digits after the point)
CVariant RoundValue(TArgs args, bool arithmetic);

} // namespace ScriptObjects

// The named item "Math".
class CMath : public CAutomationObject {
public:
    CMath();
};
