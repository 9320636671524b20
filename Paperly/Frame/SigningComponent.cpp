#include "SigningComponent.h"

#include "Exceptions.h"
#include "File.h"
#include "MessageHandlers.h"
#include "ParsedFiles.h"
#include "Setup.h"

#include <Components/DocumentSigning.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

NObj::CMessage MSG_QW_SIGNING_NO_SIGNER(u"MSG_QW_SIGNING_NO_SIGNER", 0);
NObj::CMessage MSG_QW_SIGNING_FAILED(u"MSG_QW_SIGNING_FAILED", 1);
NObj::CMessage MSG_QW_SIGNED_SENDING_FAILED(u"MSG_QW_SIGNED_SENDING_FAILED", 1);
NObj::CMessage MSG_QW_SIGN_INFO_FAILED(u"MSG_QW_SIGN_INFO_FAILED", 1);

using NObj::CUnicodeString;

namespace {

// REGDB_E_CLASSNOTREG: what creating a component that is not there answers.
constexpr long kClassNotRegistered = static_cast<long>(0x80040154L);
constexpr long kOutOfMemory = static_cast<long>(0x8007000EL);

const char16_t* const kSettingsSection = u"Shell\\Options\\Signing";

TSigningPasswordPrompt& Prompt()
{
    static TSigningPasswordPrompt prompt;
    return prompt;
}

const Components::CLoader*& Loader()
{
    static const Components::CLoader* loader = nullptr;
    return loader;
}

bool EnvironmentPassword(const CUnicodeString&, CSigningPassword& password)
{
    const char* value = std::getenv("PAPERLY_SIGNING_PASSWORD");
    return value && password.Set(value);
}

// The host's calls: read at each use, and nothing escapes into the component.
size_t HostSetting(void*, const char* name, char* buffer, size_t size)
{
    const char16_t* value = std::strcmp(name, PAPERLY_SIGNING_SIGNER_FILE) == 0  ? u"SignerFile"
                            : std::strcmp(name, PAPERLY_SIGNING_TRUST_FILE) == 0 ? u"TrustFile"
                                                                                 : nullptr;
    if (!value)
        return 0;
    try {
        const CUnicodeString text =
            NObj::CSetup<CUnicodeString>(kSettingsSection, value, u"", NObj::stUserApplication).Get();
        const NObj::CString path(text.Ptr(), 65001);
        const size_t length = size_t(path.Length());
        if (length < size)
            std::memcpy(buffer, path.Ptr(), length + 1);
        return length;
    } catch (NObj::CException* e) {
        e->Delete();
        return 0;
    }
}

int32_t HostPassword(void*, const char* path, char* buffer, size_t size)
{
    CSigningPassword password(buffer, size);
    try {
        const TSigningPasswordPrompt& prompt = Prompt() ? Prompt() : TSigningPasswordPrompt(EnvironmentPassword);
        if (!prompt(CUnicodeString(path, 65001), password))
            return -1;
    } catch (NObj::CException* e) {
        e->Delete();
        return -1;
    }
    return password.Length();
}

} // namespace

bool CSigningPassword::Set(std::string_view text)
{
    if (text.size() > m_size || text.size() > size_t(INT32_MAX))
        return false;
    std::memcpy(m_buffer, text.data(), text.size());
    m_length = int(text.size());
    return true;
}

TSigningPasswordPrompt SetSigningPasswordPrompt(TSigningPasswordPrompt prompt)
{
    return std::exchange(Prompt(), std::move(prompt));
}

const Components::CLoader* SetSigningLoader(const Components::CLoader* loader)
{
    return std::exchange(Loader(), loader);
}

// The loaded module, its calls and the object; the object ends before the
// module closes.
struct CDSCDllWraper::CComponent {
    std::unique_ptr<Components::CComponent> module;
    const PaperlySigningCalls* calls = nullptr;
    PaperlySigningHost host{nullptr, HostSetting, HostPassword};
    PaperlySigningObject* object = nullptr;

    ~CComponent()
    {
        if (object)
            calls->release(object);
    }

    // The bytes a call gave, zero bytes included, then the buffer freed;
    // false when they do not fit a string.
    bool Take(PaperlySigningBuffer& buffer, NObj::CString& bytes) const
    {
        const bool fits = buffer.size <= size_t(INT32_MAX);
        bytes = NObj::CString();
        if (fits && buffer.data && buffer.size > 0)
            std::memcpy(bytes.GetBufferSetLength(int(buffer.size)), buffer.data, buffer.size);
        calls->free_buffer(&buffer);
        return fits;
    }
};

