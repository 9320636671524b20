// The script engine: any text parsed and, when it parses, run within a small
// statement budget and call depth, so that every input ends.

#include "FuzzEnvironment.h"

#include <VBScript/ScriptEngine.h>

#include <Automation/Errors.h>

#include <string_view>

namespace {

class CQuietSite : public VBScript::IScriptSite {
public:
    void OnScriptError(const VBScript::SScriptError&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::SetUpProcess();
    VBScript::SEngineSettings settings;
    settings.statementBudget = 20000;
    settings.maxCallDepth = 64;
    CQuietSite site;
    VBScript::CScriptEngine engine(site, settings);
    if (engine.Parse(Automation::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size))))
        engine.Run();
    return 0;
}
