// The tool's entry: the start-up decides the mode; the dialog needs a display.

#include "SysnoteApp.h"
#include "SysnoteDlg.h"

#include "ReportState.h"
#include "Startup.h"

#include "FileSystem.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace Sysnote;

namespace {

bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    const bool windowless = arguments.size() >= 2 && arguments[1] == "--save";
    // Messages of the usage and the clean-up are boxes when there is a display.
    std::unique_ptr<QApplication> application;
    std::unique_ptr<CSysnoteApp> app;
    if (!windowless && HasDisplay()) {
        application = std::make_unique<QApplication>(argc, argv);
        app = std::make_unique<CSysnoteApp>();
    }
    CStartupHooks hooks;
    hooks.programFolder = NimboObjects::FileSystem::GetEXEDir();
    hooks.wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    hooks.runDialog = [&] {
        if (!application)
            return;
        try {
            CReportState state;
            CSysnoteDlg dialog(state, hooks.programFolder);
            dialog.setWindowTitle(QString::fromUtf8(kInstanceName));
            dialog.DoModal();
        } catch (...) {
            ReportException(std::current_exception());
        }
    };
    return RunStartup(arguments, hooks);
}
