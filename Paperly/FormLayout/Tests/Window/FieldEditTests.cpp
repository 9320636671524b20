// The in-place field editors over real fields on a page with its undo
// stack, typed into, picked from and clicked with QTest; the list editor's
// change handler runs in a real document with its script.

#include "CheckmarkFieldEdit.h"
#include "DateFieldEdit.h"
#include "ListFieldEdit.h"
#include "TextFieldEdit.h"

#include "AdapterTestSupport.h"
#include "BlockTestSupport.h"
#include "PixelTestSupport.h"
#include "ShellTestSupport.h"

#include "DocumentCore.h"
#include "EventManager.h"
#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormNumberBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormLayout.h"
#include "FormTextBlock.h"
#include "ShellBlocks.h"
#include "ShellLayoutSupport.h"
#include "UndoStack.h"
#include "PaperlyApp.h"
#include "QWDataParser.h"

#include "TestEnvironment.h"

#include "Wnd/RichEdit.h"
#include "Wnd/SystemMetrics.h"
#include "Wnd/ToolkitTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>

using namespace UnsupTest;
using namespace WndTest;
using NObj::CRect;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

// The "EditBkColor" of the view, 0x00BBGGRR.
constexpr uint32_t kEditBack = 0x00E1FFFF;

// What the editors asked of the view.
class CRecordingHost : public IFieldEditorHost {
public:
    void PlayRefusalSound() override { ++sounds; }
    void SelectNextField(bool previous) override { moves += previous ? '<' : '>'; }
    int sounds = 0;
    std::string moves;
};

// A page of fields on an undo stack; the messages are the resource modules'.
class CPage {
public:
    CPage() { layout->SetUndoStack(stack); }
    ~CPage() { layout->SetUndoStack(nullptr); }
    // A copy of a new field of the kind, at the end.
    CShellBlock* Add(int kind, const char16_t* name)
    {
        NObj::CPtr<CShellBlock> prototype = CreateBlockOfKind(kind, nullptr);
        prototype->SetName(CUnicodeString(name));
        CShellBlocks* blocks = layout->GetShellBlocks();
        return dynamic_cast<CShellBlock*>(blocks->InsertCopy(prototype, blocks->Size()));
    }
    int Steps() const { return FormTesting::CountSteps(stack); }

    NObj::CPtr<CFormLayout> layout = new CFormLayout;
    NObj::CPtr<CUndoStack> stack = new CUndoStack;
};

// A view-sized parent and a page of our own fields.
class FieldEdit : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        LoadDejaVu();
        view.resize(400, 300);
        view.show();
    }
    // The host's queued requests.
    static void Settle() { QCoreApplication::processEvents(); }

    template <class T>
    T* Add(int kind, const char16_t* name)
    {
        auto* field = dynamic_cast<T*>(page.Add(kind, name));
        if (auto* format = dynamic_cast<IFormatInfo*>(static_cast<IBlock*>(field))) {
            format->SetFontName(CUnicodeString(u"DejaVu Sans"));
            format->SetFontSize(12);
        }
        return field;
    }
    CFormTextBlock* TextField(int cells, int rows)
    {
        CFormTextBlock* field = Add<CFormTextBlock>(BLOCK_TEXT, u"Name");
        field->SetHasCellsMarking(cells ? 1 : 0);
        if (cells)
            field->SetCellsInRowCount(cells);
        field->SetHasMultipleRows(rows > 1 ? 1 : 0);
        if (rows > 1)
            field->SetRowsCount(rows);
        return field;
    }
    CFormTextBlock* ListField(int mode, std::initializer_list<const char16_t*> items, bool sorted = false)
    {
        CFormTextBlock* field = TextField(0, 1);
        CStrings list;
        for (const char16_t* item : items)
            list.Add(CUnicodeString(item));
        field->SetListItems(list);
        field->SetSortList(sorted ? 1 : 0);
        field->SetUseListMode(mode);
        return field;
    }
    QWidget view;
    CPage page;
    CRecordingHost host;
};

// ---- text fields ---------------------------------------------------------------------

class TextEdit : public FieldEdit {
protected:
    CTextFieldEdit* Open(IBlock* field, CRect box = CRect(10, 10, 210, 40))
    {
        auto* edit = new CTextFieldEdit(field, box, &view, -1, &host);
        // As the view does: the edit background, then the zoom.
        edit->SetBackColor(kEditBack);
        edit->SetScale(1, 1);
        return edit;
    }
    static Wnd::RichEdit* Window(CTextFieldEdit* edit) { return edit->GetSafeHwnd(); }
    static int Caret(CTextFieldEdit* edit)
    {
        int start = 0, end = 0;
        edit->GetSel(start, end);
        return start;
    }
};

