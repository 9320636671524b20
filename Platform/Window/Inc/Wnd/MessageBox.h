#pragma once
// The message box by the numbers callers pass (buttons, icon, default
// button) and answer (the chosen button), and the enabling of top-level
// windows with owner semantics: a window disabled keeps the windows it owns
// as they were, although Qt passes a disabled state on to the windows a
// widget parents.

#include <QPixmap>
#include <QString>

class QDialog;
class QWidget;

namespace Wnd {

enum : int {
    mbOk = 0x0,
    mbOkCancel = 0x1,
    mbAbortRetryIgnore = 0x2,
    mbYesNoCancel = 0x3,
    mbYesNo = 0x4,
    mbRetryCancel = 0x5,
    mbTypeMask = 0xF,
    mbIconStop = 0x10,
    mbIconQuestion = 0x20,
    mbIconExclamation = 0x30,
    mbIconInformation = 0x40,
    mbUserIcon = 0x80,
    mbIconMask = 0xF0,
    mbDefaultButton2 = 0x100,
    mbDefaultButton3 = 0x200,
    mbDefaultMask = 0xF00,
};
enum : int { idOk = 1, idCancel = 2, idAbort = 3, idRetry = 4, idIgnore = 5, idYes = 6, idNo = 7 };

// A modal box over owner (none: over no window). Escape and closing answer
// Cancel where the box has it, OK on a box with OK alone, and do nothing
// otherwise. userIcon is shown with mbUserIcon.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, int flags,
               const QPixmap& userIcon = QPixmap());

// Enables or disables a window; the top-level windows it owns keep the state
// they had on their own.
void EnableWindow(QWidget* window, bool enable);

// Runs dialog modally with its owner window disabled for the time (when it
// was enabled), as a modal dialog of the window library does; returns exec's
// result.
int RunModal(QDialog& dialog);

} // namespace Wnd
