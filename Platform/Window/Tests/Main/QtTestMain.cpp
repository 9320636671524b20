// The main of the Qt test programs: one QApplication for the whole run,
// without a display unless the caller chose a platform, and no modal
// window left open for ever.

#include "ModalWindows.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform tells of every window feature it lacks; those
// notes say nothing about the code under test.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_defaultHandler = qInstallMessageHandler(FilterMessages);
    QApplication application(argc, argv);
    QtTesting::WatchModalWindows();
    return RUN_ALL_TESTS();
}