TEST_F(TextEdit, CellsLimitTypingAndPasting)
{
    CFormTextBlock* field = TextField(5, 1);
    CTextFieldEdit* edit = Open(field);
    QTest::keyClicks(Window(edit), "abcdefg");
    EXPECT_EQ(Text(edit->GetText()), u"abcde");
    EXPECT_EQ(Text(field->GetText()), u"abcde");

    edit->SetText(CUnicodeString());
    EXPECT_EQ(Text(field->GetText()), u"");
    QApplication::clipboard()->setText("123456789");
    edit->Paste();
    EXPECT_EQ(Text(field->GetText()), u"12345");
    Settle();
    EXPECT_EQ(host.sounds, 0);
    delete Window(edit);
}

TEST_F(TextEdit, EnterBeyondTheRowsIsRefusedInPlace)
{
    CFormTextBlock* field = TextField(0, 2);
    CTextFieldEdit* edit = Open(field, CRect(10, 10, 210, 70));
    QTest::keyClicks(Window(edit), "ab");
    QTest::keyClick(Window(edit), Qt::Key_Return);
    QTest::keyClicks(Window(edit), "cd");
    EXPECT_EQ(Text(field->GetText()), u"ab\r\ncd");
    QTest::keyClick(Window(edit), Qt::Key_Return);
    EXPECT_EQ(Text(edit->GetText()), u"ab\r\ncd");
    EXPECT_EQ(Text(field->GetText()), u"ab\r\ncd");
    EXPECT_EQ(Caret(edit), 5);
    Settle();
    EXPECT_EQ(host.sounds, 1);

    // A single row ignores Enter as a single-line control does.
    CFormTextBlock* single = TextField(0, 1);
    CTextFieldEdit* one = Open(single);
    QTest::keyClicks(Window(one), "xy");
    QTest::keyClick(Window(one), Qt::Key_Return);
    EXPECT_EQ(Text(single->GetText()), u"xy");
    Settle();
    EXPECT_EQ(host.sounds, 1);
    delete Window(edit);
    delete Window(one);
}

TEST_F(TextEdit, ALetterInANumberIsRefusedWhereItWasTyped)
{
    auto* number = Add<CFormNumberBlock>(BLOCK_NUMBER, u"Sum");
    CTextFieldEdit* edit = Open(number);
    QTest::keyClicks(Window(edit), "12");
    EXPECT_EQ(Text(number->GetText()), u"12");
    edit->SetSel(1, 1);
    QTest::keyClicks(Window(edit), "x");
    EXPECT_EQ(Text(edit->GetText()), u"12");
    EXPECT_EQ(Caret(edit), 1);
    Settle();
    EXPECT_EQ(host.sounds, 1);

    // Closing makes what the field holds its editing text.
    number->GetEditingText() = CUnicodeString(u"old");
    delete Window(edit);
    EXPECT_EQ(Text(number->GetEditingText()), u"12");
}

TEST_F(TextEdit, AnUndoOfThePageShowsWithoutASound)
{
    CFormTextBlock* field = TextField(0, 1);
    field->SetText(CUnicodeString(u"Jonas"), 0);
    CTextFieldEdit* edit = Open(field);
    EXPECT_EQ(Text(edit->GetText()), u"Jonas");
    QTest::keyClick(Window(edit), Qt::Key_End);
    QTest::keyClicks(Window(edit), "as");
    EXPECT_EQ(Text(field->GetText()), u"Jonasas");
    ASSERT_TRUE(edit->CanUndo());
    edit->Undo();
    EXPECT_NE(Text(field->GetText()), u"Jonasas");
    EXPECT_EQ(Text(edit->GetText()), Text(field->GetText()));
    edit->Redo();
    EXPECT_EQ(Text(field->GetText()), u"Jonasas");
    EXPECT_EQ(Text(edit->GetText()), u"Jonasas");
    // The undo shortcut undoes the page, not keystrokes.
    QTest::keyClick(Window(edit), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Text(field->GetText()), u"Jonasas");
    EXPECT_EQ(Text(edit->GetText()), Text(field->GetText()));
    Settle();
    EXPECT_EQ(host.sounds, 0);
    delete Window(edit);
}

