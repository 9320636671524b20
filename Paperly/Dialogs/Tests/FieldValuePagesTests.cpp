// The number, list, date, checkmark, checkmark group and check pages of the
// field property sheet: their logic without a window, and each page in the
// real sheet over a format context, driven as the user drives it.

#include "DialogTestSupport.h"
#include "FieldSheetTestSupport.h"

#include "FieldCheckPages.h"
#include "FieldPagesLogic.h"
#include "FieldValuePages.h"

#include "DateFormat.h"
#include "FileDialogExt.h"
#include "FolderDialog.h"
#include "FormatExchange.h"
#include "FormNumberBlock.h"
#include "ShellLayoutSupport.h"
#include "WindowAdapters.h"

#include "Wnd/Controls.h"
#include "Wnd/FileDialog.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTest>

#include <string>
#include <vector>

using namespace DialogTesting;
using NObj::CUnicodeString;

namespace {

// Puts a bar before each value but the first, so a trailing empty value stays visible: "a", "b"
// and "" give "a|b|". An empty list and a list of one empty string both give "", which is why the
// file test compares the count as well.
std::string Joined(const CStrings& values)
{
    std::string text;
    for (int i = 0; i < values.Size(); ++i)
        text += (i ? "|" : "") + Text(values[i]);
    return text;
}

// Writes the low byte of each unit first, the order announced by the mark FF FE. U+017D becomes 7D
// 01.
std::string Utf16Bytes(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

// The remaining members stay zero. A SYSTEMTIME that is zero throughout serves in these tests as
// the empty date, so a real day must come from here.
NObj::SYSTEMTIME Day(int year, int month, int day)
{
    NObj::SYSTEMTIME date{};
    date.wYear = uint16_t(year);
    date.wMonth = uint16_t(month);
    date.wDay = uint16_t(day);
    return date;
}

} // namespace

// ---------------------------------------------------------------- without a window

TEST(FieldValueFile, ValuesEndAtLineFeedsLosingOnlyACarriageReturn)
{
    // The bytes begin 7D 01 65 00. Read as 8-bit text they are "}", the character 1 and "e", and
    // then the NUL ends the text, hence the single value expected without the mark. In that
    // expected literal "e" stands apart because it is a hex digit and would otherwise be taken
    // into the \x01 escape.
    const std::string utf16 = Utf16Bytes(u"\u017Demė\r\n");
    const struct {
        const char* file;
        // A std::string, because the bytes may contain NUL. The last case passes its length 5
        // explicitly, since construction from the bare literal would stop after "a" and test
        // nothing behind the NUL.
        std::string bytes;
        const char* values;
        int count;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", "a|b|", 3},
        {"bare LF", "a\nb", "a|b", 2},
        {"final LF", "x\n", "x|", 2},
        {"UTF-16 with its mark", "\xFF\xFE" + utf16, "Žemė|", 2},
        // Without the mark the same bytes are 8-bit text, up to the first NUL.
        {"UTF-16 without its mark", utf16, "}\x01" "e", 1},
        {"empty", "", "", 0},
        {"NUL", std::string("a\0b\nc", 5), "a", 1},
    };
    for (const auto& c : cases) {
        const CStrings values = ValuesFromFileBytes(c.bytes);
        EXPECT_EQ(Joined(values), c.values) << c.file;
        EXPECT_EQ(values.Size(), c.count) << c.file;
    }
}

TEST(FieldValueList, AddingKeepsValuesUniqueAndDeletingSelectsTheNextOrTheNewLast)
{
    CStrings values;
    for (const char16_t* value : {u"a", u"b", u"c"})
        values.Add(value);
    // The result is the index to select. Adding the listed "b" gives 2, the last value, not 1
    // where "b" stands; "B" differs by case, so it is appended and gives its own index 3.
    EXPECT_EQ(AddListValue(values, u"b"), 2);
    EXPECT_EQ(AddListValue(values, u"B"), 3);
    EXPECT_EQ(Joined(values), "a|b|c|B");
    // Deleting "b" at 1 leaves a|c|B and selects 1, where "c" has moved up. Deleting "B" at 2
    // leaves no value at that index, so the selection falls back to 1, the new last.
    EXPECT_EQ(DeleteListValue(values, 1), 1);
    EXPECT_EQ(DeleteListValue(values, 2), 1);
    EXPECT_EQ(Joined(values), "a|c");
    const struct {
        // A selection of -1 means that nothing is selected, and then neither move is possible. A
        // single value is first and last at once, so it cannot move either.
        int selected, count;
        bool up, down;
    } moves[] = {{-1, 3, false, false}, {0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}, {0, 1, false, false}};
    for (const auto& m : moves) {
        EXPECT_EQ(CanMoveUp(m.selected, m.count), m.up) << m.selected << " of " << m.count;
        EXPECT_EQ(CanMoveDown(m.selected, m.count), m.down) << m.selected << " of " << m.count;
    }
}

TEST(FieldCheckLogic, RangesFailOnTheirEditAndEmptyEndsNever)
{
    const struct {
        const char16_t *from, *to;
        const NObj::CMessage* message;
        // Tells which edit is at fault, and so where the focus belongs. It is compared only when a
        // message is expected; in the passing rows its value has no meaning.
        bool onFrom;
    } numbers[] = {
        {u"", u"12,5", nullptr, true},
        {u"-3", u"", nullptr, true},
        {u"10", u"5", &MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND, true},
        {u"1x", u"5", &MSG_QW_INCORRECT_NUMBER, true},
        {u"1", u"5.5", &MSG_QW_INCORRECT_NUMBER, false},
        {u"5", u"5", nullptr, true},
    };
    for (const auto& c : numbers) {
        // The separator is a comma, so "12,5" is a number and "5.5" is not, which puts that
        // problem on the second edit. Messages are compared by address, so the very same message
        // object must come back.
        const CRangeProblem problem = NumberRangeProblem(c.from, c.to, u",");
        EXPECT_EQ(problem.message, c.message) << Text(c.from) << ".." << Text(c.to);
        if (c.message) {
            EXPECT_EQ(problem.onFrom, c.onFrom) << Text(c.from) << ".." << Text(c.to);
        }
    }
    // Equal days pass, and 31 December 2023 before 1 January 2024 shows that the year counts
    // before the month and day. A zero date at either end leaves that end open.
    const struct {
        NObj::SYSTEMTIME minimum, maximum;
        bool fails;
    } dates[] = {
        {Day(2024, 5, 1), Day(2024, 5, 1), false},
        {Day(2024, 5, 2), Day(2024, 5, 1), true},
        {Day(2023, 12, 31), Day(2024, 1, 1), false},
        {NObj::SYSTEMTIME{}, Day(2024, 5, 1), false},
        {Day(2024, 5, 1), NObj::SYSTEMTIME{}, false},
    };
    for (const auto& c : dates)
        EXPECT_EQ(DateRangeFails(c.minimum, c.maximum), c.fails) << c.minimum.wDay << "/" << c.maximum.wDay;
    // The flag says whether a separator is required. With false an empty one is accepted, as for
    // fields that differ, yet two characters are still refused.
    EXPECT_EQ(NumberSeparatorProblem(u"", true), &MSG_QW_SEPARATOR_LENGTH_MUST_BE_ONE_CHAR);
    EXPECT_EQ(NumberSeparatorProblem(u"", false), nullptr);
    EXPECT_EQ(NumberSeparatorProblem(u",.", false), &MSG_QW_SEPARATOR_LENGTH_MUST_BE_ONE_CHAR);
}

TEST(FieldDateLogic, TheFormatsFollowTheSeparatorAndDigitsAndTypingKeepsOneExtraSeparator)
{
    std::string patterns;
    // Two year digits are asked for, but the year-month format keeps "yyyy". The expected text
    // ends in a space because one follows each pattern.
    for (const CDateFormatItem& item : DateFormatItems(u".", 2))
        patterns += Text(item.pattern) + " ";
    EXPECT_EQ(patterns, "dd.MM.yy MM.dd.yy yy.MM.dd yyyy.MM ");

    // The steps share this vector, so each starts from the list the previous one left. "x" goes in
    // front of the three listed separators and "y" then takes its place instead of making a fifth
    // entry. "./" selects the listed "." at index 2, an empty text keeps the current selection
    // without a refill, and "Y" finds the "y" already there.
    std::vector<CUnicodeString> items = {u"-", u".", u"/"};
    const struct {
        const char16_t* typed;
        int current;
        int select;
        bool refill;
        const char* items;
    } steps[] = {
        {u"x", 1, 0, true, "x - . /"}, {u"y", 0, 0, true, "y - . /"}, {u"./", 0, 2, true, "y - . /"},
        {u"", 2, 2, false, "y - . /"}, {u"Y", 2, 0, true, "y - . /"},
    };
    for (const auto& s : steps) {
        // The 3 is the length of the starting list, so a fourth entry can be told apart as the
        // extra one to be replaced.
        const CSeparatorTyped typed = TypeSeparator(items, s.typed, s.current, 3);
        std::string shown;
        for (const CUnicodeString& item : items)
            shown += std::string(shown.empty() ? "" : " ") + Text(item);
        EXPECT_EQ(typed.select, s.select) << Text(s.typed);
        EXPECT_EQ(typed.refill, s.refill) << Text(s.typed);
        EXPECT_EQ(shown, s.items) << Text(s.typed);
    }
}

TEST(FieldDateLogic, TheDateEditEmptiesOnDeleteAndDropsTypedCharactersInDateModeOnly)
{
    // Delete and Backspace carry the characters 0x7F and 8, yet they must empty the date and not
    // be dropped as typed characters. The left arrow has character 0 and goes on to the edit.
    // Outside date mode the tested keys are left to the edit.
    const struct {
        bool dateMode;
        int key;
        char16_t character;
        TDateEditKey action;
    } cases[] = {
        {true, Qt::Key_Delete, 0x7F, TDateEditKey::empty}, {true, Qt::Key_Backspace, 8, TDateEditKey::empty},
        {true, Qt::Key_A, u'a', TDateEditKey::ignore},     {true, Qt::Key_Left, 0, TDateEditKey::edit},
        {false, Qt::Key_Delete, 0x7F, TDateEditKey::edit}, {false, Qt::Key_A, u'a', TDateEditKey::edit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateEditKeyAction(c.dateMode, c.key, c.character), c.action) << c.key << " " << c.dateMode;
}

// ---------------------------------------------------------------- the pages in the sheet

namespace {

class FieldValuePages : public CFieldSheetTest {
protected:
    void SetUp() override
    {
        CFieldSheetTest::SetUp();
        // A real number block with a comma as its separator, for the selections of one number
        // field. The fixture keeps the pointer, so the block handed to the context lasts through
        // the test.
        number = CreateBlockOfKind(BLOCK_NUMBER, nullptr);
        dynamic_cast<IFormNumberBlock*>(number.Get())->SetDecimalSeparator(u",");
    }

    // One field of the kinds with every property common, only the order locked.
    void OneField(int kinds)
    {
        // Resets the context as well, so a test can call this for each case; whatever it sets
        // itself has to come afterwards.
        OneTextField(context);
        context.kinds = kinds;
        for (int bit = 0; bit <= PROP_SORT_LIST; ++bit)
            context.seen.Set(bit);
        context.uniform = context.seen;
        // Kinds is a bit value: in these tests 1 is a text, 2 a date, 4 a checkmark, 8 a number
        // and 16 a checkmark group. The same separator member serves numbers and dates, so it
        // depends on the kind.
        context.separator = kinds == 8 ? u"," : u".";
        context.digitsAfterSeparator = 2;
        context.listUseMode = 1;
        for (const char16_t* value : {u"a", u"b", u"c"})
            context.listValues.Add(value);
        context.oneField = kinds == 8 ? number.Get() : nullptr;
    }
    // Two fields of the kinds: what only one field has is neither common nor free.
    void TwoFields(int kinds)
    {
        OneField(kinds);
        context.orderText = CUnicodeString();
        // Several fields have no single block to ask, so the pointer set for a number by OneField
        // must be taken back.
        context.oneField = nullptr;
        for (int bit : {PROP_NAME, PROP_ORDER, PROP_ONE_FIELD, PROP_SEPARATOR})
            context.uniform.Clear(bit);
        context.locked = PropertyMask({PROP_NAME, PROP_ORDER});
    }
    template <class T>
    T& OpenOn(TFieldPage page)
    {
        Open();
        return Show<T>(page);
    }
    // Without a message, nothing may have been shown. With one, exactly that text must have been
    // shown once and the page's focus must be on the control at fault. Texts accumulate, so the
    // caller clears them before each case. The focus id is not looked at when the message is null,
    // which is why such rows may pass 0.
    void Expect(const NObj::CMessage* message, QWidget* page, int focus, const std::string& label)
    {
        if (!message) {
            EXPECT_TRUE(shown.texts.empty()) << label;
            return;
        }
        ASSERT_EQ(shown.texts.size(), 1u) << label;
        EXPECT_EQ(shown.texts[0], message->UnicodeStr().Ptr()) << label;
        EXPECT_EQ(page->focusWidget(), dynamic_cast<Wnd::PropertyPage*>(page)->Item(focus)) << label;
    }
    // The list widget behind the box. The box keeps its strings apart from the widget's rows, so
    // tests compare both to see that they stay in step.
    static QListWidget* List(CUnicodeListBox& box) { return box.GetSafeHwnd(); }
    static QComboBox* Combo(QWidget* page, int id) { return dynamic_cast<Wnd::PropertyPage*>(page)->ItemAs<QComboBox>(id); }
    static std::string Items(QComboBox* combo)
    {
        std::string text;
        for (int i = 0; i < combo->count(); ++i)
            text += std::string(i ? " " : "") + combo->itemText(i).toStdString();
        return text;
    }
    bool Enabled(QWidget* page, int id) { return dynamic_cast<Wnd::PropertyPage*>(page)->Item(id)->isEnabled(); }
    bool Visible(QWidget* page, int id)
    {
        // Asks whether the control would show if the page did, so the answer does not depend on
        // the windows around the page being on screen.
        return dynamic_cast<Wnd::PropertyPage*>(page)->Item(id)->isVisibleTo(page);
    }

    NObj::CPtr<CShellBlock> number;
};

} // namespace

TEST_F(FieldValuePages, EachKindGetsItsPagesAndEveryPageFitsInBothLanguages)
{
    const struct {
        int kinds;
        bool one;
        const char* tabs;
    } cases[] = {
        {8, true, "General, Format, Marking, List, Number, Check"},
        {2, true, "General, Format, Marking, Date, Check"},
        {4, false, "General, Checkmark"},
        {16, true, "General, Checkmark Group, Check"},
        {8, false, "General, Format, Marking, List, Number, Check"},
    };
    // The language is set before each sheet is made, so its pages are built in that language. It
    // is global state and is set back to 0 after the loops, or later tests would run in the other
    // language.
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        for (const auto& c : cases) {
            // Open reuses a sheet that exists, so without this the second case would still show
            // the pages of the first.
            sheet.reset();
            c.one ? OneField(c.kinds) : TwoFields(c.kinds);
            Open();
            EXPECT_EQ(Tabs(), c.tabs) << c.kinds;
            // Starts at 1 because the first tab is General, which is not a page under test here.
            // Each page is made active before it is measured.
            for (int i = 1; i < sheet->PageCount(); ++i) {
                sheet->SetActivePage(sheet->Page(i));
                EXPECT_EQ(Problems(sheet->Page(i)), "") << language << " " << c.kinds << " page " << i;
            }
        }
    }
    NObj::SetCurrentLanguageCode(0);
}

TEST_F(FieldValuePages, TheNumberSeparatorMustBeOneCharacterUnlessTheFieldsDiffer)
{
    const struct {
        const char* selection;
        bool one;
        const char* separator;
        const char* digits;
        const NObj::CMessage* message;
        int focus;
    } cases[] = {
        {"one field, emptied", true, "", "2", &MSG_QW_SEPARATOR_LENGTH_MUST_BE_ONE_CHAR, CNumberPropPage::kSeparator},
        {"two fields, left empty", false, "", "2", nullptr, 0},
        {"one field, 11 digits", true, ",", "11", &MSG_QW_VALUE_OUT_OF_RANGE, CNumberPropPage::kDigits},
    };
    for (const auto& c : cases) {
        shown.texts.clear();
        sheet.reset();
        c.one ? OneField(8) : TwoFields(8);
        // Two fields with different separators have no common value to show, so the context holds
        // an empty one and the edit starts empty.
        context.separator = c.one ? u"," : u"";
        auto& page = OpenOn<CNumberPropPage>(fieldPageNumber);
        page.ItemAs<QLineEdit>(CNumberPropPage::kSeparator)->setText(QString::fromLatin1(c.separator));
        page.ItemAs<QLineEdit>(CNumberPropPage::kDigits)->setText(QString::fromLatin1(c.digits));
        Press(3);
        // This message has its bounds filled in, so its text differs from the plain one that
        // Expect compares with. The 11 typed is above the upper bound of 10.
        if (c.message == &MSG_QW_VALUE_OUT_OF_RANGE) {
            ASSERT_EQ(shown.texts.size(), 1u) << c.selection;
            EXPECT_EQ(shown.texts[0], MSG_QW_VALUE_OUT_OF_RANGE.SubstParam(u"0", u"10").Ptr());
        } else {
            Expect(c.message, &page, c.focus, c.selection);
        }
        // A refused page must leave the context as it was: the emptied separator stays "," and the
        // 11 digits stay 2. For two fields the empty separator is accepted but not made common, so
        // the fields keep their different ones.
        EXPECT_EQ(Text(context.separator), c.one ? "," : "") << c.selection;
        EXPECT_EQ(context.uniform.Test(PROP_SEPARATOR), c.one) << c.selection;
        EXPECT_EQ(context.digitsAfterSeparator, 2) << c.selection;
    }
}

TEST_F(FieldValuePages, TheListIsEditedByItsButtonsAndCtrlEnterAndReadOnlyWhenChanged)
{
    OneField(1);
    auto& page = OpenOn<CListPropPage>(fieldPageList);
    CUnicodeListBox& box = page.GetValueList();
    CUnicodeRichEdit& value = page.GetValueEdit();
    EXPECT_EQ(Joined(box.strings), "a|b|c");
    EXPECT_EQ(List(box)->count(), 3);
    // The input is empty at first, so there is nothing to add; the button becomes available once a
    // text is set.
    EXPECT_FALSE(Enabled(&page, CListPropPage::kAdd));

    // A value already listed adds nothing, yet the input empties and the last is selected.
    value.SetText(u"b");
    EXPECT_TRUE(Enabled(&page, CListPropPage::kAdd));
    page.ItemAs<QAbstractButton>(CListPropPage::kAdd)->click();
    EXPECT_EQ(Joined(box.strings), "a|b|c");
    EXPECT_TRUE(value.GetText().IsEmpty());
    EXPECT_EQ(Wnd::CurSel(List(box)), 2);

    // Ctrl+Enter wherever the focus is; without a text nothing.
    QTest::keyClick(List(box), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Joined(box.strings), "a|b|c");
    value.SetText(u"d");
    QTest::keyClick(List(box), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Joined(box.strings), "a|b|c|d");
    EXPECT_EQ(List(box)->count(), 4);
    EXPECT_TRUE(value.GetText().IsEmpty());

    // Deleting the last selects the new last; Up and Down move the string.
    page.ItemAs<QAbstractButton>(CListPropPage::kDelete)->click();
    EXPECT_EQ(Joined(box.strings), "a|b|c");
    EXPECT_EQ(Wnd::CurSel(List(box)), 2);
    EXPECT_FALSE(Enabled(&page, CListPropPage::kDown));
    // "c" at index 2 moves above "b", giving a|c|b. Then "a" is selected at index 0 and moves down
    // past "c", giving c|a|b.
    page.ItemAs<QAbstractButton>(CListPropPage::kUp)->click();
    EXPECT_EQ(Joined(box.strings), "a|c|b");
    Wnd::SetCurSel(List(box), 0);
    page.ItemAs<QAbstractButton>(CListPropPage::kDown)->click();
    EXPECT_EQ(Joined(box.strings), "c|a|b");

    // The mark is cleared by hand to see whether applying sets it again. The list has changed, so
    // it must; the second press below finds no further change and must leave the mark clear, so
    // that differing lists are not overwritten by one nobody edited.
    context.uniform.Clear(PROP_LIST_VALUES);
    Press(3);
    EXPECT_EQ(Joined(context.listValues), "c|a|b");
    EXPECT_TRUE(context.uniform.Test(PROP_LIST_VALUES));

    // Unchanged, the list is not made common.
    context.uniform.Clear(PROP_LIST_VALUES);
    Press(3);
    EXPECT_FALSE(context.uniform.Test(PROP_LIST_VALUES));

    // "Not use list": the values cannot be edited.
    auto* use = page.ItemAs<QComboBox>(CListPropPage::kUse);
    EXPECT_EQ(Items(use), "Not use list Use list Only values from the list");
    Wnd::SetCurSel(use, 0);
    // The page is told of the new choice explicitly, with the notification a combo box sends when
    // its selection changes, and enables or disables its controls in answer.
    page.SendCommand(CListPropPage::kUse, Wnd::cbnSelChange);
    for (int id : {CListPropPage::kValue, CListPropPage::kValues, CListPropPage::kAdd, CListPropPage::kFromFile,
                   CListPropPage::kDelete, CListPropPage::kUp, CListPropPage::kDown})
        EXPECT_FALSE(Enabled(&page, id)) << id;
    EXPECT_TRUE(Enabled(&page, CListPropPage::kSort));
}

TEST_F(FieldValuePages, AFileReplacesTheListOnlyWhenReadWholeAndTheUserAgrees)
{
    WriteBytes("values.txt", "one\r\ntwo\r\n");
    WriteBytes("unix.txt", "x\ny");
    // A folder exists under its name but cannot be read as a file, so it tests a failure other
    // than a missing name.
    std::filesystem::create_directories(Path("folder"));
    const struct {
        const char* file;
        int answer;
        const char* values;
        bool error;
    } cases[] = {
        {"values.txt", NObj::idOk, "one|two|", false},
        {"unix.txt", NObj::idOk, "x|y", false},
        {"values.txt", NObj::idCancel, "a|b|c", false},
        {"folder", NObj::idOk, "a|b|c", true},
        {"missing.txt", NObj::idOk, "a|b|c", true},
    };
    for (const auto& c : cases) {
        shown.texts.clear();
        sheet.reset();
        OneField(1);
        auto& page = OpenOn<CListPropPage>(fieldPageList);
        // The answer applies to the question asked during the import alone and is put back
        // afterwards, so messages in later cases are answered with OK again.
        shown.answer = c.answer;
        page.ImportFile(UPath(c.file));
        shown.answer = NObj::idOk;
        ASSERT_GE(shown.texts.size(), 1u) << c.file;
        EXPECT_EQ(shown.texts[0], MSG_QW_REPLACE_LIST.UnicodeStr().Ptr()) << c.file;
        // The question comes before the file is read. An unreadable file therefore shows two
        // texts, the question and then the error, and the list keeps its values even though the
        // user agreed.
        EXPECT_EQ(shown.texts.size(), c.error ? 2u : 1u) << c.file;
        CUnicodeListBox& box = page.GetValueList();
        EXPECT_EQ(Joined(box.strings), c.values) << c.file;
        EXPECT_EQ(List(box)->count(), box.strings.Size()) << c.file;
    }
}

TEST_F(FieldValuePages, FromFileOpensTheTextFileDialog)
{
    WriteBytes("values.txt", "one\r\n");
    OneField(1);
    context.listValues.DeleteAll();
    auto& page = OpenOn<CListPropPage>(fieldPageList);
    QStringList filters;
    // Must be scheduled before the click below, which does not return until the modal dialog
    // closes. The filters are copied out here because the dialog is not available to the checks
    // after the click.
    Later([&] {
        auto* dialog = ModalDialog<Wnd::FileDialog>();
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        // The widgets are found by the object names of Qt's own file dialog, so a native one would
        // not do. The selection is cleared before the name is set, since a change of selection can
        // rewrite the name edit.
        dialog->findChild<QListView*>(QStringLiteral("listView"))->clearSelection();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(Path("values.txt")));
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // The accepting button is found by its role, so the test does not depend on its caption or
        // the language.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
    });
    page.ItemAs<QAbstractButton>(CListPropPage::kFromFile)->click();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Text files (*.txt)"))) << filters[0].toStdString();
    // An empty list is replaced without asking.
    EXPECT_TRUE(shown.texts.empty());
    EXPECT_EQ(Joined(page.GetValueList().strings), "one|");
}

