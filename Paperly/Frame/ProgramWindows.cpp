#include "ProgramWindows.h"

#include "PaperlyApp.h"
#include "SplashWnd.h"
#include "WindowAdapters.h"

#include "Wnd/Application.h"

namespace {

// The splash picture of the resource modules.
constexpr int kSplashBitmap = 162;

} // namespace

CProgramWindows::CProgramWindows() = default;

CProgramWindows::~CProgramWindows() = default;

void CProgramWindows::BeginStartup(TBatchCommand command)
{
    CMainWindowSide::BeginStartup(command);
    CPaperlyApp* app = GetPaperlyApp();
    Wnd::Application* windows = Wnd::Application::Instance();
    if (app && windows && !m_commands) {
        m_site = std::make_unique<CPaperlyAppCommandSite>(*app);
        m_commands = std::make_unique<CAppCommands>(*m_site);
        m_commands->Install(*windows);
    }
    if (command == bcNone && app && !m_splash) {
        m_splash = std::make_unique<CSplashWnd>();
        m_splash->Create(kSplashBitmap, Unsup::ToQt(app->GetAppName()));
    }
}

void CProgramWindows::ShowMainWindow()
{
    CMainWindowSide::ShowMainWindow();
    m_splash.reset();
}

void CProgramWindows::EndStartup()
{
    CMainWindowSide::EndStartup();
    m_splash.reset();
}

NObj::CUnicodeString CProgramWindows::RecentFile(int index)
{
    const auto& recent = RecentFiles();
    return index >= 0 && size_t(index) < recent.size() ? recent[size_t(index)] : NObj::CUnicodeString();
}
