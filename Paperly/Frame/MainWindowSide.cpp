#include "MainWindowSide.h"

#include "ContainerView.h"
#include "MainFrame.h"
#include "PaperlyDoc.h"
#include "PaperlyApp.h"
#include "PaperlyView.h"
#include "TermSignal.h"
#include "WindowAdapters.h"

#include "Exceptions.h"
#include "Languages.h"
#include "ResourceInfo.h"
#include "Setup.h"
#include "UserException.h"
#include "Wnd/Application.h"
#include "Wnd/ToolkitTexts.h"

#include <QApplication>
#include <QSaveFile>

#include <cstdlib>
#include <unistd.h>

namespace {

// The window library's own profile below the application's key.
const char16_t* const kRecentSection = u"Mfc\\Recent File List";

// Writes the ready file once, at the first idle pass, and leaves the pass.
class CReadyFileWriter : public Wnd::IdleClient {
public:
    explicit CReadyFileWriter(QString path) : m_path(std::move(path)) {}
    ~CReadyFileWriter() override
    {
        if (Wnd::Application* app = Wnd::Application::Instance())
            app->RemoveIdleClient(this);
    }
    void OnIdleUpdate() override
    {
        if (Wnd::Application* app = Wnd::Application::Instance())
            app->RemoveIdleClient(this);
        // Whoever waits for it never sees a half-written file.
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(qint64(getpid())) + "\n");
            file.commit();
        }
    }

private:
    QString m_path;
};

} // namespace

CMainWindowSide::CMainWindowSide() = default;

CMainWindowSide::~CMainWindowSide()
{
    DestroyMainWindow();
}

bool CMainWindowSide::DisplayAvailable()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

void CMainWindowSide::BeginStartup(TBatchCommand)
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "Paperly";
        static char* argv[] = {name, nullptr};
        m_qt = std::make_unique<QApplication>(argc, argv);
    }
    // The interface language is chosen by now: Qt's own texts follow it.
    if (!m_toolkitTexts)
        m_toolkitTexts = std::make_unique<Wnd::ToolkitTexts>(
            QString::fromLatin1(NObj::LocaleLanguageName(NObj::GetLanguageId(NObj::GetCurrentLanguageCode()))));
    if (!m_application)
        m_application = std::make_unique<Wnd::Application>();
    Unsup::InstallWindowLayerHooks();
    Unsup::InstallWindowSystem();
    Unsup::InstallWindowServices();
}

void CMainWindowSide::CreateMainWindow(TBatchCommand command)
{
    m_template = std::make_unique<CDocTemplate>(
        IDR_PAPERLY_DOCUMENT, [] { return std::make_unique<CPaperlyDoc>(); },
        [this](Wnd::Document& document) {
            m_frame = new CMainFrame;
            m_frame->LoadFrame(IDR_PAPERLY_DOCUMENT);
            auto* container = new CContainerView;
            container->SetDocument(&document);
            container->FormView()->SetDocument(&document);
            m_frame->SetView(container);
            m_frame->SetDocTemplate(m_template.get());
            return m_frame;
        });
    m_template->OpenDocumentFile(QString(), false);
    if (!m_frame)
        return;
    m_application->SetMainWindow(m_frame);
    // In window mode the command line names the form to open, if anything.
    CPaperlyApp* app = GetPaperlyApp();
    if (command == bcNone && app) {
        const NObj::CUnicodeString path = CommandLineFile(app->GetCommandLine());
        if (!path.IsEmpty())
            app->OpenDocumentFile(path);
    }
}

bool CMainWindowSide::HasMainWindow()
{
    return m_frame != nullptr;
}

void CMainWindowSide::ShowMainWindow()
{
    if (!m_frame)
        return;
    m_frame->ShowWindow(m_frame->savedShowCommand);
    m_frame->DragAcceptFiles(true);
    m_frame->OnUpdateFrameTitle();
    if (!m_termSignal)
        m_termSignal = std::make_unique<CTermSignal>([this] { EndSessionBySignal(); });
    WatchForReady();
}

