#include "SigningComponent.h"

#include "Exceptions.h"
#include "File.h"

#include <utility>

namespace {

// REGDB_E_CLASSNOTREG: what creating a component that is not there answers.
constexpr long kClassNotRegistered = static_cast<long>(0x80040154L);

TSigningFactory& Factory()
{
    static TSigningFactory factory;
    return factory;
}

} // namespace

TSigningFactory SetSigningFactory(TSigningFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

void CDSCDllWraper::Create()
{
    if (m_component)
        return;
    if (Factory())
        m_component = Factory()();
    if (!m_component)
        NObj::ThrowCOMException(kClassNotRegistered, nullptr);
}

void CDSCDllWraper::Release()
{
    m_component.reset();
}

bool CDSCDllWraper::SetLanguage(const NObj::CString& code)
{
    return m_component && m_component->SetLanguage(code);
}

bool CDSCDllWraper::Sign(const NObj::CString& document, NObj::CString& container)
{
    return m_component && m_component->Sign(document, container);
}

bool CDSCDllWraper::VerifySignature(const NObj::CUnicodeString& path, NObj::CString& document, int& verdict)
{
    if (!m_component)
        return false;
    NObj::CString container;
    try {
        NObj::CFile file(path, NObj::ofRead | NObj::ofShareRead);
        const int length = file.GetLength();
        if (length > 0)
            file.ReadRecord(container.GetBufferSetLength(length), length);
    } catch (NObj::CException* e) {
        // A file that cannot be read is no signed file.
        e->Delete();
        return false;
    }
    return m_component->Verify(container, document, verdict);
}

bool CDSCDllWraper::SendToServer(const NObj::CString& container, const NObj::CString& text)
{
    return m_component && m_component->SendToServer(container, text);
}

bool CDSCDllWraper::ViewSignInfo(const NObj::CString& container)
{
    return m_component && m_component->ViewSignInfo(container);
}
