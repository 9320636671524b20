#pragma once
// What the form files ask of the form's script: whether it has a procedure,
// and running one. The script host of the program fills this in with the
// script objects of the form; until it exists, a plain engine answers.

#include "UnicodeString.h"

#include <functional>
#include <memory>

class CFormFile;

class IScriptRunner {
public:
    virtual ~IScriptRunner() = default;
    // Answered from the script's declarations: nothing of the script runs.
    virtual bool FunctionExists(const NObj::CUnicodeString& name) = 0;
    // Runs the script's global statements, then the procedure; false when
    // the run failed.
    virtual bool Run(const NObj::CUnicodeString& procedure) = 0;
};

std::unique_ptr<IScriptRunner> CreateScriptRunner(CFormFile& form, const NObj::CUnicodeString& script);

using TScriptRunnerFactory =
    std::function<std::unique_ptr<IScriptRunner>(CFormFile& form, const NObj::CUnicodeString& script)>;
// None restores the plain engine. Returns the previous factory.
TScriptRunnerFactory SetScriptRunnerFactory(TScriptRunnerFactory factory);
