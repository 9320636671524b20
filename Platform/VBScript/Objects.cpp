// The objects the engine itself makes: instances of script classes and Err.

#include "Eval.h"

#include <exception>

namespace VBScript {

CScriptObject::CScriptObject(CRuntime& rt, const CClassDef& c) : cls(c), fields(c.fields.size()), runtime(rt.self) {}

CScriptObject::~CScriptObject() = default;

bool CScriptObject::OnLastRelease() noexcept {
    CRuntime* rt = *runtime;
    if (m_terminated || !cls.terminate || !rt)
        return true;
    m_terminated = true;
    Revive();
    if (std::uncaught_exceptions() > 0) {
        rt->pendingTerminations.push_back(this);
        return false;
    }
    Terminate();
    return false;
}

void CScriptObject::Terminate() {
    if (CRuntime* rt = *runtime) {
        try {
            rt->CallWithValues(*cls.terminate, this, {});
        } catch (const CAutomationException&) {
        } catch (const CScriptError&) {
        }
    }
    Release();
}

void CRuntime::RunPendingTerminations() {
    while (!pendingTerminations.empty()) {
        CScriptObject* object = pendingTerminations.back();
        pendingTerminations.pop_back();
        object->Terminate();
    }
}

int32_t CScriptObject::GetIdOfName(std::u16string_view name) {
    auto it = cls.memberIndex.find(Fold(name));
    if (it == cls.memberIndex.end())
        return Automation::kDispidUnknown;
    const auto& m = cls.members[static_cast<size_t>(it->second)];
    return m.isPublic ? it->second + 1 : Automation::kDispidUnknown;
}

void CScriptObject::Invoke(int32_t dispid, uint32_t kind, std::span<CVariant> args, CVariant* result) {
    CRuntime* rt = *runtime;
    if (!rt)
        ThrowScriptError(errObjectRequired);
    if (dispid == kDispidValue)
        dispid = cls.defaultMember + 1;
    if (dispid <= 0 || dispid > static_cast<int32_t>(cls.members.size()))
        ThrowScriptError(errNoSuchMember);
    const auto& m = cls.members[static_cast<size_t>(dispid - 1)];
    if (!m.isPublic)
        ThrowScriptError(errNoSuchMember);
    if (kind & (ikPropertyPut | ikPropertyPutRef)) {
        if (args.empty())
            ThrowScriptError(errWrongArgCount);
        if (m.field >= 0) {
            if (args.size() != 1)
                ThrowScriptError(errWrongArgCount);
            if (cls.fields[static_cast<size_t>(m.field)].constant)
                ThrowScriptError(errIllegalAssignment);
            Store(*rt, fields[static_cast<size_t>(m.field)], args[0].Deref(), (kind & ikPropertyPutRef) != 0);
            return;
        }
        const CProcedure* setter = (kind & ikPropertyPutRef) ? m.set : m.let;
        if (!setter)
            ThrowScriptError(errWrongArgCount);
        rt->CallWithValues(*setter, this, args);
        return;
    }
    CVariant value;
    if (m.field >= 0) {
        CVariant& field = fields[static_cast<size_t>(m.field)];
        if (args.empty()) {
            value = field;
        } else if (field.IsArray()) {
            std::vector<int32_t> indexes;
            for (auto& a : args)
                indexes.push_back(ToLong(a));
            value = field.Array().At(indexes);
        } else {
            ThrowScriptError(errTypeMismatch);
        }
    } else if (m.get) {
        value = rt->CallWithValues(*m.get, this, args);
    } else if (m.method) {
        value = rt->CallWithValues(*m.method, this, args);
    } else {
        ThrowScriptError(errNoSuchMember);
    }
    if (result)
        *result = std::move(value);
}

// The Err object.

CErrObject::CErrObject() {
    DefineProperty(u"Number", 0, [this] { return CVariant(m_number); },
                   [this](const CVariant& v) { m_number = ToLong(v); });
    DefineProperty(u"Description", 1, [this] { return CVariant(m_description); },
                   [this](const CVariant& v) { m_description = ToString(v); });
    DefineProperty(u"Source", 2, [this] { return CVariant(m_source); },
                   [this](const CVariant& v) { m_source = ToString(v); });
    DefineMethod(u"Clear", 3, [this](std::span<CVariant>) {
        Clear();
        return CVariant();
    });
    // Raise(number[, source[, description[, helpfile[, helpcontext]]]])
    DefineMethod(u"Raise", 4, [this](std::span<CVariant> args) -> CVariant {
        if (args.empty() || args.size() > 5 || args[0].IsMissing())
            ThrowScriptError(errWrongArgCount);
        auto given = [&](size_t i) { return i < args.size() && !args[i].IsMissing(); };
        int32_t number = ToLong(args[0]);
        if (number == 0)
            ThrowScriptError(errInvalidProcedureCallOrArg);
        std::u16string source = given(1) ? ToString(args[1]) : std::u16string();
        std::u16string description = given(2) ? ToString(args[2]) : ScriptErrorText(ScriptErrorNumber(number));
        if (description.empty())
            description = ScriptErrorText(errUnknownRuntimeError);
        m_raisedNumber = ScriptErrorNumber(ScriptErrorCode(number));
        m_raisedHelpFile = given(3) ? ToString(args[3]) : std::u16string();
        m_raisedHelpContext = given(4) ? ToLong(args[4]) : 0;
        throw CAutomationException(ScriptErrorCode(number), description, source);
    });
    DefineProperty(u"HelpFile", 5, [this] { return CVariant(m_helpFile); },
                   [this](const CVariant& v) { m_helpFile = ToString(v); });
    DefineProperty(u"HelpContext", 6, [this] { return CVariant(m_helpContext); },
                   [this](const CVariant& v) { m_helpContext = ToLong(v); });
}

void CErrObject::Set(int32_t number, std::u16string description, std::u16string source) {
    m_number = number;
    m_description = std::move(description);
    m_source = std::move(source);
    bool raised = m_raisedNumber != 0 && m_raisedNumber == number;
    m_helpFile = raised ? std::move(m_raisedHelpFile) : std::u16string();
    m_helpContext = raised ? m_raisedHelpContext : 0;
    m_raisedNumber = 0;
}

void CErrObject::Clear() {
    Set(0, {}, {});
}

} // namespace VBScript
