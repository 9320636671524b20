#include "EventWaits.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace QtTesting {

bool WaitUntil(const std::function<bool()>& condition, const std::string& what)
{
    if (QTest::qWaitFor(condition, kEventBoundMs))
        return true;
    ADD_FAILURE() << what << " did not come within " << kEventBoundMs / 1000 << " s";
    return false;
}

void RunUntilIdle()
{
    QEventLoop loop;
    const QMetaObject::Connection blocks = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    bool idle = true;
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        idle = false;
        loop.quit();
    });
    bound.start(kEventBoundMs);
    loop.exec();
    QObject::disconnect(blocks);
    EXPECT_TRUE(idle) << "the event loop found no idle time within " << kEventBoundMs / 1000 << " s";
}

} // namespace QtTesting
