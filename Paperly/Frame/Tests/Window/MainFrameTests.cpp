#include "DocumentTestSupport.h"

#include "MainFrame.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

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
    Drop({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_EQ(messages.texts, std::vector<std::u16string>{u"Cannot open several files simultaneously."});
    EXPECT_TRUE(doc->Wnd::Document::GetPathName().isEmpty());

    messages.Reset();
    Drop({QUrl("https://example.org/form.mptd")});
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(doc->Wnd::Document::GetPathName().isEmpty());

    Drop({QUrl::fromLocalFile(QString::fromStdString(first))});
    EXPECT_EQ(doc->Wnd::Document::GetPathName().toStdString(), first);
    // The caption names the form in filling mode.
    frame->OnUpdateFrameTitle();
    EXPECT_TRUE(frame->windowTitle().startsWith("first.mptd")) << frame->windowTitle().toStdString();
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

    frame->move(40, 30);
    frame->DestroyWindow();
    const NObj::CRect stored = GetShellSettings().FrameRect;
    EXPECT_GT(stored.Width(), 0);

    CMainFrame second;
    second.LoadFrame();
    EXPECT_TRUE(second.IsToolbarVisible(CMainFrame::ID_VIEW_FORMAT_BAR));
    EXPECT_TRUE(second.IsToolbarVisible(CMainFrame::ID_VIEW_NAVIGATION_BAR));
    EXPECT_FALSE(second.IsToolbarVisible(CMainFrame::ID_VIEW_STANDARD_BAR));
    EXPECT_EQ(second.normalRectangle.width(), stored.Width());
    second.DestroyWindow();
}