TEST_F(TextEdit, TheFontFollowsTheScale)
{
    const struct {
        int points, num, den, shown;
    } cases[] = {{12, 3, 2, 18}, {12, 5, 4, 15}, {10, 1, 3, 3}, {9, 1, 3, 3}, {12, 1, 1, 12}};
    for (const auto& c : cases) {
        CFormTextBlock* field = TextField(0, 1);
        field->SetFontSize(c.points);
        field->SetAttributes(FORMAT_BOLD | FORMAT_ITALIC, FORMAT_BOLD | FORMAT_ITALIC);
        CTextFieldEdit* edit = Open(field);
        edit->SetScale(c.num, c.den);
        EXPECT_EQ(edit->GetFontSize(), c.shown) << c.points << " at " << c.num << "/" << c.den;
        EXPECT_EQ(Text(edit->GetFontName()), u"DejaVu Sans");
        EXPECT_EQ(edit->GetFontEffects() & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), CFE_BOLD | CFE_ITALIC);
        delete Window(edit);
    }
    // The same ratio written otherwise refreshes nothing.
    CFormTextBlock* field = TextField(0, 1);
    CTextFieldEdit* edit = Open(field);
    edit->SetScale(1, 2);
    EXPECT_EQ(edit->GetFontSize(), 6);
    edit->SetFontSize(30);
    edit->SetScale(2, 4);
    EXPECT_EQ(edit->GetFontSize(), 30);
    edit->SetScale(3, 4);
    EXPECT_EQ(edit->GetFontSize(), 9);
    delete Window(edit);
}

TEST_F(TextEdit, SeveralRowsAreEditedFromTheTop)
{
    CFormTextBlock* rows = TextField(0, 2);
    rows->SetVerticalAlignment(ALIGN_BOTTOM);
    rows->SetText(CUnicodeString(u"Ąžuolas\r\nŠilas"), 0);
    CFormTextBlock* single = TextField(0, 1);
    single->SetVerticalAlignment(ALIGN_BOTTOM);
    single->SetText(CUnicodeString(u"a"), 0);
    const CRect box(10, 10, 210, 110);
    CTextFieldEdit* top = Open(rows, box);
    CTextFieldEdit* bottom = Open(single, box);
    EXPECT_LE(top->GetFormattingRect().top, 2);
    EXPECT_GT(bottom->GetFormattingRect().top, 40);
    const QImage shot = Window(top)->grab().toImage();
    SaveShot(shot, "TextFieldEditRows");
    // The edit background behind the text and around it.
    EXPECT_EQ(shot.pixelColor(shot.width() - 10, shot.height() - 10).rgb(), Wnd::ColorFromRef(kEditBack).rgb());
    delete Window(top);
    delete Window(bottom);
}

// Each accepted keystroke places the text again: it grows to the left and
// its right end stays where the field's right edge puts it.
TEST_F(TextEdit, ARightAlignedTextStaysRightAlignedWhileTyping)
{
    CFormTextBlock* field = TextField(0, 1);
    field->SetHorizontalAlignment(ALIGN_RIGHT);
    CTextFieldEdit* edit = Open(field);
    const int width = Window(edit)->width();
    QTest::keyClicks(Window(edit), "ab");
    const CRect two = edit->GetFormattingRect();
    QTest::keyClicks(Window(edit), "cdef");
    const CRect six = edit->GetFormattingRect();
    EXPECT_EQ(Text(field->GetText()), u"abcdef");
    EXPECT_GT(two.left, width / 2);
    EXPECT_GE(two.right, width - 10);
    EXPECT_EQ(six.right, two.right);
    EXPECT_LT(six.left, two.left);
    EXPECT_EQ(Caret(edit), 6);
    delete Window(edit);
}

