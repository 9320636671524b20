#pragma once
// The controls of dialogs and property pages as callers address them: by id,
// with window texts, class names, the selection and item data of lists and
// combo boxes, and the commands and notifications they send, numbered as the
// window system numbers them (each control class its own codes).

#include "Wnd/Commands.h"
#include "Wnd/DialogTemplate.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class QAbstractButton;
class QComboBox;
class QListWidget;
class QToolButton;

namespace Wnd {

// Commands a control sends; the codes of one class only.
enum : int {
    bnClicked = 0,
    enSetFocus = 0x0100,
    enKillFocus = 0x0200,
    enChange = 0x0300,
    cbnSelChange = 1,
    cbnDblClk = 2,
    cbnSetFocus = 3,
    cbnKillFocus = 4,
    cbnEditChange = 5,
    lbnSelChange = 1,
    lbnDblClk = 2,
    lbnSetFocus = 4,
    lbnKillFocus = 5,
};
// Notifications of the list, tree and up-down controls.
enum : int {
    nmClick = -2,
    nmDblClk = -3,
    nmSetFocus = -7,
    nmKillFocus = -8,
    lvnItemChanged = -101,
    tvnSelChanged = -451,
    udnDeltaPos = -722,
};
// Ids the layer gives a meaning.
enum : int { idHelpCommand = 57670 };

// The window text: a label's, button's or edit's text, a combo box's
// edit text, a group box's title, a window's caption. Multi-line editors
// give their line breaks as CR LF and take CR LF, CR or LF.
QString WindowText(const QWidget* window);
void SetWindowText(QWidget* window, const QString& text);
// The class of a control built from a template as the window system names
// it: "EDIT", "BUTTON", "COMBOBOX", "LISTBOX", "STATIC", "RichEdit20W",
// "SysListView32", "SysTreeView32", "msctls_progress32",
// "msctls_updown32"; "#32770" for a dialog or property page, else the Qt class.
QString WindowClassName(const QWidget* window);
// Whether the editor's whole text is selected on a failed check.
bool IsEditControl(const QWidget* window);
void SelectAllText(QWidget* window);

// The control with the id among host's own (its direct children named by
// the id), null for none.
QWidget* FindItem(const QWidget* host, int id);
// The template class a control was built from; empty for another widget.
QString TemplateKind(const QWidget* control);
int ControlId(const QWidget* control);
unsigned ControlStyleOf(const QWidget* control);

// Selection and item data of a list box or combo box: -1 for none.
int CurSel(const QListWidget* list);
void SetCurSel(QListWidget* list, int index);
int CurSel(const QComboBox* combo);
void SetCurSel(QComboBox* combo, int index);
// Items added as the control's style says: sorted without regard to case,
// or at the end. Returns the new item's index.
int AddString(QListWidget* list, const QString& text);
int AddString(QComboBox* combo, const QString& text);
// The first item from start whose text equals text exactly, -1 for none.
int FindStringExact(const QListWidget* list, const QString& text, int start = 0);
int FindStringExact(const QComboBox* combo, const QString& text, int start = 0);
// Item data; 0 for an item without.
std::intptr_t ItemData(const QListWidget* list, int index);
void SetItemData(QListWidget* list, int index, std::intptr_t data);
std::intptr_t ItemData(const QComboBox* combo, int index);
void SetItemData(QComboBox* combo, int index, std::intptr_t data);

// A check box's or radio button's state: 0 unchecked, 1 checked, 2 indeterminate.
int CheckState(const QAbstractButton* button);
// Sets a state alone: other buttons of a radio group stay as they are.
void SetCheckState(QAbstractButton* button, int state);

// Two arrows that step the number in the control before it (the buddy)
// within a range; Up and Down in the buddy step too.
class UpDown : public QWidget {
public:
    explicit UpDown(QWidget* parent = nullptr);
    void SetBuddy(QWidget* buddy);
    QWidget* Buddy() const { return m_buddy; }
    void SetRange(int lower, int upper);
    std::pair<int, int> Range() const { return {m_lower, m_upper}; }
    // The buddy's number, clamped to the range; the lower end when it has none.
    int Pos() const;
    void SetPos(int pos);
    // One step up (+1) or down (-1), as an arrow does.
    void Step(int delta);
    // Told of every step before the buddy changes.
    std::function<void(int delta)> onDelta;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lower = 0;
    int m_upper = 100;
};

// What a dialog and a property page share: the controls of a template found
// by id, and their commands and notifications routed to the handlers that
// the owner registers (its message map) and to its virtual hooks. Button
// clicks and menu commands (code 0) also reach the command tables of
// CommandTarget.
class ControlHost : public CommandTarget {
public:
    using Handler = std::function<void()>;
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    // The control with the id among the host's own, null for none.
    QWidget* Item(int id) const;
    template <class T>
    T* ItemAs(int id) const
    {
        return qobject_cast<T*>(Item(id));
    }
    // A handler for one command code of a control (enChange of an edit, ...).
    void OnControl(int id, int code, Handler handler);
    void OnNotification(int id, int code, Handler handler);
    // Before the window is built: a control's own rules.
    void SetControlStyle(int id, unsigned styles) { m_styles[id] = styles; }

    const DialogTemplate& Template() const { return m_template; }
    // Puts replacement in the control's place: rectangle, id, tab position
    // and label buddy; the old control is deleted later. Returns replacement.
    QWidget* ReplaceItem(int id, QWidget* replacement);
    // A command as the control of that id sends it (tests, and callers
    // that press buttons).
    void SendCommand(int id, int code = 0);

protected:
    explicit ControlHost(QWidget& host) : m_host(host) {}
    ~ControlHost() override = default;

    // Loads the template into Template(); false when there is none.
    virtual bool LoadTemplate(DialogTemplate& dialogTemplate) = 0;
    // An ICON control's picture; the base has none.
    virtual QPixmap LoadIcon(int) { return QPixmap(); }
    // The template loaded once; false when it cannot be.
    bool EnsureTemplate();
    // Builds the controls and connects their signals; the template is
    // loaded first.
    bool BuildControls();
    // The controls go (deleted later), with their names, so a new build finds none.
    void ReleaseControls();

    // Every command and notification of a control; the base runs the
    // registered handler (OnControl's, and for code 0 CommandTarget's).
    // True when something handled it.
    virtual bool OnCommand(int id, int code, QWidget* control);
    virtual bool OnNotify(int id, int code, QWidget* control);
    // Where the controls' signals go: the hooks above, exceptions reported.
    void RouteCommand(int id, int code, QWidget* control);
    void RouteNotify(int id, int code, QWidget* control);

private:
    void Connect(QWidget* control);

    QWidget& m_host;
    DialogTemplate m_template;
    bool m_loaded = false;
    ControlStyles m_styles;
    std::map<std::pair<int, int>, Handler> m_commands;
    std::map<std::pair<int, int>, Handler> m_notifications;
};

} // namespace Wnd
