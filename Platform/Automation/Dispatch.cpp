#include "Automation/Dispatch.h"

#include "Automation/Errors.h"

#include <utility>

namespace Automation {

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    if (c < 0xC0)
        return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    // Latin Extended-A pairs (Lithuanian letters among them) and Greek/Cyrillic.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178) {
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower)
            return (c & 1) ? static_cast<char16_t>(c + 1) : c;
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    return c;
}

char16_t UpperCase(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    if (c < 0xE0)
        return c;
    if (c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        for (char16_t up : {static_cast<char16_t>(c - 1), c})
            if (up != c && FoldCase(up) == c)
                return up;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

int32_t CDispatchObject::GetIdOfName(std::u16string_view name) {
    for (const auto& m : m_members)
        if (NamesEqual(m.name, name))
            return m.dispid;
    return kDispidUnknown;
}

void CDispatchObject::Invoke(int32_t dispid, uint32_t kind, std::span<CVariant> args, CVariant* result) {
    for (const auto& m : m_members)
        if (m.dispid == dispid) {
            m.handler(kind, args, result);
            return;
        }
    ThrowScriptError(errNoSuchMember);
}

void CDispatchObject::DefineMember(std::u16string name, int32_t dispid, THandler handler) {
    m_members.push_back({std::move(name), dispid, std::move(handler)});
}

void CDispatchObject::DefineMethod(std::u16string name, int32_t dispid,
                                   std::function<CVariant(std::span<CVariant> args)> method) {
    DefineMember(std::move(name), dispid, [method = std::move(method)](uint32_t kind, std::span<CVariant> args, CVariant* result) {
        if (kind & (ikPropertyPut | ikPropertyPutRef))
            ThrowScriptError(errNoSuchMember);
        CVariant value = method(args);
        if (result)
            *result = std::move(value);
    });
}

void CDispatchObject::DefineProperty(std::u16string name, int32_t dispid, std::function<CVariant()> getter,
                                     std::function<void(const CVariant&)> setter) {
    DefineMember(std::move(name), dispid,
                 [getter = std::move(getter), setter = std::move(setter)](uint32_t kind, std::span<CVariant> args,
                                                                          CVariant* result) {
                     if (kind & (ikPropertyPut | ikPropertyPutRef)) {
                         if (!setter || args.size() != 1)
                             ThrowScriptError(errWrongArgCount);
                         setter(args[0]);
                         return;
                     }
                     CVariant value = getter();
                     if (!args.empty()) {
                         // obj.Items(1): the arguments go to the default member of the
                         // object the property gives, as automation does.
                         if (!value.IsObject() || !value.Object())
                             ThrowScriptError(errWrongArgCount);
                         CVariant item;
                         value.Object()->Invoke(kDispidValue, ikMethod | ikPropertyGet, args, &item);
                         value = std::move(item);
                     }
                     if (result)
                         *result = std::move(value);
                 });
}

} // namespace Automation
