#include "PasswordPrompts.h"

#include "SigningComponent.h"
#include "WindowAdapters.h"

#include "FileSystem.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"

#include <QLabel>
#include <QLineEdit>

#include <cstring>

NObj::CMessage MSG_QW_HTTP_CREDENTIALS_PROMPT(u"MSG_QW_HTTP_CREDENTIALS_PROMPT", 1);
NObj::CMessage MSG_QW_PROXY_CREDENTIALS_PROMPT(u"MSG_QW_PROXY_CREDENTIALS_PROMPT", 1);
NObj::CMessage MSG_QW_SIGNING_PASSWORD_PROMPT(u"MSG_QW_SIGNING_PASSWORD_PROMPT", 1);

namespace {

QWidget* MainWindow()
{
    Wnd::Application* app = Wnd::Application::Instance();
    return app ? app->MainWindow() : nullptr;
}

} // namespace

void Wipe(std::string& text)
{
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
}

CPasswordDialog::CPasswordDialog(const char16_t* templateName, const NObj::CUnicodeString& text, QWidget* parent)
    : CDialogExt(templateName, parent), m_text(text)
{
}

bool CPasswordDialog::OnInitDialog()
{
    const bool result = CDialogExt::OnInitDialog();
    if (auto* label = ItemAs<QLabel>(kText))
        label->setText(Unsup::ToQt(m_text));
    if (auto* box = ItemAs<QLineEdit>(kPassword))
        box->setEchoMode(QLineEdit::Password);
    return result;
}

void CPasswordDialog::OnOK()
{
    if (auto* box = ItemAs<QLineEdit>(kUser))
        m_user = Unsup::FromQt(box->text());
    if (auto* box = ItemAs<QLineEdit>(kPassword)) {
        QByteArray bytes = box->text().toUtf8();
        Wipe(m_password);
        m_password.assign(bytes.constData(), size_t(bytes.size()));
        bytes.fill('\0');
    }
    wipeBox();
    CDialogExt::OnOK();
}

void CPasswordDialog::OnCancel()
{
    wipeBox();
    CDialogExt::OnCancel();
}

void CPasswordDialog::OnDestroy()
{
    wipeBox();
    CDialogExt::OnDestroy();
}

CPasswordDialog::~CPasswordDialog()
{
    Wipe(m_password);
}

void CPasswordDialog::wipeBox()
{
    if (auto* box = ItemAs<QLineEdit>(kPassword))
        box->clear();
}

std::string CPasswordDialog::TakePassword()
{
    std::string taken = std::move(m_password);
    m_password.clear();
    return taken;
}

bool AskHttpCredentials(void* owner, const NObj::CString& host, bool proxy, NObj::CString& user,
                        NObj::CString& password)
{
    const NObj::CUnicodeString name = host.CreateUnicodeString(65001);
    const NObj::CMessage& text = proxy ? MSG_QW_PROXY_CREDENTIALS_PROMPT : MSG_QW_HTTP_CREDENTIALS_PROMPT;
    auto* parent = static_cast<QWidget*>(owner);
    CPasswordDialog dialog(u"IDD_QW_HTTP_CREDENTIALS", text.SubstParam(name), parent ? parent : MainWindow());
    if (dialog.DoModal() != IDOK)
        return false;
    std::string secret = dialog.TakePassword();
    user = dialog.UserName().CreateString(65001);
    password = NObj::CString(secret.c_str(), int(secret.size()));
    Wipe(secret);
    return true;
}

bool AskSigningPassword(const NObj::CUnicodeString& path, CSigningPassword& password)
{
    CPasswordDialog dialog(u"IDD_QW_SIGNING_PASSWORD",
                           MSG_QW_SIGNING_PASSWORD_PROMPT.SubstParam(NObj::FileSystem::GetNameExt(path)), MainWindow());
    if (dialog.DoModal() != IDOK)
        return false;
    std::string secret = dialog.TakePassword();
    const bool given = password.Set(secret);
    Wipe(secret);
    return given;
}
