// The form properties sheet, the user settings sheet and the edit-setting
// dialog, run as the user runs them over a form and a profile file of ours.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "DialogSeams.h"
#include "FormPropertiesLogic.h"
#include "FormPropertiesSheet.h"
#include "UserSettingsSheet.h"

#include "DocumentRules.h"
#include "FormDialogs.h"
#include "FormFile.h"
#include "FormLayout.h"
#include "ImageSource.h"
#include "PageDef.h"
#include "PageGroupTree.h"
#include "ShellSettings.h"
#include "TreeDataCtrl.h"

#include "UnicodeListCtrl.h"
#include "UnicodeRichEdit.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

using namespace DialogTesting;
using NObj::CArray;
using NObj::CUnicodeString;

namespace {

// The layout is created here and handed to Attach as an ILayout, while the page takes its name,
// occurrence bounds and path separately. The tests create no file at these paths; the path serves
// as text that the pages list shows in its last column.
CPageDef PageNamed(const char16_t* name, int min, int max, const char16_t* path)
{
    const NObj::CPtr<CFormLayout> layout = new CFormLayout;
    layout->SetPageSize(NObj::CSize(200, 100));
    CPageDef page;
    page.Attach(NObj::CPtr<ILayout>(layout.Get()), new CImageSource, CUnicodeString());
    page.SetName(name);
    page.SetMaxOccur(max);
    page.SetMinOccur(min);
    page.SetSourcePath(path);
    return page;
}

// Types a name into a running file or folder dialog and accepts it.
void AcceptFile(const QString& name)
{
    // Has to run inside the file dialog's modal loop, so callers queue it with Later before the
    // command that opens the dialog. A failed ASSERT leaves this helper and not the test that
    // queued it, which then goes on.
    auto* dialog = ModalDialog<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    // Entries selected in the list count before the typed name when QFileDialog collects its
    // files, so the selection is dropped before a name is typed.
    if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
        list->clearSelection();
    // The names listView, fileNameEdit and buttonBox are those of the child widgets in Qt's own
    // dialog. A native platform dialog has no such children, so this helper depends on the widget
    // version being in use.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // The accept button is found by its role because its label changes with the dialog's mode and
    // language. Clicking it, instead of calling accept, takes the same route as a user's click.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
}

// Stands for the user cancelling the choice. Like AcceptFile it must be queued before the command
// that opens the dialog, since that command does not return until the dialog closes.
void RejectFile()
{
    auto* dialog = ModalDialog<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
}

// The tests read the OK button as the sheet's own statement of whether it holds something to
// confirm: disabled when freshly opened, enabled after a change.
bool IsOkEnabled(CPropertySheetExt& sheet)
{
    return sheet.Button(IDOK)->isEnabled();
}

// The picture is for looking at and not for comparing: the result of save is ignored, so a failed
// write fails no test. A name used twice overwrites the earlier picture, as
// FormPropertiesGeneral.0 does for the three cases that run in language 0.
void SaveShot(QWidget* widget, const std::string& name)
{
    widget->grab().save(QString::fromStdString(std::string(TEST_OUTPUT_DIR) + "/" + name + ".png"));
}

// ---- the form properties sheet

class FormProperties : public CDialogTest {
protected:
    // The shell settings are reached through a shared accessor and tests change them, so the
    // values the tests rely on are set again here. The column widths are percentages of the list's
    // client width: 33, 16 and 16 leave 35 for the path column, which the widths test checks.
    void SetUp() override
    {
        CDialogTest::SetUp();
        ShellSettings& settings = GetShellSettings();
        settings.LastFormPropertyPage = CUnicodeString();
        settings.PagesListTitleColumnWidth = 33;
        settings.PagesListMinCountColumnWidth = 16;
        settings.PagesListMaxCountColumnWidth = 16;
        form.AddPageDef(PageNamed(u"Cover", 1, 1, u"/forms/cover.ptd"));
        form.AddPageDef(PageNamed(u"Annex", 0, 5, u"/scans/annex.tif"));
        // The group General carries the page Cover and the subgroup Annexes, which may occur 0 to
        // 4 times and 2 times by default. The three numbers differ so that the structure test can
        // tell which one landed in which edit.
        auto* top = new CItem;
        top->SetName(u"General");
        top->AddPageName(u"Cover");
        auto* annexes = new CItem;
        annexes->SetName(u"Annexes");
        annexes->SetMinOccur(0);
        annexes->SetMaxOccur(4);
        annexes->SetDefOccur(2);
        annexes->AddPageName(u"Annex");
        top->AddChild(annexes);
        CPageGroupTree groups;
        groups.AddTopItem(top);
        form.SetGroupTree(groups);
        form.SetGroupTreeOrigin(CFormFile::treeOwn);
        // Definition mode without publication is the one state in which the general page lets its
        // texts be edited, so the tests start from it and change the mode or the identifier where
        // they need a locked sheet.
        form.SetMode(CFormFile::modeDefinition);
        form.SetPath(u"/forms/tax.qwf");
        form.SetFormDescription(u"Yearly tax return");
        form.SetCreatedBy(u"Ona");
        form.SetServiceProvider(u"Tax office");
        form.SetURLUpdateForm(u"https://forms.example/update");
        form.SetQWDataCollectServer(u"https://forms.example/collect");
        // Comes after all the setters, so that a later IsModified tells what the sheet did and not
        // what the setup did.
        form.ClearModified();
    }

    // The sheet as the document opens it on the form.
    int Run(const std::function<void(CFormPropertiesSheet&)>& steps)
    {
        // Whether the definition is read-only is worked out when the sheet is built. A test must
        // therefore set mode, identifier and date before it calls Run.
        CFormPropertiesSheet sheet(form, IsDefinitionReadOnly(form), nullptr);
        // DoModal blocks until the sheet closes, so the steps are queued first and run from within
        // its loop. They may hold the sheet by reference because it lives until DoModal has
        // returned.
        Later([&] {
            steps(sheet);
            // A failed assertion leaves the sheet open.
            if (sheet.isVisible())
                sheet.PressButton(IDCANCEL);
        });
        // The result is the id of the button that closed the sheet. After a failed assertion in
        // the steps that is IDCANCEL, from the press above.
        return sheet.DoModal();
    }
    // Reads the edit control and not the form, so a comparison covers what the user sees,
    // including how a status or a date is worded.
    static CUnicodeString TextOf(CFormPropertiesSheet& sheet, int id)
    {
        return sheet.GetGeneralPage().Editor(id).GetText();
    }
    // Identifier and date are set together; the unpublished cases clear both again. The modified
    // flag is reset here too, so publishing does not count as an edit.
    void Publish(const NObj::SYSTEMTIME& date)
    {
        form.SetFormDefId(u"F-2026-1");
        form.SetCreatedOn(date);
        form.ClearModified();
    }

