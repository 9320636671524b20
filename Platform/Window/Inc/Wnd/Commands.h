#pragma once
// Commands by number: the user-interface state of one command (CmdUI) and the
// objects that carry commands out or say whether they are enabled
// (CommandTarget). A frame routes both through its active view, the view's
// document and the application, so the first target with a handler decides.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace Wnd {

class CommandTarget;

// What a target is asked.
enum CommandCode : int {
    cmdCommand = 0,     // carry the command out
    cmdUpdate = -1,     // set the command's state on the CmdUI
    cmdHasHandler = -2, // only say whether a command handler exists
};

// The state of one command's item (a menu item, a toolbar button, a status
// pane, a toolbar control); each kind of item applies it its own way.
class CmdUI {
public:
    explicit CmdUI(int id, int index = 0, int count = 1) : id(id), index(index), count(count) {}
    virtual ~CmdUI() = default;

    void Enable(bool on = true);
    // 0 unchecked, 1 checked, 2 indeterminate.
    void SetCheck(int check = 1);
    void SetRadio(bool on = true);
    void SetText(const QString& text);

    // Whether an update handler called Enable.
    bool EnableChanged() const { return m_enableChanged; }

    // The update rule: an update handler decides; else, with
    // disableIfNoHandler, the item is enabled exactly when some target has a
    // command handler. True when an update handler answered.
    bool DoUpdate(CommandTarget& target, bool disableIfNoHandler);

    const int id;
    const int index;
    const int count;

protected:
    virtual void ApplyEnable(bool) {}
    virtual void ApplyCheck(int) {}
    virtual void ApplyRadio(bool) {}
    virtual void ApplyText(const QString&) {}

private:
    bool m_enableChanged = false;
};

// Remembers what the handlers set; for the enabling test before a command
// runs, for queries and for tests.
class RecordingCmdUI : public CmdUI {
public:
    using CmdUI::CmdUI;
    std::optional<bool> enabled;
    std::optional<int> check;
    std::optional<bool> radio;
    std::optional<QString> text;

protected:
    void ApplyEnable(bool on) override { enabled = on; }
    void ApplyCheck(int value) override { check = value; }
    void ApplyRadio(bool on) override { radio = on; }
    void ApplyText(const QString& value) override { text = value; }
};

class CommandTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    virtual ~CommandTarget() = default;

    // Handler tables; the first entry naming an id wins.
    void On(int id, Handler handler);
    void OnRange(int first, int last, RangeHandler handler);
    void OnUpdate(int id, UpdateHandler handler);
    void OnUpdateRange(int first, int last, UpdateHandler handler);

    // Routes a command, an update or a handler query; true when some target
    // took it. The base asks its own tables only.
    virtual bool OnCmdMsg(int id, int code, CmdUI* ui);

    // A command from a menu, an accelerator or a pop-up: carried out unless
    // an update handler disabled it meanwhile. True when a handler ran.
    bool SendCommand(int id);

    // Called before a pop-up of this target's opens; the base does nothing.
    virtual void OnInitMenuPopup(QMenu* popup);

protected:
    // The own tables alone.
    bool HandleOwn(int id, int code, CmdUI* ui);

private:
    struct Entry {
        int first, last;
        RangeHandler command;
        UpdateHandler update;
    };
    std::vector<Entry> m_commands;
    std::vector<Entry> m_updates;
};

} // namespace Wnd
