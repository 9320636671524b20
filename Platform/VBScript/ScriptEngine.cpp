#include <VBScript/ScriptEngine.h>

#include "Parser.h"
#include "ProgramCache.h"
#include "Eval.h"

#include <Automation/Errors.h>

#include <algorithm>
#include <list>
#include <mutex>

namespace VBScript {

using namespace Automation;

namespace {

} // namespace

CScriptEngine::CScriptEngine(IScriptSite& site, SEngineSettings settings)
    : m_runtime(std::make_unique<CRuntime>(site, settings)) {}

CScriptEngine::~CScriptEngine() = default;

void CScriptEngine::AddNamedItem(std::u16string name, IDispatch* object) {
    m_runtime->namedItems[Fold(name)] = CVariant(object);
}

void CScriptEngine::AddConstant(std::u16string name, CVariant value) {
    m_runtime->constants[Fold(name)] = std::move(value);
}

bool CScriptEngine::Parse(const std::u16string& text) {
    // The host's names take part in the binding, so they are part of the key.
    std::vector<std::u16string> hostNames = m_runtime->HostNames();
    std::u16string key = text;
    for (const auto& name : hostNames)
        key += u'\0' + name;
    auto program = Cache().Get(key);
    if (!program) {
        try {
            program = Compile(text, hostNames);
        } catch (const SSyntaxError& e) {
            SScriptError error{ScriptErrorCode(e.number), ScriptErrorText(e.number), kCompilationSource,
                               e.line, e.column};
            m_runtime->site.OnScriptError(error);
            return false;
        }
        Cache().Put(key, program);
    }
    m_runtime->ReleaseGlobals();
    m_runtime->program = std::move(program);
    m_runtime->globals.assign(static_cast<size_t>(m_runtime->program->globalCount), CVariant());
    m_runtime->dynamicGlobals.clear();
    m_runtime->dynamicProcedures.clear();
    m_runtime->dynamicClasses.clear();
    m_runtime->fragments.clear();
    return true;
}

namespace {

// A locale the script chose holds while its code runs.
struct SLocaleScope {
    explicit SLocaleScope(CRuntime& r) : rt(r), outermost(r.depth == 0) {
        if (outermost && rt.scriptLocale) {
            rt.hostLocale = GetLocale();
            SetLocale(*rt.scriptLocale);
        }
    }
    ~SLocaleScope() {
        if (outermost && rt.hostLocale)
            SetLocale(*rt.hostLocale);
    }
    CRuntime& rt;
    bool outermost;
};

template <class TBody>
bool Guarded(CRuntime& rt, TBody body) {
    SLocaleScope locale(rt);
    try {
        body();
        return true;
    } catch (CScriptError& e) {
        rt.site.OnScriptError(e.error);
    } catch (const CAutomationException& e) {
        rt.site.OnScriptError({e.Code(), e.Description(), e.Source(), -1, -1});
    }
    rt.RunPendingTerminations();
    return false;
}

} // namespace

bool CScriptEngine::Run() {
    CRuntime& rt = *m_runtime;
    if (!rt.program)
        return false;
    rt.budget = static_cast<int64_t>(rt.settings.statementBudget);
    rt.globalFrame = CFrame{};
    rt.frame = &rt.globalFrame;
    return Guarded(rt, [&] { rt.ExecBlock(rt.program->body); });
}

bool CScriptEngine::HasMember(std::u16string_view name) const {
    const CRuntime& rt = *m_runtime;
    if (!rt.program)
        return false;
    std::u16string folded = Fold(name);
    return rt.program->procedureIndex.count(folded) || rt.program->globalIndex.count(folded) ||
           rt.dynamicGlobals.count(folded) || rt.dynamicProcedures.count(folded);
}

ECallResult CScriptEngine::Call(std::u16string_view name, std::span<const CVariant> args, CVariant* result) {
    CRuntime& rt = *m_runtime;
    if (!rt.program)
        return ECallResult::NotFound;
    auto it = rt.program->procedureIndex.find(Fold(name));
    const CProcedure* proc = it != rt.program->procedureIndex.end() ? it->second : rt.FindDynamicProcedure(std::u16string(name));
    if (!proc)
        return ECallResult::NotFound;
    if (rt.depth == 0)
        rt.budget = static_cast<int64_t>(rt.settings.statementBudget);
    std::vector<CVariant> values(args.begin(), args.end());
    CVariant value;
    bool ok = Guarded(rt, [&] { value = rt.CallWithValues(*proc, nullptr, values); });
    if (ok && result)
        *result = std::move(value);
    return ok ? ECallResult::Ok : ECallResult::Failed;
}

void CScriptEngine::ClearCache() { Cache().Clear(); }

} // namespace VBScript
