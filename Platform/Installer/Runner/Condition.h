// Conditions of sequences and components: properties, texts and integers;
// NOT, AND, OR, XOR; comparisons, "~" before one compares without case;
// "&" and "!" for a feature's action and installed state, "$" and "?" for
// a component's; parentheses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Installer::Runner {

struct CConditionContext {
    std::function<std::u16string(std::u16string_view)> property;
    // The state by the sign before the name; nothing for an unknown name.
    std::function<std::optional<int>(char16_t sign, std::u16string_view name)> state;
};

// How deep parentheses and NOT may lie inside one another.
constexpr int kConditionDepth = 200;

enum class EConditionFault { None, Malformed, TooDeep };

// An empty condition holds. Nothing when the condition is malformed or
// nested deeper than kConditionDepth; fault, when given, says which.
std::optional<bool> EvaluateCondition(std::u16string_view condition, const CConditionContext& context,
                                      EConditionFault* fault = nullptr);

} // namespace Installer::Runner
