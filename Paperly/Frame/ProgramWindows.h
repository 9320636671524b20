#pragma once
// The program's main window side: the main window with the application's
// own commands on the window layer's application object, and the splash
// window while the main window is built.

#include "AppCommandSite.h"
#include "MainWindowSide.h"

#include <memory>

class CSplashWnd;

class CProgramWindows : public CMainWindowSide {
public:
    CProgramWindows();
    ~CProgramWindows() override;

    void BeginStartup(TBatchCommand command) override;
    void ShowMainWindow() override;
    void EndStartup() override;
    NObj::CUnicodeString RecentFile(int index) override;

private:
    std::unique_ptr<CPaperlyAppCommandSite> m_site;
    std::unique_ptr<CAppCommands> m_commands;
    std::unique_ptr<CSplashWnd> m_splash;
};
