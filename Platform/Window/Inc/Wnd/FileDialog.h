#pragma once
// The file dialogs (Qt's own, not the desktop's, so that they behave alike
// everywhere) and the desktop's opening of files and web addresses.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Wnd {

struct FileDialogRequest {
    QString caption;
    QString folder;
    QString fileName;
    QStringList nameFilters;   // "Text files (*.txt)"; none shows every file
    QString defaultSuffix;     // without the dot; added to a name without one
    bool confirmOverwrite = true;
};

// False when the user cancelled.
bool AskSaveFile(QWidget* parent, const FileDialogRequest& request, QString& path);
bool AskOpenFile(QWidget* parent, const FileDialogRequest& request, QString& path);

// Opens a local file or an http, https or file address with the desktop's
// program; any other scheme is refused (false). Tests replace the opener.
bool OpenWithDesktop(const QString& pathOrUrl);
using DesktopOpener = std::function<bool(const QString& url)>;
DesktopOpener SetDesktopOpener(DesktopOpener opener);

void Beep();

} // namespace Wnd
