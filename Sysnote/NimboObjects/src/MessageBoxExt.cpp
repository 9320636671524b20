/*
 * Shows a message box that can carry a Help button, with the help context written into the message
 * text itself. MessageBoxExt splits the text, disables the window behind, and queues a timer call
 * that adds the button once the box is running. A filter on that button sends its presses to the
 * hook set by SetHelpHook, and the box stays open. Per-thread state limits Help to one box at a
 * time on each thread. Without a QApplication the text goes to standard error and a default answer
 * is returned.
 */
#include "MessageBoxExt.h"

#include "Messages.h"
#include "ThreadValue.h"
#include "UnicodeString.h"
#include "Wnd/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace NimboObjects {

namespace {

// The window layer shows Unicode; a byte the code page lacks shows as U+FFFD.
QString Shown(const CStringExt& text)
{
    const CUnicodeString wide = text.UnicodeStrLenient();
    return QString::fromUtf16(wide.View().data(), static_cast<qsizetype>(wide.View().size()));
}

struct CHelpState {
    bool inUse;
};
CThreadValue<CHelpState> g_helpState;

THelpHook& HelpHook()
{
    static THelpHook hook;
    return hook;
}

// Presses of Help go to the help instead of the box: the filter takes the
// mouse, key and mnemonic presses that would click it, so the box, which
// ends on any click of its buttons, stays open.
class CHelpPresses : public QObject {
public:
    // The button is the parent, so the filter is destroyed along with it.
    CHelpPresses(QPushButton* button, unsigned int context) : QObject(button), m_button(button), m_context(context) {}

protected:
    // Returning true swallows the event, so the button never sees a full click. Events of other
    // objects and other mouse buttons or keys pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // As with an ordinary button, letting go outside cancels the press.
            if (m_button->rect().contains(mouse->position().toPoint()))
                AskHelp();
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Space and Select are the keys with which Qt clicks a focused button.
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            // A held key sends repeated releases; only the real one asks for help.
            if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
                AskHelp();
            return true;
        }
        // The button's mnemonic arrives as a shortcut event, without key events at the button.
        case QEvent::Shortcut:
            AskHelp();
            return true;
        default:
            return false;
        }
    }

private:
    void AskHelp() const
    {
        if (HelpHook())
            HelpHook()(m_context, HELP_CONTEXT);
    }

    QPushButton* m_button;
    unsigned int m_context;
};

// Adds Help to the box that has just opened with this text, in the row of
// its buttons.
void AddHelpButton(const QString& text, unsigned int context)
{
    // Runs from the timer, when another window may be the modal one. The text comparison makes
    // sure the button goes into the box it was meant for; otherwise nothing is added.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->text() != text)
        return;
    auto* help = new QPushButton(Shown(GetMessageTextOr(MSG_HELP_BUTTON, "Help")));
    help->setObjectName(QStringLiteral("Help"));
    help->setProperty("commandId", ID_HELP);
    // Enter clicks an auto-default button, and the filter doesn't take that key.
    help->setAutoDefault(false);
    help->installEventFilter(new CHelpPresses(help, context));
    box->addButton(help, QMessageBox::HelpRole);
}

} // namespace

void SetHelpHook(THelpHook hook)
{
    HelpHook() = std::move(hook);
}

// Splits at the first \x01: "120\x01Disk full" gives context 120 and the text "Disk full". Without
// a mark the whole text is visible. What stands before the mark is cut off even when it isn't a
// number.
CHelpText SplitHelpText(const CStringExt& text)
{
    CHelpText result;
    const int mark = text.Find('\x01');
    if (mark < 0) {
        result.visible = text;
        return result;
    }
    result.visible = text.Mid(mark + 1);
    const CStringExt number = text.Left(mark);
    // Signs, blanks and an empty prefix are turned down here, before Value is asked; the context
    // then keeps its default.
    bool digits = !number.IsEmpty();
    for (int i = 0; i < number.GetLength(); ++i)
        digits = digits && number[i] >= '0' && number[i] <= '9';
    unsigned int context = 0;
    if (digits && number.Value(context, 10))
        result.context = context;
    return result;
}

int MessageBoxExt(HWND owner, const CStringExt& text, const CStringExt& caption, unsigned int style)
{
    const CHelpText split = SplitHelpText(text);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", split.visible.Ptr());
        std::fflush(stderr);
        return DefaultMessageResult(style);
    }
    QWidget* top = owner ? owner->window() : QApplication::activeWindow();
    // Remembers whether this call does the disabling, so a window that was already disabled is not
    // enabled at the end.
    const bool disable = top && top->isEnabled();
    if (disable)
        Wnd::EnableWindow(top, false);
    CHelpState& state = g_helpState.Get();
    // A box opened while this thread's Help box is still up gets no Help button of its own.
    const bool withHelp = split.context != 0 && !state.inUse;
    const QString visible = Shown(split.visible);
    if (withHelp) {
        state.inUse = true;
        // Wnd::MessageBox returns only when the box closes, so the button is added from the event
        // loop that runs meanwhile. The lambda holds its own copies of the text and context.
        QTimer::singleShot(0, [visible, context = split.context] { AddHelpButton(visible, context); });
    }
    // The mask keeps the buttons, icon and default button and drops the modality bits: 0x2010,
    // task modal with the error icon, becomes 0x10.
    const int answer = Wnd::MessageBox(owner, visible, Shown(caption), static_cast<int>(style & 0xFFFu));
    if (withHelp)
        state.inUse = false;
    if (disable)
        Wnd::EnableWindow(top, true);
    return answer;
}

} // namespace NimboObjects