TEST_F(TextEdit, TabGoesToTheView)
{
    CFormTextBlock* field = TextField(0, 1);
    CTextFieldEdit* edit = Open(field);
    QTest::keyClick(Window(edit), Qt::Key_Tab);
    QTest::keyClick(Window(edit), Qt::Key_Backtab, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(host.moves, "><");
    EXPECT_EQ(Text(field->GetText()), u"");
    delete Window(edit);
}

// ---- list fields ---------------------------------------------------------------------

// The application with the script host's form open: a pick or a typed
// change runs the field's change handler in it.
class ListEdit : public FieldEdit {
protected:
    void SetUp() override
    {
        FieldEdit::SetUp();
        // The samples' base profile.
        environment.Set("PAPERLY_COMMON_APPDATA", std::string(PROGRAM_DIR) + "/Samples/Common");
        shell = std::make_unique<CPaperlyApp>();
        GetEventManager().RemoveAllHandlers();
        const std::filesystem::path form = NObj::Testing::TestFolder() / "Scripted.mptd";
        std::filesystem::copy_file(SCRIPTED_FORM, form, std::filesystem::copy_options::overwrite_existing);
        document = shell->OpenDocumentFile(NObj::Testing::U(form.string()));
        ASSERT_NE(document, nullptr);
    }
    void TearDown() override
    {
        GetEventManager().RemoveAllHandlers();
        shell.reset();
        FieldEdit::TearDown();
    }
    IBlock* DocumentField(const char16_t* name)
    {
        return FindBlockByName(document->GetFormFile().GetDocumentPage(0).GetLayout()->GetBlocks(),
                               CUnicodeString(name));
    }
    CListFieldEdit* Open(IBlock* field, CRect box = CRect(10, 10, 130, 36))
    {
        auto* edit = new CListFieldEdit(field, box, &view, -1, &host);
        edit->SetBackColor(kEditBack);
        edit->SetScale(1, 1);
        return edit;
    }
    // A click on item i of the open list.
    static void Pick(CListFieldEdit* edit, int i)
    {
        edit->showPopup();
        QAbstractItemView* list = edit->view();
        const QRect item = list->visualRect(list->model()->index(i, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }
    static std::u16string Shown(CListFieldEdit* edit)
    {
        if (edit->lineEdit()) {
            EXPECT_EQ(Text(Unsup::FromQt(edit->lineEdit()->text())), Text(edit->GetShownText()));
        }
        return Text(edit->GetShownText());
    }

    ShellTesting::CScopedEnvironment environment;
    std::unique_ptr<CPaperlyApp> shell;
    CDocumentCore* document = nullptr;
};

TEST_F(ListEdit, CodesAndDescriptionsShowInTwoColumnsAndAPickStoresTheCode)
{
    CFormTextBlock* field = ListField(LIST_USE_ONLY, {u"12;Vilnius", u"37;Kaunas"});
    CListFieldEdit* edit = Open(field);
    EXPECT_EQ(Text(GetListRowText(edit->GetItems()[0], true)), u"12\t\u2013\tVilnius");
    EXPECT_EQ(Text(GetListRowText(edit->GetItems()[1], false)), u"37");
    edit->showPopup();
    // Both columns fit the open list.
    const QFontMetrics metrics(edit->view()->font());
    const int needed = 1 + edit->GetColumns().firstColumnWidth + metrics.horizontalAdvance(QString::fromUtf16(u"\u2013 Vilnius"));
    EXPECT_GE(edit->view()->window()->width(), needed);
    EXPECT_GE(edit->GetColumns().firstColumnWidth, metrics.horizontalAdvance("37") + 2);
    SaveShot(edit->view()->window()->grab().toImage(), "ListFieldEditOpen");
    edit->hidePopup();

    Pick(edit, 1);
    EXPECT_EQ(Text(field->GetText()), u"37");
    EXPECT_FALSE(edit->view()->isVisible());
    const QImage closed = edit->grab().toImage();
    SaveShot(closed, "ListFieldEditClosed");
    // The closed box shows the code as the page would: ink, and no room for a town.
    const QRect ink = InkBox(closed.copy(3, 3, 60, closed.height() - 6), Wnd::ColorFromRef(kEditBack).rgb());
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.width(), metrics.horizontalAdvance("37") * 3);
    // Shown again, at another zoom, the code still selects its item.
    edit->SetScale(2, 1);
    EXPECT_EQ(Shown(edit), u"37");
    EXPECT_EQ(edit->currentIndex(), 1);
    delete edit;
}

TEST_F(ListEdit, APickStoresTheTrimmedCode)
{
    const struct {
        const char16_t* item;
        const char16_t* stored;
    } cases[] = {{u";x", u";x"}, {u" 1 ;w", u"1"}, {u" plain ", u"plain"}, {u"12;Vilnius;Old", u"12"}};
    for (const auto& c : cases) {
        CFormTextBlock* field = ListField(LIST_USE, {c.item});
        CListFieldEdit* edit = Open(field);
        Pick(edit, 0);
        EXPECT_EQ(Text(field->GetText()), c.stored) << Text(CUnicodeString(c.item)).size();
        EXPECT_EQ(Shown(edit), c.stored);
        delete edit;
    }
}

TEST_F(ListEdit, TheSortedFlagSortsAndLineBreaksLoseTheirReturns)
{
    CFormTextBlock* sorted = ListField(LIST_USE, {u"b", u"C", u"a", u"B"}, true);
    CListFieldEdit* edit = Open(sorted);
    std::vector<std::u16string> shown;
    for (int i = 0; i < edit->count(); ++i)
        shown.push_back(Text(Unsup::FromQt(edit->itemText(i))));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"B", u"C", u"a", u"b"}));
    delete edit;

    CFormTextBlock* lines = ListField(LIST_USE, {u"one\ntwo", u"x"});
    lines->SetHasMultipleRows(1);
    lines->SetRowsCount(2);
    ASSERT_TRUE(lines->SetText(CUnicodeString(u"one\r\ntwo"), 0));
    edit = Open(lines);
    EXPECT_EQ(Shown(edit), u"one\ntwo");
    EXPECT_EQ(edit->currentIndex(), 0); // only the item that equals it
    lines->SetText(CUnicodeString(u"two\r\none"), 0);
    EXPECT_EQ(Shown(edit), u"two\none");
    EXPECT_EQ(edit->currentIndex(), -1);
    delete edit;
}

