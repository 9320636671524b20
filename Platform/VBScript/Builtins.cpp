// Built-in functions and constants, one table row each.

#include "Builtins.h"
#include "RegExp.h"

#include "Eval.h"

#include <Automation/Conversion.h>
#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <cmath>

namespace VBScript {

using namespace Automation;

namespace {


// Constants.
CVariant ErrObject(CRuntime& rt, TArgs) { return CVariant(rt.err.get()); }
CVariant VbCrLf(CRuntime&, TArgs) { return CVariant(u"\r\n"); }
CVariant VbCr(CRuntime&, TArgs) { return CVariant(u"\r"); }
CVariant VbLf(CRuntime&, TArgs) { return CVariant(u"\n"); }
CVariant VbTab(CRuntime&, TArgs) { return CVariant(u"\t"); }
CVariant VbNullString(CRuntime&, TArgs) { return CVariant(u""); }
CVariant VbNullChar(CRuntime&, TArgs) { return CVariant(std::u16string(1, u'\0')); }
CVariant VbFormFeed(CRuntime&, TArgs) { return CVariant(u"\f"); }
CVariant VbVerticalTab(CRuntime&, TArgs) { return CVariant(u"\v"); }
CVariant VbObjectError(CRuntime&, TArgs) { return CVariant(int32_t(0x80040000)); }
template <int N>
CVariant IntegerConstant(CRuntime&, TArgs) { return CVariant(int16_t(N)); }
template <int N>
CVariant LongConstant(CRuntime&, TArgs) { return CVariant(int32_t(N)); }

// Conversions.
template <EVarType T>
CVariant Convert(CRuntime&, TArgs args) {
    if (args[0].IsNull())
        ThrowScriptError(errInvalidUseOfNull);
    return ChangeType(args[0], T);
}

// Types and arrays.
CVariant IsEmptyFn(CRuntime&, TArgs a) { return CVariant(a[0].IsEmpty()); }
CVariant IsNullFn(CRuntime&, TArgs a) { return CVariant(a[0].IsNull()); }
CVariant IsObjectFn(CRuntime&, TArgs a) { return CVariant(a[0].IsObject()); }
CVariant IsArrayFn(CRuntime&, TArgs a) { return CVariant(a[0].IsArray()); }
CVariant IsNumericFn(CRuntime&, TArgs a) {
    const CVariant& v = a[0];
    if (v.Type() == EVarType::Date)
        return CVariant(false);
    switch (v.Type()) {
    case EVarType::Empty:
    case EVarType::Integer:
    case EVarType::Long:
    case EVarType::Single:
    case EVarType::Double:
    case EVarType::Currency:
    case EVarType::Boolean:
    case EVarType::Byte: return CVariant(true);
    case EVarType::String: {
        auto n = ParseNumber(v.String());
        return CVariant(n && std::isfinite(*n));
    }
    default: return CVariant(false);
    }
}
CVariant IsDateFn(CRuntime&, TArgs a) {
    const CVariant& v = a[0];
    if (v.Type() == EVarType::Date)
        return CVariant(true);
    if (v.IsString())
        return CVariant(ParseDate(v.String(), GetLocale().dateOrder).has_value());
    return CVariant(false);
}
CVariant TypeNameFn(CRuntime&, TArgs a) {
    if (a[0].IsObject() && a[0].Object()) {
        if (auto* so = dynamic_cast<CScriptObject*>(a[0].Object()))
            return CVariant(so->cls.name);
        if (dynamic_cast<CErrObject*>(a[0].Object()))
            return CVariant(u"ErrObject");
        if (auto name = BuiltinTypeName(a[0].Object()); !name.empty())
            return CVariant(name);
    }
    return CVariant(TypeName(a[0]));
}
// An object with a default member reports its value's subtype.
CVariant VarTypeFn(CRuntime&, TArgs a) {
    if (auto* so = ScriptObjectOf(a[0]); so && so->cls.defaultMember >= 0)
        return CVariant(int16_t(static_cast<uint16_t>(ValueOf(a[0]).Type())));
    return CVariant(int16_t(static_cast<uint16_t>(a[0].Type())));
}

CVariantArray& ArrayArgument(const CVariant& v) {
    if (!v.IsArray())
        ThrowScriptError(errTypeMismatch);
    return v.Array();
}
size_t Dimension(CVariantArray& array, TArgs a) {
    int32_t d = Given(a, 1) ? ToLong(a[1]) : 1;
    if (d < 1 || static_cast<size_t>(d) > array.Dimensions())
        ThrowScriptError(errSubscriptOutOfRange);
    return static_cast<size_t>(d - 1);
}
CVariant UBoundFn(CRuntime&, TArgs a) {
    auto& array = ArrayArgument(a[0]);
    return CVariant(array.UpperBound(Dimension(array, a)));
}
CVariant LBoundFn(CRuntime&, TArgs a) {
    auto& array = ArrayArgument(a[0]);
    return CVariant(array.LowerBound(Dimension(array, a)));
}
CVariant ArrayFn(CRuntime&, TArgs a) {
    std::vector<CVariant> values(a.begin(), a.end());
    return CVariant(CVariantArray::FromValues(std::move(values)));
}

// Dialogs belong to the host.
CVariant MsgBoxFn(CRuntime& rt, TArgs a) {
    std::u16string text = a[0].IsNull() ? std::u16string() : ToString(a[0]);
    int32_t buttons = Given(a, 1) ? ToLong(a[1]) : 0;
    std::u16string title = Given(a, 2) ? ToString(a[2]) : std::u16string();
    return CVariant(static_cast<int16_t>(rt.site.OnMessageBox(text, buttons, title)));
}

CVariant InputBoxFn(CRuntime& rt, TArgs a) {
    std::u16string prompt = ToString(a[0]);
    std::u16string title = Given(a, 1) ? ToString(a[1]) : std::u16string();
    std::u16string initial = Given(a, 2) ? ToString(a[2]) : std::u16string();
    return CVariant(rt.site.OnInputBox(prompt, title, initial));
}

// Objects come only from the host.
CVariant CreateObjectFn(CRuntime&, TArgs) { ThrowScriptError(errCantCreateObject); }

constexpr SBuiltin kBuiltins[] = {
    {u"Err", 0, 0, ErrObject},
    {u"vbCrLf", 0, 0, VbCrLf},
    {u"vbNewLine", 0, 0, VbCrLf},
    {u"vbCr", 0, 0, VbCr},
    {u"vbLf", 0, 0, VbLf},
    {u"vbTab", 0, 0, VbTab},
    {u"vbNullString", 0, 0, VbNullString},
    {u"vbNullChar", 0, 0, VbNullChar},
    {u"vbObjectError", 0, 0, VbObjectError},
    {u"vbEmpty", 0, 0, IntegerConstant<0>},
    {u"vbNull", 0, 0, IntegerConstant<1>},
    {u"vbInteger", 0, 0, IntegerConstant<2>},
    {u"vbLong", 0, 0, IntegerConstant<3>},
    {u"vbSingle", 0, 0, IntegerConstant<4>},
    {u"vbDouble", 0, 0, IntegerConstant<5>},
    {u"vbCurrency", 0, 0, IntegerConstant<6>},
    {u"vbDate", 0, 0, IntegerConstant<7>},
    {u"vbString", 0, 0, IntegerConstant<8>},
    {u"vbObject", 0, 0, IntegerConstant<9>},
    {u"vbError", 0, 0, IntegerConstant<10>},
    {u"vbBoolean", 0, 0, IntegerConstant<11>},
    {u"vbVariant", 0, 0, IntegerConstant<12>},
    {u"vbByte", 0, 0, IntegerConstant<17>},
    {u"vbArray", 0, 0, IntegerConstant<8192>},
    {u"vbBinaryCompare", 0, 0, IntegerConstant<0>},
    {u"vbTextCompare", 0, 0, IntegerConstant<1>},
    {u"vbTrue", 0, 0, IntegerConstant<-1>},
    {u"vbFalse", 0, 0, IntegerConstant<0>},
    {u"vbFormFeed", 0, 0, VbFormFeed},
    {u"vbVerticalTab", 0, 0, VbVerticalTab},
    {u"vbDataObject", 0, 0, IntegerConstant<13>},
    {u"vbDecimal", 0, 0, IntegerConstant<14>},
    {u"CStr", 1, 1, Convert<EVarType::String>, bfNotStatement},
    {u"CInt", 1, 1, Convert<EVarType::Integer>, bfNotStatement},
    {u"CLng", 1, 1, Convert<EVarType::Long>, bfNotStatement},
    {u"CSng", 1, 1, Convert<EVarType::Single>, bfNotStatement},
    {u"CDbl", 1, 1, Convert<EVarType::Double>, bfNotStatement},
    {u"CCur", 1, 1, Convert<EVarType::Currency>, bfNotStatement},
    {u"CBool", 1, 1, Convert<EVarType::Boolean>, bfNotStatement},
    {u"CByte", 1, 1, Convert<EVarType::Byte>, bfNotStatement},
    {u"CDate", 1, 1, Convert<EVarType::Date>, bfNotStatement},
    {u"IsEmpty", 1, 1, IsEmptyFn, bfRawArgs},
    {u"IsNull", 1, 1, IsNullFn, bfRawArgs},
    {u"IsObject", 1, 1, IsObjectFn, bfRawArgs},
    {u"IsArray", 1, 1, IsArrayFn, bfRawArgs},
    {u"IsNumeric", 1, 1, IsNumericFn, bfRawArgs},
    {u"IsDate", 1, 1, IsDateFn, bfRawArgs},
    {u"TypeName", 1, 1, TypeNameFn, bfRawArgs},
    {u"VarType", 1, 1, VarTypeFn, bfRawArgs},
    {u"UBound", 1, 2, UBoundFn},
    {u"LBound", 1, 2, LBoundFn},
    {u"Array", 0, 255, ArrayFn, bfRawArgs},
    {u"MsgBox", 1, 5, MsgBoxFn},
    {u"InputBox", 1, 7, InputBoxFn},
    // Message box buttons, icons, defaults and answers.
    {u"vbOKOnly", 0, 0, IntegerConstant<0>},
    {u"vbOKCancel", 0, 0, IntegerConstant<1>},
    {u"vbAbortRetryIgnore", 0, 0, IntegerConstant<2>},
    {u"vbYesNoCancel", 0, 0, IntegerConstant<3>},
    {u"vbYesNo", 0, 0, IntegerConstant<4>},
    {u"vbRetryCancel", 0, 0, IntegerConstant<5>},
    {u"vbCritical", 0, 0, IntegerConstant<16>},
    {u"vbQuestion", 0, 0, IntegerConstant<32>},
    {u"vbExclamation", 0, 0, IntegerConstant<48>},
    {u"vbInformation", 0, 0, IntegerConstant<64>},
    {u"vbDefaultButton1", 0, 0, IntegerConstant<0>},
    {u"vbDefaultButton2", 0, 0, IntegerConstant<256>},
    {u"vbDefaultButton3", 0, 0, IntegerConstant<512>},
    {u"vbDefaultButton4", 0, 0, IntegerConstant<768>},
    {u"vbApplicationModal", 0, 0, IntegerConstant<0>},
    {u"vbSystemModal", 0, 0, IntegerConstant<4096>},
    {u"vbMsgBoxHelpButton", 0, 0, IntegerConstant<16384>},
    {u"vbMsgBoxSetForeground", 0, 0, LongConstant<65536>},
    {u"vbMsgBoxRight", 0, 0, LongConstant<524288>},
    {u"vbMsgBoxRtlReading", 0, 0, LongConstant<1048576>},
    {u"vbOK", 0, 0, IntegerConstant<1>},
    {u"vbCancel", 0, 0, IntegerConstant<2>},
    {u"vbAbort", 0, 0, IntegerConstant<3>},
    {u"vbRetry", 0, 0, IntegerConstant<4>},
    {u"vbIgnore", 0, 0, IntegerConstant<5>},
    {u"vbYes", 0, 0, IntegerConstant<6>},
    {u"vbNo", 0, 0, IntegerConstant<7>},
    // Days and the first week of a year.
    {u"vbUseSystemDayOfWeek", 0, 0, IntegerConstant<0>},
    {u"vbSunday", 0, 0, IntegerConstant<1>},
    {u"vbMonday", 0, 0, IntegerConstant<2>},
    {u"vbTuesday", 0, 0, IntegerConstant<3>},
    {u"vbWednesday", 0, 0, IntegerConstant<4>},
    {u"vbThursday", 0, 0, IntegerConstant<5>},
    {u"vbFriday", 0, 0, IntegerConstant<6>},
    {u"vbSaturday", 0, 0, IntegerConstant<7>},
    {u"vbUseSystem", 0, 0, IntegerConstant<0>},
    {u"vbFirstJan1", 0, 0, IntegerConstant<1>},
    {u"vbFirstFourDays", 0, 0, IntegerConstant<2>},
    {u"vbFirstFullWeek", 0, 0, IntegerConstant<3>},
    // Colours, as RGB gives them.
    {u"vbBlack", 0, 0, LongConstant<0x000000>},
    {u"vbRed", 0, 0, LongConstant<0x0000FF>},
    {u"vbGreen", 0, 0, LongConstant<0x00FF00>},
    {u"vbYellow", 0, 0, LongConstant<0x00FFFF>},
    {u"vbBlue", 0, 0, LongConstant<0xFF0000>},
    {u"vbMagenta", 0, 0, LongConstant<0xFF00FF>},
    {u"vbCyan", 0, 0, LongConstant<0xFFFF00>},
    {u"vbWhite", 0, 0, LongConstant<0xFFFFFF>},
    {u"vbGeneralDate", 0, 0, IntegerConstant<0>},
    {u"vbLongDate", 0, 0, IntegerConstant<1>},
    {u"vbShortDate", 0, 0, IntegerConstant<2>},
    {u"vbLongTime", 0, 0, IntegerConstant<3>},
    {u"vbShortTime", 0, 0, IntegerConstant<4>},
    {u"vbUseDefault", 0, 0, IntegerConstant<-2>},
    {u"CreateObject", 1, 2, CreateObjectFn},
    {u"GetObject", 0, 2, CreateObjectFn},
};

} // namespace

std::span<const SBuiltin> CoreBuiltins() { return kBuiltins; }

void BadArgument() { ThrowScriptError(errInvalidProcedureCallOrArg); }

bool TextualCompare(TArgs args, size_t i) {
    if (!Given(args, i))
        return false;
    int32_t mode = ToLong(args[i]);
    if (mode < 0 || mode > 2)
        ThrowScriptError(errInvalidProcedureCallOrArg);
    return mode == 1;
}

const SBuiltin* FindBuiltin(std::u16string_view name) {
    for (auto table : {CoreBuiltins(), StringBuiltins(), MathBuiltins(), DateBuiltins(), FormatBuiltins(),
                       DynamicBuiltins(), EngineBuiltins()})
        for (const auto& b : table)
            if (NamesEqual(name, b.name))
                return &b;
    return nullptr;
}

} // namespace VBScript
