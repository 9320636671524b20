// The Unicode rich edit over real resource templates: taking over a
// template's control, texts, selection and edit commands, the local menu,
// the window's life, its exchange, its character format and the placement
// of its text.

#include "AdapterTestSupport.h"

#include "DataExchange.h"
#include "DialogExt.h"
#include "UnicodeRichEdit.h"

#include "MessageHandlers.h"
#include "Wnd/Menus.h"
#include "Wnd/RichEdit.h"
#include "Wnd/SystemMetrics.h"

#include "PixelTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <array>

using namespace UnsupTest;
using NObj::CRect;
using NObj::CUnicodeString;

namespace {

// The general page of the field properties with its four rich edits taken over.
class GeneralPage : public CDialogExt {
public:
    static constexpr std::array<int, 4> kRichEdits = {1114, 1034, 1400, 1099};

    explicit GeneralPage(unsigned style = 0) : CDialogExt(u"IDD_QW_PROP_GENERAL", nullptr)
    {
        for (int id : kRichEdits)
            SetControlStyle(id, style);
    }
    CUnicodeRichEdit edits[4];
    QRect before[4];
    std::function<void(CDataExchangeExt&)> exchange;

protected:
    bool OnInitDialog() override
    {
        for (size_t i = 0; i < kRichEdits.size(); ++i) {
            before[i] = Item(kRichEdits[i])->geometry();
            EXPECT_TRUE(edits[i].ReplaceDlgItem(kRichEdits[i], this));
        }
        return CDialogExt::OnInitDialog();
    }
    void ExchangeData(CDataExchangeExt& dx) override
    {
        if (exchange)
            exchange(dx);
    }
};

class RichEdits : public AdapterTest {
protected:
    void Show(QWidget& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The local menu that step opens: its items' enabled states by command,
    // closed with the item of choose (0: none).
    std::map<int, bool> MenuOf(std::function<void()> step, int choose = 0, QRect* shown = nullptr)
    {
        std::map<int, bool> enabled;
        Later([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            if (shown)
                *shown = menu->geometry();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) {
                    enabled[Wnd::CommandId(action)] = action->isEnabled();
                    if (Wnd::CommandId(action) == choose)
                        chosen = action;
                }
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        step();
        return enabled;
    }
    static void RightClick(Wnd::RichEdit* window)
    {
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->viewport()->mapToGlobal(at));
        QApplication::sendEvent(window->viewport(), &event);
    }
    static void MenuKey(Wnd::RichEdit* window)
    {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), window->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(window, &event);
    }
    NObj::CMessageBoxHandler boxes;
    NObj::CMessageHandlerSwitcher switcher{&boxes};
};

TEST_F(RichEdits, ATemplatesControlIsTakenOverInItsPlaceTabOrderAndLabelInEitherLanguage)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        GeneralPage page;
        ASSERT_TRUE(page.Create());
        Show(page);
        for (size_t i = 0; i < GeneralPage::kRichEdits.size(); ++i) {
            Wnd::RichEdit* window = page.edits[i].GetSafeHwnd();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(page.Item(GeneralPage::kRichEdits[i]), window);
            EXPECT_EQ(CUnicodeRichEdit::FromHandle(window), &page.edits[i]);
            EXPECT_EQ(window->geometry(), page.before[i]);
            EXPECT_EQ(page.edits[i].GetDlgCtrlID(), GeneralPage::kRichEdits[i]);
            EXPECT_FALSE(window->IsMultiLine());
            EXPECT_EQ(page.edits[i].GetText(), u""); // the template's "Custom1" is not a text
            // The dialog's size in the control face.
            EXPECT_EQ(window->font().pointSize(), page.font().pointSize());
            EXPECT_EQ(page.edits[i].GetFontName(), u"Arial");
            EXPECT_EQ(QFontInfo(window->font()).family(), "Liberation Sans");
        }
        // Tab goes from one rich edit to the next and on to the order's edit.
        page.edits[0].SetFocus();
        std::vector<QWidget*> visited;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(visited, (std::vector<QWidget*>{page.edits[1].GetSafeHwnd(), page.edits[2].GetSafeHwnd(),
                                                  page.Item(1022), page.Item(1156)}));
        int labelled = 0;
        for (QLabel* label : page.findChildren<QLabel*>())
            labelled += label->buddy() == page.edits[1].GetSafeHwnd();
        EXPECT_EQ(labelled, 1); // "&Name:"
        page.edits[0].SetText(language ? u"Tekstas: ąčęėįšųūž" : u"Text");
        page.edits[1].SetText(u"Pavardė");
        page.grab().save(QString(TEST_OUTPUT_DIR) + QString("/RichEditGeneral%1.png").arg(language));
        page.DestroyWindow();
    }
}

