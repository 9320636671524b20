#pragma once
// A dialog built from its template, modal or modeless, with the window
// system's life cycle: the window is built (controls, then OnInitDialog),
// lives while commands and notifications reach OnCommand and OnNotify, and
// is destroyed (OnDestroy) after a modal run or by DestroyWindow; the object
// stays and may build a new window. A dialog is never deleted inside its own
// handlers: a class that deletes itself does so in PostNcDestroy with
// deleteLater.
//
// Keys and buttons: a click on id 1 runs OnOK, on id 2 OnCancel, on 57670
// OnHelpCommand. Enter clicks the focused button, else the template's
// default button, else sends command 1; Escape and the close button send
// command 2; F1 goes to OnHelpKey.

#include "Wnd/Controls.h"

#include <QDialog>
#include <QRect>

namespace Wnd {

// System commands the layer passes on.
enum : int { scContextHelp = 0xF180 };

class Dialog : public QDialog, public ControlHost {
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    // Builds and shows a modeless window; false when the template is missing.
    bool Create();
    // Builds the window, runs it modally with its owner disabled, destroys
    // it; the result of EndDialog, -1 when the window could not be built.
    virtual int DoModal();
    bool HasWindow() const { return m_hasWindow; }
    // Ends a modal run with the result; hides a modeless window.
    void EndDialog(int result);
    void setVisible(bool visible) override;
    // OnDestroy, then the controls go; nothing without a window.
    void DestroyWindow();

    // The caption's help button, where the window system shows one.
    void SetContextHelpButton(bool shown);

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }
    // The handlers registered for the command first; then 1, 2 and 57670.
    bool OnCommand(int id, int code, QWidget* control) override;
    // The help button and the help command; the base does nothing.
    virtual bool OnHelpCommand() { return false; }
    // F1 with the modifiers held; false lets the key go on unhandled.
    virtual bool OnHelpKey(Qt::KeyboardModifiers) { return false; }
    // The caption's help button (scContextHelp).
    virtual void OnSysCommand(int) {}
    virtual void OnDestroy() {}
    virtual void PostNcDestroy() {}

    void done(int result) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool BuildWindow();

    bool m_hasWindow = false;
    bool m_ended = false;
    int m_result = 0;
};

// The primary screen's work area (the available geometry); empty without a screen.
QRect WorkArea();
// A top-level window's rectangle with its frame, in screen coordinates.
QRect WindowRect(const QWidget* window);
// Moves a top-level window's frame to topLeft, its size kept.
void MoveWindow(QWidget* window, QPoint topLeft);

} // namespace Wnd
