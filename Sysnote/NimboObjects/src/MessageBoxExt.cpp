#include "MessageBoxExt.h"

#include "Messages.h"
#include "ThreadValue.h"
#include "UnicodeString.h"
#include "Wnd/MessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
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

// Adds Help to the box that has just opened with this text; the button box
// places it in its row. Its click goes to the help, not to the box.
void AddHelpButton(const QString& text, unsigned int context)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->text() != text)
        return;
    auto* buttons = box->findChild<QDialogButtonBox*>();
    if (!buttons)
        return;
    auto* help = new QPushButton(Shown(GetMessageTextOr(MSG_HELP_BUTTON, "Help")), buttons);
    help->setObjectName(QStringLiteral("Help"));
    help->setProperty("commandId", ID_HELP);
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    QObject::disconnect(help, &QAbstractButton::clicked, buttons, nullptr);
    QObject::connect(help, &QAbstractButton::clicked, [context] {
        if (HelpHook())
            HelpHook()(context, HELP_CONTEXT);
    });
}

} // namespace

void SetHelpHook(THelpHook hook)
{
    HelpHook() = std::move(hook);
}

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
    const bool disable = top && top->isEnabled();
    if (disable)
        Wnd::EnableWindow(top, false);
    CHelpState& state = g_helpState.Get();
    const bool withHelp = split.context != 0 && !state.inUse;
    const QString visible = Shown(split.visible);
    if (withHelp) {
        state.inUse = true;
        QTimer::singleShot(0, [visible, context = split.context] { AddHelpButton(visible, context); });
    }
    const int answer = Wnd::MessageBox(owner, visible, Shown(caption), static_cast<int>(style & 0xFFFu));
    if (withHelp)
        state.inUse = false;
    if (disable)
        Wnd::EnableWindow(top, true);
    return answer;
}

} // namespace NimboObjects
