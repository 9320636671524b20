#include "ScriptRunner.h"

#include <VBScript/ScriptEngine.h>

#include <string>
#include <utility>

namespace {

std::u16string Text(const NObj::CUnicodeString& s)
{
    return std::u16string(s.Ptr(), size_t(s.Length()));
}

// Script errors are the host's to show; this runner only tells that one came.
class CSilentSite : public VBScript::IScriptSite {
public:
    void OnScriptError(const VBScript::SScriptError&) override {}
};

class CEngineRunner : public IScriptRunner {
public:
    explicit CEngineRunner(const NObj::CUnicodeString& script) : m_script(Text(script)) {}

    bool FunctionExists(const NObj::CUnicodeString& name) override
    {
        CSilentSite site;
        VBScript::CScriptEngine engine(site);
        return engine.Parse(m_script) && engine.HasMember(Text(name));
    }

    bool Run(const NObj::CUnicodeString& procedure) override
    {
        CSilentSite site;
        VBScript::CScriptEngine engine(site);
        return engine.Parse(m_script) && engine.Run() &&
               engine.Call(Text(procedure), {}) == VBScript::ECallResult::Ok;
    }

private:
    std::u16string m_script;
};

TScriptRunnerFactory& Factory()
{
    static TScriptRunnerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<IScriptRunner> CreateScriptRunner(CFormFile& form, const NObj::CUnicodeString& script)
{
    if (Factory())
        return Factory()(form, script);
    return std::make_unique<CEngineRunner>(script);
}

TScriptRunnerFactory SetScriptRunnerFactory(TScriptRunnerFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}
