#include "VBScriptRunner.h"

#include "ExportInstructions.h"
#include "OLEObjects.h"
#include "ScriptFormatting.h"

#include "AppServices.h"
#include "FormFile.h"

#include <Automation/Conversion.h>

#include "Exceptions.h"
#include "MessageHandlers.h"
#include "SystemSeam.h"

#include <optional>

using Automation::CVariant;
using NObj::CUnicodeString;
using ScriptObjects::Text;

NObj::CMessage MSG_QW_SCRIPT_ERROR(u"MSG_QW_SCRIPT_ERROR", 3);
// What a call of a procedure the script lacks fails with.
NObj::CMessage MSG_QW_SCRIPT_UNKNOWN_NAME(u"MSG_QW_SCRIPT_UNKNOWN_NAME", 0);

namespace {

CVBScriptRunner* currentRunner = nullptr;
VBScript::CScriptEngine* currentEngine = nullptr;
CFormFile* currentForm = nullptr;

// The constants of the object model's enumerations, as Long values.
const struct {
    const char16_t* name;
    int32_t value;
} kConstants[] = {
    {u"EL_Warning", 0},      {u"EL_Error", 1},        {u"EL_CriticalError", 2}, {u"DF_DayMonthYear", 0},
    {u"DF_MonthDayYear", 1}, {u"DF_YearMonthDay", 2}, {u"DF_YearMonth", 3},     {u"YL_TwoDigits", 2},
    {u"YL_FourDigits", 4},
};

// Batch print and check wait for nobody.
bool Unattended()
{
    const TBatchCommand command = GetBatchCommand();
    return command == bcPrint || command == bcCheck;
}

// The user's number and date conventions for the script's own conversions,
// the same the script objects read.
Automation::SLocale UserLocale()
{
    using namespace NObj::SystemSeam;
    const CLocaleDefaults user = LocaleDefaults();
    Automation::SLocale locale;
    if (user.dayNames[1] == LithuanianLocaleDefaults().dayNames[1])
        Automation::FindLocale(1063, locale);
    locale.decimalSeparator = user.decimalSeparator;
    locale.dateSeparator = user.dateSeparator;
    // A decimal comma with English names would group with commas too.
    if (locale.groupSeparator == locale.decimalSeparator)
        locale.groupSeparator = locale.decimalSeparator == u',' ? u'.' : u',';
    return locale;
}

} // namespace

CVBScriptRunner* CurrentRunner()
{
    return currentRunner;
}

VBScript::CScriptEngine* CurrentEngine()
{
    return currentEngine;
}

CFormFile* CurrentForm()
{
    return currentForm;
}

// ---------------------------------------------------------------- the site

void CFormScriptSite::OnScriptError(const VBScript::SScriptError& error)
{
    if (error.code == CAutomationObject::kRaisedByScriptObject) {
        raised = Text(error.description);
        return;
    }
    errorFlag = true;
    errorLine = error.line;
    errorPosition = error.column;
    if (m_quiet)
        return;
    const CUnicodeString text = MSG_QW_SCRIPT_ERROR.SubstParam(
        NObj::UnicodeStr(error.code), NObj::UnicodeStr(error.line + 1), Text(error.description));
    if (m_form) {
        CFormError entry;
        entry.level = CFormError::CriticalError;
        entry.message = text;
        m_form->AddError(entry);
    }
    if (!Unattended())
        NObj::MessageBoxW(text.Ptr(), NObj::mbOk);
}

int32_t CFormScriptSite::OnMessageBox(const std::u16string& text, int32_t buttons, const std::u16string& title)
{
    if (Unattended())
        return NObj::DefaultAnswer(buttons);
    if (title.empty())
        return NObj::MessageBoxW(text.c_str(), buttons);
    return NObj::ShowMessage(nullptr, text.c_str(), title.c_str(), buttons);
}

// ---------------------------------------------------------------- one call's engine

// The engine of one call with the runner's objects, the current engine and
// the user's locale while it lives.
class CVBScriptRunner::CEngineCall {
public:
    CEngineCall(const CVBScriptRunner& runner, CFormScriptSite& site)
        : m_site(site), m_engine(site), m_previousEngine(currentEngine), m_previousLocale(Automation::GetLocale())
    {
        currentEngine = &m_engine;
        Automation::SetLocale(UserLocale());
        m_engine.AddNamedItem(u"Form", runner.m_document.get());
        m_engine.AddNamedItem(u"Math", runner.m_math.get());
        m_engine.AddNamedItem(u"ExportInstructions", runner.m_export.get());
        for (const auto& c : kConstants)
            m_engine.AddConstant(c.name, CVariant(c.value));
    }
    ~CEngineCall()
    {
        currentEngine = m_previousEngine;
        Automation::SetLocale(m_previousLocale);
    }
    CEngineCall(const CEngineCall&) = delete;
    CEngineCall& operator=(const CEngineCall&) = delete;

