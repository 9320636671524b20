#pragma once
// What the program asks of a form's script: whether it has a procedure, and
// running one. The script host (Paperly/OLE) answers with a new engine per
// call that sees the form through the script objects; tests may install
// runners of their own.

#include "UnicodeString.h"

#include <functional>
#include <memory>

class CFormFile;

class IScriptRunner {
public:
    virtual ~IScriptRunner() = default;
    // Answered from the script's procedures and global variables: nothing of
    // the script runs.
    virtual bool FunctionExists(const NObj::CUnicodeString& name) = 0;
    // The same answer for a query that changes nothing: a script that does
    // not parse has no procedures, and its syntax error reaches no one.
    virtual bool HasProcedure(const NObj::CUnicodeString& name) { return FunctionExists(name); }
    // Runs the script's global statements, then the procedure; false when
    // the run failed (the failure was reported).
    virtual bool Run(const NObj::CUnicodeString& procedure) = 0;

    // The script is only parsed: true when it has no syntax error; otherwise
    // the error's line and column, counted from 0, where asked for.
    virtual bool ParseOnly(int* /*errorLine*/, int* /*errorPosition*/) { return true; }
    // "OnAddPage"(template name, page number), when the script has it.
    virtual void FireOnAddPage(const NObj::CUnicodeString& /*templateName*/, int /*pageNumber*/) {}
    // The handler, when the script has it: with passArguments as
    // handler(template name, page number, field name), else without arguments.
    virtual void CallChangeHandler(const NObj::CUnicodeString& /*handler*/, const NObj::CUnicodeString& /*templateName*/,
                                   int /*pageNumber*/, const NObj::CUnicodeString& /*fieldName*/,
                                   bool /*passArguments*/)
    {
    }
};

std::unique_ptr<IScriptRunner> CreateScriptRunner(CFormFile& form, const NObj::CUnicodeString& script);

using TScriptRunnerFactory =
    std::function<std::unique_ptr<IScriptRunner>(CFormFile& form, const NObj::CUnicodeString& script)>;
// None restores the script host. Returns the previous factory.
TScriptRunnerFactory SetScriptRunnerFactory(TScriptRunnerFactory factory);