    // The sheet works on this object directly. Each test gets a fresh fixture, but the cases of
    // one table share the form, so a case has to put back the fields that an earlier one may have
    // changed.
    CFormFile form;
};

// These fields follow the form's state: writable for an unpublished form in definition mode,
// read-only in the other cases of the table.
constexpr int kEditable[] = {CFormPropGeneralPage::kDescription, CFormPropGeneralPage::kAuthor,
                             CFormPropGeneralPage::kProvider, CFormPropGeneralPage::kUpdateAddress,
                             CFormPropGeneralPage::kServer};
// These stay read-only even when the definition is editable, which the general page test checks in
// all four of its cases.
constexpr int kShownOnly[] = {CFormPropGeneralPage::kStatus, CFormPropGeneralPage::kDate,
                              CFormPropGeneralPage::kFileName, CFormPropGeneralPage::kIdentifier};

// Being unpublished is not enough for editing, as the third case shows: the form must also be in
// definition mode. Language 18 changes the status word and turns the date from 05 March 2026 into
// 2026-03-05.
TEST_F(FormProperties, TheGeneralPageShowsTheFormAndEditsOnlyAnUnpublishedDefinition)
{
    struct CCase {
        const char* name;
        bool published;
        int mode;
        int language;
        const char* status;
        const char* date;
        bool editable;
    } cases[] = {
        {"published", true, CFormFile::modeFilling, 0, "Published", "05 March 2026", false},
        {"published, Lithuanian", true, CFormFile::modeFilling, 18, "Paskelbta", "2026-03-05", false},
        {"unpublished, filling", false, CFormFile::modeFilling, 0, "Unpublished", "", false},
        {"unpublished, definition", false, CFormFile::modeDefinition, 0, "Unpublished", "", true},
    };
    for (const CCase& c : cases) {
        // Set before Run builds the sheet, so that its texts and the date come out in the language
        // of the case.
        NObj::SetCurrentLanguageCode(c.language);
        // SYSTEMTIME lists year, month, day of the week and then day, so 2026, 3, 4, 5 is Thursday
        // 5 March 2026 and not the fourth. The remaining numbers are the time, 10:30, which the
        // page does not show.
        if (c.published)
            Publish({2026, 3, 4, 5, 10, 30, 0, 0});
        else {
            form.SetFormDefId(u"");
            form.SetCreatedOn({});
        }
        form.SetMode(c.mode);
        // The setters above are the test's own doing. Clearing the flag here makes the check after
        // the run speak for opening and cancelling the sheet alone.
        form.ClearModified();
        EXPECT_EQ(Run([&](CFormPropertiesSheet& sheet) {
                      CFormPropGeneralPage& page = sheet.GetGeneralPage();
                      EXPECT_DIALOG_FITS(&page);
                      SaveShot(&sheet, std::string("FormPropertiesGeneral.") + std::to_string(c.language));
                      EXPECT_EQ(Text(TextOf(sheet, CFormPropGeneralPage::kStatus)), c.status) << c.name;
                      EXPECT_EQ(Text(TextOf(sheet, CFormPropGeneralPage::kDate)), c.date) << c.name;
                      EXPECT_EQ(Text(TextOf(sheet, CFormPropGeneralPage::kFileName)), "/forms/tax.qwf");
                      EXPECT_EQ(Text(TextOf(sheet, CFormPropGeneralPage::kIdentifier)),
                                c.published ? "F-2026-1" : "");
                      EXPECT_EQ(Text(TextOf(sheet, CFormPropGeneralPage::kAuthor)), "Ona");
                      EXPECT_EQ(Text(TextOf(sheet, CFormPropGeneralPage::kServer)), "https://forms.example/collect");
                      for (int id : kEditable)
                          EXPECT_EQ(page.Editor(id).IsReadOnly(), !c.editable) << c.name << " " << id;
                      for (int id : kShownOnly)
                          EXPECT_TRUE(page.Editor(id).IsReadOnly()) << c.name << " " << id;
                      // Filling the edits while the sheet opens must not count as an edit, or OK
                      // would be enabled before the user had touched anything.
                      EXPECT_FALSE(IsOkEnabled(sheet));
                      EXPECT_FALSE(sheet.IsHelpButtonShown());
                      EXPECT_FALSE(sheet.Button(Wnd::PropertySheet::idApplyNow)->isVisible());
                      sheet.PressButton(IDCANCEL);
                  }),
                  IDCANCEL)
            << c.name;
        EXPECT_FALSE(form.IsModified()) << c.name;
    }
    // The language is shared by the whole process. EXPECT failures do not leave the loop, so this
    // line is reached after them as well and later tests start in language 0.
    NObj::SetCurrentLanguageCode(0);
}

// OK follows the text and not the act of typing: setting the author to Ona, which it already is,
// leaves the button disabled. A changed author reaches the form through OK alone, while Cancel
// leaves both the form's text and its modified flag as they were.
TEST_F(FormProperties, AnEditEnablesOKWhichHandsTheTextsToTheFormAndCancelKeepsThem)
{
    struct CCase {
        const char* name;
        const char16_t* author; // null: nothing typed
        int button;
        bool okEnabled;
        const char* authorAfter;
        bool modified;
    } cases[] = {
        {"edit, OK", u"Jonas", IDOK, true, "Jonas", true},
        {"edit, Cancel", u"Jonas", IDCANCEL, true, "Ona", false},
        {"typed back as it was", u"Ona", IDCANCEL, false, "Ona", false},
        {"nothing typed", nullptr, IDCANCEL, false, "Ona", false},
    };
    for (const CCase& c : cases) {
        // The first case leaves Jonas in the form, so the author is put back before the next case,
        // and the flag is cleared after the setter that may raise it.
        form.SetCreatedBy(u"Ona");
        form.ClearModified();
        bool okEnabled = false;
        EXPECT_EQ(Run([&](CFormPropertiesSheet& sheet) {
                      EXPECT_FALSE(IsOkEnabled(sheet));
                      // A press on the disabled OK must do nothing. If it closed the sheet, the
                      // steps after it would act on a sheet that is no longer open.
                      sheet.PressButton(IDOK);
                      EXPECT_TRUE(sheet.isVisible()) << c.name;
                      if (c.author)
                          sheet.GetGeneralPage().Editor(CFormPropGeneralPage::kAuthor).SetText(c.author);
                      okEnabled = IsOkEnabled(sheet);
                      sheet.PressButton(c.button);
                  }),
                  c.button)
            << c.name;
        EXPECT_EQ(okEnabled, c.okEnabled) << c.name;
        EXPECT_EQ(Text(form.GetCreatedBy()), c.authorAfter) << c.name;
        EXPECT_EQ(form.IsModified(), c.modified) << c.name;
        // OK hands back more than the field that was typed in, so this checks that an untouched
        // text comes through unchanged.
        EXPECT_EQ(Text(form.GetFormDescription()), "Yearly tax return") << c.name;
    }
    // OK without a changed text leaves the form unmodified.
    EXPECT_EQ(Run([&](CFormPropertiesSheet& sheet) {
                  sheet.SetActivePage(2);
                  // With nothing changed OK would be disabled and the press ignored. Resizing a
                  // column enables it without touching any text, which makes this run an OK that
                  // has no text to hand over.
                  sheet.GetPagesPage().GetList().GetSafeHwnd()->header()->resizeSection(0, 90);
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    EXPECT_FALSE(form.IsModified());
}

TEST_F(FormProperties, TheStructurePageShowsTheGroupTreeAndChangesNothing)
{
    EXPECT_EQ(Run([&](CFormPropertiesSheet& sheet) {
                  // Pages are addressed by position: 0 is the general page, 1 the structure and 2
                  // the pages list.
                  sheet.SetActivePage(1);
                  CFormPropGroupsPage& page = sheet.GetGroupsPage();
                  EXPECT_DIALOG_FITS(&page);
                  SaveShot(&sheet, "FormPropertiesStructure");
                  CTreeDataCtrl* tree = page.GetTree();
                  // An ASSERT inside the steps leaves the lambda alone. Run then cancels the
                  // sheet, so the outer comparison still sees IDCANCEL and the failure is reported
                  // from here.
                  ASSERT_NE(tree, nullptr);
                  ASSERT_EQ(tree->topLevelItemCount(), 1);
                  QTreeWidgetItem* general = tree->topLevelItem(0);
                  EXPECT_EQ(general->text(0), "General");
                  // Pages and subgroups appear as children of the same item, here in the order
                  // Cover, then Annexes. The page Annex lies one level deeper and is not among
                  // these two.
                  ASSERT_EQ(general->childCount(), 2);
                  EXPECT_EQ(general->child(0)->text(0), "Cover");
                  EXPECT_EQ(general->child(1)->text(0), "Annexes");
                  // isVisibleTo asks whether the control would show if the page did, so the check
                  // does not depend on the state of the windows above. The controls still exist,
                  // and the steps below read three of them while hidden.
                  for (int id : {CFormPropGroupsPage::kNewSubform, CFormPropGroupsPage::kDelete,
                                 CFormPropGroupsPage::kRename, CFormPropGroupsPage::kMin, CFormPropGroupsPage::kMax,
                                 CFormPropGroupsPage::kDefault, CFormPropGroupsPage::kGroupBox})
                      EXPECT_FALSE(page.Item(id)->isVisibleTo(&page)) << id;

                  // A selection writes its occurrences into the hidden edits.
                  tree->setFocus();
                  tree->setCurrentItem(general->child(1));
                  // 0, 4 and 2 are the bounds and the default that SetUp gave to Annexes.
                  EXPECT_EQ(Text(GetDlgItemUnicodeText(&page, CFormPropGroupsPage::kMin)), "0");
                  EXPECT_EQ(Text(GetDlgItemUnicodeText(&page, CFormPropGroupsPage::kMax)), "4");
                  EXPECT_EQ(Text(GetDlgItemUnicodeText(&page, CFormPropGroupsPage::kDefault)), "2");
                  EXPECT_NE(page.GetLastSelected(), nullptr);

                  // Neither delete, rename nor a drag onto another item changes it.
                  QTest::keyClick(tree, Qt::Key_Delete);
                  QTest::keyClick(tree, Qt::Key_F2);
                  // visualItemRect answers in viewport coordinates, so the mouse events go to the
                  // viewport and not to the tree. Both points are taken before the press, while
                  // the items are known to be in place.
                  const QPoint from = tree->visualItemRect(general->child(1)).center();
                  const QPoint to = tree->visualItemRect(general->child(0)).center();
                  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
                  QTest::mouseMove(tree->viewport(), to);
                  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, to);
                  ASSERT_EQ(tree->topLevelItemCount(), 1);
                  // The item is fetched again instead of reusing the old pointer, which would
                  // dangle if one of the gestures had rebuilt the tree.
                  general = tree->topLevelItem(0);
                  ASSERT_EQ(general->childCount(), 2);
                  EXPECT_EQ(general->child(0)->text(0), "Cover");
                  EXPECT_EQ(general->child(1)->text(0), "Annexes");
                  EXPECT_FALSE(IsOkEnabled(sheet));
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    // The tree in the sheet could be intact while the form had changed, so the form's own groups
    // are checked too. The root is a container; General is its first child.
    const CItem* top = form.GetGroupTree().GetRoot()->GetFirstChild();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Text(top->GetName()), "General");
    EXPECT_FALSE(form.IsModified());
}

TEST_F(FormProperties, ThePagesListKeepsTheResizedWidthsOnlyAfterOK)
{
    // Each run resizes the first three columns; the widths come back in percent.
    struct CCase {
        const char* name;
        int button;
        bool noWidth;
        bool stored;
    } cases[] = {
        {"OK", IDOK, false, true},
        {"Cancel", IDCANCEL, false, false},
        {"OK without a client width", IDOK, true, false},
    };
    for (const CCase& c : cases) {
        ShellSettings& settings = GetShellSettings();
        settings.PagesListTitleColumnWidth = 33;
        settings.PagesListMinCountColumnWidth = 16;
        settings.PagesListMaxCountColumnWidth = 16;
        // Measured inside the sheet, because the width exists only once the list is laid out, and
        // kept out here to work out the expected percentages after the sheet has closed.
        int client = 0;
        EXPECT_EQ(Run([&](CFormPropertiesSheet& sheet) {
                      sheet.SetActivePage(2);
                      CFormPropPagesPage& page = sheet.GetPagesPage();
                      EXPECT_DIALOG_FITS(&page);
                      CUnicodeListCtrl& list = page.GetList();
                      QHeaderView* header = list.GetSafeHwnd()->header();
                      client = ListClientWidth(list);
                      ASSERT_GT(client, 0);
                      // Stored percentages become pixels by whole-number division: a client width
                      // of 400 gives 132 for 33 percent and 140 for the path column, whose 35 is
                      // what 33, 16 and 16 leave of 100.
                      EXPECT_EQ(header->sectionSize(0), client * 33 / 100);
                      EXPECT_EQ(header->sectionSize(3), client * 35 / 100);
                      ASSERT_EQ(list.GetItemCount(), 2);
                      std::vector<std::string> annex;
                      for (int column = 0; column < 4; column++)
                          annex.push_back(Text(list.GetItemText(1, column)));
                      EXPECT_EQ(annex, (std::vector<std::string>{"Annex", "0", "5", "/scans/annex.tif"}));
                      EXPECT_EQ(Text(list.GetItemText(0, 0)), "Cover");
                      // Filling the list and setting its starting widths must not count as a
                      // change; the first resize below does.
                      EXPECT_FALSE(IsOkEnabled(sheet));
                      header->resizeSection(0, client / 2);
                      EXPECT_TRUE(IsOkEnabled(sheet));
                      header->resizeSection(1, client / 10);
                      header->resizeSection(2, client / 5);
                      // The list is squeezed to nothing after the columns were resized and just
                      // before the press, so the sheet meets a zero width when it comes to store
                      // them. No percentage can be formed then, and the old settings have to stay.
                      if (c.noWidth)
                          list.GetSafeHwnd()->resize(0, list.GetSafeHwnd()->height());
                      sheet.PressButton(c.button);
                  }),
                  c.button)
            << c.name;
        const std::vector<int> widths = {settings.PagesListTitleColumnWidth, settings.PagesListMinCountColumnWidth,
                                         settings.PagesListMaxCountColumnWidth};
        // Repeats the two roundings instead of expecting 50, 10 and 20. With a client width of 301
        // the first column is 150 pixels, which comes back as 15000 / 301 = 49; the others are 30
        // and 60 pixels and come back as 9 and 19.
        const std::vector<int> resized = {client / 2 * 100 / client, client / 10 * 100 / client,
                                          client / 5 * 100 / client};
        const std::vector<int> expected = c.stored ? resized : std::vector<int>{33, 16, 16};
        EXPECT_EQ(widths, expected) << c.name;
    }
    // The sheet opens on the page left last.
    EXPECT_EQ(Text(GetShellSettings().LastFormPropertyPage), "CFormPropPagesPage");
    EXPECT_EQ(Run([&](CFormPropertiesSheet& sheet) {
                  EXPECT_EQ(sheet.ActiveIndex(), 2);
                  sheet.SetActivePage(1);
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    // This run ended with Cancel and the page was stored all the same, unlike the column widths,
    // which need OK. The page is remembered by its class name and not by its index.
    EXPECT_EQ(Text(GetShellSettings().LastFormPropertyPage), "CFormPropGroupsPage");
}

// Runs the functions behind the sheets without opening a window. A column of width 0 gives 0
// percent, which is a real value, whereas a client width of zero or less gives none at all and
// spares the division.
TEST_F(FormProperties, TheLogicKeepsWidthsInPercentAndTellsTheFormsState)
{
    struct CCase {
        int width, client;
        std::optional<int> percent;
    } cases[] = {{150, 300, 50}, {99, 300, 33}, {0, 300, 0}, {80, 0, std::nullopt}, {80, -4, std::nullopt}};
    for (const CCase& c : cases)
        EXPECT_EQ(PercentOfColumnWidth(c.width, c.client), c.percent) << c.width << "/" << c.client;
    // 33 percent of 301 is 99.33, and the fraction is dropped.
    EXPECT_EQ(ColumnWidthOfPercent(33, 301), 99);

    // The setters run in their order, each marking the form only on a change.
    ApplyFormTexts(form, FormTextsOf(form));
    EXPECT_FALSE(form.IsModified());
    // Starts from the form's present texts, so the server address is the one that differs.
    // ApplyFormTexts takes the whole set; an empty structure would overwrite the other fields.
    CFormTexts texts = FormTextsOf(form);
    texts.server = u"https://other.example";
    ApplyFormTexts(form, texts);
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(Text(form.GetQWDataCollectServer()), "https://other.example");
    // A date of all zeros, which the unpublished cases use, gives no text instead of a made-up
    // day.
    EXPECT_EQ(Text(PublicationDateText(NObj::SYSTEMTIME{})), "");

    // Providers compare exactly; an edit reaches the first setting of its
    // provider and name only.
    struct CFilterCase {
        // The current provider is A in all five cases. With the filter on, A and GeneralSettings
        // remain, while a in lower case and B drop out; with it off, B is shown as well.
        const char16_t* provider;
        bool onlyCurrent;
        bool shown;
    } filters[] = {{u"A", true, true},          {u"a", true, false}, {u"B", true, false},
                   {u"GeneralSettings", true, true}, {u"B", false, true}};
    for (const CFilterCase& c : filters)
        EXPECT_EQ(IsSettingShown({c.provider, u"CODE", u"", u""}, c.onlyCurrent, u"A"), c.shown)
            << Text(c.provider) << c.onlyCurrent;
    CArray<KRVSetting> settings;
    // B has CODE twice on purpose. The update must turn B-7 into B-9 and leave B-8 and the entry
    // of A alone, and it reports false for C, which has no entry.
    settings.Add({u"A", u"CODE", u"", u"A-1"});
    settings.Add({u"B", u"CODE", u"", u"B-7"});
    settings.Add({u"B", u"CODE", u"", u"B-8"});
    EXPECT_TRUE(UpdateFirstSetting(settings, u"B", u"CODE", u"B-9"));
    EXPECT_FALSE(UpdateFirstSetting(settings, u"C", u"CODE", u"C-1"));
    EXPECT_EQ((std::vector<std::string>{Text(settings[0].Value), Text(settings[1].Value), Text(settings[2].Value)}),
              (std::vector<std::string>{"A-1", "B-9", "B-8"}));
    EXPECT_EQ(Text(ProviderDisplayText(u"GeneralSettings")), "General Settings");
    EXPECT_EQ(Text(CurrentProviderOf(form)), "Tax office");
    // A form without a provider falls back to the general settings, so callers of
    // CurrentProviderOf always have a name to compare with in this state.
    form.SetServiceProvider(u"");
    EXPECT_EQ(Text(CurrentProviderOf(form)), "GeneralSettings");
}

// ---- the user settings sheet

// General settings, then providers A and B; QWDATA_PATH starts empty.
const char kProfile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KRV><GeneralSettings><Properties>"
    "<Property Name=\"QWDATA_PATH\" Description=\"Data folder\"/>"
    "<Property Name=\"NAME\" Description=\"Your name\">Ona</Property>"
    "</Properties></GeneralSettings><Providers>"
    "<Provider Name=\"A\"><Properties><Property Name=\"CODE\" Description=\"Client code\">A-1</Property>"
    "</Properties></Provider>"
    "<Provider Name=\"B\"><Properties><Property Name=\"CODE\" Description=\"Client code\">B-7</Property>"
    "</Properties></Provider>"
    "</Providers></KRV>\n";

// Works on real profile files in the test's folder. The form loads a base and a user profile, and
// the tests compare the user file byte by byte to see whether the sheet wrote to it.
class UserSettings : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        ShellSettings& settings = GetShellSettings();
        settings.LastFormPropertyPage = CUnicodeString();
        settings.IsCurrentProviderSettings = 0;
        // These are percentages of the client width, one setting per column. They add up to more
        // than 100, so unlike the pages list no column is given the remainder.
        settings.UserSettListProviderColumnWidth = 33;
        settings.UserSettListNameColumnWidth = 33;
        settings.UserSettListDescriptionColumnWidth = 50;
        settings.UserSettListValueColumnWidth = 50;
        settings.SaveQWDataPath = settings.SaveXMLPath = settings.LoadTemplatePath = u"";
        settings.QWDataPathFixed = settings.TemplatePathFixed = 0;
        std::filesystem::create_directories(Path("profiles"));
        WriteBytes("profiles/base.xml", kProfile);
        WriteBytes("profiles/user.xml", kProfile);
        // The same profile with Rita in place of Ona. One look at the NAME row is then enough to
        // tell which file is loaded.
        WriteBytes("profiles/other.xml", std::string(kProfile).replace(std::string(kProfile).find("Ona"), 3, "Rita"));
        ASSERT_TRUE(form.GetUserProfile().Load(UPath("profiles/base.xml")));
        // The base profile is loaded before the user's. A failed ASSERT in SetUp keeps the test
        // body from running, so the tests can count on both being loaded.
        ASSERT_TRUE(form.GetUserProfile().LoadUser(UPath("profiles/user.xml")));
        form.SetServiceProvider(u"A");
        // Serves both as the measure for an untouched file and as the content that the table of
        // edits writes back before each case.
        original = ReadBytes("profiles/user.xml");
    }

    int Run(const std::function<void(CUserPropertiesSheet&, CFormPropUserSettingsPage&)>& steps)
    {
        // As with the other fixture, the steps are queued before DoModal blocks and a sheet left
        // open by a failed assertion is cancelled. The page is passed along because nearly all
        // steps work on it.
        CUserPropertiesSheet sheet(form, nullptr);
        Later([&] {
            steps(sheet, sheet.GetPage());
            if (sheet.isVisible())
                sheet.PressButton(IDCANCEL);
        });
        return sheet.DoModal();
    }
    // Joins the shown provider, the name, the value and the raw provider key, for example General
    // Settings|NAME|Ona|GeneralSettings. The description in column 2 is left out.
    static std::vector<std::string> Rows(CFormPropUserSettingsPage& page)
    {
        std::vector<std::string> rows;
        CUnicodeListCtrl& list = page.GetList();
        for (int row = 0; row < list.GetItemCount(); row++)
            rows.push_back(Text(list.GetItemText(row, 0)) + "|" + Text(list.GetItemText(row, 1)) + "|" +
                           Text(list.GetItemText(row, 3)) + "|" + Text(list.GetItemText(row, 4)));
        return rows;
    }
    // Clears first, so that exactly this row is selected. The row counts the list as it stands, so
    // an active filter shifts what a number refers to.
    static void Select(CFormPropUserSettingsPage& page, int row)
    {
        QTreeWidget* list = page.GetList().GetSafeHwnd();
        list->clearSelection();
        list->topLevelItem(row)->setSelected(true);
    }
    // Edit on the row, the dialog answered with the value (null: Cancel).
    static void EditRow(CFormPropUserSettingsPage& page, int row, const char16_t* value)
    {
        Select(page, row);
        // Queued before the command is sent, because Edit does not return until its dialog is
        // closed. The lambda copies the pointer and not the text, so the text must outlive the
        // call; the tests pass literals.
        Later([value] {
            auto* dialog = ModalDialog<CEditSettingDialog>();
            ASSERT_NE(dialog, nullptr);
            if (value) {
                SetDlgItemUnicodeText(dialog, CEditSettingDialog::kValue, value);
                dialog->SendCommand(IDOK);
            } else {
                dialog->SendCommand(IDCANCEL);
            }
        });
        page.SendCommand(CFormPropUserSettingsPage::kEdit);
    }

    CFormFile form;
    std::string original;
};

TEST_F(UserSettings, TheFilterKeepsTheGeneralSettingsAndTheFormsProvider)
{
    const std::vector<std::string> all = {"General Settings|QWDATA_PATH||GeneralSettings",
                                          "General Settings|NAME|Ona|GeneralSettings", "A|CODE|A-1|A", "B|CODE|B-7|B"};
    struct CCase {
        const char* name;
        const char16_t* provider;
        std::vector<std::string> filtered;
    } cases[] = {
        {"provider A", u"A", {all[0], all[1], all[2]}},
        {"no provider", u"", {all[0], all[1]}},
    };
    for (const CCase& c : cases) {
        form.SetServiceProvider(c.provider);
        // The previous case leaves the filter switched on in the settings, so it is switched off
        // again for the unfiltered view.
        GetShellSettings().IsCurrentProviderSettings = 0;
        EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                      EXPECT_DIALOG_FITS(&page);
                      EXPECT_EQ(Rows(page), all) << c.name;
                      // Column 4 holds the provider's real key. It has no width, so the user sees
                      // the display name in column 0 while the page can still find the setting.
                      EXPECT_EQ(page.GetList().GetSafeHwnd()->header()->sectionSize(4), 0);
                      EXPECT_EQ(Text(page.GetCurrentProfile().GetText()), Path("profiles/user.xml"));
                      EXPECT_TRUE(page.GetCurrentProfile().IsReadOnly());
                      EXPECT_FALSE(IsOkEnabled(sheet));
                      // The list is refilled at once by the click, without waiting for OK, and the
                      // click also counts as a change of the sheet.
                      page.ItemAs<QAbstractButton>(CFormPropUserSettingsPage::kOnlyCurrent)->click();
                      EXPECT_EQ(Rows(page), c.filtered) << c.name;
                      EXPECT_TRUE(IsOkEnabled(sheet));
                      sheet.PressButton(IDCANCEL);
                  }),
                  IDCANCEL);
        // The sheet was cancelled, yet the filter was stored: it belongs to the way the list is
        // viewed and not to the profile.
        EXPECT_EQ(GetShellSettings().IsCurrentProviderSettings, 1);
        // The filter is kept for the next opening.
        EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                      EXPECT_EQ(Rows(page), c.filtered) << c.name;
                      sheet.PressButton(IDCANCEL);
                  }),
                  IDCANCEL);
    }
    EXPECT_EQ(ReadBytes("profiles/user.xml"), original);
}

