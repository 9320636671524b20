// The report dialog (template 102) over the report state, and the About box
// (template 100), both built from the tool's resource module.
#pragma once

#include "ReportState.h"

// The window layer's headers name QMenu inside their namespace unless it is
// declared before them.
#include <QPoint>
class QMenu;

#include "Wnd/Dialog.h"

class QContextMenuEvent;

namespace Sysnote {

// The dialogs' templates and the icon of the tool's resource module.
bool LoadToolTemplate(unsigned int id, Wnd::DialogTemplate& dialogTemplate);
QPixmap LoadToolIcon(int id);

class CAboutDlg : public Wnd::Dialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr) : Wnd::Dialog(parent) {}

protected:
    bool LoadTemplate(Wnd::DialogTemplate& dialogTemplate) override { return LoadToolTemplate(100, dialogTemplate); }
    QPixmap LoadIcon(int id) override { return LoadToolIcon(id); }
};

class CSysnoteDlg : public Wnd::Dialog {
public:
    // Reads the settings and writes the report the dialog shows.
    CSysnoteDlg(CReportState& state, const CStringExt& toolFolder, QWidget* parent = nullptr);

    // System commands 16 to 31 open the About box.
    void OnSystemCommand(int command);
    // What the save dialog would answer; tests give their own.
    using TSavePrompt = std::function<CStringExt(const CStringExt& proposed)>;
    void SetSavePrompt(TSavePrompt prompt) { m_savePrompt = std::move(prompt); }

    // Whatever a command raises is shown in a named message; the dialog stays.
    void OnSendReport();
    void OnSaveReport();

protected:
    bool LoadTemplate(Wnd::DialogTemplate& dialogTemplate) override { return LoadToolTemplate(102, dialogTemplate); }
    QPixmap LoadIcon(int id) override { return LoadToolIcon(id); }
    bool OnInitDialog() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowReport();
    void SetProgressBar(int position);
    // A pack that fails shows its error; the next press starts afresh.
    CStringExt Pack();

    CReportState& m_state;
    TSavePrompt m_savePrompt;
};

} // namespace Sysnote