TEST_F(RichEdits, TypedLinesComeBackWithCrLfAndEveryBreakCountsOnceInPositions)
{
    QWidget parent;
    CUnicodeRichEdit edit;
    ASSERT_TRUE(edit.Create(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 80), &parent, 7));
    Show(parent);
    EXPECT_TRUE(edit.GetSafeHwnd()->isVisible());
    const QPoint corner = parent.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(edit.GetWindowRect(), CRect(corner.x(), corner.y(), corner.x() + 200, corner.y() + 80));
    EXPECT_EQ(edit.GetStyle() & (ES_MULTILINE | WS_VISIBLE | ES_READONLY), ES_MULTILINE | WS_VISIBLE);
    edit.SetFocus();
    QTest::keyClicks(edit.GetSafeHwnd(), "ab");
    QTest::keyClick(edit.GetSafeHwnd(), Qt::Key_Return);
    QTest::keyClicks(edit.GetSafeHwnd(), "c");
    EXPECT_EQ(edit.GetText(), u"ab\r\nc");
    EXPECT_EQ(edit.GetTextLength(), 5);
    EXPECT_EQ(edit.GetLineCount(), 2);
    EXPECT_TRUE(edit.SetText(u"x\ry\nz\r\nw"));
    EXPECT_EQ(edit.GetText(), u"x\r\ny\r\nz\r\nw");
    edit.SelectAll();
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7);
    EXPECT_TRUE(edit.SetText(u""));
    EXPECT_EQ(edit.GetText(), u"");
    EXPECT_EQ(edit.GetTextLength(), 0);
    EXPECT_EQ(CUnicodeRichEdit::FromHandle(parent.findChild<QWidget*>("7")), &edit);
}

// Sees every event of its window first; eats the digits and, through the
// base, still runs the local menu.
class DigitEater : public CUnicodeRichEdit {
public:
    int seen = 0;

protected:
    bool OnWindowMessage(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            ++seen;
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (!text.isEmpty() && text[0].isDigit())
                return false;
        }
        return CUnicodeRichEdit::OnWindowMessage(event);
    }
};

TEST_F(RichEdits, TheWindowsEventsPassTheHookFirstAndTypingStopsAtTheLimit)
{
    QWidget parent;
    DigitEater edit;
    ASSERT_TRUE(edit.Create(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 30), &parent, 3));
    Show(parent);
    edit.SetFocus();
    QTest::keyClicks(edit.GetSafeHwnd(), "a1b2");
    EXPECT_EQ(edit.seen, 4);
    EXPECT_EQ(edit.GetText(), u"ab");
    const std::map<int, bool> menu = MenuOf([&] { RightClick(edit.GetSafeHwnd()); });
    EXPECT_FALSE(menu.empty());

    edit.LimitText(4);
    QTest::keyClicks(edit.GetSafeHwnd(), "cdef");
    EXPECT_EQ(edit.GetText(), u"abcd");
    EXPECT_TRUE(edit.SetText(u"a longer text from the program")); // the limit is the user's
    EXPECT_EQ(edit.GetTextLength(), 30);
}

TEST_F(RichEdits, SelectAllIsOfferedWhileSomethingIsLeftToSelect)
{
    QWidget parent;
    CUnicodeRichEdit edit;
    ASSERT_TRUE(edit.Create(0, WS_CHILD | ES_MULTILINE, CRect(0, 0, 100, 40), &parent, 1));
    const struct {
        const char16_t* text;
        int start, end;
        bool offered;
    } cases[] = {
        {u"", 0, 0, false},         {u"abc", 0, -1, false},   {u"abc", 0, 3, false},
        {u"ab\r\ncd", 0, -1, false}, // the whole of two lines
        {u"abc", 1, 3, true},        {u"abc", 0, 2, true},    {u"abc", 3, 3, true},
    };
    for (const auto& c : cases) {
        edit.SetText(c.text);
        edit.SetSel(c.start, c.end);
        EXPECT_EQ(edit.CanSelectAll(), c.offered) << Unsup::ToQt(c.text).toStdString() << " " << c.start << "-" << c.end;
    }
    edit.SetText(u"abc");
    edit.SetSel(1, 2);
    edit.SetSel(-1, 0);
    EXPECT_FALSE(edit.HasSelection());
}

