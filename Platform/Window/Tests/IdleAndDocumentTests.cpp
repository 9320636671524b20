// The idle pass, the wait cursor, documents with their template and views,
// and scrolling.

#include "WindowTestSupport.h"

#include "Wnd/Timer.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace Wnd;
using namespace WndTest;

namespace {

class CountingClient : public IdleClient {
public:
    void OnIdleUpdate() override { ++passes; }
    int passes = 0;
};

TEST_F(WindowTest, OneIdlePassFollowsABurstOfInputAndNoneWhileIdle)
{
    CountingClient client;
    app->AddIdleClient(&client);
    QWidget target;
    QCoreApplication::processEvents();
    app->RunIdle();
    const int before = client.passes;
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&target, Qt::Key_A);
    QTest::mouseClick(&target, Qt::LeftButton);
    RunUntilIdle();
    EXPECT_EQ(client.passes, before + 1);
    RunUntilIdle();
    EXPECT_EQ(client.passes, before + 1);
    app->RemoveIdleClient(&client);
}

TEST_F(WindowTest, TheWaitCursorNests)
{
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    app->BeginWaitCursor();
    app->BeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    app->EndWaitCursor();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    app->EndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    app->EndWaitCursor(); // one too many does nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

class Templates : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        strings[101] = "Paperly\nForm\nForm\nForm File (*.qwf)\n.qwf\nPaperlyFile\nPaperly File";
        docTemplate = std::make_unique<SingleDocTemplate>(
            101, [this] { return std::make_unique<LoggingDocument>(log); },
            [this](Document& document) {
                auto* frame = new TestFrame;
                auto* view = new LoggingView("view", log);
                frame->SetView(view);
                view->SetDocument(&document);
                return frame;
            });
    }
    void TearDown() override
    {
        docTemplate.reset();
        WindowTest::TearDown();
    }
    LoggingDocument& Doc() { return static_cast<LoggingDocument&>(*docTemplate->GetDocument()); }

    std::vector<std::string> log;
    std::unique_ptr<SingleDocTemplate> docTemplate;
};

TEST_F(Templates, TheOpenDocumentStaysWhenSaveModifiedRefuses)
{
    ASSERT_NE(docTemplate->OpenDocumentFile("/forms/a.qwf", false), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"open /forms/a.qwf", "view update 0"}));
    EXPECT_EQ(Doc().GetPathName(), "/forms/a.qwf");
    EXPECT_EQ(Doc().GetTitle(), "a.qwf");
    EXPECT_EQ(docTemplate->GetFrame()->windowTitle(), "a.qwf - Paperly");

    log.clear();
    Doc().SetModifiedFlag(true);
    Doc().saveModifiedAnswer = false;
    EXPECT_EQ(docTemplate->OpenDocumentFile("/forms/b.qwf"), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"save modified"});
    EXPECT_EQ(Doc().GetPathName(), "/forms/a.qwf");
    EXPECT_TRUE(Doc().IsModified());

    // A failed open that left the contents alone keeps the old document too.
    log.clear();
    Doc().saveModifiedAnswer = true;
    Doc().openSucceeds = false;
    EXPECT_EQ(docTemplate->OpenDocumentFile("/forms/c.qwf"), nullptr);
    EXPECT_EQ(Doc().GetPathName(), "/forms/a.qwf");
    EXPECT_TRUE(Doc().IsModified());

    Doc().openSucceeds = true;
    EXPECT_EQ(docTemplate->OpenDocumentFile("/forms/b.qwf"), &Doc());
    EXPECT_EQ(Doc().GetPathName(), "/forms/b.qwf");
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(Templates, AFormOpenedInTheFrameThereGivesTheKeysToItsView)
{
    ASSERT_NE(docTemplate->OpenDocumentFile("/forms/a.qwf", false), nullptr);
    FrameWindow* frame = docTemplate->GetFrame();
    EXPECT_EQ(frame->focusWidget(), frame->GetActiveView());
    // The open moved the keys on to a bar control, where accelerators are off.
    auto* box = new QLineEdit(frame);
    box->setFocus();
    ASSERT_EQ(frame->focusWidget(), box);
    ASSERT_NE(docTemplate->OpenDocumentFile("/forms/b.qwf"), nullptr);
    EXPECT_EQ(frame->focusWidget(), frame->GetActiveView());
}

