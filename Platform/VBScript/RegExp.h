#pragma once
// The language's built-in RegExp class.

#include <Automation/Dispatch.h>

#include <string>

namespace VBScript {

// A new RegExp object (New RegExp).
Automation::CVariant NewRegExp();
// The type name of a RegExp object or of one of its results; empty for others.
std::u16string BuiltinTypeName(Automation::IDispatch* object);

} // namespace VBScript
