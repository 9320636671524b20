// Built-ins about the engine itself: its name and version, the script's
// locale, references to procedures, colours and the timer.

#include "Builtins.h"
#include "Eval.h"

#include <Automation/DateSerial.h>

namespace VBScript {

namespace {

CVariant ScriptEngineFn(CRuntime&, TArgs) { return CVariant(u"VBScript"); }
CVariant MajorVersionFn(CRuntime&, TArgs) { return CVariant(int32_t(5)); }
CVariant MinorVersionFn(CRuntime&, TArgs) { return CVariant(int32_t(8)); }
CVariant BuildVersionFn(CRuntime&, TArgs) { return CVariant(int32_t(16384)); }

CVariant GetLocaleFn(CRuntime&, TArgs) { return CVariant(GetLocale().lcid); }

// SetLocale(lcid or tag): the previous locale identifier; 0 goes back to the
// host's locale. The locale holds for this engine's runs only.
CVariant SetLocaleFn(CRuntime& rt, TArgs a) {
    int32_t previous = GetLocale().lcid;
    if (!rt.hostLocale)
        rt.hostLocale = GetLocale();
    int32_t lcid = a[0].IsString() ? LcidOfTag(a[0].String()) : ToLong(a[0]);
    SLocale next;
    if (lcid == 0 && !a[0].IsString())
        next = *rt.hostLocale;
    else if (!FindLocale(lcid, next))
        BadArgument();
    rt.scriptLocale = next;
    SetLocale(next);
    return CVariant(previous);
}

// What GetRef gives: calling it (its default member) calls the procedure.
class CProcedureRef : public CEngineObject {
public:
    CProcedureRef(CRuntime& rt, const CProcedure& proc) : m_runtime(rt.self), m_proc(proc) {}
    int32_t GetIdOfName(std::u16string_view) override { return kDispidUnknown; }
    void Invoke(int32_t dispid, uint32_t kind, std::span<CVariant> args, CVariant* result) override {
        CRuntime* rt = *m_runtime;
        if (!rt || dispid != kDispidValue || (kind & (ikPropertyPut | ikPropertyPutRef)))
            ThrowScriptError(errNoSuchMember);
        CVariant value = rt->CallWithValues(m_proc, nullptr, args);
        if (result)
            *result = std::move(value);
    }

private:
    std::shared_ptr<CRuntime*> m_runtime;
    const CProcedure& m_proc;
};

CVariant GetRefFn(CRuntime& rt, TArgs a) {
    std::u16string name = ToString(a[0]);
    const CProcedure* proc = nullptr;
    if (auto it = rt.program->procedureIndex.find(Fold(name)); it != rt.program->procedureIndex.end())
        proc = it->second;
    else
        proc = rt.FindDynamicProcedure(name);
    if (!proc)
        BadArgument();
    auto ref = CDispatchPtr::Adopt(new CProcedureRef(rt, *proc));
    return CVariant(ref.get());
}

// RGB(red, green, blue): parts above 255 count as 255.
CVariant RgbFn(CRuntime&, TArgs a) {
    int32_t colour = 0;
    for (int i = 2; i >= 0; --i) {
        if (a[static_cast<size_t>(i)].IsNull())
            ThrowScriptError(errInvalidUseOfNull);
        int32_t part = ToLong(a[static_cast<size_t>(i)]);
        if (part < 0)
            BadArgument();
        colour = colour * 256 + std::min(part, 255);
    }
    return CVariant(colour);
}

CVariant TimerFn(CRuntime&, TArgs) { return CVariant(static_cast<float>(SecondsSinceMidnight())); }

constexpr SBuiltin kEngine[] = {
    {u"ScriptEngine", 0, 0, ScriptEngineFn},
    {u"ScriptEngineMajorVersion", 0, 0, MajorVersionFn},
    {u"ScriptEngineMinorVersion", 0, 0, MinorVersionFn},
    {u"ScriptEngineBuildVersion", 0, 0, BuildVersionFn},
    {u"GetLocale", 0, 0, GetLocaleFn},
    {u"SetLocale", 1, 1, SetLocaleFn},
    {u"GetRef", 1, 1, GetRefFn},
    {u"RGB", 3, 3, RgbFn},
    {u"Timer", 0, 0, TimerFn},
};

} // namespace

std::span<const SBuiltin> EngineBuiltins() { return kEngine; }

} // namespace VBScript