TEST_F(FieldValuePages, TheDatePageOffersFourFormatsAndKeepsOneTypedSeparator)
{
    OneField(2);
    // Order 0 is an index into the formats offered, so with two year digits and the separator "."
    // the page must open on "dd.MM.yy".
    context.yearDigits = 2;
    context.dateOrder = 0;
    auto& page = OpenOn<CDatePropPage>(fieldPageDate);
    QComboBox* formats = Combo(&page, CDatePropPage::kFormat);
    QComboBox* separators = Combo(&page, CDatePropPage::kSeparator);
    EXPECT_EQ(Items(formats), "dd.MM.yy MM.dd.yy yy.MM.dd yyyy.MM");
    EXPECT_EQ(formats->currentIndex(), 0);
    EXPECT_EQ(Items(separators), "- . /");
    EXPECT_EQ(separators->currentText().toStdString(), ".");

    // The steps run on one open page, so "y" must replace the "x" typed before it. In "ddyMMyyy"
    // the first and second "y" are separators and only the last two are the year. After "./" the
    // "." is selected although "/" was typed last, and the extra "y" stays in the list.
    const struct {
        const char* typed;
        const char* items;
        const char* selected;
        const char* first;
    } steps[] = {
        {"x", "x - . /", "x", "ddxMMxyy"},
        {"y", "y - . /", "y", "ddyMMyyy"},
        {"./", "y - . /", ".", "dd.MM.yy"},
    };
    for (const auto& s : steps) {
        separators->lineEdit()->selectAll();
        QTest::keyClicks(separators->lineEdit(), QString::fromLatin1(s.typed));
        EXPECT_EQ(Items(separators), s.items) << s.typed;
        EXPECT_EQ(separators->currentText().toStdString(), s.selected) << s.typed;
        EXPECT_EQ(formats->itemText(0).toStdString(), s.first) << s.typed;
    }

    // The digits chosen reach every format but the year-month one.
    QComboBox* digits = Combo(&page, CDatePropPage::kYearDigits);
    Wnd::SetCurSel(digits, 1);
    page.SendCommand(CDatePropPage::kYearDigits, Wnd::cbnSelChange);
    EXPECT_EQ(Items(formats), "dd.MM.yyyy MM.dd.yyyy yyyy.MM.dd yyyy.MM");
    // Goes back to two digits first, so that the four shown next can come only from choosing the
    // year-month format.
    Wnd::SetCurSel(digits, 0);
    page.SendCommand(CDatePropPage::kYearDigits, Wnd::cbnSelChange);

    // Year and month: the year has four digits, which cannot be changed.
    Wnd::SetCurSel(formats, 3);
    page.SendCommand(CDatePropPage::kFormat, Wnd::cbnSelChange);
    EXPECT_EQ(digits->currentText().toStdString(), "4");
    EXPECT_FALSE(digits->isEnabled());
    // The digits forced by the format are stored too: the context started with order 0 and two
    // digits and now has order 3 and four.
    Press(3);
    EXPECT_EQ(context.dateOrder, 3);
    EXPECT_EQ(context.yearDigits, 4);
    EXPECT_EQ(Text(context.separator), ".");
}

