/*
 * Small helpers for the installer's windows: they centre a window, turn UTF-16 into QString and
 * copy a module's dialog data into the window layer's template.
 */
#include "Windows.h"

#include <Wnd/Dialog.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Installer::Window {

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = Wnd::WindowRect(&window);
    // On a screen 1920 wide that starts at 0, a window 720 wide goes to x = 600. Adding left and
    // top keeps this right for a screen that does not start at the origin.
    Wnd::MoveWindow(&window, QPoint(area.left() + (area.width() - frame.width()) / 2,
                                    area.top() + (area.height() - frame.height()) / 2));
}

QString ToQt(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

Wnd::DialogTemplate TemplateOf(const NObjDialog& dialog)
{
    // A null pointer becomes an empty string; other texts must end in a null character, as no
    // length is given.
    auto text = [](const char16_t* units) { return units ? QString::fromUtf16(units) : QString(); };
    Wnd::DialogTemplate result;
    result.caption = text(dialog.caption);
    result.fontName = text(dialog.fontName);
    result.fontSize = dialog.fontSize;
    result.units = QSize(dialog.width, dialog.height);
    for (std::uint32_t i = 0; i < dialog.controlCount; ++i) {
        const NObjDialogControl& control = dialog.controls[i];
        result.controls.push_back({text(control.kind), control.id, text(control.text),
                                   QRect(control.x, control.y, control.width, control.height)});
    }
    return result;
}

} // namespace Installer::Window
