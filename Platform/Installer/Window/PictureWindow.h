// A picture in a centred window of its own size for a given time.
#pragma once

#include <QPixmap>

#include <cstdint>

class QWidget;

namespace Installer::Window {

// Returns when the time is over or the window was closed; at once for a null picture.
void ShowPictureWindow(QWidget* owner, const QPixmap& picture, std::uint32_t milliseconds);

} // namespace Installer::Window
