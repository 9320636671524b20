// The find dialog: the test of one field, the search over the pages of a
// form in both modes with its wrap question, the kept texts, where the
// dialog moves, and the dialog itself offscreen in both languages.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "FieldSearch.h"
#include "FindInBlocksDialog.h"
#include "SystemFonts.h"

#include "FormBlockBase.h"
#include "FormDateBlock.h"
#include "FormFile.h"
#include "FormLayout.h"
#include "FormNumberBlock.h"
#include "ShellLayoutSupport.h"

#include "MessageHandlers.h"
#include "SystemSeam.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace DialogTesting;
using NObj::CRect;
using NObj::CUnicodeString;
using NObj::SYSTEMTIME;

namespace {

// Members not given, such as the seconds, are zero from the initialisation.
SYSTEMTIME Date(int year, int month, int day, int hour = 0, int minute = 0)
{
    SYSTEMTIME date{};
    date.wYear = static_cast<uint16_t>(year);
    date.wMonth = static_cast<uint16_t>(month);
    date.wDay = static_cast<uint16_t>(day);
    date.wHour = static_cast<uint16_t>(hour);
    date.wMinute = static_cast<uint16_t>(minute);
    return date;
}

// A null text leaves the field as it was created, which is not the same call as setting an empty
// text.
NObj::CPtr<CShellBlock> TextField(int kind, const char16_t* text)
{
    NObj::CPtr<CShellBlock> field = CreateBlockOfKind(kind, nullptr);
    if (text)
        field->SetText(CUnicodeString(text), 0);
    return field;
}

// The separator and the number of decimals are set before the text, so that the text is taken
// under them and does not depend on the locale of the machine.
NObj::CPtr<CShellBlock> NumberField(const char16_t* text)
{
    NObj::CPtr<CShellBlock> field = CreateBlockOfKind(BLOCK_NUMBER, nullptr);
    auto* number = dynamic_cast<CFormNumberBlock*>(field.Get());
    number->SetDecimalSeparator(u".");
    number->SetDecimalPlaces(2);
    number->SetText(CUnicodeString(text), 0);
    return field;
}

// A null date leaves the field without any date, the case that matches no comparison.
NObj::CPtr<CShellBlock> DateField(const SYSTEMTIME* date)
{
    NObj::CPtr<CShellBlock> field = CreateBlockOfKind(BLOCK_DATE, nullptr);
    if (date)
        dynamic_cast<IFormDateBlock*>(field.Get())->SetDate(*date, 0);
    return field;
}

// The view and the document as the search uses them: the selection of the
// current page, and what the search did to it.
class CRecordingHost : public IFindInBlocksHost {
public:
    // First and last are the ends of the vector, so a test that selects several fields must list
    // them in page order.
    IBlock* GetFirstSelectedField() const override { return selected.empty() ? nullptr : selected.front(); }
    IBlock* GetLastSelectedField() const override { return selected.empty() ? nullptr : selected.back(); }
    // Passes the page on to the form as well as recording it, so that the form's current page
    // moves as it would with a real view.
    void SetCurrentPage(int index) override
    {
        target->SetCurrentPage(index);
        pagesMadeCurrent.push_back(index);
    }
    void ClearSelection() override { selected.clear(); }
    // Adds to the selection and does not replace it. A search that did not clear the selection
    // first would leave two fields here, and the exact comparisons in the tests would fail.
    void SelectField(IBlock* field) override { selected.push_back(field); }
    void EnsureSelectionVisible() override { ++shown; }
    // One rectangle answers for whichever field is asked, so a test sets it before the search that
    // should find a field.
    CRect GetFieldScreenRect(IBlock*) const override { return fieldOnScreen; }
    int GetFrameThickness(IBlock*) const override { return 1; }
    void OnFindDialogClosed() override { ++closed; }

    // Set by Build and not owned. It must be set before SetCurrentPage is called, which uses it
    // without a test.
    CFormFile* target = nullptr;
    std::vector<IBlock*> selected;
    std::vector<int> pagesMadeCurrent;
    int shown = 0;
    int closed = 0;
    CRect fieldOnScreen;
};

class FindInBlocks : public CDialogTest {
protected:
    // Takes back the locale defaults a test may have set, so that its decimal separator does not
    // reach the next test.
    void TearDown() override
    {
        NObj::SystemSeam::SetLocaleDefaults(nullptr);
        CDialogTest::TearDown();
    }

