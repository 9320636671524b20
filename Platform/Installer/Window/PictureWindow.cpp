#include "PictureWindow.h"

#include "Windows.h"

#include <Wnd/MessageBox.h>

#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace Installer::Window {

void ShowPictureWindow(QWidget* owner, const QPixmap& picture, std::uint32_t milliseconds)
{
    if (picture.isNull())
        return;
    QDialog window(owner, Qt::Dialog | Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("Picture"));
    auto* label = new QLabel(&window);
    label->setPixmap(picture);
    label->setGeometry(0, 0, picture.width(), picture.height());
    window.setFixedSize(picture.size());
    window.setWindowModality(Qt::ApplicationModal);
    window.winId();
    CentreOnScreen(window);
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), &window, &QDialog::reject);
    Wnd::RunModal(window);
}

} // namespace Installer::Window
