#include "Wnd/ModalPicture.h"

#include "Wnd/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace Wnd {

namespace {

QMessageBox::StandardButton StandardButton(int answer)
{
    switch (answer) {
    case idOk:
        return QMessageBox::Ok;
    case idCancel:
        return QMessageBox::Cancel;
    case idAbort:
        return QMessageBox::Abort;
    case idRetry:
        return QMessageBox::Retry;
    case idIgnore:
        return QMessageBox::Ignore;
    case idYes:
        return QMessageBox::Yes;
    case idNo:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

} // namespace

std::unique_ptr<QObject> PictureNextModal(const QString& path, std::function<void(QWidget& window)> answer)
{
    // Looks for the window on every pass of the loop until it is there; one
    // pass later, once it has been laid out, it is pictured and answered.
    auto timer = std::make_unique<QTimer>();
    QTimer* watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, watch, [watch, path, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        watch->stop();
        QTimer::singleShot(0, modal, [modal, path, answer] {
            modal->grab().save(path);
            answer(*modal);
        });
    });
    watch->start(0);
    return timer;
}

void PressBoxButton(QWidget& box, int answer)
{
    auto* messageBox = qobject_cast<QMessageBox*>(&box);
    QAbstractButton* button = messageBox ? messageBox->button(StandardButton(answer)) : nullptr;
    button ? button->click() : void(box.close());
}

} // namespace Wnd
