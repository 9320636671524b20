#pragma once
// The form's script host. A runner lives on its caller's stack for one
// operation; every call makes a new engine with the named items "Form",
// "Math" and "ExportInstructions" and the object model's constants, parses
// the whole text and, for a run, starts it and calls the procedure. No
// engine outlives its call, so global variables never keep their values.

#include "ScriptRunner.h"

#include <Automation/Dispatch.h>
#include <Automation/Variant.h>
#include <VBScript/ScriptEngine.h>

#include "Messages.h"
#include "UnicodeString.h"

#include <optional>
#include <vector>

class CFormFile;

// "Error %0 (%2) in the line %1 of the VB Script module."
extern NObj::CMessage MSG_QW_SCRIPT_ERROR;

// Receives the engine's reports: each becomes a critical error of the form
// and, outside batch print and check, a message box.
class CFormScriptSite : public VBScript::IScriptSite {
public:
    // A quiet site records the error's position and tells no one.
    explicit CFormScriptSite(CFormFile* form, bool quiet = false) : m_form(form), m_quiet(quiet) {}
    void OnScriptError(const VBScript::SScriptError& error) override;
    int32_t OnMessageBox(const std::u16string& text, int32_t buttons, const std::u16string& title) override;

    // Cleared as the engine is entered; set when it reported an error.
    bool errorFlag = false;
    int errorLine = -1;     // from 0
    int errorPosition = -1; // column, from 0
    // The text of an error a script object raised, which the run reports.
    std::optional<NObj::CUnicodeString> raised;

private:
    CFormFile* m_form;
    bool m_quiet;
};

class CVBScriptRunner : public IScriptRunner {
public:
    // form may be null: errors then go to no error list.
    CVBScriptRunner(CFormFile* form, const NObj::CUnicodeString& script);
    ~CVBScriptRunner() override;
    CVBScriptRunner(const CVBScriptRunner&) = delete;
    CVBScriptRunner& operator=(const CVBScriptRunner&) = delete;

    // 1 when every step succeeded, 0 after a reported failure. errorLine and
    // errorPosition (may be null) are written on failure only: the engine's
    // position of a reported error, else -1.
    int Run(bool parseOnly, int* errorLine, int* errorPosition, const NObj::CUnicodeString& procedure);

    bool FunctionExists(const NObj::CUnicodeString& name) override { return lookUp(name, true); }
    bool HasProcedure(const NObj::CUnicodeString& name) override { return lookUp(name, false); }
    bool Run(const NObj::CUnicodeString& procedure) override { return Run(false, nullptr, nullptr, procedure) != 0; }
    bool ParseOnly(int* errorLine, int* errorPosition) override
    {
        return Run(true, errorLine, errorPosition, NObj::CUnicodeString(u"Main")) != 0;
    }
    void FireOnAddPage(const NObj::CUnicodeString& templateName, int pageNumber) override;
    void CallChangeHandler(const NObj::CUnicodeString& handler, const NObj::CUnicodeString& templateName,
                           int pageNumber, const NObj::CUnicodeString& fieldName, bool passArguments) override;
    // The arguments of the next run's procedure, first argument first; every
    // run empties them.
    void SetArguments(std::vector<Automation::CVariant> arguments) { m_arguments = std::move(arguments); }

private:
    class CEngineCall;
    // Whether the parsed script knows the name; report: a failure reaches
    // the form's list and the user.
    bool lookUp(const NObj::CUnicodeString& name, bool report);
    // The run's handler: a message unless the engine reported already.
    void reportFailure(const CFormScriptSite& site, const NObj::CUnicodeString& text,
                       const NObj::CUnicodeString& procedure) const;

    CFormFile* m_form;
    Automation::CDispatchPtr m_math;
    Automation::CDispatchPtr m_export;
    Automation::CDispatchPtr m_document;
    NObj::CUnicodeString m_script;
    std::vector<Automation::CVariant> m_arguments;
    CVBScriptRunner* m_previousRunner;
};

// The script host's state, on the user-interface thread. The runner made
// last (until it ends); the engine of the innermost running call, null
// while no script runs; the form of the runner made last, which every
// script object works on.
CVBScriptRunner* CurrentRunner();
VBScript::CScriptEngine* CurrentEngine();
CFormFile* CurrentForm();
