#include "Wnd/Dialog.h"

#include "Wnd/Application.h"
#include "Wnd/MessageBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace Wnd {

Dialog::Dialog(QWidget* parent) : QDialog(parent), ControlHost(static_cast<QWidget&>(*this))
{
}

Dialog::~Dialog()
{
    // Too late for the hooks of a derived class: the controls go quietly.
    if (m_hasWindow)
        ReleaseControls();
}

bool Dialog::BuildWindow()
{
    if (!BuildControls())
        return false;
    setWindowTitle(Template().caption);
    setFixedSize(TemplateBuilder(Template()).ClientSize());
    // The window system's window exists from here, with its frame, so that
    // OnInitDialog can place the window by its outer rectangle.
    winId();
    m_hasWindow = true;
    m_ended = false;
    try {
        OnInitDialog();
    } catch (...) {
        DestroyWindow();
        throw;
    }
    return true;
}

bool Dialog::Create()
{
    if (m_hasWindow)
        return true;
    if (!BuildWindow())
        return false;
    if (m_hasWindow && !m_ended)
        show();
    return true;
}

int Dialog::DoModal()
{
    if (!m_hasWindow && !BuildWindow())
        return -1;
    // OnInitDialog may have ended the dialog already.
    const int result = m_ended ? m_result : RunModal(*this);
    DestroyWindow();
    return result;
}

void Dialog::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
    QDialog::done(result);
}

void Dialog::done(int result)
{
    EndDialog(result);
}

void Dialog::DestroyWindow()
{
    if (!m_hasWindow)
        return;
    auto finish = [this] {
        m_hasWindow = false;
        if (isVisible())
            hide();
        ReleaseControls();
        // The window system's window goes too; the next one is new.
        destroy();
    };
    try {
        OnDestroy();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    PostNcDestroy();
}

void Dialog::SetContextHelpButton(bool shown)
{
    // Changing the flags makes the window anew: only when they change.
    if (windowFlags().testFlag(Qt::WindowContextHelpButtonHint) != shown)
        setWindowFlag(Qt::WindowContextHelpButtonHint, shown);
}

bool Dialog::OnCommand(int id, int code, QWidget* control)
{
    if (ControlHost::OnCommand(id, code, control))
        return true;
    if (code != bnClicked)
        return false;
    switch (id) {
    case 1:
        OnOK();
        return true;
    case 2:
        OnCancel();
        return true;
    case idHelpCommand:
        return OnHelpCommand();
    }
    return false;
}

void Dialog::reject()
{
    SendCommand(2, bnClicked);
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        bool handled = false;
        Protect([&] { handled = OnHelpKey(event->modifiers()); });
        if (handled) {
            event->accept();
            return;
        }
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
               (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        // Enter presses the template's default button, else the command 1
        // goes out as if there were one; a disabled default does nothing.
        event->accept();
        for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (TemplateKind(button) == u"DEFPUSHBUTTON" && button->isVisible()) {
                if (button->isEnabled())
                    button->click();
                return;
            }
        SendCommand(1);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (!visible)
        return;
    // Qt makes the first button the default one when nothing else is;
    // the template's default stays the only one.
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (button->isDefault() && TemplateKind(button) != u"DEFPUSHBUTTON" && !button->hasFocus())
            button->setDefault(false);
}

bool Dialog::event(QEvent* event)
{
    if (event->type() == QEvent::EnterWhatsThisMode) {
        Protect([&] { OnSysCommand(scContextHelp); });
        return true;
    }
    return QDialog::event(event);
}

QRect WorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect WindowRect(const QWidget* window)
{
    return window ? window->frameGeometry() : QRect();
}

void MoveWindow(QWidget* window, QPoint topLeft)
{
    if (window)
        window->move(topLeft);
}

} // namespace Wnd
