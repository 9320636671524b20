#include "QueuedDispatcher.h"

#include "RequestMailbox.h"

#include "Exceptions.h"
#include "MessageHandlers.h"

#include <QCoreApplication>
#include <QMetaObject>

void InstallQueuedRequestDispatcher()
{
    SetRequestDispatcher([](std::function<void()> deliver) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [deliver = std::move(deliver)] {
                // Nothing may escape into Qt's event loop.
                try {
                    deliver();
                } catch (NObj::CException* e) {
                    NObj::Warning(e);
                    e->Delete();
                }
            },
            Qt::QueuedConnection);
    });
}

void RemoveQueuedRequestDispatcher()
{
    SetRequestDispatcher(nullptr);
}