TEST_F(FieldValuePages, TheCheckPageShowsWhatTheSelectionCanBeCheckedBy)
{
    // The From and To edits are expected for one number or one date, and the calendar buttons for
    // the date alone. Two numbers and a text offer just the required mark.
    const struct {
        const char* selection;
        int kinds;
        bool one;
        TCheckPageMode mode;
        bool edits, calendars;
    } cases[] = {
        {"two numbers", 8, false, checkRequiredOnly, false, false},
        {"one number", 8, true, checkNumberRange, true, false},
        {"one date", 2, true, checkDateRange, true, true},
        {"one text", 1, true, checkRequiredOnly, false, false},
    };
    for (const auto& c : cases) {
        sheet.reset();
        c.one ? OneField(c.kinds) : TwoFields(c.kinds);
        auto& page = OpenOn<CCheckPropPage>(fieldPageCheck);
        EXPECT_EQ(page.GetMode(), c.mode) << c.selection;
        EXPECT_TRUE(Visible(&page, CCheckPropPage::kRequired)) << c.selection;
        for (int id : {CCheckPropPage::kFrom, CCheckPropPage::kTo})
            EXPECT_EQ(Visible(&page, id), c.edits) << c.selection << " " << id;
        for (int id : {CCheckPropPage::kFromCalendar, CCheckPropPage::kToCalendar})
            EXPECT_EQ(Visible(&page, id), c.calendars) << c.selection << " " << id;
    }
}

