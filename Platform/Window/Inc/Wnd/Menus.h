#pragma once
// Menus from descriptions, their items' command state, and pop-up menus
// shown at a screen point.

#include "Wnd/Commands.h"
#include "Wnd/Descriptions.h"

#include <QPoint>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace Wnd {

// The command an action stands for; 0 for none.
int CommandId(const QAction* action);
void SetCommandId(QAction* action, int id);

// Fills menu with items; actionFor makes (or finds) the action of a command.
using ActionMaker = std::function<QAction*(int id)>;
void BuildMenu(QMenu& menu, const std::vector<MenuItem>& items, const ActionMaker& actionFor);

// The state of a command on its action.
class ActionCmdUI : public CmdUI {
public:
    ActionCmdUI(QAction* action, int id, int index = 0, int count = 1) : CmdUI(id, index, count), m_action(action) {}

protected:
    void ApplyEnable(bool on) override;
    void ApplyCheck(int check) override;
    void ApplyRadio(bool on) override;
    void ApplyText(const QString& text) override;

private:
    QAction* m_action;
};

// Updates every command item of menu's own level through target's routing;
// items without an update handler are enabled exactly when a command handler exists.
void UpdateMenuItems(QMenu& menu, CommandTarget& target);

// A pop-up menu shown at a screen point; the chosen command goes to the
// owner's routing. Before it opens the owner's OnInitMenuPopup runs.
class PopupMenu {
public:
    explicit PopupMenu(const std::vector<MenuItem>& items);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Blocks until the menu closes; the menu's left edge (or, right-aligned,
    // its right edge) at the point. Returns the chosen command, 0 for none.
    int Track(QPoint screenPoint, CommandTarget* owner, bool rightAligned, QWidget* parent = nullptr);
    QMenu& Menu() { return *m_menu; }

private:
    std::unique_ptr<QMenu> m_menu;
};

} // namespace Wnd
