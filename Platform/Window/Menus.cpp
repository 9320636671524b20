#include "Wnd/Menus.h"

#include "Wnd/Application.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace Wnd {

namespace {
const char* const kCommandProperty = "wndCommand";
}

QKeySequence KeySequenceOf(const Accel& accel)
{
    int combined = accel.key;
    if (accel.modifiers & keyCtrl)
        combined |= Qt::ControlModifier;
    if (accel.modifiers & keyShift)
        combined |= Qt::ShiftModifier;
    if (accel.modifiers & keyAlt)
        combined |= Qt::AltModifier;
    if (accel.modifiers & keyKeypad)
        combined |= Qt::KeypadModifier;
    return QKeySequence(combined);
}

int CommandId(const QAction* action)
{
    return action ? action->property(kCommandProperty).toInt() : 0;
}

void SetCommandId(QAction* action, int id)
{
    action->setProperty(kCommandProperty, id);
}

void BuildMenu(QMenu& menu, const std::vector<MenuItem>& items, const ActionMaker& actionFor)
{
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Separator:
            menu.addSeparator();
            break;
        case MenuItem::Popup: {
            QMenu* sub = menu.addMenu(item.text);
            sub->setEnabled(!item.grayed);
            BuildMenu(*sub, item.items, actionFor);
            break;
        }
        case MenuItem::Command: {
            QAction* action = actionFor(item.id);
            action->setText(item.text);
            action->setEnabled(!item.grayed);
            menu.addAction(action);
            break;
        }
        }
    }
}

void ActionCmdUI::ApplyEnable(bool on)
{
    m_action->setEnabled(on);
}

void ActionCmdUI::ApplyCheck(int check)
{
    // A menu item has no third state: indeterminate shows as checked.
    m_action->setCheckable(true);
    m_action->setChecked(check != 0);
}

void ActionCmdUI::ApplyRadio(bool on)
{
    // An exclusive group of its own draws the item as a radio item.
    if (!m_action->actionGroup()) {
        auto* group = new QActionGroup(m_action);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(m_action);
    }
    m_action->setCheckable(true);
    m_action->setChecked(on);
}

void ActionCmdUI::ApplyText(const QString& text)
{
    if (m_action->text() != text)
        m_action->setText(text);
}

void UpdateMenuItems(QMenu& menu, CommandTarget& target)
{
    const QList<QAction*> actions = menu.actions();
    const int count = static_cast<int>(actions.size());
    for (int i = 0; i < count; ++i) {
        QAction* action = actions[i];
        const int id = CommandId(action);
        if (action->isSeparator() || action->menu() || id == 0)
            continue;
        ActionCmdUI ui(action, id, i, count);
        ui.DoUpdate(target, true);
    }
}

PopupMenu::PopupMenu(const std::vector<MenuItem>& items) : m_menu(std::make_unique<QMenu>())
{
    BuildMenu(*m_menu, items, [this](int id) {
        auto* action = new QAction(m_menu.get());
        SetCommandId(action, id);
        return action;
    });
}

PopupMenu::~PopupMenu() = default;

int PopupMenu::Track(QPoint screenPoint, CommandTarget* owner, bool rightAligned, QWidget* parent)
{
    QMenu& menu = *m_menu;
    if (parent && menu.parentWidget() != parent)
        menu.setParent(parent, menu.windowFlags());
    // The top level is updated before it is placed, as its width may change;
    // pop-ups below it when they open.
    std::vector<QMetaObject::Connection> connections;
    if (owner) {
        Protect([&] { owner->OnInitMenuPopup(&menu); });
        for (QMenu* sub : menu.findChildren<QMenu*>())
            connections.push_back(QObject::connect(sub, &QMenu::aboutToShow, sub, [owner, sub] {
                Protect([&] { owner->OnInitMenuPopup(sub); });
            }));
    }
    QPoint at = screenPoint;
    if (rightAligned)
        at.rx() -= menu.sizeHint().width();
    QAction* chosen = menu.exec(at);
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
    const int id = CommandId(chosen);
    if (id != 0 && owner)
        Protect([&] { owner->SendCommand(id); });
    return id;
}

} // namespace Wnd