// The user file changes in the last case alone, where an edit is confirmed in its dialog and then
// by the sheet's OK. Saving to another file first makes that file the current one, so the
// following OK leaves user.xml as it was.
TEST_F(UserSettings, AnEditReachesTheProfileFileOnlyWhenTheSheetIsConfirmed)
{
    struct CCase {
        const char* name;
        const char16_t* value; // null: the edit dialog is cancelled
        bool selected;
        bool savedElsewhere;
        int button;
        bool okEnabled;
        bool fileChanged;
    } cases[] = {
        {"edit, Cancel", u"Jonas", true, false, IDCANCEL, true, false},
        {"edit cancelled", nullptr, true, false, IDCANCEL, false, false},
        {"no selection", u"Jonas", false, false, IDCANCEL, false, false},
        {"edit, save elsewhere, OK", u"Jonas", true, true, IDOK, true, false},
        {"only saved elsewhere, OK", nullptr, true, true, IDOK, true, false},
        {"edit, OK", u"Jonas", true, false, IDOK, true, true},
    };
    for (const CCase& c : cases) {
        // The file is restored before it is loaded, so that neither the disk nor the form's memory
        // carries an edit over from an earlier case.
        WriteBytes("profiles/user.xml", original);
        ASSERT_TRUE(form.GetUserProfile().LoadUser(UPath("profiles/user.xml")));
        // Without this a second save would meet an existing file, and the check further down might
        // pass on the content of the case before.
        std::filesystem::remove(Path("profiles/saved.xml"));
        bool okEnabled = false;
        EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                      if (c.selected) {
                          EditRow(page, 1, c.value);
                      } else {
                          page.GetList().GetSafeHwnd()->clearSelection();
                          page.SendCommand(CFormPropUserSettingsPage::kEdit);
                          // Without a selection the command must return without opening a dialog.
                          // Nothing was queued to answer one, so a dialog here would leave the
                          // test waiting.
                          EXPECT_EQ(ModalDialog<CEditSettingDialog>(), nullptr);
                      }
                      const std::string value = Text(page.GetList().GetItemText(1, 3));
                      EXPECT_EQ(value, c.selected && c.value ? "Jonas" : "Ona") << c.name;
                      if (c.savedElsewhere) {
                          Later([this] { AcceptFile(QString::fromStdString(Path("profiles/saved.xml"))); });
                          page.SendCommand(CFormPropUserSettingsPage::kSave);
                          // Once saved, the page no longer counts the profile as modified and
                          // shows the new path. OK is enabled nevertheless, even when nothing was
                          // edited before saving, as the fifth case shows.
                          EXPECT_FALSE(page.IsProfileModified());
                          EXPECT_EQ(Text(page.GetCurrentProfile().GetText()), Path("profiles/saved.xml"));
                      }
                      okEnabled = IsOkEnabled(sheet);
                      sheet.PressButton(c.button);
                  }),
                  c.button)
            << c.name;
        EXPECT_EQ(okEnabled, c.okEnabled) << c.name;
        const std::string after = ReadBytes("profiles/user.xml");
        EXPECT_EQ(after != original, c.fileChanged) << c.name;
        if (c.fileChanged) {
            EXPECT_NE(after.find(">Jonas<"), std::string::npos) << after;
        }
        if (c.savedElsewhere) {
            // The saved copy holds whatever the list held at that moment: Jonas after a confirmed
            // edit, Ona where the edit dialog was cancelled.
            EXPECT_EQ(ReadBytes("profiles/saved.xml").find(">Jonas<") != std::string::npos, c.value != nullptr)
                << c.name;
            EXPECT_EQ(Text(GetShellSettings().LastUserProfilePath), Path("profiles/saved.xml"));
        }
    }
}