TEST_F(ListEdit, TypingReachesTheFieldAtOnceWithTheListClosed)
{
    CFormTextBlock* field = ListField(LIST_USE, {u"12;Vilnius", u"37;Kaunas"});
    CListFieldEdit* edit = Open(field);
    QTest::keyClicks(edit->lineEdit(), "K");
    EXPECT_FALSE(edit->view()->isVisible());
    EXPECT_EQ(Text(field->GetText()), u"K");
    QTest::keyClicks(edit->lineEdit(), "l");
    EXPECT_EQ(Text(field->GetText()), u"Kl");
    SaveShot(edit->grab().toImage(), "ListFieldEditTyped");
    delete edit;
}

TEST_F(ListEdit, CellsLimitTyping)
{
    const struct {
        int cells, rows, limit;
    } cases[] = {{6, 1, 6}, {6, 2, 12}};
    for (const auto& c : cases) {
        CFormTextBlock* field = ListField(LIST_USE, {u"a"});
        field->SetHasCellsMarking(1);
        field->SetCellsInRowCount(c.cells);
        field->SetHasMultipleRows(c.rows > 1);
        field->SetRowsCount(c.rows);
        CListFieldEdit* edit = Open(field);
        QTest::keyClicks(edit->lineEdit(), "abcdefghijklmnop");
        EXPECT_EQ(edit->lineEdit()->text().size(), c.limit) << c.rows;
        delete edit;
    }
}

TEST_F(ListEdit, TheWheelClosesTheOpenList)
{
    CFormTextBlock* field = ListField(LIST_USE_ONLY, {u"a", u"b", u"c"});
    CListFieldEdit* edit = Open(field);
    edit->showPopup();
    ASSERT_TRUE(edit->view()->isVisible());
    QWidget* list = edit->view()->viewport();
    QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    EXPECT_FALSE(edit->view()->isVisible());
    EXPECT_EQ(Text(field->GetText()), u"");
    delete edit;
}

TEST_F(ListEdit, TheChangeHandlerRunsAfterAcceptedChangesOnly)
{
    // Amount on General, a number of two decimals, offered with a list; the
    // handler counts its runs in Remark.
    document->GetFormFile().SetScript(CUnicodeString(
        u"Sub OnAmount\r\n  Set F = Form.Pages.Item(1).Fields\r\n"
        u"  F.ItemByName(\"Remark\").SetCheckValue F.ItemByName(\"Remark\").Value & \"+\"\r\n"
        u"End Sub\r\n"));
    GetEventManager().AddHandler(CUnicodeString(u"OnAmount"), CUnicodeString(u"General"), CUnicodeString(u"Amount"),
                                 0);
    IBlock* amount = DocumentField(u"Amount");
    IBlock* remark = DocumentField(u"Remark");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(remark, nullptr);
    CStrings items;
    items.Add(CUnicodeString(u"5;five"));
    items.Add(CUnicodeString(u"7;seven"));
    auto* list = dynamic_cast<IFormListBlock*>(amount);
    list->SetListItems(items);
    list->SetUseListMode(LIST_USE);
    CListFieldEdit* edit = Open(amount);

    Pick(edit, 1);
    EXPECT_EQ(Text(amount->GetText()), u"7");
    EXPECT_EQ(Shown(edit), u"7");
    EXPECT_EQ(Text(remark->GetText()), u"+");

    // No item: the field empties, the handler runs once.
    edit->setCurrentIndex(-1);
    edit->OnSelChange();
    EXPECT_EQ(Text(amount->GetText()), u"");
    EXPECT_EQ(Text(remark->GetText()), u"++");

    QTest::keyClicks(edit->lineEdit(), "12");
    EXPECT_EQ(Text(amount->GetText()), u"12");
    EXPECT_EQ(Text(remark->GetText()), u"++++");

    // A letter the number refuses does not stay, and runs nothing.
    edit->lineEdit()->setCursorPosition(1);
    QTest::keyClicks(edit->lineEdit(), "x");
    EXPECT_EQ(Text(amount->GetText()), u"12");
    EXPECT_EQ(Shown(edit), u"12");
    EXPECT_EQ(edit->lineEdit()->cursorPosition(), 1);
    EXPECT_EQ(Text(remark->GetText()), u"++++");
    Settle();
    EXPECT_EQ(host.sounds, 1);

    // A field of no page of the document runs nothing.
    CFormTextBlock* own = ListField(LIST_USE, {u"a"});
    CListFieldEdit* other = Open(own);
    Pick(other, 0);
    EXPECT_EQ(Text(own->GetText()), u"a");
    EXPECT_EQ(Text(remark->GetText()), u"++++");
    delete other;
    delete edit;
}

