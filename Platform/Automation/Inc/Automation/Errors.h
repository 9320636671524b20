#pragma once
// Errors of the automation layer: an HRESULT-like code with a description.

#include <cstdint>
#include <exception>
#include <string>

namespace Automation {

// Script error numbers the automation layer and the script engine raise.
enum EScriptErrorNumber : int32_t {
    errIllegalCall = 5,
    errOverflow = 6,
    errOutOfMemory = 7,
    errSubscriptOutOfRange = 9,
    errArrayLocked = 10,
    errDivisionByZero = 11,
    errTypeMismatch = 13,
    errOutOfStack = 28,
    errOutOfStringSpace = 14,
    errUserInterrupt = 18,
    errInvalidUseOfNull = 94,
    errObjectRequired = 424,
    errCantCreateObject = 429,
    errNoSuchMember = 438,
    errWrongArgCount = 450,
    errNotACollection = 451,
    errNoSuchFunction = 453,
    errUnsupportedType = 458,
    errObjectVariableNotSet = 91,
    errInvalidProcedureCallOrArg = 5,
    errVariableUndefined = 500,
    errIllegalAssignment = 501,
    errInvalidReference = 505,
    errClassNotDefined = 506,
    errNameRedefined = 1041,
    errStatementBudget = 7000,
    // Not a number scripts see: the text of a raised number without one.
    errUnknownRuntimeError = 65535,
};

// The code reported for a script error number: 0x800A0000 + number, as the
// platform's script engine does; numbers that already are codes pass unchanged.
int32_t ScriptErrorCode(int32_t number);
// The number back from a code of the script facility; other codes unchanged.
int32_t ScriptErrorNumber(int32_t code);
// The English text of a script error number; empty for unknown numbers.
std::u16string ScriptErrorText(int32_t number);

// Base of this layer's exceptions.
class CException : public std::exception {
public:
    const char* what() const noexcept override;
    virtual std::u16string GetMessageText() const = 0;

private:
    mutable std::string m_what;
};

// An error with a code (HRESULT form), a description and a source name.
class CAutomationException : public CException {
public:
    CAutomationException(int32_t code, std::u16string description, std::u16string source = {});
    // An error of the script facility with its standard text.
    static CAutomationException Script(int32_t number);

    int32_t Code() const { return m_code; }
    const std::u16string& Description() const { return m_description; }
    const std::u16string& Source() const { return m_source; }
    std::u16string GetMessageText() const override { return m_description; }

private:
    int32_t m_code;
    std::u16string m_description;
    std::u16string m_source;
};

[[noreturn]] void ThrowScriptError(int32_t number);

// The longest text a script may build; beyond it "out of string space".
constexpr size_t kMaxTextLength = size_t(1) << 26;
inline void CheckTextLength(size_t length) {
    if (length > kMaxTextLength)
        ThrowScriptError(errOutOfStringSpace);
}

// UTF-16 to UTF-8, for diagnostics and console output.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

} // namespace Automation
