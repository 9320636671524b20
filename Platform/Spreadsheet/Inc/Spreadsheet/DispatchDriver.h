#pragma once
// Calls the members of an automation object by name, as a client of the
// spreadsheet application does. A missing member, or an object where none
// is, throws the automation error a script would meet.

#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace Spreadsheet {

class CDispatchDriver {
public:
    CDispatchDriver() = default;
    explicit CDispatchDriver(Automation::CDispatchPtr object) : m_object(std::move(object)) {}

    Automation::IDispatch* get() const { return m_object.get(); }
    explicit operator bool() const { return bool(m_object); }

    // A property's value or a method's result.
    Automation::CVariant Get(std::u16string_view name, std::initializer_list<Automation::CVariant> args = {}) const
    {
        return invoke(name, Automation::ikMethod | Automation::ikPropertyGet, args);
    }
    // The object a member gives.
    CDispatchDriver Object(std::u16string_view name, std::initializer_list<Automation::CVariant> args = {}) const
    {
        const Automation::CVariant value = Get(name, args);
        if (!value.IsObject() || !value.Object())
            Automation::ThrowScriptError(Automation::errObjectRequired);
        return CDispatchDriver(Automation::CDispatchPtr(value.Object()));
    }
    void Put(std::u16string_view name, Automation::CVariant value) const
    {
        invoke(name, Automation::ikPropertyPut, {std::move(value)});
    }
    Automation::CVariant Call(std::u16string_view name, std::initializer_list<Automation::CVariant> args = {}) const
    {
        return invoke(name, Automation::ikMethod, args);
    }

private:
    Automation::CVariant invoke(std::u16string_view name, uint32_t kind,
                                std::initializer_list<Automation::CVariant> args) const
    {
        if (!m_object)
            Automation::ThrowScriptError(Automation::errObjectVariableNotSet);
        const int32_t dispid = m_object->GetIdOfName(name);
        if (dispid == Automation::kDispidUnknown)
            Automation::ThrowScriptError(Automation::errNoSuchMember);
        std::vector<Automation::CVariant> values(args);
        Automation::CVariant result;
        m_object->Invoke(dispid, kind, values, &result);
        return result;
    }

    Automation::CDispatchPtr m_object;
};

} // namespace Spreadsheet