TEST_F(FieldValuePages, TheNumberRangeIsCheckedWithTheFieldsSeparator)
{
    // "12,5" passes because the number block of the fixture has a comma as its separator. Each
    // problem must put the focus on the edit that caused it, and larger-than-second counts against
    // the first edit.
    const struct {
        const char *from, *to;
        const NObj::CMessage* message;
        int focus;
    } cases[] = {
        {"", "12,5", nullptr, 0},
        {"10", "5", &MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND, CCheckPropPage::kFrom},
        {"1x", "5", &MSG_QW_INCORRECT_NUMBER, CCheckPropPage::kFrom},
        {"1", "5x", &MSG_QW_INCORRECT_NUMBER, CCheckPropPage::kTo},
    };
    for (const auto& c : cases) {
        shown.texts.clear();
        sheet.reset();
        OneField(8);
        auto& page = OpenOn<CCheckPropPage>(fieldPageCheck);
        page.ItemAs<QLineEdit>(CCheckPropPage::kFrom)->setText(QString::fromLatin1(c.from));
        page.ItemAs<QLineEdit>(CCheckPropPage::kTo)->setText(QString::fromLatin1(c.to));
        Press(3);
        Expect(c.message, &page, c.focus, std::string(c.from) + ".." + c.to);
        // OneField leaves the maximum empty, so an empty text after a refusal shows that nothing
        // was written, even where only the minimum was wrong.
        EXPECT_EQ(Text(context.maximumText), c.message ? "" : c.to) << c.from << ".." << c.to;
    }
}

