#pragma once
// Our VBScript engine: parses a script text, runs its global statements and
// calls its procedures by name, reporting every error to the host's site.

#include <Automation/Dispatch.h>
#include <Automation/Variant.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace VBScript {

// One error of a script: code (0x800A0000 + the script error number for the
// engine's own errors, a host object's own code otherwise), its text and the
// 0-based line and column of the statement (or token, for syntax errors).
struct SScriptError {
    int32_t code = 0;
    std::u16string description;
    std::u16string source;
    int line = -1;
    int column = -1;
};

class IScriptSite {
public:
    virtual ~IScriptSite() = default;
    virtual void OnScriptError(const SScriptError& error) = 0;
    // MsgBox and InputBox are the host's to answer; a run without a window
    // must answer at once. The defaults answer OK and the default text.
    virtual int32_t OnMessageBox(const std::u16string& /*text*/, int32_t /*buttons*/, const std::u16string& /*title*/) {
        return 1;
    }
    virtual std::u16string OnInputBox(const std::u16string& /*prompt*/, const std::u16string& /*title*/,
                                      const std::u16string& defaultText) {
        return defaultText;
    }
};

struct SEngineSettings {
    // Statements one run or call may execute before it ends with an error.
    uint64_t statementBudget = 50'000'000;
    // Nesting of procedure calls before "out of stack space" (which also
    // comes when the thread's stack runs short).
    int maxCallDepth = 3000;
};

enum class ECallResult {
    Ok,
    Failed,    // an error was reported to the site
    NotFound,  // the script has no procedure of that name (nothing reported)
};

class CRuntime;

class CScriptEngine {
public:
    explicit CScriptEngine(IScriptSite& site, SEngineSettings settings = {});
    ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    // Objects the script reaches by name, and predeclared constants; both
    // before Parse.
    void AddNamedItem(std::u16string name, Automation::IDispatch* object);
    void AddConstant(std::u16string name, Automation::CVariant value);

    // Parses the whole text (compiled once per distinct text, then shared).
    // False after a syntax error, which went to the site.
    bool Parse(const std::u16string& text);
    // Runs the global statements. False after a reported error.
    bool Run();
    // Whether the script's global scope knows the name (procedure or variable).
    bool HasMember(std::u16string_view name) const;
    // Calls a global procedure by name (without case) with positional values.
    // Exceptions other than the automation layer's pass through.
    ECallResult Call(std::u16string_view name, std::span<const Automation::CVariant> args,
                     Automation::CVariant* result = nullptr);

    // Drops every cached compiled text.
    static void ClearCache();

private:
    std::unique_ptr<CRuntime> m_runtime;
};

} // namespace VBScript
