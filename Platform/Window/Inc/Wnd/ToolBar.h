#pragma once
// A toolbar of command buttons (and controls placed on it), updated through
// the frame's routing on every idle pass; its tips come from the frame. What
// assistive tools read of a button or control comes from the same string of
// its command: the tip as its name, the prompt as its description.

#include "Wnd/Commands.h"
#include "Wnd/Descriptions.h"

#include <QToolBar>

#include <map>

namespace Wnd {

class FrameWindow;

// A control on a bar that keeps its own enabled state on every idle pass
// instead of taking it from a command handler; the text its command's
// update sets (a zoom box's percentage) it takes through OnUpdateText.
class IdleUpdatedControl {
public:
    virtual ~IdleUpdatedControl() = default;
    virtual void OnIdleUpdate() = 0;
    virtual void OnUpdateText(const QString&) {}
};

class ToolBar : public QToolBar {
public:
    ToolBar(int id, QWidget* parent = nullptr);
    int Id() const { return m_id; }

    // Buttons for the description's commands with their image cells.
    void Load(const ToolBarDesc& description);
    QAction* ButtonAction(int command) const;
    // The command's button widget; null for none.
    QWidget* ButtonWidget(int command) const;
    void SetButtonHidden(int command, bool hidden);
    bool IsButtonHidden(int command) const;
    // A control standing for command on the bar, enabled by its update.
    void AddControl(int command, QWidget* control);
    // Puts control where the command's button is and hides the button; false
    // (nothing changed) when the bar has no such button. A control that is
    // an IdleUpdatedControl updates itself on the idle pass.
    bool PlaceControl(int command, QWidget* control);
    // The place of the command's button or of the control put there; empty
    // for neither.
    QRect CommandRect(int command) const;

    // Every button's and control's state through target's routing.
    void UpdateButtons(CommandTarget& target);

    // The frame the bar's commands go to.
    FrameWindow* TargetFrame() const;

protected:
    void SetId(int id) { m_id = id; }
    // A button was pressed; the base sends the command to the frame.
    virtual void OnButtonCommand(int command);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A change of the interface language names every button again.
    void changeEvent(QEvent* event) override;

private:
    void nameCommands();

    int m_id;
    std::map<int, QAction*> m_buttons;
    std::map<int, QWidget*> m_controls;
    std::map<int, QWidget*> m_placed;
};

// What assistive tools read of a control: its name and description; a combo
// box's edit and list read the same. Unchanged texts raise no event.
void SetAccessibleTexts(QWidget* control, const QString& name, const QString& description);
// A control that stands for a command reads the command's tip as its name
// and its prompt as its description.
void NameAfterCommand(QWidget* control, int command);

// The state of a command on a control: enabling only.
class WidgetCmdUI : public CmdUI {
public:
    WidgetCmdUI(QWidget* widget, int id) : CmdUI(id), m_widget(widget) {}

protected:
    void ApplyEnable(bool on) override;

private:
    QWidget* m_widget;
};

} // namespace Wnd
