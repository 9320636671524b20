#pragma once
// The main window's side of start-up: the window system, the one document
// template with the main frame, the container view and the form view, the
// message loop and the recent-file list.

#include "AppWindows.h"

#include "Wnd/Document.h"

#include <QApplication>

#include <memory>

namespace Wnd {
class Application;
class IdleClient;
class ToolkitTexts;
}

class CDocTemplate : public Wnd::SingleDocTemplate {
public:
    using SingleDocTemplate::SingleDocTemplate;
};

class CTermSignal;

class CMainWindowSide : public IAppWindows {
public:
    CMainWindowSide();
    ~CMainWindowSide() override;

    // Whether a window system can be reached: a display, or a platform named.
    static bool DisplayAvailable();

    void BeginStartup(TBatchCommand command) override;
    void CreateMainWindow(TBatchCommand command) override;
    bool HasMainWindow() override;
    void ShowMainWindow() override;
    void EnableMainWindow(bool enable) override;
    void EndStartup() override {}
    void RunMessageLoop() override;
    void DestroyMainWindow() override;

    void LoadProfileSettings(int recentFiles, int displayLength) override;
    void SaveProfileSettings() override;
    void EndSession() override;
    void AddToRecentFileList(const NObj::CUnicodeString& path) override;
    const std::vector<NObj::CUnicodeString>& RecentFiles() const { return m_recent; }

    CDocumentCore* OpenDocument(const NObj::CUnicodeString& path) override;
    CDocumentCore* ActiveDocument() override;
    CMainFrame* MainFrame() override;
    CDocTemplate* DocTemplate() override { return m_template.get(); }
    CPaperlyView* FormView() override;

    // SIGTERM: the session ends as the desktop's end would end it, without a
    // question: the placement and the settings are stored, the loop ends with 0.
    void EndSessionBySignal();

private:
    // The file PAPERLY_READY_FILE names, at the first idle pass after showing.
    void WatchForReady();

    std::unique_ptr<QApplication> m_qt;
    std::unique_ptr<Wnd::ToolkitTexts> m_toolkitTexts;
    std::unique_ptr<Wnd::Application> m_application;
    std::unique_ptr<CDocTemplate> m_template;
    CMainFrame* m_frame = nullptr;
    std::vector<NObj::CUnicodeString> m_recent;
    int m_recentLimit = 8;
    std::unique_ptr<CTermSignal> m_termSignal;
    std::unique_ptr<Wnd::IdleClient> m_readyWriter;
    bool m_sessionEnded = false;
};
