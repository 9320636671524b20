// Code that a script builds at run time: Execute, ExecuteGlobal and Eval.

#include "Builtins.h"
#include "Parser.h"
#include "ProgramCache.h"
#include "Runtime.h"

#include <Automation/Conversion.h>
#include <Automation/Errors.h>

#include <algorithm>

#include "Eval.h"

namespace VBScript {

using namespace Automation;

std::vector<std::u16string> CRuntime::HostNames() const {
    std::vector<std::u16string> names;
    for (const auto* table : {&namedItems, &constants})
        for (const auto& entry : *table)
            names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

TNamedValues* CRuntime::DynamicLocals(bool create) {
    CFrame& scope = ScopeFrame();
    if (!scope.procedure)
        return nullptr;
    if (!scope.dynamicLocals && create)
        scope.dynamicLocals = std::make_unique<TNamedValues>();
    return scope.dynamicLocals.get();
}

CVariant& CRuntime::CreateDynamic(const std::u16string& foldedName) {
    if (TNamedValues* locals = DynamicLocals(true))
        return (*locals)[foldedName];
    return dynamicGlobals[foldedName];
}

const CProcedure* CRuntime::FindDynamicProcedure(const std::u16string& name) const {
    auto it = dynamicProcedures.find(Fold(name));
    return it == dynamicProcedures.end() ? nullptr : it->second;
}

CVariant CRuntime::RunDynamic(const std::u16string& text, EDynamic mode) {
    const CProcedure* scope = mode == EDynamic::ExecuteGlobal ? nullptr : frame->procedure;
    // Compiled code refers to the scope's procedure: only the main program's
    // procedures live as long as a cache entry may.
    bool cacheable = !scope || std::any_of(program->procedures.begin(), program->procedures.end(),
                                           [&](const auto& p) { return p.get() == scope; });
    auto hostNames = HostNames();
    std::string tag = std::to_string(static_cast<int>(mode)) + ":" +
                      std::to_string(reinterpret_cast<uintptr_t>(program.get())) + ":" +
                      std::to_string(reinterpret_cast<uintptr_t>(scope)) + ":";
    std::u16string key(tag.begin(), tag.end());
    key += text;
    for (const auto& name : hostNames)
        key += u'\0' + name;
    std::shared_ptr<const CProgram> code = cacheable ? Cache().Get(key) : nullptr;
    if (!code) {
        try {
            code = CompileDynamic(text, hostNames, program, scope, mode == EDynamic::Eval);
        } catch (const SSyntaxError& e) {
            throw CAutomationException(ScriptErrorCode(e.number), ScriptErrorText(e.number), kCompilationSource);
        }
        if (cacheable)
            Cache().Put(key, code);
    }
    // A class or a variable's name defined again is an error; a procedure
    // defined again replaces the one before.
    auto redefined = [] {
        throw CAutomationException(ScriptErrorCode(errNameRedefined), ScriptErrorText(errNameRedefined),
                                   kCompilationSource);
    };
    for (const auto& [name, cls] : code->classIndex)
        if (program->classIndex.count(name) || dynamicClasses.count(name) || program->procedureIndex.count(name) ||
            dynamicProcedures.count(name))
            redefined();
    for (const auto& [name, proc] : code->procedureIndex)
        if (program->globalIndex.count(name) || dynamicGlobals.count(name) || program->classIndex.count(name) ||
            dynamicClasses.count(name))
            redefined();
    if (std::find(fragments.begin(), fragments.end(), code) == fragments.end())
        fragments.push_back(code);
    for (const auto& [name, proc] : code->procedureIndex) {
        dynamicProcedures[name] = proc;
        if (auto it = program->procedureIndex.find(name); it != program->procedureIndex.end())
            replaced[it->second] = proc;
    }
    for (const auto& [name, cls] : code->classIndex)
        dynamicClasses[name] = cls;

    // Errors of the code reach the statement that ran it.
    CFrame inner{scope ? frame->locals : nullptr, scope ? frame->me : nullptr, scope, false,
                 scope ? &ScopeFrame() : nullptr, nullptr};
    SFrameScope enter(*this, inner);
    if (mode == EDynamic::Eval)
        return code->expression->Eval(*this);
    ExecBlock(code->body);
    return CVariant();
}

namespace {

CVariant ExecuteFn(CRuntime& rt, TArgs a) { return rt.RunDynamic(ToString(a[0]), CRuntime::EDynamic::Execute); }
CVariant ExecuteGlobalFn(CRuntime& rt, TArgs a) {
    return rt.RunDynamic(ToString(a[0]), CRuntime::EDynamic::ExecuteGlobal);
}
CVariant EvalFn(CRuntime& rt, TArgs a) { return rt.RunDynamic(ToString(a[0]), CRuntime::EDynamic::Eval); }

constexpr SBuiltin kDynamic[] = {
    {u"Execute", 1, 1, ExecuteFn},
    {u"ExecuteGlobal", 1, 1, ExecuteGlobalFn},
    {u"Eval", 1, 1, EvalFn},
};

} // namespace

std::span<const SBuiltin> DynamicBuiltins() { return kDynamic; }

} // namespace VBScript
