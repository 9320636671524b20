#include "PackageDialogWindow.h"

#include "Texts.h"
#include "Windows.h"

#include <Wnd/Controls.h>
#include <Wnd/Dialog.h>
#include <Wnd/MessageBox.h>

namespace Installer::Window {

namespace {

constexpr std::uint32_t kCancelled = 1602;

// The template in dialog units of the row's size, 370 by 270 without one.
Wnd::DialogTemplate PackageTemplate(SessionHandle install, const CPackageDialogRow& row)
{
    const int width = row.width > 0 ? row.width : 370;
    const int height = row.height > 0 ? row.height : 270;
    const bool folder = !row.property.empty();
    Wnd::DialogTemplate result;
    result.caption = ToQt(Formatted(install, row.title));
    result.units = QSize(width, height);
    auto add = [&](const char* kind, int id, const QString& text, QRect units) {
        result.controls.push_back({QString::fromLatin1(kind), id, text, units});
    };
    add("LTEXT", kPackageText, ToQt(Formatted(install, row.text)),
        QRect(15, 15, width - 30, height - (folder ? 110 : 60)));
    if (folder) {
        add("LTEXT", kFolderLabel, Text(u"INSTALLER_FOLDER_FIELD"), QRect(15, height - 88, width - 30, 10));
        add("EDITTEXT", kFolderEdit, QString(), QRect(15, height - 75, width - 105, 14));
        add("PUSHBUTTON", kBrowse, Text(u"INSTALLER_BUTTON_BROWSE"), QRect(width - 82, height - 76, 67, 16));
    }
    add("STATIC", -1, QString(), QRect(0, height - 40, width, 1));
    if (row.lastPage) {
        // Nothing follows and nothing is left to cancel.
        add("DEFPUSHBUTTON", Wnd::idOk, Text(u"INSTALLER_BUTTON_CLOSE"), QRect(width - 82, height - 29, 67, 17));
        return result;
    }
    add("DEFPUSHBUTTON", Wnd::idOk, Text(u"INSTALLER_BUTTON_NEXT"), QRect(width - 154, height - 29, 67, 17));
    add("PUSHBUTTON", Wnd::idCancel, Text(u"INSTALLER_BUTTON_CANCEL"), QRect(width - 82, height - 29, 67, 17));
    return result;
}

class CPackageDialogWindow : public Wnd::Dialog {
public:
    CPackageDialogWindow(QWidget* owner, SessionHandle install, const CPackageDialogRow& row, const FolderChooser& choose)
        : Wnd::Dialog(owner), m_install(install), m_row(row), m_choose(choose)
    {
    }

protected:
    bool LoadTemplate(Wnd::DialogTemplate& result) override
    {
        result = PackageTemplate(m_install, m_row);
        return true;
    }

    bool OnInitDialog() override
    {
        CentreOnScreen(*this);
        if (QWidget* edit = Item(kFolderEdit))
            Wnd::SetWindowText(edit, ToQt(FolderOf(m_install, m_row.property)));
        OnControl(kBrowse, Wnd::bnClicked, [this] { Browse(); });
        return true;
    }

    void OnOK() override
    {
        if (QWidget* edit = Item(kFolderEdit)) {
            const QString folder = Wnd::WindowText(edit).trimmed();
            // Only a whole path names one folder whatever the working folder is.
            if (!folder.startsWith(u'/')) {
                Wnd::MessageBox(this, Text(u"INSTALLER_FOLDER_NEEDED"), windowTitle(), Wnd::mbIconExclamation);
                edit->setFocus();
                return;
            }
            SetFolder(m_install, m_row.property, folder.toStdU16String());
        }
        EndDialog(Wnd::idOk);
    }

private:
    void Browse()
    {
        QWidget* edit = Item(kFolderEdit);
        if (!edit || !m_choose)
            return;
        if (auto chosen = m_choose(this, Wnd::WindowText(edit).toStdU16String()))
            Wnd::SetWindowText(edit, ToQt(*chosen));
    }

    SessionHandle m_install;
    const CPackageDialogRow& m_row;
    const FolderChooser& m_choose;
};

} // namespace

std::uint32_t RunPackageDialog(QWidget* owner, SessionHandle install, const CPackageDialogRow& row,
                               const FolderChooser& choose)
{
    CPackageDialogWindow window(owner, install, row, choose);
    // The last page closed either way has cancelled nothing.
    return window.DoModal() == Wnd::idOk || row.lastPage ? 0 : kCancelled;
}

} // namespace Installer::Window
