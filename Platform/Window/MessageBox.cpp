#include "Wnd/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <vector>

namespace Wnd {

namespace {

struct Button {
    QMessageBox::StandardButton standard;
    int answer;
};

std::vector<Button> ButtonsOf(int type)
{
    switch (type) {
    case mbOkCancel:
        return {{QMessageBox::Ok, idOk}, {QMessageBox::Cancel, idCancel}};
    case mbAbortRetryIgnore:
        return {{QMessageBox::Abort, idAbort}, {QMessageBox::Retry, idRetry}, {QMessageBox::Ignore, idIgnore}};
    case mbYesNoCancel:
        return {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}, {QMessageBox::Cancel, idCancel}};
    case mbYesNo:
        return {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}};
    case mbRetryCancel:
        return {{QMessageBox::Retry, idRetry}, {QMessageBox::Cancel, idCancel}};
    default:
        return {{QMessageBox::Ok, idOk}};
    }
}

// A box whose Escape key and close button do what the window system's do:
// nothing on a box that has neither Cancel nor OK alone.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QAbstractButton* escape = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            if (escape)
                escape->click();
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (clickedButton()) {
            QMessageBox::closeEvent(event);
            return;
        }
        event->ignore();
        if (escape)
            escape->click();
    }
};

QMessageBox::Icon IconOf(int flags)
{
    switch (flags & mbIconMask) {
    case mbIconStop:
        return QMessageBox::Critical;
    case mbIconQuestion:
        return QMessageBox::Question;
    case mbIconExclamation:
        return QMessageBox::Warning;
    case mbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The windows that widget owns: top-level windows among its descendants,
// without going into those windows.
void OwnedWindows(QWidget* widget, std::vector<QWidget*>& windows)
{
    for (QObject* child : widget->children()) {
        QWidget* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (w->isWindow())
            windows.push_back(w);
        else
            OwnedWindows(w, windows);
    }
}

} // namespace

int MessageBox(QWidget* owner, const QString& text, const QString& caption, int flags, const QPixmap& userIcon)
{
    Box box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    if (flags & mbUserIcon)
        box.setIconPixmap(userIcon);
    else
        box.setIcon(IconOf(flags));
    const std::vector<Button> buttons = ButtonsOf(flags & mbTypeMask);
    std::vector<QAbstractButton*> made;
    for (const Button& button : buttons)
        made.push_back(box.addButton(button.standard));
    const int defaultIndex = (flags & mbDefaultMask) == mbDefaultButton2   ? 1
                             : (flags & mbDefaultMask) == mbDefaultButton3 ? 2
                                                                           : 0;
    box.setDefaultButton(qobject_cast<QPushButton*>(made[defaultIndex < static_cast<int>(made.size()) ? defaultIndex : 0]));
    int escapeAnswer = 0;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].answer == idCancel || buttons.size() == 1) {
            box.escape = made[i];
            escapeAnswer = buttons[i].answer;
        }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].answer;
    return escapeAnswer ? escapeAnswer : buttons[0].answer;
}

void EnableWindow(QWidget* window, bool enable)
{
    if (!window)
        return;
    std::vector<QWidget*> owned;
    OwnedWindows(window, owned);
    std::vector<QWidget*> keepEnabled;
    for (QWidget* w : owned)
        if (!w->testAttribute(Qt::WA_ForceDisabled))
            keepEnabled.push_back(w);
    window->setEnabled(enable);
    if (!enable)
        for (QWidget* w : keepEnabled)
            w->setEnabled(true);
}

int RunModal(QDialog& dialog)
{
    QPointer<QWidget> owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const bool disable = owner && owner->isEnabled();
    if (disable)
        EnableWindow(owner, false);
    if (dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::ApplicationModal);
    const int result = dialog.exec();
    if (disable && owner)
        EnableWindow(owner, true);
    return result;
}

} // namespace Wnd