TEST_F(RichEdits, ReadOnlyGreysTheChangingCommandsOverTheButtonFace)
{
    QWidget parent;
    CUnicodeRichEdit edit;
    ASSERT_TRUE(edit.Create(0, WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 160, 60), &parent, 1));
    Show(parent);
    Wnd::RichEdit* window = edit.GetSafeHwnd();
    edit.SetFocus();
    QTest::keyClicks(window, "one two");
    edit.SetSel(0, 3);
    QApplication::clipboard()->setText("paste");
    const std::map<int, bool> editable = MenuOf([&] { RightClick(window); });
    EXPECT_EQ(editable, (std::map<int, bool>{{ID_EDIT_UNDO, true}, {ID_EDIT_REDO, false}, {ID_EDIT_CUT, true},
                                             {ID_EDIT_COPY, true}, {ID_EDIT_PASTE, true}, {ID_EDIT_SELECT_ALL, true},
                                             {ID_EDIT_CLEAR, true}}));
    auto backgroundAt = [&] { return window->viewport()->grab().toImage().pixelColor(140, 40); };
    EXPECT_EQ(backgroundAt(), Wnd::GetSysColor(Wnd::COLOR_WINDOW));

    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.IsReadOnly());
    const std::map<int, bool> readOnly = MenuOf([&] { RightClick(window); });
    for (int id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_CLEAR})
        EXPECT_FALSE(readOnly.at(id)) << id;
    EXPECT_TRUE(readOnly.at(ID_EDIT_COPY));
    EXPECT_TRUE(readOnly.at(ID_EDIT_SELECT_ALL));
    EXPECT_EQ(backgroundAt(), Wnd::GetSysColor(Wnd::COLOR_BTNFACE));
    parent.grab().save(QString(TEST_OUTPUT_DIR) + "/RichEditReadOnly.png");

    edit.SetReadOnly(false);
    EXPECT_EQ(backgroundAt(), Wnd::GetSysColor(Wnd::COLOR_WINDOW));
    // A chosen command runs on the edit.
    MenuOf([&] { RightClick(window); }, ID_EDIT_CUT);
    EXPECT_EQ(edit.GetText(), u" two");
    EXPECT_EQ(QApplication::clipboard()->text(), "one");
}

// Routes Undo to an undo model of its own.
class OwnUndoEdit : public CUnicodeRichEdit {
public:
    int undone = 0;
    bool CanUndo() const override { return true; }
    void Undo() override { ++undone; }
};

