#include "Wnd/ToolBar.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/Images.h"
#include "Wnd/Menus.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QHelpEvent>
#include <QToolTip>

namespace Wnd {

ToolBar::ToolBar(int id, QWidget* parent) : QToolBar(parent), m_id(id)
{
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void ToolBar::Load(const ToolBarDesc& description)
{
    int buttons = 0;
    for (int command : description.commands)
        buttons += command != 0;
    const std::vector<QIcon> cells = ToolBarCells(description.image, description.cell, buttons);
    if (description.cell.isValid() && !description.cell.isEmpty())
        setIconSize(description.cell);
    int cell = 0;
    for (int command : description.commands) {
        if (command == 0) {
            addSeparator();
            continue;
        }
        auto* action = new QAction(cells[cell++], QString(), this);
        SetCommandId(action, command);
        connect(action, &QAction::triggered, this, [this, command] {
            Protect([&] { OnButtonCommand(command); });
            if (Application* app = Application::Instance())
                app->NoteActivity();
        });
        addAction(action);
        m_buttons.emplace(command, action);
        if (QWidget* button = widgetForAction(action))
            button->installEventFilter(this);
    }
    nameCommands();
}

QAction* ToolBar::ButtonAction(int command) const
{
    const auto found = m_buttons.find(command);
    return found == m_buttons.end() ? nullptr : found->second;
}

QWidget* ToolBar::ButtonWidget(int command) const
{
    QAction* action = ButtonAction(command);
    return action ? widgetForAction(action) : nullptr;
}

void ToolBar::SetButtonHidden(int command, bool hidden)
{
    if (QAction* action = ButtonAction(command))
        action->setVisible(!hidden);
}

bool ToolBar::IsButtonHidden(int command) const
{
    QAction* action = ButtonAction(command);
    return action && !action->isVisible();
}

void ToolBar::AddControl(int command, QWidget* control)
{
    addWidget(control);
    m_controls[command] = control;
    nameCommands();
}

bool ToolBar::PlaceControl(int command, QWidget* control)
{
    QAction* button = ButtonAction(command);
    if (!button)
        return false;
    insertWidget(button, control);
    button->setVisible(false);
    m_placed[command] = control;
    nameCommands();
    return true;
}

QRect ToolBar::CommandRect(int command) const
{
    if (const auto placed = m_placed.find(command); placed != m_placed.end())
        return placed->second->geometry();
    const QWidget* button = ButtonWidget(command);
    return button ? button->geometry() : QRect();
}

namespace {

// A placed control's command update: the control keeps its own enabled
// state, and takes the text.
class PlacedCmdUI : public CmdUI {
public:
    PlacedCmdUI(IdleUpdatedControl* control, int id) : CmdUI(id), m_control(control) {}

protected:
    void ApplyText(const QString& text) override { m_control->OnUpdateText(text); }

private:
    IdleUpdatedControl* m_control;
};

} // namespace

void ToolBar::UpdateButtons(CommandTarget& target)
{
    for (const auto& [command, control] : m_placed)
        if (auto* own = dynamic_cast<IdleUpdatedControl*>(control)) {
            Protect([own] { own->OnIdleUpdate(); });
            PlacedCmdUI ui(own, command);
            ui.DoUpdate(target, false);
        }
    for (const auto& [command, action] : m_buttons) {
        ActionCmdUI ui(action, command);
        ui.DoUpdate(target, true);
    }
    for (const auto& [command, control] : m_controls) {
        WidgetCmdUI ui(control, command);
        ui.DoUpdate(target, false);
    }
}

FrameWindow* ToolBar::TargetFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<FrameWindow*>(w))
            return frame;
    return nullptr;
}

void ToolBar::OnButtonCommand(int command)
{
    if (FrameWindow* frame = TargetFrame())
        frame->SendCommand(command);
}

bool ToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int command = 0;
        for (const auto& [id, action] : m_buttons)
            if (widgetForAction(action) == watched)
                command = id;
        QString text;
        bool shown = false;
        if (FrameWindow* frame = TargetFrame())
            Protect([&] { shown = command != 0 && frame->GetToolTipText(command, text); });
        if (shown)
            QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget*>(watched));
        else
            QToolTip::hideText();
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

void ToolBar::changeEvent(QEvent* event)
{
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        nameCommands();
}

void ToolBar::nameCommands()
{
    for (const auto& [command, action] : m_buttons)
        NameAfterCommand(widgetForAction(action), command);
    for (const auto& [command, control] : m_controls)
        NameAfterCommand(control, command);
    for (const auto& [command, control] : m_placed)
        NameAfterCommand(control, command);
}

void SetAccessibleTexts(QWidget* control, const QString& name, const QString& description)
{
    if (!control)
        return;
    if (control->accessibleName() != name)
        control->setAccessibleName(name);
    if (control->accessibleDescription() != description)
        control->setAccessibleDescription(description);
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        SetAccessibleTexts(box->lineEdit(), name, description);
        SetAccessibleTexts(box->view(), name, description);
    }
}

void NameAfterCommand(QWidget* control, int command)
{
    const CommandTexts texts = LoadCommandTexts(command);
    // Some tips are padded with blanks for the tooltip's sake.
    SetAccessibleTexts(control, texts.tip.trimmed(), texts.prompt.trimmed());
}

void WidgetCmdUI::ApplyEnable(bool on)
{
    if (m_widget->isEnabled() != on)
        m_widget->setEnabled(on);
}

} // namespace Wnd
