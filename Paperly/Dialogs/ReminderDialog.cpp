#include "ReminderDialog.h"

#include "HelpSupport.h"
#include "WindowAdapters.h"

#include "FileSystem.h"
#include "Wnd/Application.h"
#include "Wnd/FileDialog.h"

#include <QDir>

namespace {

// The help file of the interface language.
constexpr int kHelpFileString = 59435;

} // namespace

CReminderDlg::CReminderDlg(QWidget* parent) : CDialogExt(u"IDD_NEED_CHECK_FOR_UPDATE", parent) {}

NObj::CUnicodeString CReminderDlg::HelpPage()
{
    const QString folder = Unsup::ToQt(NObj::FileSystem::GetDrivePath(NObj::FileSystem::GetModuleFileName(nullptr)));
    const QString file = QDir(folder).filePath(Wnd::LoadString(kHelpFileString));
    return HelpPageOf(Unsup::FromQt(file), u"Customize");
}

bool CReminderDlg::OnInitDialog()
{
    m_contextHelp = 0;
    return CDialogExt::OnInitDialog();
}

bool CReminderDlg::OnCommand(int id, int code, QWidget* control)
{
    switch (id) {
    case kOk:
        m_checkRequested = true;
        OnOK();
        return true;
    case kNo:
        EndDialog(IDCANCEL);
        return true;
    case kMore:
        // A help that cannot be shown is not reported.
        Wnd::OpenWithDesktop(Unsup::ToQt(HelpPage()));
        return true;
    default:
        return CDialogExt::OnCommand(id, code, control);
    }
}
