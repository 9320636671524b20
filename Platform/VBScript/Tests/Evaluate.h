#pragma once
// Expressions evaluated in a fresh engine, each result as "TypeName:text",
// or "#N" for the script error number N; arrays as "(a|b|c)".

#include "RecordingSite.h"

#include <VBScript/ScriptEngine.h>

#include <Automation/Conversion.h>
#include <Automation/Errors.h>

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

using namespace Automation;

struct SCase {
    const char16_t* expression;
    const char16_t* expected;
};

// The prelude holds declarations (classes, procedures) the expression may use.
inline std::u16string Evaluate(const std::u16string& expression, const std::u16string& prelude = {}) {
    CRecordingSite site;
    VBScript::CScriptEngine engine(site);
    std::u16string text = prelude + u"\nFunction T()\n  Dim r\n  r = " + expression +
                          u"\n  If IsArray(r) Then r = \"(\" & Join(r, \"|\") & \")\"\n"
                          u"  T = TypeName(r) & \":\" & r\nEnd Function";
    if (!engine.Parse(text))
        return u"syntax";
    CVariant result;
    if (engine.Call(u"T", {}, &result) != VBScript::ECallResult::Ok) {
        std::string n = std::to_string(ScriptErrorNumber(site.errors.at(0).code));
        return u"#" + std::u16string(n.begin(), n.end());
    }
    return ToString(result);
}

inline void Check(std::span<const SCase> cases, const std::u16string& prelude = {}) {
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(Evaluate(c.expression, prelude)), ToUtf8(c.expected)) << ToUtf8(c.expression);
}

} // namespace