TEST_F(ListEdit, TheEditCommandsAskTheTypedText)
{
    CFormTextBlock* field = ListField(LIST_USE, {u"a"});
    CListFieldEdit* edit = Open(field);
    EXPECT_FALSE(edit->CanSelectAll());
    EXPECT_FALSE(edit->CanUndo());
    QTest::keyClicks(edit->lineEdit(), "ab");
    EXPECT_TRUE(edit->CanUndo());
    EXPECT_FALSE(edit->CanRedo());
    EXPECT_TRUE(edit->CanSelectAll());
    edit->lineEdit()->selectAll();
    EXPECT_FALSE(edit->CanSelectAll());
    QApplication::clipboard()->setText("x");
    EXPECT_TRUE(edit->CanPaste());
    QApplication::clipboard()->clear();
    EXPECT_FALSE(edit->CanPaste());
    delete edit;
}

TEST_F(ListEdit, AModeWithoutAListIsAnInternalError)
{
    CFormTextBlock* field = ListField(LIST_DONT_USE, {u"a"});
    EXPECT_TRUE(RaisesInternalError([&] { new CListFieldEdit(field, CRect(0, 0, 50, 20), &view, -1, &host); }));
}

// ---- date fields ---------------------------------------------------------------------

class DateEdit : public FieldEdit {
protected:
    CFormDateBlock* DateField(const char16_t* pattern)
    {
        auto* field = Add<CFormDateBlock>(BLOCK_DATE, u"When");
        field->SetDateFormat(CUnicodeString(pattern));
        return field;
    }
    CDateFieldEdit* Open(IBlock* field)
    {
        auto* edit = new CDateFieldEdit(field, CRect(10, 10, 190, 40), &view, -1, &host);
        edit->SetScale(1, 1);
        return edit;
    }
    static NObj::SYSTEMTIME Date(int year, int month, int day)
    {
        NObj::SYSTEMTIME date{};
        date.wYear = uint16_t(year);
        date.wMonth = uint16_t(month);
        date.wDay = uint16_t(day);
        return date;
    }
};

TEST_F(DateEdit, ThePictureIsTheDisplayFormat)
{
    CFormDateBlock* field = DateField(u"dd.MM.yyyy");
    field->SetDate(Date(2004, 3, 5), 0);
    CDateFieldEdit* edit = Open(field);
    EXPECT_EQ(edit->text(), "05.03.2004");
    SaveShot(edit->grab().toImage(), "DateFieldEdit");
    delete edit;
}