TEST_F(UserSettings, LoadingAProfileRefillsTheListAndStaysAfterCancel)
{
    // Not XML, and XML that is no profile.
    WriteBytes("profiles/broken.xml", "<KRV><GeneralSettings>");
    WriteBytes("profiles/stranger.xml", "<Other/>");
    EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                  const std::vector<std::string> before = Rows(page);
                  // A file that is no profile, and a cancelled choice, change nothing.
                  for (const char* name : {"profiles/broken.xml", "profiles/stranger.xml"}) {
                      // Queued inside the loop, since each Load command opens its own file dialog
                      // and needs its own answer.
                      Later([this, name] { AcceptFile(QString::fromStdString(Path(name))); });
                      page.SendCommand(CFormPropUserSettingsPage::kLoad);
                      EXPECT_EQ(Text(form.GetUserProfile().UserPath()), Path("profiles/user.xml")) << name;
                  }
                  // One message for each refused file. The count is taken before the cancelled
                  // choice, which follows separately.
                  EXPECT_EQ(shown.texts.size(), 2u);
                  Later([] { RejectFile(); });
                  page.SendCommand(CFormPropUserSettingsPage::kLoad);
                  EXPECT_EQ(Rows(page), before);
                  EXPECT_FALSE(IsOkEnabled(sheet));
                  EXPECT_EQ(Text(form.GetUserSetting(u"GeneralSettings", u"NAME").Value), "Ona");
                  EXPECT_EQ(Text(page.GetCurrentProfile().GetText()), Path("profiles/user.xml"));

                  Later([this] { AcceptFile(QString::fromStdString(Path("profiles/other.xml"))); });
                  page.SendCommand(CFormPropUserSettingsPage::kLoad);
                  EXPECT_EQ(Text(page.GetList().GetItemText(1, 3)), "Rita");
                  EXPECT_EQ(Text(page.GetCurrentProfile().GetText()), Path("profiles/other.xml"));
                  // Loading counts as a change of the sheet even though no value was edited in the
                  // list.
                  EXPECT_TRUE(IsOkEnabled(sheet));
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    // Loading replaces the profile in the form at once, so Cancel does not bring the old one back.
    // The path is remembered as well, while the file user.xml is left as it was.
    EXPECT_EQ(Text(form.GetUserProfile().UserPath()), Path("profiles/other.xml"));
    EXPECT_EQ(Text(form.GetUserSetting(u"GeneralSettings", u"NAME").Value), "Rita");
    EXPECT_EQ(Text(GetShellSettings().LastUserProfilePath), Path("profiles/other.xml"));
    EXPECT_EQ(ReadBytes("profiles/user.xml"), original);
}