TEST_F(FieldValuePages, TheDateRangeIsPickedNotTypedAndAnEmptyEndNeverFails)
{
    const struct {
        NObj::SYSTEMTIME minimum, maximum;
        bool fails;
    } cases[] = {
        {Day(2024, 5, 1), Day(2024, 5, 1), false},
        {Day(2024, 6, 1), Day(2024, 5, 1), true},
        {NObj::SYSTEMTIME{}, Day(2024, 5, 1), false},
    };
    // Taken from a default format description instead of being spelled out, so the expected texts
    // follow the same formatting functions.
    const CUnicodeString pattern = DateFormatToPattern(CDateFormatInfo());
    for (const auto& c : cases) {
        shown.texts.clear();
        sheet.reset();
        OneField(2);
        // Set before the page opens, so that it shows them from the start. The dates are not
        // typed, since the edits take no characters.
        context.minimumDate = c.minimum;
        context.maximumDate = c.maximum;
        auto& page = OpenOn<CCheckPropPage>(fieldPageCheck);
        EXPECT_EQ(Text(GetDlgItemUnicodeText(&page, CCheckPropPage::kFrom)), Text(FormatDate(c.minimum, pattern)));
        Press(3);
        Expect(c.fails ? &MSG_QW_FIRST_VALUE_LARGER_THAN_SECOND : nullptr, &page, CCheckPropPage::kFrom,
               std::to_string(c.minimum.wMonth));
    }

    // Delete empties the minimum; a letter is not typed.
    shown.texts.clear();
    // Continues on the sheet of the last case, where the minimum is empty and the maximum is 1 May
    // 2024, so the second edit has a text that the letter could have changed.
    auto& page = Show<CCheckPropPage>(fieldPageCheck);
    auto* from = page.ItemAs<QLineEdit>(CCheckPropPage::kFrom);
    auto* to = page.ItemAs<QLineEdit>(CCheckPropPage::kTo);
    const QString shownTo = to->text();
    QTest::keyClick(to, Qt::Key_A);
    EXPECT_EQ(to->text(), shownTo);
    // A click focuses the edit and leaves the caret where it was.
    to->setCursorPosition(0);
    // A plain line edit would move the caret towards the point clicked; with a text shown and the
    // click at the centre, a caret still at 0 shows that the page handles the click itself.
    QTest::mouseClick(to, Qt::LeftButton, {}, to->rect().center());
    EXPECT_EQ(page.focusWidget(), to);
    EXPECT_EQ(to->cursorPosition(), 0);
    // The context is changed behind the open sheet, so the pages must be told to read it again.
    // The check that the edit is filled makes sure that Delete has something to remove.
    context.minimumDate = Day(2024, 1, 1);
    sheet->UpdatePages();
    ASSERT_FALSE(from->text().isEmpty());
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Delete);
    EXPECT_TRUE(from->text().isEmpty());
    // Cleared to show that emptying the minimum counts as a change: applying must store the empty
    // date and mark it common, not skip it as a value not given.
    context.uniform.Clear(PROP_MINIMUM);
    Press(3);
    EXPECT_TRUE(IsEmptyDate(context.minimumDate));
    EXPECT_TRUE(context.uniform.Test(PROP_MINIMUM));

    // The calendar button picks the maximum.
    Later([] {
        auto* calendar = ModalDialog<CMonthCalWnd>();
        ASSERT_NE(calendar, nullptr);
        emit calendar->GetMonthCalCtrl()->clicked(QDate(2025, 3, 7));
    });
    page.ItemAs<QAbstractButton>(CCheckPropPage::kToCalendar)->click();
    EXPECT_EQ(Text(GetDlgItemUnicodeText(&page, CCheckPropPage::kTo)), Text(FormatDate(Day(2025, 3, 7), pattern)));
    Press(3);
    EXPECT_TRUE(SameDay(context.maximumDate, Day(2025, 3, 7)));
}