TEST_F(Templates, ANewDocumentHasTheTemplatesNameAndNoPath)
{
    ASSERT_NE(docTemplate->OpenDocumentFile(QString(), false), nullptr);
    EXPECT_EQ(Doc().GetTitle(), "Form");
    EXPECT_TRUE(Doc().GetPathName().isEmpty());
    EXPECT_EQ(docTemplate->GetDocString(SingleDocTemplate::filterExt), ".qwf");
    EXPECT_EQ(docTemplate->GetDocString(SingleDocTemplate::regFileTypeName), "Paperly File");
    EXPECT_TRUE(docTemplate->GetDocString(9).isEmpty());
}

TEST_F(Templates, DroppedLocalFilesOpenAndTheEndOfTheSessionAsksTheDocument)
{
    ASSERT_NE(docTemplate->OpenDocumentFile("/forms/a.qwf", false), nullptr);
    FrameWindow* frame = docTemplate->GetFrame();
    frame->DragAcceptFiles(true);
    log.clear();
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    // Anything but local files is refused whole.
    EXPECT_FALSE(drop({QUrl("https://example.org/b.qwf"), QUrl::fromLocalFile("/forms/c.qwf")}));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(drop({QUrl::fromLocalFile("/forms/d.qwf")}));
    EXPECT_EQ(log, (std::vector<std::string>{"save modified", "open /forms/d.qwf"}));
    EXPECT_EQ(Doc().GetPathName(), "/forms/d.qwf");

    log.clear();
    Doc().saveModifiedAnswer = false;
    EXPECT_FALSE(frame->QueryEndSession());
    Doc().saveModifiedAnswer = true;
    EXPECT_TRUE(frame->QueryEndSession());
    EXPECT_EQ(log, (std::vector<std::string>{"save modified", "save modified"}));
}

TEST_F(WindowTest, ATimerUnderTheCallersIdRunsUntilKilledAndRestartsWhenSetAgain)
{
    Timers timers;
    std::vector<int> fired;
    timers.Set(100, 10, [&](int id) { fired.push_back(id); });
    timers.Set(7, 10, [&](int id) {
        fired.push_back(id);
        timers.Kill(7); // from its own callback
    });
    // Until the repeating one has fired three times, or a bound against a hang.
    QEventLoop loop;
    QTimer bound;
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(5000);
    Timers watch;
    watch.Set(1, 1, [&](int) {
        if (std::count(fired.begin(), fired.end(), 100) >= 3)
            loop.quit();
    });
    loop.exec();
    EXPECT_FALSE(timers.IsSet(7));
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 7), 1);
    EXPECT_GE(std::count(fired.begin(), fired.end(), 100), 3);
    timers.Set(100, 100000, [&](int id) { fired.push_back(-id); }); // the same id: replaced
    fired.clear();
    // Timers fire in the order they are due: the replaced one, were it
    // still there, would fire before this one.
    bool later = false;
    watch.Set(2, 50, [&](int) { later = true; });
    EXPECT_TRUE(WaitUntil([&] { return later; }, "a timer due after the replaced one's interval"));
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(timers.Kill(100));
    EXPECT_FALSE(timers.Kill(100));
}

TEST_F(WindowTest, UpdateAllViewsSkipsTheSenderInViewOrder)
{
    std::vector<std::string> log;
    Document document;
    LoggingView first("first", log), second("second", log), third("third", log);
    for (View* view : {&first, &second, &third})
        view->SetDocument(&document);
    document.UpdateAllViews(&second, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"first update 7", "third update 7"}));
    second.SetDocument(nullptr);
    log.clear();
    document.UpdateAllViews(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first update 0", "third update 0"}));
}

TEST_F(WindowTest, ScrollingIsClampedAndTheTrueClientSizeIgnoresTheBars)
{
    ScrollView view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetScrollSizes(QSize(1000, 800));
    EXPECT_EQ(view.GetPageSize(), QSize(100, 80));
    EXPECT_EQ(view.GetLineSize(), QSize(10, 8));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_EQ(view.GetTrueClientSize(), QSize(300, 200));
    const QSize client = view.viewport()->size();
    EXPECT_LT(client.width(), 300);

    struct Case {
        QPoint asked, got;
    } cases[] = {
        {{50, 60}, {50, 60}},
        {{5000, -20}, {1000 - client.width(), 0}},
        {{-1, 5000}, {0, 800 - client.height()}},
    };
    for (const Case& c : cases) {
        view.ScrollToPosition(c.asked);
        EXPECT_EQ(view.GetScrollPosition(), c.got);
    }

    view.SetScrollSizes(QSize(100, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 0));
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    EXPECT_EQ(view.GetTrueClientSize(), QSize(300, 200));
}

} // namespace
