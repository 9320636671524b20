// The wait of a scan as the main window lives through it: painted and timed
// while the user's clicks and keys go nowhere, under the wait cursor; a
// message box opened meanwhile is answered as usual.

#include "DialogTestSupport.h"

#include "ScanWindowSide.h"

#include "Wnd/FrameWindow.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace DialogTesting;

namespace {

// Counts the paints of a widget.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

class ScanWindowSide : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        frame = new Wnd::FrameWindow;
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        button = new QPushButton(QStringLiteral("Probe"));
        layout->addWidget(button);
        frame->setCentralWidget(central);
        frame->resize(300, 200);
        app->SetMainWindow(frame);
        frame->show();
        frame->activateWindow();
        button->setFocus();
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        paints = std::make_unique<CPaintCounter>(frame);
        // What a running form does on its own: a timer that repaints.
        repaint.setInterval(5);
        QObject::connect(&repaint, &QTimer::timeout, frame, [this] { frame->update(); });
        repaint.start();
    }
    void TearDown() override
    {
        side.EndScan();
        repaint.stop();
        paints.reset();
        delete frame;
        CDialogTest::TearDown();
    }

    // Rounds of the scan's wait until done holds; false after a minute.
    bool WaitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 60000)
                return false;
            side.WaitForInput(50, false);
        }
        return true;
    }

    CScanWindowSide side;
    Wnd::FrameWindow* frame = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;
    std::unique_ptr<CPaintCounter> paints;
    QTimer repaint;
};

struct CInput {
    const char* what;
    std::function<void(QPushButton*)> send;
};

const CInput kInputs[] = {
    {"a click through the window system",
     [](QPushButton* b) {
         QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, {}, b->mapTo(b->window(), b->rect().center()));
     }},
    {"a click to the button", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
    {"the space key", [](QPushButton* b) { QTest::keyClick(b, Qt::Key_Space); }},
};

TEST_F(ScanWindowSide, TheWindowPaintsButTheUsersInputGoesNowhereUntilTheScanEnds)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    for (const CInput& input : kInputs) {
        SCOPED_TRACE(input.what);
        clicks = 0;
        side.BeginScan();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        EXPECT_TRUE(cursor && cursor->shape() == Qt::WaitCursor);
        const int before = paints->paints;
        EXPECT_TRUE(WaitUntil([&] { return paints->paints >= before + 3; }));
        bool sent = false;
        QTimer::singleShot(0, [&] {
            input.send(button);
            sent = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return sent; }));
        EXPECT_EQ(clicks, 0);
        side.EndScan();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The same input reaches the button once the scan is over.
        input.send(button);
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(ScanWindowSide, AMessageBoxOpenedDuringTheScanIsAnswered)
{
    side.BeginScan();
    int answer = 0;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Scanning"), QStringLiteral("The scan is running."),
                        QMessageBox::Ok, frame);
        QTimer::singleShot(0, &box, [&box] {
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
        answer = box.exec();
        closed = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return closed; }));
    EXPECT_EQ(answer, QMessageBox::Ok);
    // Input to the main window is still dropped afterwards.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
}

} // namespace
