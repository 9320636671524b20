#pragma once
// The two questions for a secret: the user name and password a web server
// or proxy asks for over https, and the password of the signing key. The
// password box shows no characters, and its text is wiped as soon as it
// was handed on.

#include "DialogExt.h"

#include "Messages.h"

extern NObj::CMessage MSG_QW_HTTP_CREDENTIALS_PROMPT;
extern NObj::CMessage MSG_QW_PROXY_CREDENTIALS_PROMPT;
extern NObj::CMessage MSG_QW_SIGNING_PASSWORD_PROMPT;

class CSigningPassword;

class CPasswordDialog : public CDialogExt {
public:
    static constexpr int kText = 1001, kUser = 1002, kPassword = 1003;

    // The template names the boxes; one without kUser asks for the password alone.
    CPasswordDialog(const char16_t* templateName, const NObj::CUnicodeString& text, QWidget* parent);
    ~CPasswordDialog() override;

    // After OK: the name, and the password as UTF-8, which the caller wipes.
    const NObj::CUnicodeString& UserName() const { return m_user; }
    std::string TakePassword();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void wipeBox();

    NObj::CUnicodeString m_text;
    NObj::CUnicodeString m_user;
    std::string m_password;
};

// The prompts as the requests and the signing component ask them.
bool AskHttpCredentials(void* owner, const NObj::CString& host, bool proxy, NObj::CString& user,
                        NObj::CString& password);
bool AskSigningPassword(const NObj::CUnicodeString& path, CSigningPassword& password);
// Overwrites the characters before the text goes.
void Wipe(std::string& text);