    // Three pages of text fields with the texts given, in the mode given;
    // the first page current.
    void Build(int mode, const std::vector<std::vector<const char16_t*>>& pages)
    {
        // Names are built from one digit each, such as F02 for the third field of the first page,
        // so the digits hold for up to ten pages of ten fields.
        for (size_t p = 0; p < pages.size(); ++p) {
            const NObj::CPtr<CFormLayout> layout = new CFormLayout;
            layout->SetPageSize(NObj::CSize(200, 100));
            for (size_t f = 0; f < pages[p].size(); ++f) {
                const NObj::CPtr<CShellBlock> field = CreateBlockOfKind(BLOCK_TEXT, nullptr);
                field->SetName(CUnicodeString(u"F") + CUnicodeString(char16_t(u'0' + p), 1) +
                               CUnicodeString(char16_t(u'0' + f), 1));
                // The layout receives a copy, so the field created here is not the one the form
                // searches. This is why the texts are set later, through Field.
                layout->GetBlocks()->InsertCopy(field, layout->GetBlocks()->Size());
            }
            CPageDef pageDef;
            pageDef.SetName(CUnicodeString(u"P") + CUnicodeString(char16_t(u'0' + p), 1));
            pageDef.Attach(layout.Get(), new CImageSource, CUnicodeString());
            form.AddPageDef(pageDef);
        }
        // Every form passes through definition mode first, and filling mode is entered from there
        // with all page definitions in place.
        form.SetMode(CFormFile::modeDefinition);
        if (mode == CFormFile::modeFilling)
            form.SetMode(CFormFile::modeFilling);
        // The texts are set after the mode is chosen, because Field then reaches the blocks of
        // that mode: those of the document pages when filling, those of the page definitions
        // otherwise.
        for (size_t p = 0; p < pages.size(); ++p)
            for (size_t f = 0; f < pages[p].size(); ++f)
                Field(int(p), int(f))->SetText(CUnicodeString(pages[p][f]), 0);
        host.target = &form;
        search.SetTarget(&form);
    }
    // The same page index leads to different layouts in the two modes, so a pointer taken in one
    // mode must not be compared after a switch to the other.
    ILayout* Layout(int page)
    {
        return form.GetMode() == CFormFile::modeFilling ? form.GetDocumentPages()[page].GetLayout()
                                                        : form.GetPageDefs()[page].GetLayout();
    }
    // Returns the form's own block, so tests can compare it by address with what the search
    // returns.
    IBlock* Field(int page, int index) { return Layout(page)->GetBlocks()->GetAt(index); }
    // What the foundation's message boxes showed, each once.
    std::vector<std::u16string> Shown() const { return shown.texts; }
    static std::u16string Text16(const CUnicodeString& text) { return std::u16string(text.Ptr()); }

