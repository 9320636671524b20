#pragma once
// The document-signing component and the application's wrapper around it.
//
// The component is the module "DocumentSigning" of the program folder. It
// reads the user's settings in "Shell\Options\Signing" at each use:
// "SignerFile" (a PKCS#12 file, or a PEM file with certificate and key) and
// "TrustFile" (PEM certificates trusted when verifying; empty: the
// system's). The password of an encrypted signer file is asked at each use
// and kept nowhere.

#include "Messages.h"
#include "String.h"
#include "UnicodeString.h"

#include <Components/Loader.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

extern NObj::CMessage MSG_QW_SIGNING_NO_SIGNER;
extern NObj::CMessage MSG_QW_SIGNING_FAILED;
extern NObj::CMessage MSG_QW_SIGNED_SENDING_FAILED;
extern NObj::CMessage MSG_QW_SIGN_INFO_FAILED;

// The component's buffer for a password, which the component wipes after use.
class CSigningPassword {
public:
    CSigningPassword(char* buffer, size_t size) : m_buffer(buffer), m_size(size) {}
    CSigningPassword(const CSigningPassword&) = delete;
    CSigningPassword& operator=(const CSigningPassword&) = delete;

    // The password as UTF-8; false when it does not fit, and nothing is given.
    bool Set(std::string_view text);
    // -1 while none is set.
    int Length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_size;
    int m_length = -1;
};

// Asks for the password of the signer file at path; false when none is given.
using TSigningPasswordPrompt =
    std::function<bool(const NObj::CUnicodeString& path, CSigningPassword& password)>;
// The dialogs set theirs. Without one, the environment variable
// PAPERLY_SIGNING_PASSWORD gives it when set, else there is none. Returns
// the previous prompt.
TSigningPasswordPrompt SetSigningPasswordPrompt(TSigningPasswordPrompt prompt);

// The loader that finds the component; null for the program folder's.
// Returns the previous one.
const Components::CLoader* SetSigningLoader(const Components::CLoader* loader);

class CDSCDllWraper {
public:
    CDSCDllWraper();
    virtual ~CDSCDllWraper();
    CDSCDllWraper(const CDSCDllWraper&) = delete;
    CDSCDllWraper& operator=(const CDSCDllWraper&) = delete;

    // Makes the component when there is none yet; the COM exception "class
    // not registered" when it cannot be loaded.
    void Create();
    void Release();
    bool IsCreated() const { return m_component != nullptr; }

    // False without a component and on failure.
    bool SetLanguage(const NObj::CString& code);
    bool Sign(const NObj::CString& document, NObj::CString& container);
    // The whole file goes to the component; verdict 1 valid, 0 not signed
    // data, 2 the signature does not hold (the document is given with 1 and 2).
    bool VerifySignature(const NObj::CUnicodeString& path, NObj::CString& document, int& verdict);
    // text: the http or https address the container is posted to.
    bool SendToServer(const NObj::CString& container, const NObj::CString& text);
    // Shows the signer, the certificate's validity and the signing time.
    bool ViewSignInfo(const NObj::CString& container);

    // Why the last sign, send or view failed, for the user; empty after one
    // that succeeded.
    const NObj::CUnicodeString& GetFailureText() const { return m_failure; }

private:
    struct CComponent;
    // The component's result; a failure sets the text from message.
    bool succeeded(int32_t result, const NObj::CMessage& message);

    std::unique_ptr<CComponent> m_component;
    NObj::CUnicodeString m_failure;
};