TEST_F(FieldValuePages, TheCheckmarkOffersFourSymbolsAndKeepsAnotherCode)
{
    // The code 5 is the third symbol, index 2. The code 3 belongs to none of the four, so nothing
    // is selected, and applying the untouched page must keep 3 and not replace it with an offered
    // one.
    const struct {
        int stored;
        int shown;
    } cases[] = {{5, 2}, {3, -1}};
    for (const auto& c : cases) {
        sheet.reset();
        TwoFields(4);
        context.checkmarkType = c.stored;
        auto& page = OpenOn<CCheckmarkPropPage>(fieldPageCheckmark);
        QComboBox* symbols = Combo(&page, CCheckmarkPropPage::kSymbol);
        EXPECT_EQ(Items(symbols), "Tick Cross Black square Black circle");
        EXPECT_EQ(symbols->currentIndex(), c.shown) << c.stored;
        Press(3);
        EXPECT_EQ(context.checkmarkType, c.stored);
    }
    // The sheet of the last case is still open with the unlisted code 3. Choosing the fourth
    // symbol must now replace it, and index 3 is stored as the code 6, not as the index.
    Wnd::SetCurSel(Combo(&Show<CCheckmarkPropPage>(fieldPageCheckmark), CCheckmarkPropPage::kSymbol), 3);
    Press(3);
    EXPECT_EQ(context.checkmarkType, 6);
}

