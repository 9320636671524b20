#include "Wnd/FileDialog.h"

#include "Wnd/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <utility>

namespace Wnd {

namespace {

DesktopOpener g_opener;

bool Ask(QWidget* parent, const FileDialogRequest& request, QString& path, bool save)
{
    QFileDialog dialog(parent, request.caption, request.folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return true;
}

} // namespace

bool AskSaveFile(QWidget* parent, const FileDialogRequest& request, QString& path)
{
    return Ask(parent, request, path, true);
}

bool AskOpenFile(QWidget* parent, const FileDialogRequest& request, QString& path)
{
    return Ask(parent, request, path, false);
}

bool OpenWithDesktop(const QString& pathOrUrl)
{
    QUrl url(pathOrUrl, QUrl::StrictMode);
    if (pathOrUrl.startsWith('/') || url.scheme().isEmpty())
        url = QUrl::fromLocalFile(pathOrUrl);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
        return false;
    if (g_opener)
        return g_opener(url.toString());
    return QDesktopServices::openUrl(url);
}

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    return std::exchange(g_opener, std::move(opener));
}

void Beep()
{
    QApplication::beep();
}

} // namespace Wnd
