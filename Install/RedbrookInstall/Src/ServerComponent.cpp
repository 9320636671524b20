#include "ServerComponent.h"

#include <Exceptions.h>
#include <RegistryKey.h>
#include <String.h>

#include <filesystem>
#include <string>

namespace Setup {

namespace {

constexpr std::int32_t kClassNotRegistered = static_cast<std::int32_t>(0x80040154u);
constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x80004002u);
const char16_t* const kClassKey = u"CLSID\\{8E0C7083-56F7-4F48-B3FE-F8CC6D9DFFAD}";

std::string Utf8(const NObj::CUnicodeString& text)
{
    return static_cast<const char*>(text.CreateString(65001));
}

} // namespace

std::int32_t CServerComponent::Create()
{
    NObj::CRegistryKey classKey(true);
    classKey.Open(NObj::ERoot::ClassesRoot, kClassKey);
    NObj::CRegistryKey server(true);
    if (classKey.IsOpen())
        server.Open(classKey, u"InprocServer32");
    if (!server.IsOpen())
        return kClassNotRegistered;
    const std::filesystem::path module = Utf8(server.QueryStringValue(u"", u""));
    const std::string address = Utf8(classKey.QueryStringValue(u"ServiceAddress", u""));
    if (module.empty() || module.extension() != ".so")
        return kClassNotRegistered;
    const std::string stem = module.stem().string();
    m_module = Components::CLoader(module.parent_path()).Load(std::u16string(stem.begin(), stem.end()), kServerSetupEntryPoint);
    if (!m_module)
        return kClassNotRegistered;
    auto create = reinterpret_cast<ServerSetupCreateFunction*>(m_module->EntryPoint());
    m_object.reset(create(address.c_str()));
    if (!m_object)
        return kClassNotRegistered;
    if (std::int32_t hr = m_object->Run(); hr < 0)
        return hr;
    m_setup = m_object->ServerSetup();
    return m_setup ? 0 : kNoInterface;
}

void CServerComponent::Check(std::int32_t hr)
{
    if (hr < 0)
        NObj::ThrowCOMException(hr, nullptr);
}

} // namespace Setup
