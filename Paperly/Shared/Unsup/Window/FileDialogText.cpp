#include "FileDialogText.h"

#include "PropertySheetExt.h"
#include "WindowAdapters.h"

#include "Wnd/Application.h"

#include <QFileDialog>

NObj::CMessage MSG_FILEDLG_LOOK_IN(u"MSG_FILEDLG_LOOK_IN", 0);
NObj::CMessage MSG_FILEDLG_FILE_NAME(u"MSG_FILEDLG_FILE_NAME", 0);
NObj::CMessage MSG_FILEDLG_FILE_TYPE(u"MSG_FILEDLG_FILE_TYPE", 0);
NObj::CMessage MSG_FILEDLG_OPEN(u"MSG_FILEDLG_OPEN", 0);
NObj::CMessage MSG_FILEDLG_SAVE(u"MSG_FILEDLG_SAVE", 0);
NObj::CMessage MSG_FILEDLG_FILE_NOT_FOUND(u"MSG_FILEDLG_FILE_NOT_FOUND", 1);
NObj::CMessage MSG_FILEDLG_PATH_NOT_FOUND(u"MSG_FILEDLG_PATH_NOT_FOUND", 1);
NObj::CMessage MSG_FILEDLG_READ_ONLY(u"MSG_FILEDLG_READ_ONLY", 1);
NObj::CMessage MSG_FILEDLG_REPLACE(u"MSG_FILEDLG_REPLACE", 1);
NObj::CMessage MSG_FOLDERDLG_CAPTION(u"MSG_FOLDERDLG_CAPTION", 0);
NObj::CMessage MSG_FOLDERDLG_FOLDER(u"MSG_FOLDERDLG_FOLDER", 0);

namespace {

QString Text(const NObj::CMessage& message)
{
    return Unsup::ToQt(message.UnicodeStr());
}

} // namespace

void SetFileDialogTexts(QFileDialog& dialog, bool open)
{
    dialog.setLabelText(QFileDialog::LookIn, Text(MSG_FILEDLG_LOOK_IN));
    dialog.setLabelText(QFileDialog::FileName, Text(MSG_FILEDLG_FILE_NAME));
    dialog.setLabelText(QFileDialog::FileType, Text(MSG_FILEDLG_FILE_TYPE));
    dialog.setLabelText(QFileDialog::Accept, Text(open ? MSG_FILEDLG_OPEN : MSG_FILEDLG_SAVE));
    dialog.setLabelText(QFileDialog::Reject, Text(MSG_BUTTON_CANCEL));
}

void SetFolderDialogTexts(QFileDialog& dialog)
{
    dialog.setLabelText(QFileDialog::LookIn, Text(MSG_FILEDLG_LOOK_IN));
    dialog.setLabelText(QFileDialog::FileName, Text(MSG_FOLDERDLG_FOLDER));
    // A folder has no type to choose.
    for (const char* name : {"fileTypeLabel", "fileTypeCombo"})
        if (auto* widget = dialog.findChild<QWidget*>(QLatin1String(name)))
            widget->hide();
    dialog.setLabelText(QFileDialog::Accept, Text(MSG_BUTTON_OK));
    dialog.setLabelText(QFileDialog::Reject, Text(MSG_BUTTON_CANCEL));
}

QString AllFilesFilter()
{
    // The resources say "*.*"; here every name is a file, with a dot or without.
    QString text = Wnd::LoadString(kAllFilesFilter);
    text.replace(QStringLiteral("(*.*)"), QString());
    return text.trimmed() + QStringLiteral(" (*)");
}