TEST_F(UserSettings, ColumnWidthsAreKeptEachItsOwn)
{
    int client = 0;
    EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                  QHeaderView* header = page.GetList().GetSafeHwnd()->header();
                  client = ListClientWidth(page.GetList());
                  ASSERT_GT(client, 0);
                  EXPECT_EQ(header->sectionSize(2), client * 50 / 100);
                  // A tenth, a fifth, a quarter and a half give four different percentages, so two
                  // settings mixed up while storing would show.
                  header->resizeSection(0, client / 10);
                  EXPECT_TRUE(IsOkEnabled(sheet));
                  header->resizeSection(1, client / 5);
                  header->resizeSection(2, client / 4);
                  header->resizeSection(3, client / 2);
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    // The sheet was cancelled and the widths were stored nonetheless. That differs from the pages
    // list of the form sheet, which needs OK.
    const ShellSettings& settings = GetShellSettings();
    const std::vector<int> widths = {settings.UserSettListProviderColumnWidth, settings.UserSettListNameColumnWidth,
                                     settings.UserSettListDescriptionColumnWidth,
                                     settings.UserSettListValueColumnWidth};
    EXPECT_EQ(widths, (std::vector<int>{client / 10 * 100 / client, client / 5 * 100 / client,
                                         client / 4 * 100 / client, client / 2 * 100 / client}));
    EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                  // The second opening measures its own client width and applies the stored
                  // percentage to that, so the column may differ by a pixel or so from the width
                  // it was dragged to.
                  EXPECT_EQ(page.GetList().GetSafeHwnd()->header()->sectionSize(1),
                            ListClientWidth(page.GetList()) * widths[1] / 100);
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
}

