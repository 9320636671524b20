#include "DocumentTestSupport.h"

#include "MainFrame.h"
#include "PaperlyView.h"

#include <QDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace DocumentTesting;

namespace {

class MainFrame : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The main frame around the recording container.
        OpenInFrame([this](Wnd::Document& document) {
            frame = new CMainFrame;
            frame->LoadFrame();
            container = new CRecordingContainer(calls);
            container->SetDocument(&document);
            frame->SetView(container);
            return frame;
        });
        ASSERT_NE(doc, nullptr);
        frame->SetDocTemplate(docTemplate.get());
        frame->DragAcceptFiles(true);
        frame->resize(900, 500);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        messages.Reset();
    }
    void TearDown() override
    {
        docTemplate.reset();
        DocumentTest::TearDown();
    }
    void Drop(const QList<QUrl>& urls)
    {
        auto* data = new QMimeData;
        data->setUrls(urls);
        // The drag enters first: the platform delivers a drop only then.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(frame, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(frame, &drop);
        delete data;
    }

    CMainFrame* frame = nullptr;
};

} // namespace

TEST_F(MainFrame, ClosingWhileAScanRunsKeepsTheWindow)
{
    app->m_scanActive = 1;
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind(u"Scanning is in progress, cannot close ", 0), 0u);
    EXPECT_EQ(messages.flags[0] & 0xF0, NObj::mbIconExclamation);
    EXPECT_TRUE(frame->isVisible());
    app->m_scanActive = 0;
    messages.Reset();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MainFrame, OnlyOneDroppedLocalFileOpens)
{
    const std::string first = CopySample("drop/first.mptd");
    const std::string second = CopySample("drop/second.mptd");
    // Without a form the caption has no document part.
    frame->OnUpdateFrameTitle();
    EXPECT_EQ(frame->windowTitle().toStdU16String(), Text(app->GetTitleText()));

    Drop({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_EQ(messages.texts, std::vector<std::u16string>{u"Cannot open several files simultaneously."});
    EXPECT_TRUE(doc->GetPathName().isEmpty());

    messages.Reset();
    Drop({QUrl("https://example.org/form.mptd")});
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(doc->GetPathName().isEmpty());

    Drop({QUrl::fromLocalFile(QString::fromStdString(first))});
    EXPECT_EQ(doc->GetPathName().toStdString(), first);
    // The caption names the form in filling mode.
    frame->OnUpdateFrameTitle();
    EXPECT_TRUE(frame->windowTitle().startsWith("first.mptd")) << frame->windowTitle().toStdString();
}

TEST_F(MainFrame, AltDoubleClickAsksForTheFieldsProperties)
{
    int asked = 0;
    frame->On(CPaperlyView::ID_FIELD_PROPERTIES, [&] { ++asked; });
    QTest::mouseDClick(container, Qt::LeftButton, Qt::AltModifier, QPoint(20, 20));
    EXPECT_EQ(asked, 1);
    QTest::mouseDClick(container, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(asked, 1);
}

TEST_F(MainFrame, ToolbarBandsToggleAndSurviveIntoASecondFrame)
{
    EXPECT_TRUE(frame->IsToolbarVisible(CMainFrame::ID_VIEW_NAVIGATION_BAR));
    for (int command : {CMainFrame::ID_VIEW_STANDARD_BAR, CMainFrame::ID_VIEW_FORMAT_BAR, CMainFrame::ID_VIEW_EDITING_BAR})
        EXPECT_FALSE(frame->IsToolbarVisible(command)) << command;
    frame->ExecuteCommand(CMainFrame::ID_VIEW_NAVIGATION_BAR);
    EXPECT_FALSE(frame->IsToolbarVisible(CMainFrame::ID_VIEW_NAVIGATION_BAR));
    Wnd::RecordingCmdUI check(CMainFrame::ID_VIEW_NAVIGATION_BAR);
    check.DoUpdate(*frame, true);
    EXPECT_EQ(check.check, 0);
    frame->ExecuteCommand(CMainFrame::ID_VIEW_NAVIGATION_BAR);
    frame->ExecuteCommand(CMainFrame::ID_VIEW_FORMAT_BAR);
    EXPECT_TRUE(frame->IsToolbarVisible(CMainFrame::ID_VIEW_FORMAT_BAR));
    check.DoUpdate(*frame, true);
    EXPECT_EQ(check.check, 1);

    // The font boxes take the focus by their commands.
    QApplication::processEvents();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->FormatBar().fontSize.setEnabled(true);
    frame->ExecuteCommand(ID_FONT_SIZE_BOX);
    QApplication::processEvents();
    EXPECT_TRUE(frame->FormatBar().fontSize.hasFocus() || frame->FormatBar().fontSize.isAncestorOf(QApplication::focusWidget()));

    // The navigation band moved behind the others.
    auto order = [](CMainFrame& f) {
        std::vector<int> ids;
        for (int i = 0; i < f.GetReBarExt().BandCount(); ++i)
            ids.push_back(f.GetReBarExt().GetBand(i).id);
        return ids;
    };
    CReBarExt& rebar = frame->GetReBarExt();
    ASSERT_TRUE(rebar.MoveBand(rebar.IdToIndex(106), rebar.BandCount() - 1));
    const std::vector<int> moved = order(*frame);
    EXPECT_EQ(moved.back(), 106);

    frame->move(40, 30);
    frame->DestroyWindow();
    const NObj::CRect stored = GetShellSettings().FrameRect;
    EXPECT_GT(stored.Width(), 0);
    EXPECT_EQ(GetShellSettings().FrameCmdShow, Wnd::swShowNormal);

    CMainFrame second;
    second.LoadFrame();
    EXPECT_TRUE(second.IsToolbarVisible(CMainFrame::ID_VIEW_FORMAT_BAR));
    EXPECT_TRUE(second.IsToolbarVisible(CMainFrame::ID_VIEW_NAVIGATION_BAR));
    EXPECT_FALSE(second.IsToolbarVisible(CMainFrame::ID_VIEW_STANDARD_BAR));
    EXPECT_EQ(second.normalRectangle.width(), stored.Width());
    EXPECT_EQ(second.savedShowCommand, Wnd::swShowNormal);
    EXPECT_EQ(order(second), moved);
    second.DestroyWindow();
}

// ---------------------------------------------------------------- the system's sleep

namespace {

constexpr long kExt4 = 0xEF53;
constexpr long kNfs = 0x6969;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MainFrameSleep : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        frame->SuspendGuard().SetFileSystemTypeOf([this](const NObj::CUnicodeString&) { return fileSystem; });
        recovery = S(CSuspendGuard::RecoveryFilePath());
    }
    // The sample opened and one value typed.
    std::string OpenTyped(const std::string& name)
    {
        const std::string path = CopySample(name);
        EXPECT_TRUE(OpenThroughTemplate(path));
        SetField(u"Name", u"Onute Alyte");
        doc->GetFormFile().SetModified();
        return path;
    }
    int Mode() { return doc->GetFormFile().GetMode(); }

    long fileSystem = kExt4;
    std::string recovery;
};

} // namespace

TEST(SleepFileSystems, NetworkFileSystemsAreTold)
{
    const struct {
        long type;
        bool network;
    } cases[] = {{0x6969, true},     {0x517B, true},     {0xFE534D42, true}, {0xFF534D42, true}, {0x5346414F, true},
                 {0x65735546, true}, {0xEF53, false},    {0x01021994, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
    // The test folder lies on some real file system the call can tell.
    EXPECT_NE(StatFileSystemType(NObj::CUnicodeString(u"/")), 0);
}

TEST_F(MainFrameSleep, WithoutAFormTheSleepIsAllowedAndNothingStays)
{
    fileSystem = kNfs;
    EXPECT_TRUE(frame->SuspendGuard().Query(true));
    EXPECT_FALSE(frame->SuspendGuard().IsPrepared());
    EXPECT_TRUE(frame->SuspendGuard().RememberedPath().IsEmpty());
    EXPECT_FALSE(frame->SuspendGuard().GuardsShownForm());
    EXPECT_FALSE(std::filesystem::exists(recovery));
    EXPECT_FALSE(frame->IsRefusalTimerActive());
}

TEST_F(MainFrameSleep, ALocalFormStaysOpen)
{
    const std::string path = OpenTyped("local/Sample.mptd");
    EXPECT_FALSE(frame->SuspendGuard().GuardsShownForm());
    EXPECT_TRUE(frame->SuspendGuard().Query(true));
    EXPECT_EQ(S(frame->SuspendGuard().RememberedPath()), path);
    EXPECT_EQ(Mode(), CFormFile::modeFilling);
    EXPECT_EQ(FieldText(u"Name"), u"Onute Alyte");
    EXPECT_FALSE(std::filesystem::exists(recovery));
    frame->SuspendGuard().Resume();
    EXPECT_FALSE(frame->SuspendGuard().IsPrepared());
    EXPECT_EQ(FieldText(u"Name"), u"Onute Alyte");
}

TEST_F(MainFrameSleep, ANetworkFormWaitsInTheRecoveryFileAndComesBackFilled)
{
    fileSystem = kNfs;
    const std::string path = OpenTyped("share/Sample.mptd");
    const std::string package = ReadAll(path);
    doc->SetDataFileName(NObj::CUnicodeString(u"/home/ona/card.qwdata"));
    EXPECT_TRUE(frame->SuspendGuard().GuardsShownForm());

    EXPECT_TRUE(frame->SuspendGuard().Query(true));
    EXPECT_EQ(ReadAll(path), package);
    ASSERT_TRUE(std::filesystem::exists(recovery));
    EXPECT_EQ(std::filesystem::status(recovery).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(ReadAll(recovery).find("Onute Alyte"), std::string::npos);
    EXPECT_EQ(Mode(), CFormFile::modeNone);

    frame->SuspendGuard().Resume();
    EXPECT_EQ(Mode(), CFormFile::modeFilling);
    EXPECT_EQ(S(doc->GetFormFile().GetPath()), path);
    EXPECT_EQ(FieldText(u"Name"), u"Onute Alyte");
    EXPECT_EQ(S(doc->GetFormFile().GetDataFilePath()), "/home/ona/card.qwdata");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(std::filesystem::exists(recovery));
    EXPECT_FALSE(frame->SuspendGuard().IsPrepared());
    EXPECT_EQ(ReadAll(path), package);
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
}

TEST_F(MainFrameSleep, RefusalsAreToldOnceAtTheNextTick)
{
    fileSystem = kNfs;
    OpenTyped("share/Sample.mptd");
    struct {
        const char* why;
        std::function<std::function<void()>()> begin; // returns the end
    } cases[] = {
        {"a modal dialog",
         [] {
             auto* dialog = new QDialog;
             dialog->setModal(true);
             dialog->show();
             return std::function<void()>([dialog] { delete dialog; });
         }},
        {"design mode",
         [this] {
             doc->SetMode(CFormFile::modeDefinition);
             return std::function<void()>([this] { doc->SetMode(CFormFile::modeFilling); });
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        messages.Reset();
        const std::function<void()> end = c.begin();
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(frame->SuspendGuard().Query(true));
        EXPECT_FALSE(std::filesystem::exists(recovery));
        EXPECT_NE(Mode(), CFormFile::modeNone);
        EXPECT_TRUE(frame->IsRefusalTimerActive());
        EXPECT_TRUE(messages.texts.empty());
        end();

        frame->SuspendGuard().OnRefusalTick();
        frame->SuspendGuard().OnRefusalTick();
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0].rfind(u"Cannot switch the computer to the stand by mode", 0), 0u);
        frame->SuspendGuard().Resume();
        EXPECT_FALSE(frame->SuspendGuard().IsPrepared());
    }
    // Without the user's screen nothing is told.
    messages.Reset();
    auto* dialog = new QDialog;
    dialog->setModal(true);
    dialog->show();
    EXPECT_FALSE(frame->SuspendGuard().Query(false));
    delete dialog;
    frame->SuspendGuard().OnRefusalTick();
    EXPECT_TRUE(messages.texts.empty());
}
