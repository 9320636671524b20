#pragma once
// The toolbar combo box: placed over a toolbar button, it works with the
// active view of its target frame. On every idle pass the view says whether
// it is enabled; Enter, Escape or a pick sends the focus back to the view;
// a changed text reaches ApplyText once, when the focus has left.

#include "ComboFocusVisit.h"

#include "UnicodeString.h"
#include "Wnd/ToolBar.h"
#include "Wnd/View.h"

#include <QComboBox>

// What a toolbar combo asks of its target view. A view that does not answer
// leaves the combo's default.
class IComboTarget {
public:
    virtual ~IComboTarget() = default;
    virtual void QueryComboTarget(int controlId, bool& enable) = 0;
};

// The view itself when it is an I, else the view it forwards to.
template <class I>
I* TargetAs(Wnd::View* view)
{
    for (int depth = 0; view && depth < 4; ++depth, view = view->ForwardView())
        if (auto* target = dynamic_cast<I*>(view))
            return target;
    return nullptr;
}

class CComboBoxExt : public QComboBox, public Wnd::IdleUpdatedControl {
public:
    // editable: a drop-down with an edit field; defaultEnable: the state the
    // combo takes when its view does not answer.
    CComboBoxExt(bool editable, bool defaultEnable);

    // Null is an internal error.
    void SetTarget(Wnd::FrameWindow* frame);
    // The active view of the target frame; null without one.
    Wnd::View* GetTargetWnd() const;

    // Over the command's button: a slot as wide as the sample text and the
    // combo's margin (at least the button's height); dropHeight -1 lets the
    // list take a third of the screen. False, and nothing changed, for a
    // command the bar does not have.
    bool PlaceOnToolBar(Wnd::ToolBar* bar, int commandId, const NObj::CUnicodeString& sampleText,
                        int dropHeight);
    // After the bar changed: the slot wide enough again; the button must be there.
    void RepositionOnToolBar(Wnd::ToolBar* bar, int commandId, const NObj::CUnicodeString& sampleText);

    void AddString(const NObj::CUnicodeString& text);
    // The list as wide as its widest item, with room for a scroll bar when
    // it cannot show every item; at most a third of the screen.
    void SetDroppedWidthToFit();
    NObj::CUnicodeString GetWindowUnicodeText() const;
    // Sets the text as the window would: a drop-down list selects the first
    // item that begins with it.
    void SetWindowUnicodeText(const NObj::CUnicodeString& text);

    int ControlId() const { return m_controlId; }
    bool IsDropped() const { return m_dropped; }

    // The idle pass: enabled as the view says, emptied when disabled.
    void OnIdleUpdate() override;
    // The text the view's update gives, shown while the combo is enabled and
    // the user is not in it.
    void OnUpdateText(const QString& text) override;

    virtual void FillList() {}
    virtual void ApplyText(const NObj::CUnicodeString&) {}
    virtual NObj::CUnicodeString GetItemText(int index, bool forEditField) const;

    // Margins around a text in the list and the edit field.
    static int TextMargin();
    static int ComboMargin();

    void showPopup() override;
    void hidePopup() override;

protected:
    void setDefaultEnable(bool enable) { m_defaultEnable = enable; }
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Before the list is shown; the scale box fills its list here.
    virtual void OnDropDown() {}
    // When the focus arrives, before the visit begins.
    virtual void OnFocusArriving() {}

private:
    void onActivated(int index);
    void arrived();
    void left(Qt::FocusReason reason);
    // Enter, Escape and the typed character that drops the list; true when consumed.
    bool key(QKeyEvent* event);
    void keyAnswer(const CComboFocusVisit::CKeyAnswer& answer);
    void focusToTarget();
    int slotWidth(Wnd::ToolBar* bar, int commandId, const NObj::CUnicodeString& sampleText) const;

    // Kept as the widget: a frame going away is no frame any more.
    QWidget* m_target = nullptr;
    CComboFocusVisit m_visit;
    bool m_defaultEnable;
    bool m_dropped = false;
    // The list closed in this event: a pick that follows still counts.
    bool m_justClosed = false;
    // The user moved through the dropped list with the keys.
    bool m_navigated = false;
    bool m_hasFocus = false;
    int m_controlId = 0;
};
