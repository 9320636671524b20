#include "Helpers.h"

#include "SysnoteApp.h"
#include "SysnoteDlg.h"

#include "ArchiveReader.h"
#include "Delivery.h"
#include "ReportState.h"
#include "SysnoteMessages.h"
#include "SystemQueriesFake.h"

#include "Library.h"
#include "LibraryState.h"
#include "MessageHandlers.h"
#include "ResourceModules.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

using namespace Sysnote;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::S;
namespace fs = std::filesystem;

namespace {

// The library started with the tool's modules, over folders of the test's own.
class CDialogMachine {
public:
    CDialogMachine()
    {
        for (const char* name : {"TMPDIR", "PAPERLY_WINDOWS_DIR", "PATH", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? value : "");
        }
        for (const char* folder : {"tmp", "win", "bin", "cache", "product/Support"})
            fs::create_directories(root.Path() / folder);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        setenv("PAPERLY_WINDOWS_DIR", (root / "win").c_str(), 1);
        setenv("PATH", (root / "bin").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        SetQueries(&queries);
        ForgetMailAvailability();
        NimboObjects::AddResourcePrefix(PROGRAM_DIR, "Sysnote");
        started = NimboObjects::Initialize(nullptr, nullptr, nullptr, 1033);
        SetRegistryEditorPath(S(PROGRAM_DIR "/regedit"));
    }
    ~CDialogMachine()
    {
        SetRegistryEditorPath("");
        if (started)
            NimboObjects::Clean();
        SetQueries(nullptr);
        ForgetMailAvailability();
        for (const auto& [name, value] : m_saved)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    }
    CStringExt Tool() const { return S(root / "product/Support"); }

    CTempFolder root;
    CFakeSystemQueries queries;
    bool started = false;

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

QString Shown(const NimboObjects::CMessage& message)
{
    const NimboObjects::CUnicodeString text = message.UnicodeStr();
    return QString::fromUtf16(text.View().data(), static_cast<qsizetype>(text.View().size()));
}

} // namespace

TEST(SysnoteDialog, WithoutMailTheDialogOffersSaveAndShowsTheReport)
{
    CDialogMachine machine;
    ASSERT_TRUE(machine.started);
    CReportState state;
    CSysnoteDlg dialog(state, machine.Tool());
    ASSERT_TRUE(dialog.Create());
    auto* send = dialog.ItemAs<QPushButton>(1004);
    auto* save = dialog.ItemAs<QPushButton>(1007);
    auto* info = dialog.ItemAs<QLabel>(1006);
    auto* report = dialog.ItemAs<QPlainTextEdit>(1005);
    ASSERT_TRUE(send && save && info && report);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(save->isDefault());
    EXPECT_EQ(Wnd::TemplateKind(save), QStringLiteral("DEFPUSHBUTTON")) << "Enter presses Save As";
    EXPECT_EQ(info->text(), Shown(MSG_SAVEAS_INFO));
    EXPECT_TRUE(report->toPlainText().startsWith("Quorvel System Information (3.00.02) Report.\n"));
    EXPECT_TRUE(report->isReadOnly());
    EXPECT_FALSE(dialog.ItemAs<QProgressBar>(1000)->isVisible());
    EXPECT_EQ(state.programFolder, S(machine.root / "product/"));
    dialog.grab().save(QString(TEST_OUTPUT_DIR) + "/SysnoteDlg.png");

    // Save As packs and moves the archive where the user chose.
    const std::string target = machine.root / "report.~S~";
    CStringExt proposed;
    dialog.SetSavePrompt([&](const CStringExt& p) {
        proposed = p;
        return S(target);
    });
    dialog.SendCommand(1007);
    std::string error;
    const auto members = SysnoteTests::ReadArchive(Contents(target), error);
    EXPECT_EQ(error, "");
    bool report_packed = false;
    for (const auto& m : members)
        report_packed = report_packed || m.directoryName == "SYSNOTE.LO_";
    EXPECT_TRUE(report_packed);
    EXPECT_EQ(proposed, S("SYSNOTE.~S~")) << "the first proposal";
    EXPECT_EQ(ProposedSavePath(), S(target));
    EXPECT_FALSE(dialog.ItemAs<QProgressBar>(1000)->isVisible()) << "hidden again after packing";
    dialog.DestroyWindow();
}

TEST(SysnoteDialog, WithXdgEmailMailIsOfferedAndSystemCommandsOpenAbout)
{
    CDialogMachine machine;
    Put(machine.root / "bin/xdg-email", "#!/bin/sh\nexit 0\n");
    chmod((machine.root / "bin/xdg-email").c_str(), 0755);
    CReportState state;
    CSysnoteDlg dialog(state, machine.Tool());
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.ItemAs<QPushButton>(1004)->isEnabled());
    EXPECT_EQ(dialog.ItemAs<QLabel>(1006)->text(), QString());
    for (int command : {16, 31, 32}) {
        QString opened;
        QTimer::singleShot(0, [&] {
            if (QWidget* about = QApplication::activeModalWidget()) {
                opened = about->windowTitle();
                about->close();
            }
        });
        dialog.OnSystemCommand(command);
        if (command <= 31)
            EXPECT_EQ(opened, QStringLiteral("About Quorvel System Information")) << command;
        else
            EXPECT_EQ(opened, QString()) << command;
    }
    dialog.DestroyWindow();
}

namespace {

class CRecordingHandler : public NimboObjects::CMessageHandler {
public:
    int ShowMessage(NimboObjects::HWND, const CStringExt& text, const CStringExt& caption, unsigned int style) override
    {
        shown.push_back(std::string(text.View()) + "|" + std::string(caption.View()) + "|" + std::to_string(style));
        return Mfc::IDOK;
    }
    std::vector<std::string> shown;
};

} // namespace

// The program's reports reach the library's handler, with Help where they
// carry a help context.
TEST(SysnoteDialog, TheProgramsReportsGoThroughTheMessageHandler)
{
    CDialogMachine machine;
    CRecordingHandler handler;
    NimboObjects::CMessageHandlerSwitcher use(&handler);
    CSysnoteApp app;
    const std::string title(NimboObjects::GetAppTitle().View());
    Mfc::CFileException(Mfc::CFileException::diskFull, -1, "/x/report").ReportError(Mfc::MB_OK, 0);
    EXPECT_EQ(NimboObjects::MessageBox(u"Question?", Mfc::MB_YESNO), Mfc::IDOK);
    ShowReportThroughHandler("Disk full", Mfc::MB_OK, 1234);
    try {
        throw new NimboObjects::CNimboException(&NimboObjects::ERR_BAD_CONFIG, "");
    } catch (...) {
        ReportException(std::current_exception());
    }
    ASSERT_EQ(handler.shown.size(), 4u);
    EXPECT_EQ(handler.shown[1], "Question?|" + title + "|4");
    EXPECT_EQ(handler.shown[2], "1234\x01" "Disk full|" + title + "|0");
    // A library error carries its message's identifier as its help context.
    EXPECT_NE(handler.shown[3].find("\x01The configuration is damaged.|"), std::string::npos) << handler.shown[3];
}

TEST(SysnoteDialog, EveryExceptionOfACommandIsANamedMessage)
{
    CDialogMachine machine;
    CRecordingHandler handler;
    NimboObjects::CMessageHandlerSwitcher use(&handler);
    CSysnoteApp app;
    const std::vector<std::function<void()>> raised = {
        [] { throw std::bad_alloc(); },
        [] { throw std::runtime_error("disk gone"); },
        [] { throw 7; },
    };
    for (const auto& raise : raised) {
        try {
            raise();
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    ASSERT_EQ(handler.shown.size(), 3u);
    EXPECT_NE(handler.shown[0].find("Not enough memory!|"), std::string::npos) << handler.shown[0];
    EXPECT_NE(handler.shown[1].find("Unknown error (disk gone).|"), std::string::npos) << handler.shown[1];
    EXPECT_NE(handler.shown[2].find("Unhandled Internal Error|"), std::string::npos) << handler.shown[2];

    // Running out of memory while packing: the user is told, nothing is saved,
    // the dialog stays and the next press packs afresh.
    CReportState state;
    CSysnoteDlg dialog(state, machine.Tool());
    ASSERT_TRUE(dialog.Create());
    const std::string target = machine.root / "report.~S~";
    dialog.SetSavePrompt([&](const CStringExt&) { return S(target); });
    const auto progress = state.progress;
    state.progress = [](int) { throw std::bad_alloc(); };
    handler.shown.clear();
    dialog.SendCommand(1007);
    ASSERT_EQ(handler.shown.size(), 1u);
    EXPECT_NE(handler.shown[0].find("Not enough memory!|"), std::string::npos) << handler.shown[0];
    EXPECT_FALSE(fs::exists(target));
    state.progress = progress;
    dialog.SendCommand(1007);
    EXPECT_TRUE(fs::exists(target));
    dialog.DestroyWindow();
}