TEST_F(RichEdits, TheMenuKeyOpensTheMenuAtTheCentreAndEachEditHasItsCopyOfOneLoad)
{
    QWidget parent;
    CUnicodeRichEdit first;
    OwnUndoEdit second;
    ASSERT_TRUE(first.Create(0, WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 40), &parent, 1));
    ASSERT_TRUE(second.Create(0, WS_CHILD | WS_VISIBLE, CRect(10, 50, 210, 80), &parent, 2));
    Show(parent);
    first.SetText(u"menu");
    QRect shown;
    MenuOf([&] { MenuKey(first.GetSafeHwnd()); }, ID_EDIT_SELECT_ALL, &shown);
    CRect client = first.GetClientRect();
    first.ClientToScreen(client);
    EXPECT_EQ(shown.topLeft(), QPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2));
    int start = -1, end = -1;
    first.GetSel(start, end);
    EXPECT_EQ(end - start, 4);

    // The menu was read once, in the language of its time: the second
    // edit builds its own copy of it.
    NObj::SetCurrentLanguageCode(18);
    QStringList texts;
    Later([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            texts << action->text();
        for (QAction* action : menu->actions())
            if (Wnd::CommandId(action) == ID_EDIT_UNDO) {
                EXPECT_TRUE(action->isEnabled()); // the override decides
                menu->setActiveAction(action);
            }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    RightClick(second.GetSafeHwnd());
    EXPECT_EQ(texts.front(), "&Undo");
    EXPECT_EQ(second.undone, 1);
}

// Tells when its window went.
class DetachedEdit : public CUnicodeRichEdit {
public:
    int detached = 0;

protected:
    void OnDetached() override { ++detached; }
};

TEST_F(RichEdits, TheObjectLeavesTheMapWhenTheWindowGoesAndTheWindowStaysWhenTheObjectGoes)
{
    QWidget parent;
    DetachedEdit edit;
    ASSERT_TRUE(edit.Create(0, WS_CHILD, CRect(0, 0, 50, 20), &parent, 3));
    Wnd::RichEdit* window = edit.GetSafeHwnd();
    delete window;
    EXPECT_EQ(edit.detached, 1);
    EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CUnicodeRichEdit::FromHandle(window), nullptr);
    EXPECT_TRUE(RaisesInternalError([&] { edit.GetText(); }));
    // A new window for the same object.
    ASSERT_TRUE(edit.Create(0, WS_CHILD, CRect(0, 0, 50, 20), &parent, 3));
    EXPECT_TRUE(RaisesInternalError([&] { edit.Create(0, WS_CHILD, CRect(0, 0, 50, 20), &parent, 4); }));

    QPointer<Wnd::RichEdit> kept;
    {
        CUnicodeRichEdit shortLived;
        ASSERT_TRUE(shortLived.Create(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 5));
        kept = shortLived.GetSafeHwnd();
    }
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(CUnicodeRichEdit::FromHandle(kept), nullptr);
    RightClick(kept); // no menu and no object behind it
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(RichEdits, TheExchangeMovesTheTextAndTheLengthCheckCountsABreakTwice)
{
    GeneralPage page(Wnd::csMultiLine);
    CUnicodeString name = u"first";
    CUnicodeString comment = u"x";
    page.exchange = [&](CDataExchangeExt& dx) {
        DDX_RichEditText(dx, page.edits[1], name);
        DDX_RichEditTextLength(dx, 1400, comment, 1, 5);
    };
    ASSERT_TRUE(page.Create());
    Show(page);
    EXPECT_EQ(page.edits[1].GetText(), u"first");
    EXPECT_TRUE(page.edits[2].GetSafeHwnd()->IsMultiLine());
    page.edits[1].SetText(u"second");

    QString shown;
    auto validate = [&] {
        shown.clear();
        Later([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->buttons().front()->click();
            }
        });
        const bool passed = page.ValidateData();
        QCoreApplication::processEvents();
        return passed;
    };
    page.edits[2].SetText(u"ab\r\nc");
    EXPECT_TRUE(validate());
    EXPECT_EQ(shown, "");
    EXPECT_EQ(name, u"first"); // validating changes nothing
    EXPECT_EQ(page.edits[1].GetText(), u"second");
    EXPECT_EQ(comment, u"x");

    page.edits[2].SetText(u"abcdef");
    EXPECT_FALSE(validate());
    EXPECT_EQ(shown, "Incorrect length of the string.");
    EXPECT_EQ(page.focusWidget(), page.edits[2].GetSafeHwnd());
    EXPECT_EQ(page.edits[2].GetSafeHwnd()->textCursor().selectedText(), "abcdef");

    page.edits[2].SetText(u"ab\r\nc");
    EXPECT_TRUE(page.UpdateDialogData(true));
    EXPECT_EQ(name, u"second");
    EXPECT_EQ(comment, u"ab\r\nc");

    // Only a rich edit of ours has a length to check.
    CDataExchangeExt read(&page, CDataExchangeExt::modeRead);
    EXPECT_TRUE(RaisesInternalError([&] { DDX_RichEditTextLength(read, 1022, comment, 0, 5); }));
    CUnicodeRichEdit unattached;
    EXPECT_TRUE(RaisesInternalError([&] { DDX_RichEditText(read, unattached, name); }));
}