    CFormFile form;
    CRecordingHost host;
    // Declared after host, whose reference it takes, so it is built later and destroyed earlier.
    CFieldSearch search{host};
};

// ---------------------------------------------------------------- one field

TEST_F(FindInBlocks, TheFieldTestByKindAndComparison)
{
    // Short names for the comparison numbers, in the order of the dialog's list, to keep the table
    // below readable.
    enum : int { eq = 0, gt = 1, lt = 2, ge = 3, le = 4, ne = 5 };
    const SYSTEMTIME day = Date(2026, 5, 1);
    // The time of day differs on purpose: a date field at 10:30 still equals its day, and 23:59 of
    // the day before is still earlier.
    const SYSTEMTIME sameDayLater = Date(2026, 5, 1, 10, 30);
    const SYSTEMTIME nextDay = Date(2026, 5, 2);
    const SYSTEMTIME dayBefore = Date(2026, 4, 30, 23, 59);
    struct Case {
        NObj::CPtr<CShellBlock> field;
        int kind;
        int comparison;
        bool matchCase, wholeField;
        const char16_t* search;
        bool matches;
    };
    const auto text = [](const char16_t* value) { return TextField(BLOCK_TEXT, value); };
    const NObj::CPtr<CShellBlock> unset = DateField(nullptr);
    // Without case, both sides are upper-cased: xAbx becomes XABX, which contains AB but is not
    // equal to it as a whole field. For numbers the tolerance belongs to equality, while less and
    // greater compare plainly. So 1.00 against 1.0005 is equal, as 0.0005 is below 0.001, and is
    // also less. An empty number field, or a text field under a number or date search, matches
    // nothing, whatever its text looks like.
    const Case cases[] = {
        // Text, upper-cased unless the case matters.
        {text(u"xAbx"), 0, eq, false, false, u"ab", true},
        {text(u"AB"), 0, eq, false, false, u"ab", true},
        {text(u"xAbx"), 0, eq, false, true, u"ab", false},
        {text(u"AB"), 0, eq, false, true, u"ab", true},
        {text(u"xAbx"), 0, eq, true, false, u"ab", false},
        {text(u"AB"), 0, eq, true, false, u"ab", false},
        {text(u"AB"), 0, eq, true, true, u"AB", true},
        {TextField(BLOCK_LIST, nullptr), 0, eq, false, false, u"", true},
        {NumberField(u"1.00"), 0, eq, false, false, u"1.0", true},
        // Checkmarks and radio groups are never tested, not even for nothing.
        {TextField(BLOCK_CHECKMARK, nullptr), 0, eq, false, false, u"", false},
        {TextField(BLOCK_RADIO_GROUP, nullptr), 0, eq, false, false, u"", false},
        // Numbers with two digits: within 0.001.
        {NumberField(u"1.00"), 1, eq, false, false, u"1.0", true},
        {NumberField(u"1.01"), 1, eq, false, false, u"1.0", false},
        {NumberField(u"1.01"), 1, ne, false, false, u"1.0", true},
        {NumberField(u"1.00"), 1, ne, false, false, u"1.0", false},
        {NumberField(u"1.00"), 1, eq, false, false, u"1.0005", true},
        {NumberField(u"1.00"), 1, lt, false, false, u"1.0005", true},
        {NumberField(u"1.00"), 1, gt, false, false, u"1.0005", false},
        {NumberField(u"1.01"), 1, gt, false, false, u"1.0", true},
        {NumberField(u"1.00"), 1, ge, false, false, u"1.0", true},
        {NumberField(u"1.00"), 1, le, false, false, u"1.0", true},
        {NumberField(u""), 1, ne, false, false, u"1.0", false},
        {text(u"1.00"), 1, eq, false, false, u"1.0", false},
        // Dates by the day.
        {DateField(&sameDayLater), 2, eq, false, false, u"2026-05-01", true},
        {DateField(&sameDayLater), 2, ge, false, false, u"2026-05-01", true},
        {DateField(&sameDayLater), 2, le, false, false, u"2026-05-01", true},
        {DateField(&sameDayLater), 2, gt, false, false, u"2026-05-01", false},
        {DateField(&sameDayLater), 2, lt, false, false, u"2026-05-01", false},
        {DateField(&sameDayLater), 2, ne, false, false, u"2026-05-01", false},
        {DateField(&day), 2, eq, false, false, u"2026-05-01", true},
        {DateField(&nextDay), 2, gt, false, false, u"2026-05-01", true},
        {DateField(&nextDay), 2, ne, false, false, u"2026-05-01", true},
        {DateField(&nextDay), 2, eq, false, false, u"2026-05-01", false},
        {DateField(&dayBefore), 2, lt, false, false, u"2026-05-01", true},
        {DateField(&dayBefore), 2, le, false, false, u"2026-05-01", true},
        {DateField(&dayBefore), 2, ge, false, false, u"2026-05-01", false},
        {text(u"2026-05-01"), 2, eq, false, false, u"2026-05-01", false},
    };
    for (const Case& c : cases) {
        search.kind = c.kind;
        search.comparison = c.comparison;
        search.matchCase = c.matchCase;
        search.wholeField = c.wholeField;
        CSearchValue value;
        // The text is read according to the kind, so the kind has to be set before this call.
        ASSERT_TRUE(search.ReadValue(CUnicodeString(c.search), value));
        EXPECT_EQ(search.Matches(*c.field, value), c.matches)
            << Text(c.field->GetText()) << " kind " << c.kind << " comparison " << c.comparison << " search "
            << Text(CUnicodeString(c.search)) << " case " << c.matchCase << " whole " << c.wholeField;
    }

    // A date field without a date matches no comparison, not even "<>".
    search.kind = CFieldSearch::kindDate;
    CSearchValue value;
    ASSERT_TRUE(search.ReadValue(CUnicodeString(u"2026-05-01"), value));
    // Runs through all six comparisons, 0 to 5, with the value read once, since it depends on the
    // kind and not on the comparison.
    for (int comparison = eq; comparison <= ne; ++comparison) {
        search.comparison = comparison;
        EXPECT_FALSE(search.Matches(*unset, value)) << comparison;
    }
}

TEST_F(FindInBlocks, ANumberFieldWhoseTextDoesNotReadIsNoMatchAndAComparisonBeyondFiveIsAnInternalError)
{
    search.kind = CFieldSearch::kindNumber;
    CSearchValue value;
    ASSERT_TRUE(search.ReadValue(CUnicodeString(u"1"), value));
    // The field keeps a lone minus as typed, which is no number.
    const NObj::CPtr<CShellBlock> minus = NumberField(u"-");
    // Makes sure the field really kept the minus. Had it become empty, the next check would pass
    // for another reason.
    ASSERT_EQ(Text(minus->GetText()), "-");
    // The telling comparison: if the minus were read as 0, then 0 would differ from 1 and the
    // field would match.
    search.comparison = CFieldSearch::cmpNotEqual;
    EXPECT_FALSE(search.Matches(*minus, value));

    const NObj::CPtr<CShellBlock> number = NumberField(u"1.00");
    // One past the last comparison. The field holds a readable number, so the test gets as far as
    // choosing the comparison.
    search.comparison = 6;
    EXPECT_TRUE(RaisesInternalError([&] { search.Matches(*number, value); }));
}

TEST_F(FindInBlocks, AValueThatDoesNotReadIsNamedAndNothingIsSearched)
{
    // The fields hold two of the very texts searched for, so a search that fell back to comparing
    // text would find them and fail the test.
    Build(CFormFile::modeFilling, {{u"1,2x", u"2026-13-01"}, {}, {}});
    struct Case {
        int kind;
        const char16_t* text;
    };
    // The dates fail in different ways: month 13 does not exist at all, while 30 is a valid day
    // but not in February. An empty text is no number either.
    for (const Case& c : {Case{1, u"1,2x"}, Case{2, u"2026-13-01"}, Case{2, u"2026-02-30"}, Case{1, u""}}) {
        shown.texts.clear();
        search.kind = c.kind;
        EXPECT_EQ(search.FindNext(CUnicodeString(c.text)), nullptr);
        EXPECT_EQ(Shown(), std::vector<std::u16string>{Text16(MSG_F_INCORRECT_VAL.SubstParam(CUnicodeString(c.text)))})
            << Text(CUnicodeString(c.text));
        // A value that cannot be read stops the search before any page is touched, so the view
        // stays where it was.
        EXPECT_TRUE(host.pagesMadeCurrent.empty());
    }
}

// ---------------------------------------------------------------- over the pages

TEST_F(FindInBlocks, FindNextGoesPageByPageFromTheSelectionInBothModes)
{
    // The fixture's form, host and search serve both rounds, so the form is cleared and the host
    // is overwritten in place. The search keeps its reference to the same host object.
    for (int mode : {CFormFile::modeFilling, CFormFile::modeDefinition}) {
        form.Clear();
        host = CRecordingHost();
        Build(mode, {{u"hit", u"x", u"hit"}, {u"y", u"hit"}, {u"hit", u"z"}});
        ASSERT_EQ(form.GetCurrentPage(), 0);
        const CUnicodeString hit(u"hit");

        // Nothing selected: from the first field down.
        EXPECT_EQ(search.FindNext(hit), Field(0, 0));
        EXPECT_EQ(host.selected, std::vector<IBlock*>{Field(0, 0)});
        // The page is made current even when it already was, so one entry is expected here and not
        // none.
        EXPECT_EQ(host.pagesMadeCurrent, std::vector<int>{0});
        EXPECT_EQ(host.shown, 1);
        // After the first selected field, down.
        host.selected = {Field(0, 0), Field(0, 2)};
        // The search starts after the first selected field, F00, passes F01 and stops at F02. That
        // F02 was selected as well does not exclude it.
        EXPECT_EQ(search.FindNext(hit), Field(0, 2));
        EXPECT_EQ(host.selected, std::vector<IBlock*>{Field(0, 2)});
        // F02 is the last field of its page, so the search moves to the next one, where F10 holds
        // y and F11 the hit.
        EXPECT_EQ(search.FindNext(hit), Field(1, 1));
        EXPECT_EQ(form.GetCurrentPage(), 1);
        EXPECT_EQ(host.selected, std::vector<IBlock*>{Field(1, 1)});
        EXPECT_EQ(search.FindNext(hit), Field(2, 0));
        EXPECT_EQ(form.GetCurrentPage(), 2);

        // Before the last selected field, up; nothing selected: the last field.
        search.down = false;
        host.selected = {Field(2, 0), Field(2, 1)};
        // Going up, the search starts before the last selected field, F21, and so reaches F20,
        // although that one is selected too.
        EXPECT_EQ(search.FindNext(hit), Field(2, 0));
        host.selected.clear();
        // With nothing selected the last field is tested itself. F21 holds z, so F20 is found
        // again.
        EXPECT_EQ(search.FindNext(hit), Field(2, 0));
        host.selected = {Field(2, 0)};
        EXPECT_EQ(search.FindNext(hit), Field(1, 1));
        EXPECT_EQ(form.GetCurrentPage(), 1);
        // No step so far went past an end of the form, so no question was asked.
        EXPECT_TRUE(shown.texts.empty());
        // The search is not rebuilt for the second mode, so its direction has to be put back.
        search.down = true;
    }
}

TEST_F(FindInBlocks, TheEndOfTheFormAsksOnceToGoOnFromTheOtherEnd)
{
    Build(CFormFile::modeFilling, {{u"hit", u"a"}, {u"b"}, {u"c", u"last"}});
    const std::u16string atBegin = Text16(MSG_F_AT_BEGIN.UnicodeStr());
    const std::u16string atEnd = Text16(MSG_F_AT_END.UnicodeStr());
    const auto notFound = [](const char16_t* text) {
        return Text16(MSG_F_CANNOT_FIND.SubstParam(CUnicodeString(text)));
    };
    struct Case {
        bool down;
        int page, selected;
        const char16_t* text;
        int answer;
        std::vector<std::u16string> messages;
        int foundPage, foundIndex; // -1: none
    };
    // Answering no ends the search without a further message. Answering yes leads either to a
    // field or to the text that nothing was found, and the question is not repeated. In the row
    // for last, the selected start field is found again, because the second pass covers its page
    // too.
    const Case cases[] = {
        // Down from the last field of the last page: the question at once.
        {true, 2, 1, u"hit", NObj::idNo, {atBegin}, -1, -1},
        {true, 2, 1, u"hit", NObj::idYes, {atBegin}, 0, 0},
        // Yes searches every page again, the start page included, then ends.
        {true, 2, 1, u"last", NObj::idYes, {atBegin}, 2, 1},
        {true, 1, 0, u"none", NObj::idYes, {atBegin, notFound(u"none")}, -1, -1},
        {false, 0, 0, u"last", NObj::idNo, {atEnd}, -1, -1},
        {false, 0, 0, u"last", NObj::idYes, {atEnd}, 2, 1},
        {false, 1, 0, u"none", NObj::idYes, {atEnd, notFound(u"none")}, -1, -1},
    };
    for (const Case& c : cases) {
        // Set on the form directly and not through the host, so that the start page does not
        // appear among the recorded ones.
        form.SetCurrentPage(c.page);
        host.selected = {Field(c.page, c.selected)};
        host.pagesMadeCurrent.clear();
        shown.texts.clear();
        shown.answer = c.answer;
        search.down = c.down;
        IBlock* found = search.FindNext(CUnicodeString(c.text));
        const std::string label = Text(CUnicodeString(c.text)) + (c.down ? " down" : " up");
        EXPECT_EQ(Shown(), c.messages) << label;
        if (c.foundPage < 0) {
            EXPECT_EQ(found, nullptr) << label;
            // An unsuccessful search makes no page current, so the user stays on the page where it
            // began.
            EXPECT_TRUE(host.pagesMadeCurrent.empty()) << label;
        } else {
            EXPECT_EQ(found, Field(c.foundPage, c.foundIndex)) << label;
            // Pages that are merely searched are not made current. Looking for last from page 2
            // passes pages 0 and 1 again, yet 2 is the single entry.
            EXPECT_EQ(host.pagesMadeCurrent, std::vector<int>{c.foundPage}) << label;
        }
    }
}

// ---------------------------------------------------------------- history and moving away

TEST_F(FindInBlocks, TheHistoryKeepsTheTenNewestTextsNewestFirstEachOnce)
{
    CSearchHistory history;
    std::vector<std::u16string> added;
    // Eleven texts, ta to tk, one more than the history holds.
    for (int i = 0; i < 11; ++i) {
        const std::u16string text = u"t" + std::u16string(1, char16_t(u'a' + i));
        EXPECT_TRUE(history.Add(CUnicodeString(text.c_str())));
        added.insert(added.begin(), text);
    }
    // A text already held is refused and also keeps its place: tf does not move to the front, as
    // the comparison of the order below shows.
    EXPECT_FALSE(history.Add(CUnicodeString(u"tf")));
    EXPECT_FALSE(history.Add(CUnicodeString(u"tk")));
    std::vector<std::u16string> kept;
    for (const CUnicodeString& text : history.Texts())
        kept.push_back(Text16(text));
    // Drops ta, the oldest, which the eleventh text pushed out.
    added.pop_back();
    EXPECT_EQ(kept, added);
    EXPECT_EQ(kept.front(), u"tk");
}

TEST_F(FindInBlocks, TheDialogMovesBesideTheFieldOnlyWhenItCoversIt)
{
    const CRect work(0, 0, 1000, 800);
    struct Case {
        const char* what;
        CRect field;
        int frame;
        CRect dialog;
        CRect expected;
    };
    // The dialog is 200 by 100 in the rows that move. Above, its bottom lands on the field's top
    // less the frame, 500 - 1 = 499. Below, its top lands two past the field's bottom, 120 + 2 =
    // 122. A left edge at 900 would end at 1100, beyond 1000, so the right edge goes to 950 + 2 =
    // 952 and the left to 752. With a left of -10 the dialog starts at 0.
    const Case cases[] = {
        {"more room above: the bottom at the field's top", {100, 500, 150, 520}, 1, {120, 480, 320, 580},
         {99, 399, 299, 499}},
        {"more room below: the top at the field's bottom", {100, 100, 150, 120}, 1, {50, 50, 250, 150},
         {99, 122, 299, 222}},
        {"past the right edge: the right at the field's right", {900, 100, 950, 120}, 0, {850, 90, 1050, 190},
         {752, 122, 952, 222}},
        {"not covering: stays", {100, 100, 150, 120}, 1, {500, 500, 700, 600}, {500, 500, 700, 600}},
        {"a negative left or top counts as 0", {-10, -5, 40, 20}, 2, {0, 0, 200, 100}, {0, 22, 200, 122}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveAwayFromField(c.field, c.frame, c.dialog, work), c.expected) << c.what;
}

// ---------------------------------------------------------------- the dialog

class FindDialog : public FindInBlocks {
protected:
    // The target is set before the window opens. Failed assertions leave this helper but not the
    // test that called it.
    void Open()
    {
        dialog->SetSearchTarget(&form);
        ASSERT_TRUE(dialog->Open());
        ASSERT_EQ(dialog->GetWindow(), dialog.get());
    }
    QComboBox* Combo(int id) { return dialog->ItemAs<QComboBox>(id); }
    QAbstractButton* Button(int id) { return dialog->ItemAs<QAbstractButton>(id); }
    std::string Prompt() { return dialog->ItemAs<QLabel>(CFindInBlocksDialog::kPrompt)->text().toStdString(); }
    void Enter(const char16_t* text) { Combo(CFindInBlocksDialog::kValue)->setEditText(QString::fromUtf16(text)); }
    // A change of index from code is not a user's choice, so the command is sent as well. It comes
    // second, so that its handler reads the new index.
    void Choose(int id, int index)
    {
        Combo(id)->setCurrentIndex(index);
        dialog->SendCommand(id, Wnd::cbnSelChange);
    }
    // The value box is editable, and the focus can be on the line edit inside it as well as on the
    // box itself. Both count.
    bool FocusOnValue()
    {
        QWidget* focus = dialog->focusWidget();
        QComboBox* value = Combo(CFindInBlocksDialog::kValue);
        return focus && (focus == value || value->isAncestorOf(focus));
    }
    std::vector<std::string> ValueList()
    {
        std::vector<std::string> items;
        for (int i = 0; i < Combo(CFindInBlocksDialog::kValue)->count(); ++i)
            items.push_back(Combo(CFindInBlocksDialog::kValue)->itemText(i).toStdString());
        return items;
    }

    // The dialog takes the host by reference, so it is made after the base has set up and
    // destroyed before the base tears down.
    void SetUp() override
    {
        FindInBlocks::SetUp();
        dialog = std::make_unique<CFindInBlocksDialog>(host);
    }
    void TearDown() override
    {
        dialog.reset();
        FindInBlocks::TearDown();
    }

    // The template is the language's of the window's first opening.
    std::unique_ptr<CFindInBlocksDialog> dialog;
};

TEST_F(FindDialog, TheThreeKindsFitInBothLanguagesAndSetPromptBoxesAndComparison)
{
    NObj::SystemSeam::CLocaleDefaults comma = NObj::SystemSeam::EnglishLocaleDefaults();
    comma.decimalSeparator = u',';
    // Set before any dialog is made, as the number prompt shows an example with the locale's
    // separator: 1234,5 and not 1234.5.
    NObj::SystemSeam::SetLocaleDefaults(&comma);
    Build(CFormFile::modeFilling, {{u"a"}});
    struct Case {
        int language;
        int kind;
        const char* prompt;
    };
    const Case cases[] = {
        {0, 0, "Enter a search string below:"},
        {0, 1, "Enter a number in 1234,5 format:"},
        {0, 2, "Enter a date in YYYY-MM-DD format:"},
        {18, 0, "Žemiau įveskite ieškomą tekstą:"},
        {18, 1, "Įveskite skaičių formatu 1234,5:"},
        {18, 2, "Įveskite datą formatu MMMM-MM-DD:"},
    };
    for (const Case& c : cases) {
        // The language has to be chosen before the first opening, so each row also gets a new
        // dialog object.
        NObj::SetCurrentLanguageCode(c.language);
        dialog = std::make_unique<CFindInBlocksDialog>(host);
        Open();
        // The check boxes keep their state while the kind disables them.
        Button(CFindInBlocksDialog::kMatchCase)->click();
        Choose(CFindInBlocksDialog::kKind, c.kind);
        EXPECT_EQ(Prompt(), c.prompt);
        // Case and whole field apply to text alone, the comparison to numbers and dates, so
        // exactly one of the two groups is enabled.
        const bool text = c.kind == 0;
        EXPECT_EQ(Button(CFindInBlocksDialog::kMatchCase)->isEnabled(), text);
        EXPECT_EQ(Button(CFindInBlocksDialog::kWholeField)->isEnabled(), text);
        EXPECT_TRUE(Button(CFindInBlocksDialog::kMatchCase)->isChecked());
        // The option stays set in the search too, although the disabled box no longer lets the
        // user change it.
        EXPECT_TRUE(dialog->GetSearch().matchCase);
        EXPECT_EQ(Combo(CFindInBlocksDialog::kComparison)->isEnabled(), !text);
        EXPECT_EQ(dialog->GetSearch().kind, c.kind);
        EXPECT_TRUE(FocusOnValue());
        EXPECT_DIALOG_FITS(dialog.get());
        dialog->Close();
    }
}

TEST_F(FindDialog, OpeningResetsTheChoicesAndKeepsTheValueAndTheHistory)
{
    // No field contains any of the texts entered below, so each search reaches the end of the form
    // and asks whether to go on.
    Build(CFormFile::modeFilling, {{u"t0", u"t1"}, {}, {}});
    Open();
    auto* value = Combo(CFindInBlocksDialog::kValue);
    EXPECT_TRUE(Button(CFindInBlocksDialog::kDown)->isChecked());
    EXPECT_FALSE(Button(CFindInBlocksDialog::kUp)->isChecked());
    EXPECT_FALSE(Combo(CFindInBlocksDialog::kComparison)->isEnabled());
    EXPECT_EQ(Combo(CFindInBlocksDialog::kKind)->count(), 3);
    EXPECT_EQ(Combo(CFindInBlocksDialog::kComparison)->count(), 6);
    EXPECT_EQ(value->lineEdit()->maxLength(), CFindInBlocksDialog::kMaxTextLength);
    EXPECT_EQ(value->font(), GetSystemFonts().status);
    EXPECT_TRUE(dialog->ItemAs<QPushButton>(CFindInBlocksDialog::kFindNext)->isDefault());
    EXPECT_EQ(Prompt(), "Enter a search string below:");

    // Eleven texts: the ten newest, newest on top; a repeated one once.
    shown.answer = NObj::idNo;
    std::vector<std::string> expected;
    for (int i = 0; i < 11; ++i) {
        const std::string text = "v" + std::to_string(i);
        // The temporary string lives until Enter returns, so its pointer is valid for the whole
        // call.
        Enter(QString::fromStdString(text).toStdU16String().c_str());
        dialog->SendCommand(CFindInBlocksDialog::kFindNext, Wnd::bnClicked);
        expected.insert(expected.begin(), text);
    }
    Enter(u"v5");
    dialog->SendCommand(CFindInBlocksDialog::kFindNext, Wnd::bnClicked);
    // v0 was pushed out by the eleventh text. The repeated v5 keeps its old place in the list and
    // is not moved to the top.
    expected.pop_back();
    EXPECT_EQ(ValueList(), expected);
    EXPECT_EQ(value->currentText().toStdString(), "v5");

    // Choices changed, a comparison chosen (the focus goes back to the value).
    Button(CFindInBlocksDialog::kUp)->click();
    Button(CFindInBlocksDialog::kWholeField)->click();
    // The kind comes before the comparison, because the comparison box is disabled while the kind
    // is text.
    Choose(CFindInBlocksDialog::kKind, 2);
    Choose(CFindInBlocksDialog::kComparison, 4);
    EXPECT_EQ(dialog->GetSearch().comparison, 4);
    EXPECT_FALSE(dialog->GetSearch().down);
    EXPECT_TRUE(dialog->GetSearch().wholeField);
    EXPECT_TRUE(FocusOnValue());
    Enter(u"kept");
    // Cancel reads the value, the window goes and the view hears of it.
    dialog->SendCommand(IDCANCEL, Wnd::bnClicked);
    // Cancelling removes the window but not the dialog object, which carries the value and the
    // history over to the next opening.
    EXPECT_FALSE(dialog->HasWindow());
    EXPECT_EQ(dialog->GetWindow(), nullptr);
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(Text(dialog->GetSearchText()), "kept");

    Open();
    // Fetched again, since the earlier pointer belongs to the window that was closed.
    value = Combo(CFindInBlocksDialog::kValue);
    // The text kept was typed but not searched for, so it returns in the edit box and does not
    // enter the list.
    EXPECT_EQ(ValueList(), expected);
    EXPECT_EQ(value->currentText().toStdString(), "kept");
    EXPECT_TRUE(Button(CFindInBlocksDialog::kDown)->isChecked());
    EXPECT_FALSE(Button(CFindInBlocksDialog::kWholeField)->isChecked());
    EXPECT_FALSE(Button(CFindInBlocksDialog::kMatchCase)->isChecked());
    EXPECT_EQ(Combo(CFindInBlocksDialog::kKind)->currentIndex(), 0);
    EXPECT_EQ(Combo(CFindInBlocksDialog::kComparison)->currentIndex(), 0);
    EXPECT_FALSE(Combo(CFindInBlocksDialog::kComparison)->isEnabled());
    EXPECT_TRUE(dialog->GetSearch().down);
    EXPECT_EQ(dialog->GetSearch().kind, 0);
    EXPECT_EQ(dialog->GetSearch().comparison, 0);
    dialog->Close();
    // Closing from code tells the host just as Cancel did.
    EXPECT_EQ(host.closed, 2);
}

TEST_F(FindDialog, FindNextSearchesTheValueAndMovesTheDialogOffTheField)
{
    Build(CFormFile::modeFilling, {{u"x", u"Total"}, {}, {}});
    Open();
    // An empty value: the message, nothing searched, nothing kept.
    Enter(u"");
    dialog->SendCommand(CFindInBlocksDialog::kFindNext, Wnd::bnClicked);
    // An empty text has a message of its own, apart from the one for a value that cannot be read.
    EXPECT_EQ(Shown(), std::vector<std::u16string>{Text16(MSG_F_NO_VAL.UnicodeStr())});
    EXPECT_TRUE(host.pagesMadeCurrent.empty());
    EXPECT_TRUE(ValueList().empty());
    shown.texts.clear();

    // The field found lies under the dialog: the dialog leaves it.
    const CRect before = ToCRect(Wnd::WindowRect(dialog.get()));
    // Lies ten pixels inside the dialog's top left corner, so the dialog is sure to cover it
    // before the search.
    host.fieldOnScreen = CRect(before.left + 10, before.top + 10, before.left + 60, before.top + 30);
    Enter(u"tot");
    // Enter in the value is Find Next.
    QTest::keyClick(Combo(CFindInBlocksDialog::kValue)->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(shown.texts.empty());
    // The search ignores case and accepts part of a field, so tot finds Total.
    EXPECT_EQ(host.selected, std::vector<IBlock*>{Field(0, 1)});
    CRect overlap;
    const CRect after = ToCRect(Wnd::WindowRect(dialog.get()));
    EXPECT_NE(after, before);
    // The field is widened by its frame of 1 at the left and top and by 2 at the right and bottom,
    // as in the rows for MoveAwayFromField. Edges that just touch do not count as an overlap.
    EXPECT_FALSE(overlap.IntersectRect(after, CRect(host.fieldOnScreen.left - 1, host.fieldOnScreen.top - 1,
                                                    host.fieldOnScreen.right + 2, host.fieldOnScreen.bottom + 2)));
    EXPECT_TRUE(FocusOnValue());
    dialog->Close();
}

TEST_F(FindDialog, ANullTargetIsAnInternalError)
{
    // The null is refused as soon as it is set, before any window is opened.
    EXPECT_TRUE(RaisesInternalError([&] { dialog->SetSearchTarget(nullptr); }));
}

} // namespace
