/*
 * Checks how messages reach a console, a file, the event log or a message box, and which answer
 * comes back when nobody can press a button. A switcher installs a handler for the process or for
 * one thread and takes it away at the end of its scope. The handlers without a window answer with
 * the default button of the style. The box tests block inside a modal loop, so they queue zero
 * timers beforehand that inspect the box and click it from within. Sinks and hooks refer to locals
 * and are reset before the test ends.
 */
#include "Helpers.h"

#include "Errors.h"
#include "LibraryState.h"
#include "MessageBoxExt.h"
#include "MessageHandlers.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSet>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace NimboObjects;
using SysnoteTests::CTempFolder;
using SysnoteTests::S;

namespace {

// What was written to the write end of a pipe, once it is closed.
std::string Drain(int readFd)
{
    std::string bytes;
    char buffer[512];
    // read answers 0 at the end of the pipe, which comes after the last write end is closed; with
    // one still open this would wait for good. An error, -1, ends the loop as well.
    for (ssize_t n; (n = ::read(readFd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

std::string Std(const CStringExt& text)
{
    return std::string(text.Ptr(), static_cast<std::size_t>(text.GetLength()));
}

} // namespace

TEST(MessageHandlers, ConsoleAndFileWriteEveryLineEndAsCrLf)
{
    // A \n without a \r before it gains one, and a lone \r stays. The result is cut at 1023
    // characters after the line ends are widened: 1022 x's and the \r fill it, and the \n and z
    // are lost.
    const struct {
        std::string text, console;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"a\rb", "a\rb"},
        {std::string(2000, 'x'), std::string(1023, 'x')},
        {std::string(1022, 'x') + "\nz", std::string(1022, 'x') + "\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Std(ConsoleText(S(c.text))), c.console) << c.text.substr(0, 8);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        CConsoleMessageHandler console(fds[1]);
        // 0x100 makes the second button the default, here No. The caption is not written, and each
        // message ends with a line end of its own.
        EXPECT_EQ(console.ShowMessage(nullptr, S("a\nb"), S("caption"), Mfc::MB_YESNO | 0x100), Mfc::IDNO);
        EXPECT_EQ(console.ShowMessage(nullptr, S("c\r\nd"), S("caption"), Mfc::MB_OK), Mfc::IDOK);
    }
    ::close(fds[1]);
    // The few bytes wait in the pipe's buffer, so no reader is needed while the handler writes.
    EXPECT_EQ(Drain(fds[0]), "a\r\nb\r\nc\r\nd\r\n");
    ::close(fds[0]);

    CTempFolder folder;
    SysnoteTests::Put(folder / "log.txt", "kept\r\n");
    // The file is appended to, so the line already there stays; a blank line follows each message.
    CFileMessageHandler file(S(folder / "log.txt"));
    EXPECT_EQ(file.ShowMessage(nullptr, S("one\ntwo"), S("caption"), Mfc::MB_OKCANCEL | 0x100), Mfc::IDCANCEL);
    EXPECT_EQ(file.ShowMessage(nullptr, S("three"), S("caption"), Mfc::MB_OK), Mfc::IDOK);
    EXPECT_EQ(SysnoteTests::Contents(folder / "log.txt"), "kept\r\none\r\ntwo\r\n\r\nthree\r\n\r\n");
}

TEST(MessageHandlers, TheEventLogAnswersWithTheDefaultButtonAndLogsByIcon)
{
    // The button set is in the low bits, and 0x100 or 0x200 makes the second or third button the
    // default; OK and Cancel have no third, so the first answers. The event type comes from the
    // icon if there is one: Retry and Cancel log an error, but information with the asterisk.
    // Without an icon it depends on the button set. An unknown set, 0x7, answers Abort.
    const struct {
        unsigned int style;
        int answer, eventType;
    } cases[] = {
        {Mfc::MB_YESNOCANCEL | 0x200, Mfc::IDCANCEL, EVENTLOG_INFORMATION_TYPE},
        {Mfc::MB_YESNOCANCEL, Mfc::IDYES, EVENTLOG_INFORMATION_TYPE},
        {Mfc::MB_OKCANCEL | 0x100, Mfc::IDCANCEL, EVENTLOG_WARNING_TYPE},
        {Mfc::MB_OKCANCEL | 0x200, Mfc::IDOK, EVENTLOG_WARNING_TYPE},
        {Mfc::MB_YESNO | 0x100, Mfc::IDNO, EVENTLOG_INFORMATION_TYPE},
        {Mfc::MB_RETRYCANCEL | 0x100, Mfc::IDCANCEL, EVENTLOG_ERROR_TYPE},
        {Mfc::MB_ABORTRETRYIGNORE | 0x200, Mfc::IDIGNORE, EVENTLOG_ERROR_TYPE},
        {Mfc::MB_OK | Mfc::MB_ICONEXCLAMATION, Mfc::IDOK, EVENTLOG_WARNING_TYPE},
        {Mfc::MB_RETRYCANCEL | Mfc::MB_ICONASTERISK, Mfc::IDRETRY, EVENTLOG_INFORMATION_TYPE},
        {Mfc::MB_OK | Mfc::MB_ICONHAND, Mfc::IDOK, EVENTLOG_ERROR_TYPE},
        {0x7, Mfc::IDABORT, EVENTLOG_INFORMATION_TYPE},
    };
    struct CEntry {
        int type;
        std::string caption, text;
    };
    std::vector<CEntry> entries;
    SetEventLogSink([&](int type, const CStringExt& caption, const CStringExt& text) {
        entries.push_back({type, Std(caption), Std(text)});
    });
    for (const auto& c : cases) {
        entries.clear();
        EXPECT_EQ(EventLogMessageHandler().ShowMessage(nullptr, S("text"), S("Caption"), c.style), c.answer) << c.style;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, c.eventType) << c.style;
        EXPECT_EQ(entries[0].caption, "Caption");
        EXPECT_EQ(entries[0].text, "text");
    }
    SetEventLogSink(nullptr);
}

TEST(MessageHandlers, TheDefaultFollowsTheVersionBlockThenTheStandardOutput)
{
    CTempFolder folder;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int file = ::open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    // A number that was valid and no longer is. No descriptor may be opened between here and the
    // loop, or it could get this number.
    const int closed = ::dup(file);
    ::close(closed);
    // A known configured word decides first, even with the output closed. An empty or unknown word
    // leaves it to the descriptor: open, be it pipe or file, means the console; closed or -1 means
    // a box.
    const struct {
        const char* configured;
        int fd;
        EDefaultHandler chosen;
    } cases[] = {
        {"console", closed, EDefaultHandler::Console},
        {"EventLog", pipeFds[1], EDefaultHandler::EventLog},
        {"messagebox", pipeFds[1], EDefaultHandler::MessageBox},
        {"", pipeFds[1], EDefaultHandler::Console},
        {"", file, EDefaultHandler::Console},
        {"other", file, EDefaultHandler::Console},
        {"", closed, EDefaultHandler::MessageBox},
        {"", -1, EDefaultHandler::MessageBox},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDefaultHandler(S(c.configured), c.fd), c.chosen) << c.configured << " " << c.fd;
    for (int fd : {pipeFds[0], pipeFds[1], file})
        ::close(fd);

    // This program's block says "console": so it is, with no standard output at all.
    EXPECT_EXIT(
        {
            ::close(STDOUT_FILENO);
            std::_Exit(&GetDefaultMessageHandler() == &ConsoleMessageHandler() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MessageHandlers, AThreadsHandlerIsItsOwn)
{
    CTempFolder folder;
    CFileMessageHandler processLog(S(folder / "process.log"));
    CFileMessageHandler threadLog(S(folder / "thread.log"));
    // The handlers are declared before their switchers, so they outlive the time they are
    // installed.
    CMessageHandlerSwitcher forProcess(&processLog);
    {
        CMessageHandlerSwitcher forThread(&threadLog, true, true);
        EXPECT_EQ(&GetCurrentMessageHandler(), &threadLog);
        CMessageHandler* seen = nullptr;
        // The thread handler was installed by the main thread, so this one falls through to the
        // process's.
        std::thread other([&] {
            seen = &GetCurrentMessageHandler();
            LibraryMessageBox(S("from the other thread"), Mfc::MB_OK);
        });
        other.join();
        EXPECT_EQ(seen, &processLog);
        LibraryMessageBox(S("from this thread"), Mfc::MB_OK);
    }
    EXPECT_EQ(&GetCurrentMessageHandler(), &processLog);
    EXPECT_EQ(SysnoteTests::Contents(folder / "process.log"), "from the other thread\r\n\r\n");
    EXPECT_EQ(SysnoteTests::Contents(folder / "thread.log"), "from this thread\r\n\r\n");
    forProcess.Uninstall();
    EXPECT_EQ(&GetCurrentMessageHandler(), &GetDefaultMessageHandler());
}

namespace {

// Shows on stderr, and fails once more while the first failure is shown.
class CFailingHandler : public CMessageHandler {
public:
    int ShowMessage(HWND, const CStringExt& text, const CStringExt&, unsigned int style) override
    {
        std::fprintf(stderr, "%s\n", text.Ptr());
        // Counted before the error is raised, so a nested call would find 1 and return instead of
        // raising again.
        if (m_calls++ == 0)
            NIMBO_INTERNAL_ERROR();
        return DefaultMessageResult(style);
    }

private:
    int m_calls = 0;
};

} // namespace

TEST(MessageHandlers, AnErrorWhileAnInternalErrorIsReportedEndsTheProgram)
{
    // The switch and the handler change in the child process alone. The handler fails during the
    // report of the first error, and that second error ends the program.
    EXPECT_DEATH(
        {
            CFailingHandler failing;
            CMessageHandlerSwitcher installed(&failing);
            SetThrowSwitch(0);
            NIMBO_INTERNAL_ERROR();
        },
        "Double internal error!\nApplication terminated.");

    // Reporting one error at a time is no double error.
    {
        CErrorReportGuard reporting(1);
        EXPECT_FALSE(IsReportingMessage());
        CErrorReportGuard saved(0);
    }
    {
        // Level 2 is what counts as reporting a message, level 1 above does not; leaving the scope
        // brings back the former level.
        CErrorReportGuard message(2);
        EXPECT_TRUE(IsReportingMessage());
    }
    EXPECT_FALSE(IsReportingMessage());
}

TEST(MessageBoxExt, TheTextAfterTheHelpMarkIsShown)
{
    // A number before the mark is the help context; other text there gives 0 and is dropped. Some
    // literals are split after \x01 because D and E are hexadecimal digits and would join the
    // escape.
    const struct {
        const char* text;
        unsigned int context;
        const char* visible;
    } cases[] = {
        {"1234\x01" "Disk full", 1234, "Disk full"},
        {"abc\x01Text", 0, "Text"},
        {"0\x01Zero", 0, "Zero"},
        {"\x01" "Empty", 0, "Empty"},
        {"Whole text", 0, "Whole text"},
    };
    for (const auto& c : cases) {
        const CHelpText split = SplitHelpText(S(c.text));
        EXPECT_EQ(split.context, c.context) << c.visible;
        EXPECT_EQ(Std(split.visible), c.visible);
    }

    QWidget owner;
    owner.show();
    QString shown;
    bool ownerEnabled = true;
    // MessageBoxExt does not return until the box closes, so the timer is set first and fires in
    // the box's own loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        shown = box->text();
        // Qt's modality alone leaves isEnabled true, so this shows that the library disables the
        // owner itself.
        ownerEnabled = owner.isEnabled();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBoxExt(&owner, S("abc\x01Text"), S("Caption"), Mfc::MB_YESNOCANCEL), Mfc::IDNO);
    EXPECT_EQ(shown, QStringLiteral("Text"));
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(owner.isEnabled());
}

namespace {

// The buttons of the box now open, left to right.
QStringList ButtonsInRow(QMessageBox* box, int* rows = nullptr)
{
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList texts;
    QSet<int> tops;
    for (QPushButton* button : buttons)
        if (button->isVisible()) {
            texts << button->text().remove(QLatin1Char('&'));
            // Tops are taken relative to the box, so buttons side by side give one value and the
            // size of the set is the number of rows.
            tops << button->mapTo(box, QPoint(0, 0)).y();
        }
    if (rows)
        *rows = static_cast<int>(tops.size());
    return texts;
}

} // namespace

TEST(MessageBoxExt, AHelpContextAddsHelpThatLeavesTheBoxOpen)
{
    std::vector<unsigned int> asked;
    SetHelpHook([&](unsigned int context, unsigned int command) {
        EXPECT_EQ(command, unsigned(HELP_CONTEXT));
        asked.push_back(context);
    });
    const struct {
        const char* text;
        unsigned int style;
        QStringList buttons;
    } cases[] = {
        {"1234\x01" "Disk full", Mfc::MB_OK, {"OK", "Help"}},
        {"77\x01" "Go on?", Mfc::MB_YESNOCANCEL, {"Yes", "No", "Cancel", "Help"}},
        {"abc\x01Text", Mfc::MB_OK, {"OK"}},
        {"Whole", Mfc::MB_OKCANCEL, {"OK", "Cancel"}},
    };
    for (const auto& c : cases) {
        QStringList shown;
        int rows = 0;
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            // After the box's own zero timer has added what it adds.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_TRUE(box);
                shown = ButtonsInRow(box, &rows);
                if (auto* help = box->findChild<QPushButton*>(QStringLiteral("Help"))) {
                    EXPECT_EQ(help->property("commandId").toUInt(), unsigned(ID_HELP));
                    // The click and the key must each ask for help once and leave the box open:
                    // 1234 is thus recorded twice, then 77 twice.
                    QTest::mouseClick(help, Qt::LeftButton);
                    QTest::keyClick(help, Qt::Key_Space);
                    stayed = QApplication::activeModalWidget() == box && box->isVisible();
                }
                box->buttons().first()->click();
            });
        });
        MessageBoxExt(nullptr, S(c.text), S("Caption"), c.style);
        EXPECT_EQ(shown, c.buttons) << c.text;
        EXPECT_EQ(rows, 1) << c.text;
        if (c.buttons.contains(QStringLiteral("Help")))
            EXPECT_TRUE(stayed) << c.text;
    }
    EXPECT_EQ(asked, (std::vector<unsigned int>{1234, 1234, 77, 77})) << "a click and the space key";

    // A box opened while one with help is shown gets none.
    QStringList nested;
    SetHelpHook([&](unsigned int, unsigned int) {
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_TRUE(box);
                nested = ButtonsInRow(box);
                box->buttons().first()->click();
            });
        });
        // This blocks within the outer box's Help click, so the inner box is closed before the
        // outer one is.
        MessageBoxExt(nullptr, S("5\x01Inner"), S("Caption"), Mfc::MB_OK);
    });
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Help")), Qt::LeftButton);
            box->buttons().first()->click();
        });
    });
    MessageBoxExt(nullptr, S("9\x01Outer"), S("Caption"), Mfc::MB_OK);
    EXPECT_EQ(nested, QStringList{"OK"});
    SetHelpHook(nullptr);
}

TEST(MessageHandlers, AConsoleLineGoesToTheStandardOutput)
{
    testing::internal::CaptureStdout();
    WriteConsoleLine(S("report line"));
    // A plain \n here, unlike the console handler's \r\n.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "report line\n");
    EXPECT_FALSE(IsReportingMessage()); // only while it writes
}

TEST(MessageBoxExt, TheErrorBoxIsTheWindowLayersWhateverTheHandler)
{
    CTempFolder folder;
    CFileMessageHandler log(S(folder / "log.txt"));
    CMessageHandlerSwitcher toTheLog(&log);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        icon = box->icon();
        title = box->windowTitle();
        box->buttons().first()->click();
    });
    EXPECT_EQ(ErrorMessageBox(S("Broken")), Mfc::IDOK);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(title, QStringLiteral("Nimbo Objects"));
    EXPECT_EQ(SysnoteTests::Contents(folder / "log.txt"), "");
}