namespace {

const uint8_t* Bytes(const NObj::CString& text)
{
    return reinterpret_cast<const uint8_t*>(text.Ptr());
}

bool IsComplete(const PaperlySigningCalls* calls)
{
    return calls && calls->version == PAPERLY_SIGNING_VERSION && calls->create && calls->set_language &&
           calls->sign && calls->send_to_server && calls->verify && calls->view_sign_info && calls->reason &&
           calls->free_buffer && calls->release;
}

} // namespace

CDSCDllWraper::CDSCDllWraper() = default;
CDSCDllWraper::~CDSCDllWraper() = default;

void CDSCDllWraper::Create()
{
    if (m_component)
        return;
    const Components::CLoader& loader = Loader() ? *Loader() : Components::ProgramLoader();
    auto component = std::make_unique<CComponent>();
    component->module = loader.Load(u"DocumentSigning", PAPERLY_SIGNING_ENTRY);
    if (component->module)
        component->calls = reinterpret_cast<PaperlySigningEntry>(component->module->EntryPoint())();
    if (!IsComplete(component->calls))
        NObj::ThrowCOMException(kClassNotRegistered, nullptr);
    component->object = component->calls->create(&component->host);
    if (!component->object)
        NObj::ThrowCOMException(kOutOfMemory, nullptr);
    m_component = std::move(component);
}

void CDSCDllWraper::Release()
{
    m_component.reset();
}

bool CDSCDllWraper::succeeded(int32_t result, const NObj::CMessage& message)
{
    if (result >= 0) {
        m_failure = CUnicodeString();
        return true;
    }
    if (result == PAPERLY_SIGNING_E_NO_SIGNER) {
        m_failure = MSG_QW_SIGNING_NO_SIGNER.UnicodeStr();
    } else {
        m_failure = message.SubstParam(CUnicodeString(m_component->calls->reason(m_component->object), 65001));
    }
    return false;
}

bool CDSCDllWraper::SetLanguage(const NObj::CString& code)
{
    if (!m_component)
        return false;
    return m_component->calls->set_language(m_component->object, code.Ptr(), size_t(code.Length())) ==
           PAPERLY_SIGNING_S_OK;
}

bool CDSCDllWraper::Sign(const NObj::CString& document, NObj::CString& container)
{
    if (!m_component)
        return false;
    PaperlySigningBuffer out{};
    const int32_t result =
        m_component->calls->sign(m_component->object, Bytes(document), size_t(document.Length()), &out);
    NObj::CString bytes;
    if (!m_component->Take(out, bytes) || !succeeded(result, MSG_QW_SIGNING_FAILED))
        return false;
    container = bytes;
    return true;
}

bool CDSCDllWraper::VerifySignature(const CUnicodeString& path, NObj::CString& document, int& verdict)
{
    if (!m_component)
        return false;
    // A file found unsigned within this opening, unchanged since, is not read again.
    static CFileCheckMemo notSigned;
    if (notSigned.Holds(path)) {
        document = NObj::CString();
        verdict = 0;
        return true;
    }
    // Noted before the reading: a file changed while it is read is not taken for the one checked.
    CFileCheckMemo noted;
    noted.Note(path);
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
    PaperlySigningBuffer out{};
    const int32_t result =
        m_component->calls->verify(m_component->object, Bytes(container), size_t(container.Length()), &out);
    NObj::CString content;
    if (!m_component->Take(out, content))
        return false;
    switch (result) {
    case PAPERLY_SIGNING_S_OK:
        verdict = 1;
        break;
    case PAPERLY_SIGNING_S_FALSE:
        verdict = 0;
        notSigned = noted;
        break;
    case PAPERLY_SIGNING_E_FAIL:
        verdict = 2;
        break;
    default:
        return false;
    }
    document = content;
    return true;
}

bool CDSCDllWraper::SendToServer(const NObj::CString& container, const NObj::CString& text)
{
    if (!m_component)
        return false;
    const int32_t result = m_component->calls->send_to_server(
        m_component->object, Bytes(container), size_t(container.Length()), text.Ptr(), size_t(text.Length()));
    return succeeded(result, MSG_QW_SIGNED_SENDING_FAILED) && result == PAPERLY_SIGNING_S_OK;
}

bool CDSCDllWraper::ViewSignInfo(const NObj::CString& container)
{
    if (!m_component)
        return false;
    PaperlySigningBuffer out{};
    const int32_t result =
        m_component->calls->view_sign_info(m_component->object, Bytes(container), size_t(container.Length()), &out);
    NObj::CString text;
    if (!m_component->Take(out, text) || !succeeded(result, MSG_QW_SIGN_INFO_FAILED))
        return false;
    NObj::MessageBoxW(text.CreateUnicodeString(65001).Ptr(), NObj::mbIconInformation);
    return true;
}
