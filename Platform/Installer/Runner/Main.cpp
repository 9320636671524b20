// paperly-install: runs, advertises or removes a package, as the platform's
// installer program does for the setup launcher.
#include "CommandLine.h"
#include "Journal.h"
#include "Run.h"
#include "Trace.h"

#include "Installer/ProductStore.h"
#include "Installer/UserInterface.h"
#include "WindowUserInterface.h"

#include <Process/Process.h>

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    using namespace Installer::Runner;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    std::optional<CCommandLine> line = ParseCommandLine(arguments, &error);
    if (!line) {
        std::cerr << "paperly-install: " << error << "\n";
        Process::Exit(1639);
    }
    Installer::RegisterInstallerLocation();
    // What a run that ended before its end left is undone or completed first.
    CJournal::RecoverAll();
    std::unique_ptr<QApplication> windows = Installer::Window::StartWindows(argc, argv, line->uiLevel);
    CTrace trace(line->logFile);
    std::uint32_t status = 0;
    {
        CRun run(*line, trace);
        status = run.Execute();
        run.UnloadModules();
    }
    // The port's windows go before the application.
    Installer::SetUserInterface(nullptr);
    windows.reset();
    Process::Exit(status);
}