void CMainWindowSide::WatchForReady()
{
    const char* path = std::getenv("PAPERLY_READY_FILE");
    if (!path || !*path || m_readyWriter || !m_application)
        return;
    m_readyWriter = std::make_unique<CReadyFileWriter>(QString::fromLocal8Bit(path));
    m_application->AddIdleClient(m_readyWriter.get());
    m_application->NoteActivity();
}

void CMainWindowSide::EndSessionBySignal()
{
    if (m_sessionEnded || !m_frame)
        return;
    m_sessionEnded = true;
    // The placement reaches the settings before they are stored.
    m_frame->DestroyWindow();
    m_frame->EndSession(true);
    QApplication::exit(0);
}

void CMainWindowSide::EnableMainWindow(bool enable)
{
    if (m_frame)
        m_frame->setEnabled(enable);
}

void CMainWindowSide::RunMessageLoop()
{
    // A signal during start-up may have ended the session already.
    if (m_application && m_frame && !m_sessionEnded)
        QApplication::exec();
}

void CMainWindowSide::DestroyMainWindow()
{
    if (!m_template)
        return;
    m_readyWriter.reset();
    m_termSignal.reset();
    m_template->CloseAll();
    m_template.reset();
    m_frame = nullptr;
}

// ---- the recent-file list

void CMainWindowSide::LoadProfileSettings(int recentFiles, int)
{
    m_recentLimit = recentFiles;
    m_recent.clear();
    for (int i = 1; i <= m_recentLimit; ++i) {
        const NObj::CUnicodeString name = u"File" + NObj::UnicodeStr(i);
        NObj::CSetup<NObj::CUnicodeString> entry(kRecentSection, name.Ptr(), NObj::CUnicodeString(), NObj::stUserApplication);
        const NObj::CUnicodeString path = entry.Get();
        if (!path.IsEmpty())
            m_recent.push_back(path);
    }
}

void CMainWindowSide::SaveProfileSettings()
{
    for (int i = 1; i <= m_recentLimit; ++i) {
        const NObj::CUnicodeString name = u"File" + NObj::UnicodeStr(i);
        NObj::CSetup<NObj::CUnicodeString> entry(kRecentSection, name.Ptr(), NObj::CUnicodeString(), NObj::stUserApplication);
        entry.Set(size_t(i) <= m_recent.size() ? m_recent[size_t(i) - 1] : NObj::CUnicodeString());
    }
}

void CMainWindowSide::EndSession()
{
    SaveProfileSettings();
}

void CMainWindowSide::AddToRecentFileList(const NObj::CUnicodeString& path)
{
    std::erase(m_recent, path);
    m_recent.insert(m_recent.begin(), path);
    if (int(m_recent.size()) > m_recentLimit)
        m_recent.resize(size_t(m_recentLimit));
}

// ---- documents and views

CDocumentCore* CMainWindowSide::OpenDocument(const NObj::CUnicodeString& path)
{
    if (!m_template)
        return nullptr;
    return dynamic_cast<CPaperlyDoc*>(m_template->OpenDocumentFile(Unsup::ToQt(path)));
}

CDocumentCore* CMainWindowSide::ActiveDocument()
{
    auto* document = m_frame ? dynamic_cast<CPaperlyDoc*>(m_frame->GetActiveDocument()) : nullptr;
    if (!document)
        NObj::ThrowUserException();
    return document;
}

CMainFrame* CMainWindowSide::MainFrame()
{
    return m_frame;
}

CPaperlyView* CMainWindowSide::FormView()
{
    auto* container = m_frame ? dynamic_cast<CContainerView*>(m_frame->GetActiveView()) : nullptr;
    return container ? dynamic_cast<CPaperlyView*>(container->FormView()) : nullptr;
}