TEST_F(UserSettings, TheDocumentsCallsOpenTheSheets)
{
    // Makes GetFormSheets lead to the real dialogs. The installation is shared by the process, so
    // RemoveDialogs takes it back at the end of the test.
    Dialogs::InstallDialogs();
    for (bool readOnly : {false, true}) {
        Later([readOnly] {
            // The sheet is created inside the call below, so it can be reached only by looking for
            // the running modal dialog. The author's edit shows whether the readOnly argument got
            // through; no form state is changed between the two rounds.
            auto* sheet = ModalDialog<CFormPropertiesSheet>();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->windowTitle(), "Form Properties");
            EXPECT_EQ(sheet->GetGeneralPage().Editor(CFormPropGeneralPage::kAuthor).IsReadOnly(), readOnly);
            sheet->PressButton(IDCANCEL);
        });
        EXPECT_FALSE(GetFormSheets().FormProperties(form, readOnly));
    }
    Later([] {
        auto* sheet = ModalDialog<CUserPropertiesSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), "User Settings");
        sheet->PressButton(IDCANCEL);
    });
    EXPECT_FALSE(GetFormSheets().UserProperties(form));
    Dialogs::RemoveDialogs();
}

// ---- the edit-setting dialog

TEST_F(UserSettings, AFolderSettingTakesEffectWhenItsEditIsConfirmed)
{
    std::filesystem::create_directories(Path("data"));
    // The rows build on one another, since the settings are not reset between them. Emptying the
    // data folder clears its fixed flag but keeps the path /d, and that path then appears in all
    // later rows. The template folder goes into two settings, the one for saving XML and the one
    // for loading templates.
    struct CCase {
        const char* name;
        const char16_t* setting;
        const char16_t* value;
        bool browse;
        const char* saveQWData;
        const char* saveXml;
        const char* loadTemplate;
        int dataFixed, templateFixed;
    } cases[] = {
        {"data folder", u"QWDATA_PATH", u"/d", true, "/d", "", "", 1, 0},
        {"data folder emptied", u"QWDATA_PATH", u"", true, "/d", "", "", 0, 0},
        {"template folder", u"MPTD_PATH", u"/t", true, "/d", "/t", "/t", 0, 1},
        {"template folder emptied", u"MPTD_PATH", u"", true, "/d", "/t", "/t", 0, 0},
        {"other setting", u"NAME", u"/x", false, "/d", "/t", "/t", 0, 0},
    };
    for (const CCase& c : cases) {
        int languageShown = 0;
        // Language 0 confirms the dialog and 18 then cancels it with the same value typed in. The
        // settings are compared after both, so the second round shows that a cancelled edit adds
        // nothing.
        for (int language : {0, 18}) {
            NObj::SetCurrentLanguageCode(language);
            CEditSettingDialog dialog(nullptr, u"/old", c.setting);
            Later([&] {
                EXPECT_DIALOG_FITS(&dialog);
                if (languageShown++ == 0)
                    SaveShot(&dialog, "EditSetting");
                EXPECT_TRUE(dialog.windowTitle().endsWith(Unsup::ToQt(c.setting))) << c.name;
                // The wording before the name is checked in language 0 alone; for the other
                // language it is enough that the title ends with the setting's name.
                if (language == 0) {
                    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit: ") + Unsup::ToQt(c.setting));
                }
                // Browsing is offered for the two folder settings and disabled for NAME, whose
                // value is plain text.
                EXPECT_EQ(dialog.Item(CEditSettingDialog::kBrowse)->isEnabled(), c.browse) << c.name;
                EXPECT_EQ(Text(GetDlgItemUnicodeText(&dialog, CEditSettingDialog::kValue)), "/old");
                if (c.browse) {
                    // A cancelled folder dialog keeps the text.
                    Later([] { RejectFile(); });
                    dialog.SendCommand(CEditSettingDialog::kBrowse);
                    EXPECT_EQ(Text(GetDlgItemUnicodeText(&dialog, CEditSettingDialog::kValue)), "/old");
                }
                SetDlgItemUnicodeText(&dialog, CEditSettingDialog::kValue, c.value);
                dialog.SendCommand(language == 0 ? IDOK : IDCANCEL);
            });
            EXPECT_EQ(dialog.DoModal(), language == 0 ? IDOK : IDCANCEL) << c.name;
            if (language == 0) {
                EXPECT_EQ(Text(dialog.GetValue()), Text(c.value)) << c.name;
            }
            const ShellSettings& settings = GetShellSettings();
            EXPECT_EQ(Text(settings.SaveQWDataPath), c.saveQWData) << c.name;
            EXPECT_EQ(Text(settings.SaveXMLPath), c.saveXml) << c.name;
            EXPECT_EQ(Text(settings.LoadTemplatePath), c.loadTemplate) << c.name;
            EXPECT_EQ(settings.QWDataPathFixed, c.dataFixed) << c.name;
            EXPECT_EQ(settings.TemplatePathFixed, c.templateFixed) << c.name;
        }
    }
    NObj::SetCurrentLanguageCode(0);

    // Browsing puts the chosen folder in; an emptied data folder is released
    // even when the sheet is cancelled afterwards.
    GetShellSettings().QWDataPathFixed = 1;
    EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                  // Row 0 is QWDATA_PATH as long as the filter is off, which SetUp sees to.
                  Select(page, 0);
                  Later([this] {
                      auto* dialog = ModalDialog<CEditSettingDialog>();
                      ASSERT_NE(dialog, nullptr);
                      // Three loops are nested here: the sheet, the edit dialog and the folder
                      // dialog. Each answer is queued from within the loop above it, just before
                      // the command that opens the next. The folder was created at the start of
                      // the test, so the dialog has something real to accept.
                      Later([this] { AcceptFile(QString::fromStdString(Path("data"))); });
                      dialog->SendCommand(CEditSettingDialog::kBrowse);
                      EXPECT_EQ(Text(GetDlgItemUnicodeText(dialog, CEditSettingDialog::kValue)), Path("data"));
                      SetDlgItemUnicodeText(dialog, CEditSettingDialog::kValue, u"");
                      dialog->SendCommand(IDOK);
                  });
                  page.SendCommand(CFormPropUserSettingsPage::kEdit);
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    // The flag was cleared when the edit dialog was confirmed, and cancelling the sheet does not
    // set it again. The profile file, in contrast, waits for the sheet's OK and is unchanged.
    EXPECT_EQ(GetShellSettings().QWDataPathFixed, 0);
    EXPECT_EQ(ReadBytes("profiles/user.xml"), original);
}

