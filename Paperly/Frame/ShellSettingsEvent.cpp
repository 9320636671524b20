#include "ShellSettingsEvent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

int ShellSettingsEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

void BroadcastShellSettingsUpdate(QWidget* window)
{
    if (!window)
        return;
    QEvent event{QEvent::Type(ShellSettingsEventType())};
    QCoreApplication::sendEvent(window, &event);
    for (QWidget* child : window->findChildren<QWidget*>())
        QCoreApplication::sendEvent(child, &event);
}