TEST_F(FieldValuePages, TheGroupsMembersMoveWithinTheirOrder)
{
    OneField(16);
    // Added after OneField, which resets the context, and before the page opens, because the page
    // fills its list from here.
    for (const char16_t* name : {u"Yes", u"No", u"Maybe"})
        context.groupMembers.Add(name);
    auto& page = OpenOn<CRadioGroupPropPage>(fieldPageRadioGroup);
    CUnicodeListBox& box = page.GetMemberList();
    EXPECT_EQ(Joined(box.strings), "Yes|No|Maybe");
    const struct {
        int selected;
        bool up, down;
    } states[] = {{-1, false, false}, {0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& s : states) {
        // Selecting a row is enough to update the buttons; no command is sent to the page as for
        // the combo boxes.
        Wnd::SetCurSel(List(box), s.selected);
        EXPECT_EQ(Enabled(&page, CRadioGroupPropPage::kUp), s.up) << s.selected;
        EXPECT_EQ(Enabled(&page, CRadioGroupPropPage::kDown), s.down) << s.selected;
    }
    // The loop left the last member, "Maybe" at index 2, selected, so Up swaps it with "No".
    page.ItemAs<QAbstractButton>(CRadioGroupPropPage::kUp)->click();
    EXPECT_EQ(Joined(box.strings), "Yes|Maybe|No");
    // Cleared so that the mark found after applying can come only from the changed order of the
    // members.
    context.uniform.Clear(PROP_GROUP_MEMBERS);
    Press(3);
    EXPECT_EQ(Joined(context.groupMembers), "Yes|Maybe|No");
    EXPECT_TRUE(context.uniform.Test(PROP_GROUP_MEMBERS));
}
