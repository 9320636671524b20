// The rich edit widget: its texts with CR LF, what typing and pasting may
// add under a limit, a single line's Enter and paste, and the formatting
// rectangle that places the text.

#include "WindowTestSupport.h"

#include "Wnd/RichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

using namespace Wnd;
using namespace WndTest;

namespace {

class RichEdits : public WindowTest {};

TEST_F(RichEdits, TextsMoveWithCrLfAndKeepEveryCharacter)
{
    RichEdit edit;
    const struct {
        QString set;
        QString got;
        int length;
        int lines;
    } cases[] = {
        {"a\r\nb\rc\nd", "a\r\nb\r\nc\r\nd", 7, 4},
        {QString("no\u00A0break"), QString("no\u00A0break"), 8, 1},
        {"", "", 0, 1},
        {"end\r\n", "end\r\n", 4, 2},
    };
    for (const auto& c : cases) {
        edit.SetText(c.set);
        EXPECT_EQ(edit.Text(), c.got) << c.set.toStdString();
        EXPECT_EQ(edit.Length(), c.length) << c.set.toStdString();
        EXPECT_EQ(edit.LineCount(), c.lines) << c.set.toStdString();
    }
    // Shift+Enter leaves a line separator in the block: still one break.
    edit.SetText("x");
    edit.moveCursor(QTextCursor::End);
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&edit, "y");
    EXPECT_EQ(edit.Text(), "x\r\ny");
}

TEST_F(RichEdits, TypingAndPastingStopAtTheLimitButTheProgramsTextIsWhole)
{
    RichEdit edit;
    edit.show();
    edit.SetLimit(5);
    QTest::keyClicks(&edit, "abcdefg");
    EXPECT_EQ(edit.Text(), "abcde");
    // A selection makes room for what replaces it.
    edit.selectAll();
    QApplication::clipboard()->setText("12345678");
    edit.paste();
    EXPECT_EQ(edit.Text(), "12345");
    edit.SetText("a longer text");
    EXPECT_EQ(edit.Text(), "a longer text");
    edit.SetLimit(0);
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, "!");
    EXPECT_EQ(edit.Text(), "a longer text!");
}

TEST_F(RichEdits, ASingleLineLeavesEnterToItsDialogAndPastesOneLine)
{
    QDialog dialog;
    auto* edit = new RichEdit(&dialog, false);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    edit->setFocus();
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    QTest::keyClicks(edit, "one");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(edit->Text(), "one");
    QApplication::clipboard()->setText(" two\r\nthree");
    edit->paste();
    EXPECT_EQ(edit->Text(), "one two");
    EXPECT_EQ(edit->LineCount(), 1);
}

TEST_F(RichEdits, TheFormattingRectangleIsWhereTheTextIsLaidOut)
{
    RichEdit edit(nullptr, false);
    edit.setFrameStyle(QFrame::NoFrame);
    edit.resize(200, 40);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(edit.ClientRect(), QRect(0, 0, 200, 40));
    EXPECT_EQ(edit.FormattingRect(), QRect(2, 2, 196, 36));
    EXPECT_EQ(edit.SetFormattingRect(QRect(120, 10, 70, 25)), QRect(120, 10, 70, 25));
    edit.SetText("W");
    edit.SetBackground(Qt::white);
    const QImage image = edit.grab().toImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    EXPECT_TRUE(QRect(120, 10, 70, 25).contains(ink)) << ink.x() << "," << ink.y();
}

} // namespace
