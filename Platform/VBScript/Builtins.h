#pragma once
// The table of built-in functions and constants the script can call by name.

#include <Automation/Variant.h>

#include <span>
#include <string_view>

namespace VBScript {

class CRuntime;

using TBuiltinFunction = Automation::CVariant (*)(CRuntime& rt, std::span<Automation::CVariant> args);

// How a built-in takes its arguments.
enum EBuiltinFlags : uint8_t {
    bfValues = 0,         // objects come as their default member's value
    bfRawArgs = 1,        // objects come as they are
    bfNotStatement = 2,   // a conversion: called as a statement it is refused
};

struct SBuiltin {
    const char16_t* name;
    int minArgs;
    int maxArgs;
    TBuiltinFunction function;
    uint8_t flags = bfValues;
};

// The built-in of that name (without case), or null.
const SBuiltin* FindBuiltin(std::u16string_view name);

// Each family of built-ins keeps its own table.
std::span<const SBuiltin> CoreBuiltins();
std::span<const SBuiltin> DynamicBuiltins();
std::span<const SBuiltin> StringBuiltins();
std::span<const SBuiltin> MathBuiltins();
std::span<const SBuiltin> DateBuiltins();
std::span<const SBuiltin> FormatBuiltins();
std::span<const SBuiltin> EngineBuiltins();

// Argument helpers shared by the families.
using TArgs = std::span<Automation::CVariant>;
[[noreturn]] void BadArgument();  // invalid procedure call or argument
inline bool Given(std::span<Automation::CVariant> args, size_t i) { return i < args.size() && !args[i].IsMissing(); }
// The compare argument: true for textual (case-insensitive) comparison.
bool TextualCompare(std::span<Automation::CVariant> args, size_t i);

} // namespace VBScript
