#pragma once
// The container view's panes: a captioned child with a small close button,
// the error list below the form view, and (with the page tree) the
// document pane. Their notices go to the container through callbacks.

#include "Messages.h"
#include "UnicodeString.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QWidget>

#include <functional>

extern NObj::CMessage MSG_QW_CLOSE_PANE;
extern NObj::CMessage MSG_QW_CLOSE_PANE_PROMPT;

// Pressed while the left button is held over it; moving off cancels the
// click for good, and only a release that still holds it closes the pane.
// A button to assistive tools, named in the interface language, which press
// it as a click does; it never takes the focus.
class CCloseButton : public QAbstractButton {
public:
    explicit CCloseButton(QWidget* pane);
    bool IsPressed() const { return m_pressed; }
    std::function<void()> onClicked;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void nameForReaders();
    void postClick();

    bool m_pressed = false;
    bool m_capture = false;
};

class CCaptionedChildWnd : public QWidget {
public:
    static constexpr int captionHeight = 13;

    CCaptionedChildWnd(const NObj::CUnicodeString& caption, int id, QWidget* parent);
    int Id() const { return m_id; }
    CCloseButton& CloseButton() { return m_close; }
    // The pane's close button was used; posted, so the pane is hidden after
    // the click has ended.
    std::function<void(int id)> onClose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The control that fills the pane below the caption; assistive tools
    // read the caption as its name.
    void setControl(QWidget* control);

private:
    int m_id;
    CCloseButton m_close;
    QWidget* m_control = nullptr;
};

class CErrorListWnd : public CCaptionedChildWnd {
public:
    enum { controlId = 1 };
    CErrorListWnd(const NObj::CUnicodeString& caption, int id, QWidget* parent);

    // One line: "WARNING: " (level 0) or "ERROR: " and the text, with the
    // level's icon. A line break of the text shows as one blank.
    void AddError(const NObj::CUnicodeString& text, int level);
    QListWidget& List() { return m_list; }
    // An error was activated (double click or Enter).
    std::function<void()> onSelChange;
    // The icon index of a level: 2 for warnings, 0 for errors, 1 for critical ones.
    static int IconOfLevel(int level);

private:
    QListWidget m_list;
    QIcon m_icons[3];
};

class CTreeDataCtrl;

// The document pane: the page tree below a caption. A right click opens the
// subform commands' menu through the owner.
class CTreeCtrlWnd : public CCaptionedChildWnd {
public:
    enum { controlId = 4 };
    CTreeCtrlWnd(const NObj::CUnicodeString& caption, int id, QWidget* parent);
    ~CTreeCtrlWnd() override;
    CTreeDataCtrl& Tree() { return *m_tree; }

private:
    CTreeDataCtrl* m_tree;
};