TEST_F(RichEdits, TheCharacterFormatIsOneFaceSizeAndSetOfEffects)
{
    QWidget parent;
    CUnicodeRichEdit edit;
    ASSERT_TRUE(edit.Create(0, WS_CHILD, CRect(0, 0, 100, 30), &parent, 1));
    EXPECT_EQ(edit.GetFontName(), u"Arial");
    EXPECT_EQ(edit.GetFontEffects() & (CFE_BOLD | CFE_ITALIC | CFE_STRIKEOUT), 0u);
    const struct {
        double points;
        int read;
    } sizes[] = {{10.5, 11}, {10.4, 10}, {12, 12}, {7.5, 8}};
    for (const auto& s : sizes) {
        QFont font = edit.GetSafeHwnd()->font();
        font.setPointSizeF(s.points);
        edit.GetSafeHwnd()->setFont(font);
        EXPECT_EQ(edit.GetFontSize(), s.read) << s.points;
    }
    edit.SetFontName(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    EXPECT_EQ(edit.GetFontName(), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    edit.SetFontName(u"DejaVu Sans");
    edit.SetFontSize(12);
    edit.SetFontEffects(CFE_BOLD | CFE_UNDERLINE, CFE_BOLD | CFE_UNDERLINE | CFE_ITALIC);
    EXPECT_EQ(edit.GetFontEffects(), CFE_BOLD | CFE_UNDERLINE);
    edit.SetFontEffects(0, CFE_UNDERLINE);
    EXPECT_EQ(edit.GetFontEffects(), CFE_BOLD);
    const CLogFont font = edit.CreateFontFromFormat();
    EXPECT_EQ(font.faceName, u"DejaVu Sans");
    EXPECT_EQ(font.weight, 700);
    EXPECT_FALSE(font.italic || font.underline || font.strikeOut);
    EXPECT_EQ(font.height, -(240 * edit.GetSafeHwnd()->logicalDpiY() + 720) / 1440); // 16 at 96 dpi
}

TEST_F(RichEdits, AlignTextPlacesTheTextByTheFieldsAlignment)
{
    WndTest::LoadDejaVu();
    QWidget parent;
    parent.resize(300, 200);
    CUnicodeRichEdit edit;
    ASSERT_TRUE(edit.Create(0, WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 50), &parent, 1));
    CUnicodeRichEdit lines;
    ASSERT_TRUE(lines.Create(0, WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 60, 210, 100), &parent, 2));
    Show(parent);
    for (CUnicodeRichEdit* e : {&edit, &lines}) {
        e->SetFontName(u"DejaVu Sans");
        e->SetFontSize(10);
        e->SetBackgroundColor(false, 0xFFFFFF);
    }
    const CRect client = edit.GetClientRect();
    ASSERT_EQ(client, CRect(0, 0, 200, 40));
    auto ink = [](CUnicodeRichEdit& e) {
        const QImage image = e.GetSafeHwnd()->grab().toImage();
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    box |= QRect(x, y, 1, 1);
        return box;
    };

    edit.SetText(u"Right");
    edit.AlignText(TA_RIGHT, TA_TOP);
    CRect f = edit.GetFormattingRect();
    EXPECT_EQ(f.right, 199);
    EXPECT_EQ(f.top, 1);
    EXPECT_GT(ink(edit).left(), 150);
    EXPECT_LE(ink(edit).right(), 199);

    edit.SetText(u"Mid");
    edit.AlignText(TA_CENTER, TA_BASELINE);
    f = edit.GetFormattingRect();
    EXPECT_NEAR((f.left + f.right) / 2, 100, 1);
    const QRect centred = ink(edit);
    EXPECT_NEAR(centred.center().x(), 100, 3);
    EXPECT_NEAR(centred.center().y(), 20, 3);

    // Wider than the control: the whole width less a pixel on each side.
    edit.SetText(u"A text that is a good deal wider than the control is");
    f = edit.CalcFormattingRect(TA_CENTER, TA_TOP);
    EXPECT_EQ(f.left, 1);
    EXPECT_EQ(f.right, 199);

    // An empty text of a multi-line control has no line and is one pixel
    // wide; more lines than fit start at the top.
    lines.SetText(u"");
    f = lines.CalcFormattingRect(TA_LEFT, TA_TOP);
    EXPECT_EQ(f.right - f.left, 1);
    lines.SetText(u"1\r\n2\r\n3\r\n4");
    lines.AlignText(TA_LEFT, TA_BOTTOM);
    EXPECT_EQ(lines.GetFormattingRect().top, 1);
    lines.SetText(u"one");
    lines.AlignText(TA_LEFT, TA_BOTTOM);
    EXPECT_NEAR(ink(lines).bottom(), 38, 4);
    EXPECT_TRUE(RaisesInternalError([&] { edit.CalcFormattingRect(5, TA_TOP); }));
    parent.grab().save(QString(TEST_OUTPUT_DIR) + "/RichEditAligned.png");
}

} // namespace
