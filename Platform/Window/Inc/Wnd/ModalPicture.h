#pragma once
// Pictures of modal windows for runs that no one sits at: the next modal
// window is saved as a PNG picture once it has been laid out, then answered.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace Wnd {

// Watches for the next modal window; once it is shown and laid out it is
// saved to path and handed to answer. Destroying the watcher ends the watch.
std::unique_ptr<QObject> PictureNextModal(const QString& path, std::function<void(QWidget& window)> answer);

// Presses the button of a message box that gives answer (idOk ... idNo);
// a box without it, or another window, is closed.
void PressBoxButton(QWidget& box, int answer);

} // namespace Wnd