TEST_F(DateEdit, TheCalendarSpeaksTheInterfaceLanguageAndTheFieldTheUsersLocale)
{
    CFormDateBlock* field = DateField(u"dd.MM.yyyy");
    field->SetDate(Date(2004, 3, 5), 0);
    const Wnd::ToolkitTexts lithuanian(QStringLiteral("lt"));
    CDateFieldEdit* edit = Open(field);
    EXPECT_EQ(edit->calendarWidget()->locale().language(), QLocale::Lithuanian);
    EXPECT_EQ(edit->calendarWidget()->locale().firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(edit->locale(), QLocale());
    EXPECT_EQ(edit->text(), "05.03.2004");
    delete edit;
}

TEST_F(DateEdit, AYearMonthFieldKeepsWhatItsFormatStores)
{
    CFormDateBlock* field = DateField(u"yyyy.MM");
    field->SetDate(Date(2004, 3, 1), 0);
    CDateFieldEdit* edit = Open(field);
    EXPECT_EQ(edit->text(), "2004.03");
    // A pick in the calendar hands the whole date.
    edit->calendarWidget()->setSelectedDate(QDate(2006, 7, 19));
    emit edit->calendarWidget()->clicked(QDate(2006, 7, 19));
    EXPECT_EQ(field->GetDate().wYear, 2006);
    EXPECT_EQ(field->GetDate().wMonth, 7);
    EXPECT_EQ(field->GetDate().wDay, 1);
    EXPECT_EQ(edit->text(), "2006.07");
    // One editor's changes undo in one step.
    edit->setDate(QDate(2007, 1, 1));
    page.stack->Undo();
    EXPECT_EQ(field->GetDate().wYear, 2004);
    EXPECT_EQ(edit->text(), "2004.03");
    delete edit;
}

TEST_F(DateEdit, TheScaleSetsTheDateFontNotTheCalendars)
{
    CFormDateBlock* field = DateField(u"dd.MM.yyyy");
    field->SetDate(Date(2004, 3, 5), 0);
    CDateFieldEdit* edit = Open(field);
    const QFont calendar = edit->calendarWidget()->font();
    const int made = edit->GetFontsMade();
    const int height = QFontInfo(edit->font()).pixelSize();
    edit->Refresh();
    edit->Refresh();
    EXPECT_EQ(edit->GetFontsMade(), made);
    edit->SetScale(2, 1);
    EXPECT_EQ(edit->GetFontsMade(), made + 1);
    edit->SetScale(4, 2);
    edit->Refresh();
    EXPECT_EQ(edit->GetFontsMade(), made + 1);
    EXPECT_NEAR(QFontInfo(edit->font()).pixelSize(), 2 * height, 1);
    edit->resize(360, 60);
    SaveShot(edit->grab().toImage(), "DateFieldEditDouble");
    SaveShot(edit->calendarWidget()->grab().toImage(), "DateFieldEditCalendar");
    EXPECT_EQ(edit->calendarWidget()->font().toString(), calendar.toString());
    EXPECT_EQ(QFontInfo(edit->calendarWidget()->font()).pixelSize(), QFontInfo(calendar).pixelSize());
    edit->SetScale(1, 1);
    EXPECT_EQ(edit->GetFontsMade(), made + 2);
    EXPECT_EQ(QFontInfo(edit->font()).pixelSize(), height);

    edit->SetBackColor(0x00CCFFFF);
    EXPECT_EQ(edit->calendarWidget()->palette().color(QPalette::Base), Wnd::ColorFromRef(0x00CCFFFF));
    // Erased with it: the left of the right-aligned date.
    const QImage erased = edit->grab().toImage();
    EXPECT_EQ(erased.pixelColor(erased.width() - 40, 4).rgb(), Wnd::ColorFromRef(0x00CCFFFF).rgb());
    SaveShot(erased, "DateFieldEditBackground");
    delete edit;
}

TEST_F(DateEdit, ADateThatCannotBeShownShowsTodayAndStaysInTheField)
{
    ShellTesting::SetLocalClock(2024, 12, 3, 9, 5, 7);
    for (const NObj::SYSTEMTIME& stored : {Date(2004, 2, 31), Date(2004, 0, 5), Date(0, 0, 0)}) {
        CFormDateBlock* field = DateField(u"dd.MM.yyyy");
        field->SetDate(stored, 0);
        const int steps = page.Steps();
        CDateFieldEdit* edit = Open(field);
        EXPECT_EQ(edit->text(), "03.12.2024");
        edit->Refresh();
        EXPECT_EQ(field->GetDate().wMonth, stored.wMonth);
        EXPECT_EQ(field->GetDate().wDay, stored.wDay);
        EXPECT_EQ(page.Steps(), steps);
        // The user's own change is written.
        edit->setDate(QDate(2024, 12, 4));
        EXPECT_EQ(field->GetDate().wDay, 4);
        EXPECT_EQ(field->GetDate().wMonth, 12);
        delete edit;
    }
    // Today is taken by a pick of it or by Enter, not by leaving.
    const struct {
        const char* what;
        std::function<void(CDateFieldEdit*)> take;
        bool taken;
    } ways[] = {
        {"pick", [](CDateFieldEdit* edit) { emit edit->calendarWidget()->clicked(QDate(2024, 12, 3)); }, true},
        {"Enter", [](CDateFieldEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }, true},
        {"Tab", [](CDateFieldEdit* edit) { QTest::keyClick(edit, Qt::Key_Tab); }, false},
    };
    for (const auto& w : ways) {
        CFormDateBlock* field = DateField(u"dd.MM.yyyy");
        CDateFieldEdit* edit = Open(field);
        w.take(edit);
        EXPECT_EQ(Text(field->GetText()).empty(), !w.taken) << w.what;
        if (w.taken) {
            EXPECT_EQ(field->GetDate().wDay, 3) << w.what;
        }
        delete edit;
    }
    NObj::SystemSeam::SetClock(nullptr);
}

// ---- checkmark fields ----------------------------------------------------------------

class CheckmarkEdit : public FieldEdit {
protected:
    CCheckmarkFieldEdit* Open(IBlock* field, CRect box)
    {
        auto* edit = new CCheckmarkFieldEdit(field, box, &view, -1, &host);
        edit->SetBackColor(0x00FFFFFF);
        return edit;
    }
};

TEST_F(CheckmarkEdit, TheSymbolLiesInsideTheEdges)
{
    auto* field = Add<CFormCheckmarkBlock>(BLOCK_CHECKMARK, u"Yes");
    for (int symbol : {SYMBOL_CHECKMARK, SYMBOL_CROSS, SYMBOL_FILLED_SQUARE, SYMBOL_FILLED_CIRCLE}) {
        field->SetSymbol(symbol);
        field->SetChecked(1);
        CCheckmarkFieldEdit* edit = Open(field, CRect(10, 10, 30, 30));
        const QImage image = edit->grab().toImage();
        SaveShot(image, ("CheckmarkFieldEdit" + std::to_string(symbol)).c_str());
        // Inside the 2-pixel edges only the 14 × 14 area is inked.
        const QImage inside = image.copy(2, 2, 16, 16);
        const QRect ink = InkBox(inside);
        EXPECT_FALSE(ink.isEmpty()) << symbol;
        EXPECT_TRUE(QRect(1, 1, 14, 14).contains(ink)) << symbol;
        delete edit;
    }
    // Too small for a symbol: the edge alone, checked or not.
    CCheckmarkFieldEdit* tiny = Open(field, CRect(10, 10, 12, 12));
    const QImage checked = tiny->grab().toImage();
    field->SetChecked(0);
    EXPECT_EQ(checked.size(), QSize(2, 2));
    EXPECT_EQ(tiny->grab().toImage(), checked);
    delete tiny;
}

TEST_F(CheckmarkEdit, AClickTogglesAndAnUndoRepaints)
{
    auto* field = Add<CFormCheckmarkBlock>(BLOCK_CHECKMARK, u"Yes");
    CCheckmarkFieldEdit* edit = Open(field, CRect(10, 10, 30, 30));
    const int steps = page.Steps();
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(field->GetChecked(), 1);
    EXPECT_EQ(page.Steps(), steps + 1);
    EXPECT_FALSE(InkBox(edit->grab().toImage().copy(2, 2, 16, 16)).isEmpty());
    page.stack->Undo();
    EXPECT_EQ(field->GetChecked(), 0);
    EXPECT_TRUE(InkBox(edit->grab().toImage().copy(2, 2, 16, 16)).isEmpty());
    delete edit;
}

TEST_F(CheckmarkEdit, AClickOnAGroupMemberLeavesTheOthersUnchecked)
{
    CFormCheckmarkBlock* members[3];
    const char16_t* names[] = {u"A", u"B", u"C"};
    for (int i = 0; i < 3; ++i)
        members[i] = Add<CFormCheckmarkBlock>(BLOCK_CHECKMARK, names[i]);
    auto* group = dynamic_cast<IFormRadioGroupBlock*>(page.Add(BLOCK_RADIO_GROUP, u"Pick"));
    ASSERT_NE(group, nullptr);
    for (CFormCheckmarkBlock* member : members)
        group->AddItem(member);
    CCheckmarkFieldEdit* edit = Open(members[1], CRect(10, 10, 30, 30));
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(members[1]->GetChecked(), 1);
    EXPECT_EQ(members[0]->GetChecked(), 0);
    EXPECT_EQ(members[2]->GetChecked(), 0);
    EXPECT_EQ(group->GetValue(), 2);
    delete edit;
}

TEST_F(CheckmarkEdit, AFieldOfAnotherKindIsAnInternalError)
{
    CFormTextBlock* text = TextField(0, 1);
    EXPECT_TRUE(RaisesInternalError([&] { new CCheckmarkFieldEdit(text, CRect(0, 0, 20, 20), &view, -1, &host); }));
    EXPECT_TRUE(RaisesInternalError([&] { new CDateFieldEdit(text, CRect(0, 0, 20, 20), &view, -1, &host); }));
}

} // namespace