TEST_F(UserSettings, TheSheetAndItsPageFitInBothLanguages)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        EXPECT_EQ(Run([&](CUserPropertiesSheet& sheet, CFormPropUserSettingsPage& page) {
                      EXPECT_DIALOG_FITS(&page);
                      SaveShot(&sheet, "UserSettings." + std::to_string(language));
                      // Being the default button, Edit answers the Enter key.
                      EXPECT_TRUE(page.ItemAs<QPushButton>(CFormPropUserSettingsPage::kEdit)->isDefault());
                      sheet.PressButton(IDCANCEL);
                  }),
                  IDCANCEL);
        // An empty form is enough for measuring the layout. The sheet is built directly because
        // Run in this fixture opens the user settings; the general page is missing from the loop
        // because its own test measures it in both languages.
        CFormFile other;
        CFormPropertiesSheet sheet(other, false, nullptr);
        Later([&] {
            for (int index : {1, 2}) {
                sheet.SetActivePage(index);
                EXPECT_DIALOG_FITS(sheet.Page(index));
                SaveShot(&sheet, "FormProperties" + std::to_string(index) + "." + std::to_string(language));
            }
            sheet.PressButton(IDCANCEL);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
    // Hands the shared language back to the tests that follow.
    NObj::SetCurrentLanguageCode(0);
}

} // namespace
