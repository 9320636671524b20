// The page dialogs, the page properties sheet and go to field, run as the
// user runs them.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "DialogMessages.h"
#include "DialogSeams.h"
#include "GotoFieldDialog.h"
#include "InsertPagesDialog.h"
#include "NewFormDialog.h"
#include "PageDialogs.h"
#include "PageProperties.h"

#include "FormDialogs.h"
#include "FormFile.h"
#include "FormLayout.h"
#include "PageTreeModel.h"
#include "ImageSource.h"
#include "PageDef.h"
#include "ShellLayout.h"
#include "ShellLayoutSupport.h"
#include "ShellSettings.h"

#include "DataExchange.h"
#include "UnicodeRichEdit.h"

#include "File.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QTest>

#include <fstream>

using namespace DialogTesting;
using NObj::CArray;
using NObj::CUnicodeString;

namespace {

// Lets a test write its titles in braces. They are added in the order given, so a title's place in
// the braces is its page index in the dialog.
CArray<CUnicodeString> Names(std::initializer_list<const char16_t*> names)
{
    CArray<CUnicodeString> array;
    for (const char16_t* name : names)
        array.Add(name);
    return array;
}

// The string is built from the bare pointer, so it ends at the first null character. Tests compare
// this copy because two std::u16string values compare by content.
std::u16string Text16(const CUnicodeString& text)
{
    return std::u16string(text.Ptr());
}

// Copies the array into a std::vector so that EXPECT_EQ can compare it element by element with a
// braced list.
std::vector<int> Vector(const CArray<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

// visualItemRect answers in viewport coordinates, so the mouse events go to the viewport and not
// to the list itself. The list has to be open and the row has to exist, which is why callers check
// the count first.
void DoubleClickRow(QListWidget* list, int row)
{
    const QRect item = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
}

// Picks the row without choosing it: unlike DoubleClickRow, the dialog stays open and the test
// must still send a command to end it.
void ClickRow(QListWidget* list, int row)
{
    const QRect item = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
}

// Tests here share one pattern. DoModal blocks until the dialog closes, so the steps are queued
// with Later beforehand and run while it is open. Each set of steps has to end by closing the
// dialog, or DoModal would not return.
class PageDialogs : public CDialogTest {};

TEST_F(PageDialogs, GoToPageStartsOnTheCurrentPageAndADoubleClickChooses)
{
    const CArray<CUnicodeString> titles = Names({u"Cover", u"Ąžuolas", u"Back"});
    for (int language : {0, 18}) {
        // The language is set before the dialog is constructed, so the fit check inside measures
        // the texts of that language.
        NObj::SetCurrentLanguageCode(language);
        CGotoPageDlg dialog(titles, 1, nullptr);
        Later([&] {
            EXPECT_DIALOG_FITS(&dialog);
            auto* list = dialog.ItemAs<QListWidget>(CGotoPageDlg::kPages);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->currentRow(), 1);
            EXPECT_TRUE(dialog.Item(IDOK)->isEnabled());
            // No IDOK is sent: the double click alone has to close the dialog with row 2, which
            // differs from the starting row 1 so that a choice left unchanged would show.
            DoubleClickRow(list, 2);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << language;
        EXPECT_EQ(dialog.GetPage(), 2) << language;
    }
    // No pages: OK stays disabled.
    const CArray<CUnicodeString> none;
    CGotoPageDlg empty(none, 0, nullptr);
    Later([&] {
        EXPECT_FALSE(empty.Item(IDOK)->isEnabled());
        // With OK disabled, Cancel is the way left to end the modal loop.
        empty.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
}

// GetOrder holds at each new place the index the page had before. Moving the third of A, B, C up
// twice goes from {0, 1, 2} through {0, 2, 1} to {2, 0, 1}, so C (2) now comes first.
TEST_F(PageDialogs, ThePageOrderGivesTheFormerIndicesInTheirNewPlaces)
{
    const CArray<CUnicodeString> titles = Names({u"A", u"B", u"C"});
    struct CCase {
        const char* name;
        // The row selected at opening. The moves act on it, and the selection follows the page, as
        // two presses of Up carry the same page two places.
        int current;
        bool locked;
        std::vector<int> moves; // the buttons pressed in turn
        // Expected button states after the moves, not at opening: a page at the top cannot go up
        // and one at the bottom cannot go down, and a locked order disables both.
        bool upEnabled, downEnabled;
        std::vector<int> order;
    } cases[] = {
        {"third to the top", 2, false, {CMovePagesDlg::kUp, CMovePagesDlg::kUp}, false, true, {2, 0, 1}},
        {"first down", 0, false, {CMovePagesDlg::kDown}, true, true, {1, 0, 2}},
        {"first row", 0, false, {}, false, true, {0, 1, 2}},
        {"last row", 2, false, {}, true, false, {0, 1, 2}},
        {"locked", 1, true, {CMovePagesDlg::kUp, CMovePagesDlg::kDown}, false, false, {0, 1, 2}},
    };
    for (const CCase& c : cases) {
        CMovePagesDlg dialog(titles, c.current, c.locked, nullptr);
        Later([&] {
            EXPECT_DIALOG_FITS(&dialog);
            // The commands go to the dialog whatever the state of the buttons. In the locked case
            // both buttons are disabled, yet Up and Down are still sent, and the order must come
            // back as {0, 1, 2}.
            for (int id : c.moves)
                dialog.SendCommand(id);
            EXPECT_EQ(dialog.Item(CMovePagesDlg::kUp)->isEnabled(), c.upEnabled) << c.name;
            EXPECT_EQ(dialog.Item(CMovePagesDlg::kDown)->isEnabled(), c.downEnabled) << c.name;
            dialog.SendCommand(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << c.name;
        EXPECT_EQ(Vector(dialog.GetOrder()), c.order) << c.name;
    }
}

// The choice lives in the shared shell settings. A cancelled dialog must leave the stored command
// alone, and an accepted one must replace it with the command of the button chosen.
TEST_F(PageDialogs, TheImageSourceIsRememberedOnlyAfterOK)
{
    ShellSettings& settings = GetShellSettings();
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        // Set again for each language, because the accepted dialog at the end of the pass before
        // leaves the file command stored.
        settings.LastNewCommand = CPageSourceDlg::kScanCommand;
        CPageSourceDlg cancelled(nullptr);
        Later([&] {
            EXPECT_DIALOG_FITS(&cancelled);
            // The choice is really changed before Cancel; without this click the check that the
            // setting survived would prove nothing.
            cancelled.ItemAs<QAbstractButton>(CPageSourceDlg::kFile)->click();
            cancelled.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
        EXPECT_EQ(settings.LastNewCommand, CPageSourceDlg::kScanCommand);

        CPageSourceDlg dialog(nullptr);
        Later([&] {
            // This second dialog reads the setting anew, so scanning being checked also shows that
            // the cancelled click on the file button did not carry over.
            EXPECT_TRUE(dialog.ItemAs<QAbstractButton>(CPageSourceDlg::kScanning)->isChecked());
            dialog.ItemAs<QAbstractButton>(CPageSourceDlg::kFile)->click();
            dialog.SendCommand(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetChoice(), CPageSourceDlg::kFileCommand);
        EXPECT_EQ(settings.LastNewCommand, CPageSourceDlg::kFileCommand);
    }
    // A stored value of neither choice opens on scanning.
    settings.LastNewCommand = 0;
    CPageSourceDlg unknown(nullptr);
    Later([&] {
        EXPECT_TRUE(unknown.ItemAs<QAbstractButton>(CPageSourceDlg::kScanning)->isChecked());
        unknown.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(unknown.DoModal(), IDCANCEL);
}

// A page layout with fields of the names given.
NObj::CPtr<ILayout> LayoutWith(std::initializer_list<const char16_t*> names)
{
    // Builds the fields as text blocks on a page of fixed size. An empty list of names gives a
    // layout without fields, which the tests use for blank pages.
    const NObj::CPtr<CFormLayout> layout = new CFormLayout;
    layout->SetPageSize(NObj::CSize(200, 100));
    for (const char16_t* name : names) {
        const NObj::CPtr<CShellBlock> field = CreateBlockOfKind(BLOCK_TEXT, nullptr);
        field->SetName(CUnicodeString(name));
        // Inserting at Size() appends, so block n carries the name at place n. Tests depend on
        // this when they compare a list row with GetAt of the same number.
        layout->GetBlocks()->InsertCopy(field, layout->GetBlocks()->Size());
    }
    return NObj::CPtr<ILayout>(layout.Get());
}

// Rows 0 and 2 carry the same name, so a lookup by name would end on the first. The test picks row
// 2 and compares block pointers, which tells the two fields apart where their names cannot.
TEST_F(PageDialogs, EveryFieldIsAnItemOfItsOwnEvenWhereNamesRepeat)
{
    const NObj::CPtr<ILayout> layout = LayoutWith({u"Name", u"Total", u"Name"});
    IBlocks* blocks = layout->GetBlocks();
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        CGotoDialog dialog(layout, blocks->GetAt(0), nullptr);
        Later([&] {
            EXPECT_DIALOG_FITS(&dialog);
            auto* list = dialog.ItemAs<QListWidget>(CGotoDialog::kFields);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->currentRow(), 0);
            DoubleClickRow(list, 2);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetField(), blocks->GetAt(2));
    }
    // The second of the name is preselected as itself.
    CGotoDialog again(layout, blocks->GetAt(2), nullptr);
    Later([&] {
        EXPECT_EQ(again.ItemAs<QListWidget>(CGotoDialog::kFields)->currentRow(), 2);
        again.SendCommand(IDOK);
    });
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.GetField(), blocks->GetAt(2));
}

// A null current field is allowed and leaves the list with no current row (-1) and OK disabled
// until a row is clicked.
TEST_F(PageDialogs, WithoutACurrentFieldOKWaitsForAPick)
{
    const NObj::CPtr<ILayout> layout = LayoutWith({u"Name", u"Total"});
    CGotoDialog dialog(layout, nullptr, nullptr);
    Later([&] {
        auto* list = dialog.ItemAs<QListWidget>(CGotoDialog::kFields);
        EXPECT_EQ(list->currentRow(), -1);
        EXPECT_FALSE(dialog.Item(IDOK)->isEnabled());
        ClickRow(list, 1);
        EXPECT_TRUE(dialog.Item(IDOK)->isEnabled());
        dialog.SendCommand(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetField(), layout->GetBlocks()->GetAt(1));

    // A page without fields: only Cancel.
    const NObj::CPtr<ILayout> empty = LayoutWith({});
    CGotoDialog none(empty, nullptr, nullptr);
    Later([&] {
        EXPECT_EQ(none.ItemAs<QListWidget>(CGotoDialog::kFields)->count(), 0);
        EXPECT_FALSE(none.Item(IDOK)->isEnabled());
        // IDOK is sent although the button is disabled. With no field to return the dialog has to
        // stay open, and Cancel then ends the loop.
        none.SendCommand(IDOK);
        EXPECT_TRUE(none.isVisible());
        none.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(none.DoModal(), IDCANCEL);
    EXPECT_EQ(none.GetField(), nullptr);
    // A null layout, unlike a null current field, is refused as early as the constructor; no
    // dialog is run here.
    EXPECT_TRUE(RaisesInternalError([] { CGotoDialog nothing(nullptr, nullptr, nullptr); }));
}

// The page list over a template without its list box.
class CListlessPages : public CPageListDlg {
public:
    // Hands the base the template of the page source dialog, which has no page list, while the
    // titles are ordinary. The failure tested below therefore comes from the template.
    explicit CListlessPages(const CArray<CUnicodeString>& titles)
        : CPageListDlg(u"IDD_QW_PAGE_SOURCE_DLG", titles, 0, nullptr)
    {
    }
};

TEST_F(PageDialogs, APageListWithoutItsListBoxIsAnInternalError)
{
    const CArray<CUnicodeString> titles = Names({u"A"});
    // Construction and DoModal both sit inside the check, so it holds whichever of the two raises.
    // No steps are queued, as the dialog is not expected to open.
    EXPECT_TRUE(RaisesInternalError([&] {
        CListlessPages dialog(titles);
        dialog.DoModal();
    }));
}

// Goes through the interfaces the document calls instead of constructing the dialogs.
// InstallDialogs has to come first and RemoveDialogs last, so that the installed dialogs do not
// stay behind for other tests.
TEST_F(PageDialogs, TheDocumentsCallsOpenTheseDialogs)
{
    Dialogs::InstallDialogs();
    const CArray<CUnicodeString> titles = Names({u"A", u"B", u"C"});
    // The dialog is created inside the call under test, so the step has no variable to refer to
    // and looks up the open dialog by its type.
    Later([] { ModalDialog<CGotoPageDlg>()->SendCommand(IDOK); });
    // Starts at -1, which is no page index, so that the 2 checked below must have been written by
    // the call.
    int chosen = -1;
    EXPECT_TRUE(GetPageDialogs().GotoPage(titles, 2, chosen));
    EXPECT_EQ(chosen, 2);
    Later([] {
        CMovePagesDlg* dialog = ModalDialog<CMovePagesDlg>();
        dialog->SendCommand(CMovePagesDlg::kDown);
        dialog->SendCommand(IDOK);
    });
    CArray<int> order;
    EXPECT_TRUE(GetPageDialogs().MovePages(titles, 0, false, order));
    EXPECT_EQ(Vector(order), (std::vector<int>{1, 0, 2}));
    // A locked order reaches the dialog: nothing moves.
    bool downEnabled = true;
    Later([&] {
        CMovePagesDlg* dialog = ModalDialog<CMovePagesDlg>();
        // The state is taken out through a variable that starts as true, so the check after the
        // call also fails if these steps did not run.
        downEnabled = dialog->Item(CMovePagesDlg::kDown)->isEnabled();
        dialog->SendCommand(CMovePagesDlg::kDown);
        dialog->SendCommand(IDOK);
    });
    // Emptied because it still holds {1, 0, 2} from the call before. The {0, 1, 2} expected below
    // must then come from the locked call, which returns the full order even when nothing moved.
    order.SetSize(0);
    EXPECT_TRUE(GetPageDialogs().MovePages(titles, 0, true, order));
    EXPECT_FALSE(downEnabled);
    EXPECT_EQ(Vector(order), (std::vector<int>{0, 1, 2}));
    const NObj::CPtr<ILayout> layout = LayoutWith({u"Name"});
    Later([] { ModalDialog<CGotoDialog>()->SendCommand(IDCANCEL); });
    IBlock* field = nullptr;
    EXPECT_FALSE(GetFormViewDialogs().GotoField(layout, layout->GetBlocks()->GetAt(0), field));
    Dialogs::RemoveDialogs();
}

// ---- page properties

class PageProperties : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        // The shell settings outlive a test. Clearing the remembered page makes the sheet open on
        // its first page, whatever an earlier test left there.
        GetShellSettings().LastPagePropertyPage = CUnicodeString();
        // With its layout the definition keeps a modified state.
        page.Attach(LayoutWith({}), new CImageSource, CUnicodeString());
        page.SetName(u"Page 1");
        // Minimum 1, maximum 3 and default 2 keep the rule that the default lies between the other
        // two, so a plain OK is accepted. Tests of the rule break it on purpose.
        page.SetMinOccur(1);
        page.SetMaxOccur(3);
        page.SetDefOccur(2);
        // Comes after the setters, so that IsModified in a test reports what the sheet did and not
        // this preparation.
        page.ClearModified();
    }

    // Runs the sheet; steps see it open.
    int Run(const std::function<void(CPagePropertiesSheet&, CFormPagePropPage&)>& steps, bool readOnly = false,
            const CPageImageInfo& image = {})
    {
        // The sheet works on the fixture's own page, so a test reads the outcome from the page
        // member once Run has returned.
        CPagePropertiesSheet sheet(page, structure, others, image, readOnly, nullptr);
        Later([&] {
            auto* pagePage = dynamic_cast<CFormPagePropPage*>(sheet.Page(0));
            steps(sheet, *pagePage);
        });
        const int result = sheet.DoModal();
        // The sheet goes out of scope with this method, so its link flag is copied to the fixture
        // while it can still be asked.
        newlyLinked = sheet.IsNewlyLinked();
        return result;
    }
    static CUnicodeRichEdit& NameEditor(CFormPagePropPage& p)
    {
        return *CUnicodeRichEdit::FromHandle(p.Item(CFormPagePropPage::kName));
    }

    // The definition under edit. SetUp brings it to a known, unmodified state before each test.
    CPageDef page;
    // Names taken in the document structure. A page may not be given one of them, even in
    // different case.
    CArray<CUnicodeString> structure = Names({u"Items", u"General"});
    // Names of the document's other pages, refused like those of the structure but with a message
    // of their own.
    CArray<CUnicodeString> others = Names({u"Page 2"});
    // Outcome of the latest Run: whether the sheet linked the page during that run.
    bool newlyLinked = false;
};

// Each case differs from the taken name in case alone: PAGE 2 against Page 2, items against Items.
// OK must show the matching message, keep the sheet open with the focus on the name and leave the
// definition untouched.
TEST_F(PageProperties, ANameInUseIsRefusedOnTheNameWhateverItsCase)
{
    struct CCase {
        const char16_t* name;
        const char16_t* message;
    } cases[] = {
        {u"PAGE 2", u"The page with this name already exists."},
        {u"items", u"This name has already being in use in the document structure."},
    };
    for (const CCase& c : cases) {
        // Messages pile up in the list, so it is emptied for each case; the comparison below then
        // also shows that exactly one message appeared.
        shown.texts.clear();
        EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage& p) {
                      EXPECT_DIALOG_FITS(&p);
                      NameEditor(p).SetText(c.name);
                      sheet.PressButton(IDOK);
                      EXPECT_TRUE(sheet.isVisible());
                      EXPECT_EQ(p.focusWidget(), p.Item(CFormPagePropPage::kName));
                      // The refused OK left the sheet open, so Cancel has to end the run. It is
                      // also why Run returns IDCANCEL here.
                      sheet.PressButton(IDCANCEL);
                  }),
                  IDCANCEL);
        EXPECT_EQ(shown.texts, std::vector<std::u16string>{c.message});
        EXPECT_EQ(Text(page.GetName()), "Page 1");
        EXPECT_FALSE(page.IsModified());
    }
}

TEST_F(PageProperties, StoredCountsOutsideTheRulesAreNamedAndCancelKeepsThem)
{
    // A default of 5 lies above the maximum of 3. The setter's own change is then cleared, so a
    // modified state at the end could have come from the sheet alone.
    page.SetDefOccur(5);
    page.ClearModified();
    EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage& p) {
                  // The loop runs over the control numbers, so it counts on all those from kMin to
                  // kDefaultSpin being the count controls, with no others among them.
                  for (int id = CFormPagePropPage::kMin; id <= CFormPagePropPage::kDefaultSpin; id++)
                      EXPECT_FALSE(p.Item(id)->isEnabled()) << id;
                  // The new name is acceptable by itself. OK is still refused because of the
                  // stored default, and the later checks show that the name was not written ahead
                  // of the refusal.
                  NameEditor(p).SetText(u"Renamed");
                  sheet.PressButton(IDOK);
                  EXPECT_TRUE(sheet.isVisible());
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(shown.texts,
              std::vector<std::u16string>{u"The default value is limited by the minimum and maximum values."});
    EXPECT_EQ(Text(page.GetName()), "Page 1");
    EXPECT_EQ(page.GetDefOccur(), 5);
    EXPECT_FALSE(page.IsModified());
}

TEST_F(PageProperties, OnlyAChangedValueMarksTheDefinition)
{
    // OK with nothing edited must leave the definition unmodified, so the sheet may not simply
    // mark it on each OK.
    EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage&) { sheet.PressButton(IDOK); }), IDOK);
    EXPECT_FALSE(page.IsModified());
    EXPECT_FALSE(newlyLinked);
    EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage& p) {
                  NameEditor(p).SetText(u"Ąžuolas");
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(Text(page.GetName()), "Ąžuolas");
    // The count was not edited, so it must still be the 3 from SetUp after the sheet has written
    // the name.
    EXPECT_EQ(page.GetMaxOccur(), 3);
    EXPECT_TRUE(page.IsModified());
}

TEST_F(PageProperties, TheLinkIsAskedForOnceAndReported)
{
    const std::string ptd = Path("page.ptd");
    // The stream is a temporary and is destroyed at the end of this statement, which flushes and
    // closes the file before the sheet can read it.
    std::ofstream(ptd) << "<PTD><Form FormDefId=\"F-1\"><Page><FormItems/></Page></Form></PTD>";
    // The page needs a source to link to: the next step asserts that the link box is enabled with
    // this path set.
    page.SetSourcePath(UPath("page.ptd"));
    EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage& p) {
                  auto* link = p.ItemAs<QAbstractButton>(CFormPagePropPage::kLink);
                  ASSERT_TRUE(link->isEnabled());
                  EXPECT_FALSE(link->isChecked());
                  link->click();
                  // The answer has to be set before OK is pressed, since the question is asked
                  // while the press is handled. With No the sheet stays open and can be accepted
                  // again.
                  shown.answer = NObj::idNo;
                  sheet.PressButton(IDOK);
                  EXPECT_TRUE(sheet.isVisible());
                  shown.answer = NObj::idYes;
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    // Two OK presses give two questions, one each. Ticking the box asks nothing by itself, or the
    // count would be higher.
    EXPECT_EQ(shown.texts.size(), 2u);
    EXPECT_EQ(shown.texts.back(), u"You will not be able to undo this operation. Do you want to continue?");
    EXPECT_TRUE(newlyLinked);
    EXPECT_TRUE(page.IsBoundToPtd());
}

TEST_F(PageProperties, ReadOnlyDisablesTheNameAndTheLink)
{
    page.SetSourcePath(u"/forms/page.ptd");
    EXPECT_EQ(Run(
                  [&](CPagePropertiesSheet& sheet, CFormPagePropPage& p) {
                      EXPECT_FALSE(p.Item(CFormPagePropPage::kName)->isEnabled());
                      EXPECT_FALSE(p.Item(CFormPagePropPage::kLink)->isEnabled());
                      sheet.PressButton(IDOK);
                  },
                  true),
              IDOK);
    // OK closes a read-only sheet without a message and without touching the definition.
    EXPECT_TRUE(shown.texts.empty());
    EXPECT_FALSE(page.IsModified());
}

// Covers the way from the document's call to the sheet: the read-only argument has to arrive
// there, which shows in the disabled name field.
TEST_F(PageProperties, TheDocumentsReadOnlyCallReachesTheSheet)
{
    Dialogs::InstallDialogs();
    bool nameEnabled = true;
    Later([&] {
        auto* sheet = ModalDialog<CPagePropertiesSheet>();
        ASSERT_NE(sheet, nullptr);
        auto* pagePage = dynamic_cast<CFormPagePropPage*>(sheet->Page(0));
        // A first page of another type counts as enabled, so the check below fails instead of
        // passing on a page that was not examined.
        nameEnabled = !pagePage || pagePage->Item(CFormPagePropPage::kName)->isEnabled();
        sheet->PressButton(IDOK);
    });
    // Starts as true, so the false expected afterwards must have been written by the call.
    bool imageChanged = true;
    EXPECT_TRUE(GetPageDialogs().PageProperties(page, structure, others, true, imageChanged));
    Dialogs::RemoveDialogs();
    EXPECT_FALSE(nameEnabled);
    EXPECT_FALSE(imageChanged);
    EXPECT_FALSE(page.IsModified());
}

// The sheet stores the class name of the page it was left on, and the next one looks that name up
// to choose its opening page.
TEST_F(PageProperties, TheNextSheetOpensOnThePageLastLeft)
{
    EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage&) {
                  EXPECT_FALSE(sheet.IsHelpButtonShown());
                  EXPECT_EQ(sheet.ActiveIndex(), 0);
                  // The sheet is then cancelled, yet the page is remembered: unlike the image
                  // source, this setting does not wait for OK.
                  sheet.SetActivePage(1);
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(Text(GetShellSettings().LastPagePropertyPage), "CImagePropPage");
    EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage&) {
                  EXPECT_EQ(sheet.ActiveIndex(), 1);
                  sheet.SetActivePage(0);
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(Text(GetShellSettings().LastPagePropertyPage), "CFormPagePropPage");
    // A base's name finds the first page of that base.
    GetShellSettings().LastPagePropertyPage = u"CNimboPropertyPage";
    EXPECT_EQ(Run([&](CPagePropertiesSheet& sheet, CFormPagePropPage&) {
                  EXPECT_EQ(sheet.ActiveIndex(), 0);
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
}

// A resolution of 300 is shown as a number, while 0, as the metafile has it, is shown as three
// dots. The type text is put together for the raster and is plain EMF for the metafile.
TEST_F(PageProperties, TheImagePageNamesThePicture)
{
    struct CCase {
        const char* name;
        CPageImageInfo image;
        const char* size;
        const char* resolution;
        const char* type;
    } cases[] = {
        {"grey raster", {true, NObj::CSize(2480, 3508), 1, 300, 1}, "2480x3508", "300",
         "TIFF, gray, JPEG compression"},
        {"metafile", {true, NObj::CSize(800, 600), 0, 0, 0}, "800x600", "...", "EMF"},
    };
    for (const CCase& c : cases) {
        page.SetSourcePath(u"/scans/page.tif");
        EXPECT_EQ(Run(
                      [&](CPagePropertiesSheet& sheet, CFormPagePropPage&) {
                          sheet.SetActivePage(1);
                          QWidget* image = sheet.Page(1);
                          EXPECT_DIALOG_FITS(image);
                          EXPECT_EQ(Text(GetDlgItemUnicodeText(image, CImagePropPage::kSize)), c.size) << c.name;
                          EXPECT_EQ(Text(GetDlgItemUnicodeText(image, CImagePropPage::kResolution)), c.resolution)
                              << c.name;
                          EXPECT_EQ(Text(GetDlgItemUnicodeText(image, CImagePropPage::kType)), c.type) << c.name;
                          EXPECT_EQ(Text(GetDlgItemUnicodeText(image, CImagePropPage::kSourcePath)),
                                    "/scans/page.tif");
                          sheet.PressButton(IDCANCEL);
                      },
                      false, c.image),
                  IDCANCEL);
    }
    EXPECT_EQ(Text(GetImageTypeText(0)), "TIFF, black-and-white, Group 4");
    // A type number without a text raises an internal error instead of giving an empty string.
    EXPECT_TRUE(RaisesInternalError([] { GetImageTypeText(3); }));
}

// ---- new form

class NewForm : public CDialogTest {
protected:
    // Writes a function file with two entries, Sum to be included and Lower not, so that a list
    // ignoring the flag would show. Their order in the file is the order of rows the tests expect.
    // Returns the path to hand to the dialog.
    CUnicodeString Functions()
    {
        WriteBytes("UserDefinedScript.xml",
                   "<Rules>"
                   "<RULEDATADEF RULENAME=\"Sum\" CREATEDFOR=\"EPL\" CREATEDBYLOGIN=\"j\" CREATEDON=\"d\">"
                   "<AUTOMATICALLYINCLUDE>true</AUTOMATICALLYINCLUDE><COMMENT>c</COMMENT>"
                   "<TEXTRULE>Function Sum(a, b)</TEXTRULE></RULEDATADEF>"
                   "<RULEDATADEF RULENAME=\"Lower\" CREATEDFOR=\"EPL\" CREATEDBYLOGIN=\"j\" CREATEDON=\"d\">"
                   "<AUTOMATICALLYINCLUDE>false</AUTOMATICALLYINCLUDE><COMMENT>c</COMMENT>"
                   "<TEXTRULE>Function Lower(a)</TEXTRULE></RULEDATADEF>"
                   "</Rules>");
        return UPath("UserDefinedScript.xml");
    }
    static CUnicodeRichEdit& NameEditor(CNewFormDlg& dialog)
    {
        return *CUnicodeRichEdit::FromHandle(dialog.Item(CNewFormDlg::kName));
    }
};

// Covers both rules for a name: none of the listed characters, and a length from 1 to 255. The
// lengths 0 and 256 lie just outside and are refused, and 255 is the longest accepted.
TEST_F(NewForm, ABadNameIsRefusedOnTheNameField)
{
    const std::u16string forbidden = u"The form name contains inadmissible characters (\\/:*?\"<>|)";
    // Built from the same message resource with the limits filled in, so the expected text follows
    // the resource's wording.
    const std::u16string length = Text16(MSG_STRING_INCORRECT_LENGTH.SubstParam(u"1", u"255"));
    struct CCase {
        std::u16string name;
        std::u16string message; // empty: accepted
    } cases[] = {
        {u"a/b", forbidden},
        {u"Tax?", forbidden},
        {u"", length},
        {std::u16string(256, u'x'), length},
        {std::u16string(255, u'x'), u""},
    };
    const CUnicodeString functions = Functions();
    for (const CCase& c : cases) {
        shown.texts.clear();
        CNewFormDlg dialog(nullptr, functions);
        Later([&] {
            NameEditor(dialog).SetText(c.name.c_str());
            dialog.SendCommand(IDOK);
            // Tells the two outcomes apart: an accepted name has already closed the dialog, while
            // a refused one keeps it open and needs Cancel to end the loop.
            if (dialog.isVisible()) {
                EXPECT_EQ(dialog.focusWidget(), dialog.Item(CNewFormDlg::kName));
                dialog.SendCommand(IDCANCEL);
            }
        });
        const int result = dialog.DoModal();
        if (c.message.empty()) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(dialog.GetTitle().Length(), 255);
            EXPECT_TRUE(shown.texts.empty());
        } else {
            EXPECT_EQ(result, IDCANCEL) << c.name.size();
            EXPECT_EQ(shown.texts, std::vector<std::u16string>{c.message}) << c.name.size();
        }
    }
}

TEST_F(NewForm, TheSourceAndTheIncludedFunctionsComeBackAfterOK)
{
    const CUnicodeString functions = Functions();
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        // Set again for each language, since the accepted dialog below stores the file command.
        GetShellSettings().LastNewCommand = CPageSourceDlg::kScanCommand;
        CNewFormDlg cancelled(nullptr, functions);
        Later([&] {
            cancelled.ItemAs<QAbstractButton>(CNewFormDlg::kFile)->click();
            cancelled.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
        EXPECT_EQ(GetShellSettings().LastNewCommand, CPageSourceDlg::kScanCommand);

        CNewFormDlg dialog(nullptr, functions);
        Later([&] {
            EXPECT_DIALOG_FITS(&dialog);
            EXPECT_EQ(Text(NameEditor(dialog).GetText()), Text(MSG_QW_NEW_FORM_TITLE.UnicodeStr()));
            auto* list = dialog.ItemAs<QTreeWidget>(CNewFormDlg::kFunctions);
            ASSERT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
            EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
            // Both marks are turned round, so the values returned cannot be mistaken for those
            // read from the file. The next language finds the first ones again, which shows that
            // OK does not write the marks back to the file.
            list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            list->topLevelItem(1)->setCheckState(0, Qt::Checked);
            dialog.ItemAs<QAbstractButton>(CNewFormDlg::kFile)->click();
            NameEditor(dialog).SetText(u"Deklaracija");
            dialog.SendCommand(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(Text(dialog.GetTitle()), "Deklaracija");
        EXPECT_EQ(dialog.GetChoice(), CPageSourceDlg::kFileCommand);
        EXPECT_EQ(GetShellSettings().LastNewCommand, CPageSourceDlg::kFileCommand);
        ASSERT_EQ(dialog.GetFunctions().Size(), 2);
        // The functions come back in list order with the marks as the user left them: Sum,
        // included in the file, is now 0, and Lower is 1.
        EXPECT_EQ(dialog.GetFunctions()[0].AutoInclude, 0);
        EXPECT_EQ(dialog.GetFunctions()[1].AutoInclude, 1);
    }
}

// An unreadable function file is reported but does not stop the dialog. It opens with the default
// title, the stored source and an empty function list, and OK still works.
TEST_F(NewForm, WithoutTheFunctionFileItSaysSoAndStillOpensWithItsValues)
{
    GetShellSettings().LastNewCommand = CPageSourceDlg::kFileCommand;
    CNewFormDlg dialog(nullptr, UPath("missing/UserDefinedScript.xml"));
    Later([&] {
        // The message is already there when the first step runs, so it was shown before the user
        // could act.
        EXPECT_EQ(shown.texts, std::vector<std::u16string>{u"Cannot read VBScript functions from XML file."});
        EXPECT_EQ(Text(NameEditor(dialog).GetText()), "Untitled");
        EXPECT_TRUE(dialog.ItemAs<QAbstractButton>(CNewFormDlg::kFile)->isChecked());
        EXPECT_EQ(dialog.ItemAs<QTreeWidget>(CNewFormDlg::kFunctions)->topLevelItemCount(), 0);
        dialog.SendCommand(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Text(dialog.GetTitle()), "Untitled");
    EXPECT_EQ(dialog.GetChoice(), CPageSourceDlg::kFileCommand);
    EXPECT_EQ(dialog.GetFunctions().Size(), 0);
}

// ---- insert subform

CPageDef BlankPage(const char16_t* name)
{
    // A definition with an empty layout and no source path, enough to be counted and named as a
    // page of the form. It is returned by value.
    CPageDef pageDef;
    pageDef.SetName(name);
    pageDef.Attach(LayoutWith({}), new CImageSource, CUnicodeString());
    return pageDef;
}

// General (Cover) with subform S (MaxOccur 3, pages P1 and P2), whose child
// C (DefOccur 2) has page Q; S as often as instances.
class InsertSubform : public CDialogTest {
protected:
    // Sets up the form, its group tree, the document's pages and the page tree so that all agree
    // at the start. With one instance the document reads Cover, P1, P2, Q, Q.
    void Build(int instances)
    {
        for (const char16_t* name : {u"Cover", u"P1", u"P2", u"Q"})
            form.AddPageDef(BlankPage(name));
        auto* top = new CItem;
        top->SetName(u"General");
        top->AddPageName(u"Cover");
        auto* s = new CItem;
        s->SetName(u"S");
        s->SetMaxOccur(3);
        // The number of instances is S's default count, against a maximum of 3. Build(1) leaves
        // room for two more, Build(3) for none.
        s->SetDefOccur(instances);
        s->AddPageName(u"P1");
        s->AddPageName(u"P2");
        auto* c = new CItem;
        c->SetName(u"C");
        c->SetMaxOccur(2);
        // The default equals the maximum, so each S brings C twice and with it two Q pages. One S
        // therefore means four pages: P1, P2, Q, Q.
        c->SetDefOccur(2);
        c->AddPageName(u"Q");
        s->AddChild(c);
        top->AddChild(s);
        CPageGroupTree groups;
        groups.AddTopItem(top);
        form.SetGroupTree(groups);
        form.SetGroupTreeOrigin(CFormFile::treeOwn);
        // The handler turns each call into a form error holding the page name and a number, which
        // lets a test read from Errors which pages were announced and in what order.
        form.SetScript(CUnicodeString(u"Sub OnAddPage(T, N)\r\n  Form.SetError T & \" \" & N\r\nEnd Sub\r\n"));
        form.SetMode(CFormFile::modeDefinition);
        form.SetMode(CFormFile::modeFilling);
        // The document's pages as the default tree shows them.
        CPageNameList names;
        // Lists the page names in tree order, with a name repeated as often as its default
        // occurrences ask. The loop below finds or makes a document page for each entry.
        CPageGroupTree::CollectDefaultPageNames(names, form.GetGroupTree().GetRoot()->GetFirstChild());
        // One mark for each document page, at the same index. A marked page is already placed and
        // may not serve a second name.
        std::vector<bool> used(size_t(form.GetDocumentPages().Size()), false);
        CArray<int> order;
        for (const CUnicodeString& name : names) {
            int d = 0;
            // Has no end check: it stops because each name in the tree was added as a page
            // definition at the top of this method. A new tree item with another page name needs a
            // definition there too.
            while (!(form.GetPageDefs()[d].GetName() == name))
                d++;
            int index = -1;
            // Takes the first unplaced page of this definition. The second Q of a list thus gets a
            // page of its own and not the one the first Q took.
            for (int i = 0; i < int(used.size()) && index < 0; i++)
                if (!used[size_t(i)] && form.GetDocumentPages()[i].GetPageDefIndex() == d)
                    index = i;
            if (index < 0) {
                form.AddDocumentPage(d);
                index = form.GetDocumentPages().Size() - 1;
                // The new page needs a mark of its own, or the marks would no longer match the
                // document pages index for index.
                used.push_back(false);
            }
            used[size_t(index)] = true;
            order.Add(index);
        }
        // The order holds the former page indices in the sequence of the tree, the same form that
        // the page order dialog returns.
        form.ReorderDocumentPages(0, order, 0);
        // Clears the changes made by this preparation, so that a modified form later on is the
        // work of the insertion.
        form.ClearModified();
        int counter = 0;
        tree.SetMode(CPageTreeModel::modeDocumentPane);
        // The counter numbers the tree's pages from 0 as they are built, which matches the
        // document because its pages were just put into the same sequence.
        tree.BuildWithDefaultOccurrences(form.GetGroupTree(), &counter);
        // The dialog works from the selected page. With Cover, which belongs to General, it offers
        // the child subform S.
        tree.SelectItem(tree.FindItemByName(u"Cover"));
    }
    // Gives the names in document order by following each page's definition index. Repeated pages
    // appear as often as they occur.
    std::vector<std::u16string> PageNames()
    {
        std::vector<std::u16string> names;
        for (const CDocumentPage& page : form.GetDocumentPages())
            names.push_back(Text16(form.GetPageDefs()[page.GetPageDefIndex()].GetName()));
        return names;
    }
    std::vector<std::u16string> Errors()
    {
        std::vector<std::u16string> errors;
        for (const CFormError& error : form.GetErrors())
            errors.push_back(Text16(error.message));
        return errors;
    }
    // The run of the dialog: the info text at opening, then the steps.
    int Run(const std::function<void(CInsertPagesDlg&)>& steps)
    {
        // Form and tree go in together because an insertion changes both: new pages in the
        // document and new items in the tree. Tests check the two afterwards.
        CInsertPagesDlg dialog(form, tree, nullptr);
        Later([&] { steps(dialog); });
        return dialog.DoModal();
    }
    static std::u16string Info(CInsertPagesDlg& dialog)
    {
        return Text16(CUnicodeRichEdit::FromHandle(dialog.Item(CInsertPagesDlg::kInfo))->GetText());
    }

    CFormFile form;
    CPageTreeModel tree;
};

// One more S adds P1, P2, Q and Q, so five pages become nine. The new ones follow the pages of the
// first S, and document, script and tree must all agree on them.
TEST_F(InsertSubform, InsertAddsTheSubformsPagesWithTheirDefaultChildrenInTreeOrder)
{
    Build(1);
    ASSERT_EQ(PageNames(), (std::vector<std::u16string>{u"Cover", u"P1", u"P2", u"Q", u"Q"}));
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        EXPECT_EQ(Run([&](CInsertPagesDlg& dialog) {
                      EXPECT_DIALOG_FITS(&dialog);
                      dialog.SendCommand(IDCANCEL);
                  }),
                  IDCANCEL);
    }
    NObj::SetCurrentLanguageCode(0);
    // The two cancelled runs above must not have added a page.
    EXPECT_EQ(PageNames().size(), 5u);
    EXPECT_EQ(Run([&](CInsertPagesDlg& dialog) {
                  auto* list = dialog.ItemAs<QListWidget>(CInsertPagesDlg::kSubforms);
                  ASSERT_EQ(list->count(), 1);
                  EXPECT_EQ(list->currentRow(), 0);
                  // One S is in place and its maximum is 3, so two can still be added.
                  EXPECT_EQ(Info(dialog), u"Subform 'S'.\r\nSubforms added for filling in: 1.\r\nYou can add: 2.");
                  EXPECT_TRUE(dialog.Item(CInsertPagesDlg::kInsert)->isEnabled());
                  // The Insert button closes the dialog itself, and DoModal returns IDOK without
                  // that command being sent.
                  dialog.SendCommand(CInsertPagesDlg::kInsert);
              }),
              IDOK);
    EXPECT_EQ(PageNames(), (std::vector<std::u16string>{u"Cover", u"P1", u"P2", u"Q", u"Q", u"P1", u"P2", u"Q", u"Q"}));
    // The number counts the pages of that name, those already there included: P1 had one, so the
    // new one is 2, and Q had two, so the new ones are 3 and 4. The pages laid out by Build left
    // no errors.
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"P1 2", u"P2 2", u"Q 3", u"Q 4"}));
    std::vector<int> indices;
    for (const CPageTreeItem* page : tree.PageItemsInTreeOrder())
        indices.push_back(page->record.pageIndex);
    // Walked in tree order, the items must point at document pages 0 to 8 without a gap or repeat,
    // so the new items were numbered along with the new pages.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(form.IsModified());
}

TEST_F(InsertSubform, AtTheMaximumNothingMoreCanBeAdded)
{
    Build(3);
    EXPECT_EQ(Run([&](CInsertPagesDlg& dialog) {
                  EXPECT_FALSE(dialog.Item(CInsertPagesDlg::kInsert)->isEnabled());
                  const std::u16string info = Info(dialog);
                  EXPECT_TRUE(info.ends_with(u"You can add: 0.")) << Text(CUnicodeString(info.c_str()));
                  // The command is sent although the button is disabled, and it has to be ignored:
                  // the dialog stays open and no page is added.
                  dialog.SendCommand(CInsertPagesDlg::kInsert);
                  EXPECT_TRUE(dialog.isVisible());
                  dialog.SendCommand(IDCANCEL);
              }),
              IDCANCEL);
    // Cover plus three times the four pages of an S: 1 + 3 * 4 = 13.
    EXPECT_EQ(PageNames().size(), 13u);
}

TEST_F(InsertSubform, ATargetCountedBeyondItsMaximaIsAnInternalError)
{
    Build(1);
    // A second General at the top: one more than its maximum of one.
    int counter = 5;
    // Building again without clearing adds to the tree. The counter goes on from 5 because the
    // first build used 0 to 4 for its five pages.
    tree.BuildWithDefaultOccurrences(form.GetGroupTree(), &counter);
    tree.SelectItem(tree.FindItemByName(u"Cover"));
    CSubformInsertion insertion(form, tree);
    ASSERT_EQ(insertion.Subforms().Size(), 1);
    // Constructing the insertion and listing its subforms still work with such a tree; the error
    // comes from Insert.
    EXPECT_TRUE(RaisesInternalError([&] { insertion.Insert(0); }));
    // The refusal has to come before the first page is added: the document keeps its five pages
    // and the script has reported nothing.
    EXPECT_EQ(PageNames().size(), 5u);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
