#pragma once
// The document-signing component and the application's wrapper around it.
// The signing module registers how the component is made; until then no
// component can be created and signing is unavailable.

#include "String.h"
#include "UnicodeString.h"

#include <functional>
#include <memory>

class ISigningComponent {
public:
    virtual ~ISigningComponent() = default;
    // "RU", "LT" or "EN".
    virtual bool SetLanguage(const NObj::CString& code) = 0;
    virtual bool Sign(const NObj::CString& document, NObj::CString& container) = 0;
    // verdict: 1 valid, 0 not valid, 2 the check failed. False without a verdict.
    virtual bool Verify(const NObj::CString& container, NObj::CString& document, int& verdict) = 0;
    virtual bool SendToServer(const NObj::CString& container, const NObj::CString& text) = 0;
    virtual bool ViewSignInfo(const NObj::CString& container) = 0;
};

// Makes the component; null when it cannot be made.
using TSigningFactory = std::function<std::unique_ptr<ISigningComponent>()>;
// An empty factory leaves none. Returns the previous one.
TSigningFactory SetSigningFactory(TSigningFactory factory);

class CDSCDllWraper {
public:
    CDSCDllWraper() = default;
    virtual ~CDSCDllWraper() = default;
    CDSCDllWraper(const CDSCDllWraper&) = delete;
    CDSCDllWraper& operator=(const CDSCDllWraper&) = delete;

    // Makes the component when there is none yet; the COM exception "class
    // not registered" when it cannot be made.
    void Create();
    void Release();
    bool IsCreated() const { return m_component != nullptr; }

    // False without a component.
    bool SetLanguage(const NObj::CString& code);
    bool Sign(const NObj::CString& document, NObj::CString& container);
    // The whole file goes to the component.
    bool VerifySignature(const NObj::CUnicodeString& path, NObj::CString& document, int& verdict);
    bool SendToServer(const NObj::CString& container, const NObj::CString& text);
    bool ViewSignInfo(const NObj::CString& container);

private:
    std::unique_ptr<ISigningComponent> m_component;
};
