// The family's server component, found through its class registration in
// the registry stand-in and reached over its service.
#pragma once

#include <Components/Loader.h>
#include <ServerSetup/IServerSetup.h>

#include <cstdint>
#include <memory>

namespace Setup {

class CServerComponent {
public:
    // 0, or the HRESULT of the first step that failed: the module (not
    // registered or not passing the loader's checks), running it, the interface.
    std::int32_t Create();
    IServerSetup& Get() const { return *m_setup; }
    // A failure HRESULT of a method ends the action as a COM exception.
    static void Check(std::int32_t hr);

private:
    std::unique_ptr<Components::CComponent> m_module;
    std::unique_ptr<IServerComponent> m_object;
    IServerSetup* m_setup = nullptr;
};

} // namespace Setup
