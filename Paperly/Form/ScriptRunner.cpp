#include "ScriptRunner.h"

#include "VBScriptRunner.h"

#include <utility>

namespace {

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
    return std::make_unique<CVBScriptRunner>(&form, script);
}

TScriptRunnerFactory SetScriptRunnerFactory(TScriptRunnerFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}
