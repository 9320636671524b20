#pragma once
// The file dialogs (Qt's own, not the desktop's, so that they behave alike
// everywhere) and the desktop's opening of files and web addresses.

#include "Wnd/Controls.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Wnd {

// The open, save and folder dialog of the program's own dialogs: Qt's
// dialog with room for a panel of the caller's controls below its own, the
// user's acceptance passed to the caller first, and the chosen type by
// index. It asks nothing before replacing a file: the caller does.
class FileDialog : public QFileDialog {
public:
    explicit FileDialog(QWidget* parent = nullptr);

    // Below the dialog's controls, at its own size; the dialog is made wide
    // enough for it. The dialog owns it.
    void SetPanel(QWidget* panel);
    QWidget* Panel() const { return m_panel; }
    // The type of nameFilters() shown, 0-based; -1 for none.
    int FilterIndex() const;
    void SelectFilterIndex(int index);
    // The paths of the name field, resolved in the folder shown.
    QStringList TypedFiles() const { return selectedFiles(); }

    // The paths the user accepts, before the dialog closes; false keeps it
    // open. A folder the user opens is entered, never accepted, except in
    // the folder mode (fileMode Directory).
    std::function<bool(const QStringList& paths)> onAccept;
    // Another type was chosen.
    std::function<void(int index)> onTypeChange;
    // Once, after the dialog is first shown.
    std::function<void()> onShown;

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_panel = nullptr;
    bool m_shown = false;
};

// A window built from a template inside another window, such as the panel
// of a file dialog. The owner gives the template (LoadTemplate) and gets the
// controls' commands (OnCommand, OnNotify).
class TemplatePanel : public QWidget, public ControlHost {
public:
    explicit TemplatePanel(QWidget* parent = nullptr);
    // The controls, the panel sized to the template; false when it does not load.
    bool Build();
};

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

// The system's warning sound; tests replace the sounder to count it.
void Beep();
using Beeper = std::function<void()>;
Beeper SetBeeper(Beeper beeper);

} // namespace Wnd
