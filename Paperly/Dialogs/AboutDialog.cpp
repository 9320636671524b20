#include "AboutDialog.h"

#include "DataExchange.h"
#include "HyperLink.h"
#include "NimboApp.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Setup.h"

#include <QLabel>

NObj::CMessage MSG_QW_VERSION_INFO(u"MSG_QW_VERSION_INFO", 2);

namespace {

// The program's own icon.
constexpr int kProgramIcon = 101;

NObj::CUnicodeString UpdateAddress()
{
    return NObj::CSetup<NObj::CUnicodeString>(kInstallationKey, u"URLUpdateProgramm", u"", NObj::stMachine).Get();
}

} // namespace

bool IsWebAddress(const NObj::CUnicodeString& address)
{
    NObj::CUnicodeString lower = address;
    lower.Trim();
    lower.MakeLower();
    return lower.Left(7) == u"http://" || lower.Left(8) == u"https://";
}

CAboutDialog::CAboutDialog(QWidget* parent) : CDialogExt(u"IDD_QW_ABOUTBOX_BRISK", parent)
{
}

bool CAboutDialog::OnInitDialog()
{
    auto* link = ItemAs<QLabel>(kLink);
    NOBJ_ASSERT(link != nullptr);
    m_link = new CHyperLink;
    ReplaceItem(kLink, m_link);
    const bool result = CDialogExt::OnInitDialog();
    // The template's icon stays when the program's own is not there.
    const QIcon programIcon = Unsup::LoadIcon(kProgramIcon);
    if (auto* icon = ItemAs<QLabel>(kIcon); icon && !programIcon.isNull())
        icon->setPixmap(programIcon.pixmap(32, 32));
    CNimboApp* app = GetNimboApp();
    const NObj::CUnicodeString title = app ? app->GetTitleText() : NObj::CUnicodeString();
    const NObj::CUnicodeString build = app ? app->GetBuildNumber() : NObj::CUnicodeString();
    SetDlgItemUnicodeText(this, kTitle, title);
    SetDlgItemUnicodeText(this, kVersion, MSG_QW_VERSION_INFO.SubstParam(kRelease, build));
    return result;
}

void CAboutDialog::ExchangeData(CDataExchangeExt& dx)
{
    if (dx.Mode() != CDataExchangeExt::modeWrite)
        return;
    const NObj::CUnicodeString address = UpdateAddress();
    m_link->setText(Unsup::ToQt(address));
    // Any other scheme stays a plain text: nothing to open.
    if (IsWebAddress(address)) {
        m_link->SetURL(address);
        m_link->Attach();
    }
}

bool CAboutDialog::OnCommand(int id, int code, QWidget* control)
{
    if (id == kSystemInfo) {
        if (CNimboApp* app = GetNimboApp())
            app->RunSystemInfoTool(this);
        return true;
    }
    return CDialogExt::OnCommand(id, code, control);
}
