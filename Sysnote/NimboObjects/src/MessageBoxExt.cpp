#include "MessageBoxExt.h"

#include "UnicodeString.h"
#include "Wnd/MessageBox.h"

#include <QApplication>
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

} // namespace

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
    const int answer = Wnd::MessageBox(owner, Shown(split.visible), Shown(caption), static_cast<int>(style & 0xFFFu));
    if (disable)
        Wnd::EnableWindow(top, true);
    return answer;
}

} // namespace NimboObjects