    // Each step enters the engine afresh.
    bool Parse(const std::u16string& text) { return enter(), m_engine.Parse(text); }
    bool Start() { return enter(), m_engine.Run(); }
    VBScript::ECallResult Call(const std::u16string& name, std::span<const CVariant> args)
    {
        return enter(), m_engine.Call(name, args);
    }
    bool HasMember(const std::u16string& name) const { return m_engine.HasMember(name); }

private:
    void enter()
    {
        m_site.errorFlag = false;
        m_site.raised.reset();
    }

    CFormScriptSite& m_site;
    VBScript::CScriptEngine m_engine;
    VBScript::CScriptEngine* m_previousEngine;
    Automation::SLocale m_previousLocale;
};

// ---------------------------------------------------------------- the runner

CVBScriptRunner::CVBScriptRunner(CFormFile* form, const CUnicodeString& script)
    : m_form(form),
      m_math(Automation::CDispatchPtr::Adopt(new CMath)),
      m_export(Automation::CDispatchPtr::Adopt(new CExportInstructions)),
      m_document(Automation::CDispatchPtr::Adopt(new CFormDocument)),
      m_script(script),
      m_previousRunner(currentRunner)
{
    currentForm = form;
    currentRunner = this;
}

CVBScriptRunner::~CVBScriptRunner()
{
    // Runners live on their callers' stacks: the one made before comes back.
    currentRunner = m_previousRunner;
}

int CVBScriptRunner::Run(bool parseOnly, int* errorLine, int* errorPosition, const CUnicodeString& procedure)
{
    CFormScriptSite site(m_form);
    std::vector<CVariant> arguments = std::move(m_arguments);
    m_arguments.clear();
    std::optional<CUnicodeString> failure;
    try {
        CEngineCall call(*this, site);
        if (!call.Parse(Text(m_script)))
            failure.emplace();
        else if (!parseOnly) {
            if (!call.Start())
                failure.emplace();
            else {
                const VBScript::ECallResult result = call.Call(Text(procedure), arguments);
                if (result == VBScript::ECallResult::NotFound)
                    failure = MSG_QW_SCRIPT_UNKNOWN_NAME.UnicodeStr();
                else if (result == VBScript::ECallResult::Failed)
                    failure.emplace();
            }
        }
        // A script object's raised error ended the call; the engine only
        // carried it.
        if (site.raised)
            failure = *site.raised;
    } catch (NObj::CException* e) {
        failure = e->GetMessageText();
        e->Delete();
    }
    if (!failure)
        return 1;
    reportFailure(site, *failure, procedure);
    if (errorLine)
        *errorLine = site.errorFlag ? site.errorLine : -1;
    if (errorPosition)
        *errorPosition = site.errorFlag ? site.errorPosition : -1;
    return 0;
}

bool CVBScriptRunner::lookUp(const CUnicodeString& name, bool report)
{
    // Parsing alone tells: the script's statements do not run.
    CFormScriptSite site(m_form, !report);
    try {
        CEngineCall call(*this, site);
        return call.Parse(Text(m_script)) && call.HasMember(Text(name));
    } catch (NObj::CException* e) {
        if (report)
            reportFailure(site, e->GetMessageText(), name);
        e->Delete();
        return false;
    }
}

void CVBScriptRunner::reportFailure(const CFormScriptSite& site, const CUnicodeString& text,
                                    const CUnicodeString& procedure) const
{
    if (site.errorFlag)
        return;
    const CUnicodeString message = MSG_QW_SCRIPT_ERROR.SubstParam(text, CUnicodeString(), procedure);
    if (!Unattended()) {
        NObj::MessageBoxW(message.Ptr(), NObj::mbOk);
        return;
    }
    // Batch print and check: on standard error, answered at once.
    NObj::CConsoleMessageHandler console(2);
    NObj::CMessageHandlerSwitcher switcher(&console, true, true);
    NObj::MessageBoxW(message.Ptr(), NObj::mbOk);
}

void CVBScriptRunner::FireOnAddPage(const CUnicodeString& templateName, int pageNumber)
{
    const CUnicodeString procedure(u"OnAddPage");
    if (!FunctionExists(procedure))
        return;
    SetArguments({CVariant(Text(templateName)), CVariant(int32_t(pageNumber))});
    Run(false, nullptr, nullptr, procedure);
}

void CVBScriptRunner::CallChangeHandler(const CUnicodeString& handler, const CUnicodeString& templateName,
                                        int pageNumber, const CUnicodeString& fieldName, bool passArguments)
{
    if (!FunctionExists(handler))
        return;
    if (passArguments)
        SetArguments({CVariant(Text(templateName)), CVariant(int32_t(pageNumber)), CVariant(Text(fieldName))});
    Run(false, nullptr, nullptr, handler);
}
