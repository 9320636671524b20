// The options and settings sheets as the user runs them: the colour button
// on its pixels, the language choice with its notice, the colour working
// copies, the user's script functions with the dialog that adds one, the
// debugger's switch, the pages of both sheets and the page each opens on,
// in both languages; and the window-free rules beneath them.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "AddVBFunDialog.h"
#include "ColorButton.h"
#include "DialogSeams.h"
#include "OptionsControls.h"
#include "OptionsSheets.h"
#include "ScriptEditorDialog.h"

#include "AppCommandSite.h"
#include "DefFunParser.h"
#include "FormDialogs.h"
#include "PaperlyApp.h"
#include "NimboApp.h"
#include "ShellSettings.h"

#include "RegistryKey.h"
#include "SystemSeam.h"

#include "Automation/DateSerial.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/SystemMetrics.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace DialogTesting;
using NObj::COLORREF;
using NObj::CUnicodeString;

namespace {

// Builds the day numbers the expectations compare against. The seconds are fixed at zero, and a
// date that DateFromParts refuses records a failure and returns 0, so the calling test goes on
// with a defined value.
double Day(int year, int month, int day, int hour = 0, int minute = 0)
{
    double number = 0;
    EXPECT_TRUE(Automation::DateFromParts({year, month, day, hour, minute, 0}, number));
    return number;
}

// ---------------------------------------------------------------- without a window

TEST(OptionRules, EachPageIdentifierOpensItsClassAndMinusOneTheRememberedName)
{
    // Each row is called with the same remembered name, so the first six show that a page's own
    // identifier wins over it. Only the last row, with kRememberedPageId, gets that name back.
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {kGeneralPageId, "CGeneralPage"},         {kPrintPageId, "CPrintPage"},
        {kUpdatePageId, "CUpdatePage"},           {kDocumentPanePageId, "CDocumentPanePage"},
        {kVBScriptPageId, "CVBScriptFunPage"},    {kDebuggerPageId, "CDebuggerPage"},
        {kRememberedPageId, "CStoredPage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(PageClassNameToOpen(c.id, u"CStoredPage")), c.name) << c.id;
    // An identifier that belongs to no page raises an internal error instead of falling back to
    // some page. As a mask the same 2 is valid, so the two uses of the number must not be mixed
    // up.
    EXPECT_TRUE(RaisesInternalError([] { PageClassNameToOpen(2, u""); }));
}

TEST(OptionRules, TheMaskIsTestedAgainstTheIdentifiersThemselves)
{
    // The identifiers are not single flags. Read down the columns, the general page answers to bit
    // 1, print to bit 4, update to bits 2 and 4, the document pane to bits 4 and 8. Hence mask 4
    // lets three pages through, and a changed identifier can shift which masks accept its page.
    const struct {
        int mask;
        bool general, print, update, pane;
    } cases[] = {
        {-1, true, true, true, true},
        {1, true, false, false, false},
        {2, false, false, true, false},
        {4, false, true, true, true},
        {8, false, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPageInMask(kGeneralPageId, c.mask), c.general) << c.mask;
        EXPECT_EQ(IsPageInMask(kPrintPageId, c.mask), c.print) << c.mask;
        EXPECT_EQ(IsPageInMask(kUpdatePageId, c.mask), c.update) << c.mask;
        EXPECT_EQ(IsPageInMask(kDocumentPanePageId, c.mask), c.pane) << c.mask;
    }
}

TEST(OptionRules, ConfirmedDatesStartAtMidnightOfTheLastCheck)
{
    // The time of the check is dropped before the rate is added: 5 March 14:20 with a rate of 7
    // gives 5 March and 12 March, both at midnight. Whole day numbers are exact in a double, so
    // plain equality is enough.
    const CUpdateDates dates = ConfirmedUpdateDates(Day(2026, 3, 5, 14, 20), 7);
    EXPECT_EQ(dates.last, Day(2026, 3, 5));
    EXPECT_EQ(dates.next, Day(2026, 3, 12));
    // Before the epoch the day lies towards zero, the time a positive fraction.
    EXPECT_EQ(ConfirmedUpdateDates(-1.25, 1).last, -1.0);
}

TEST(OptionRules, TheLanguageIsStoredWhenItChangesWithTheNoticeOnceAndNotForTheRunningOne)
{
    // Storing depends on selected against chosen, the notice on three things at once: a store, a
    // selection other than the running language, and no notice so far. In the last row 0 differs
    // from the stored 18, so it is stored, but it equals the running language, so no notice
    // follows.
    const struct {
        int selected, chosen, running;
        bool shown, store, notify;
    } cases[] = {
        {18, 0, 0, false, true, true},   // another language
        {18, 0, 0, true, true, false},   // the notice came already
        {18, 18, 0, false, false, false}, // stored before
        {0, 18, 0, false, true, false},  // back to the running one
    };
    for (const auto& c : cases) {
        const CLanguageStep step = DecideLanguageStep(c.selected, c.chosen, c.running, c.shown);
        EXPECT_EQ(step.store, c.store) << c.selected << " " << c.chosen;
        EXPECT_EQ(step.notify, c.notify) << c.selected << " " << c.chosen;
    }
}

// ---------------------------------------------------------------- with windows

class CLanguageApp : public CNimboApp {
public:
    // Notes the code first and then calls the base class, so the sheet works against the real
    // saving while the test can count the calls.
    void SaveInterfaceLanguage(int code) override
    {
        stored.push_back(code);
        CNimboApp::SaveInterfaceLanguage(code);
    }
    // The codes in the order they were saved; a needless second save of the same language would
    // show as one more entry.
    std::vector<int> stored;
};

// Base of the tests that open a sheet. A sheet is modal and holds its caller until it closes, so
// the helpers queue the user's steps first and then open it; the steps themselves have to press a
// button that ends the sheet.
class OptionSheets : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        // Tests and sheets share the one settings object, and tests write to its fields directly,
        // so each test begins by loading it anew.
        GetShellSettings().Load();
        // Static because its address is handed to the seam and has to stay valid after SetUp
        // returns. The dot as separator is what makes the update page's dates read 05.03.2026
        // whatever the machine's own locale.
        const NObj::SystemSeam::CLocaleDefaults pinned = [] {
            NObj::SystemSeam::CLocaleDefaults locale = NObj::SystemSeam::EnglishLocaleDefaults();
            locale.dateSeparator = u'.';
            return locale;
        }();
        NObj::SystemSeam::SetLocaleDefaults(&pinned);
    }
    void TearDown() override
    {
        // Takes the pinned locale away again before the base class cleans up, so it does not reach
        // tests outside this fixture.
        NObj::SystemSeam::SetLocaleDefaults(nullptr);
        CDialogTest::TearDown();
    }

    // Runs the sheet; steps see it open.
    template <class Sheet>
    static int Run(Sheet& sheet, const std::function<void(Sheet&)>& steps)
    {
        // Queued before DoModal, which returns only once the sheet has closed. The captures by
        // reference hold because sheet and steps belong to callers that are waiting for that same
        // return.
        Later([&] { steps(sheet); });
        return sheet.DoModal();
    }
    static int RunOptions(const std::function<void(CFormOptionsSheet&, CGeneralPage&)>& steps)
    {
        // Opens on the page named by LastOptionsPage, and the cast below accepts only the general
        // page. A test that has moved the remembered name to another page has to set it back
        // before it calls this.
        CFormOptionsSheet sheet(1, kRememberedPageId, -1);
        // The sheet type is spelled out because a lambda cannot be deduced as a std::function of
        // an unknown Sheet; with the type given, it simply converts.
        return Run<CFormOptionsSheet>(sheet, [&](CFormOptionsSheet& s) {
            auto* page = dynamic_cast<CGeneralPage*>(s.ActivePage());
            ASSERT_NE(page, nullptr);
            steps(s, *page);
        });
    }
    static int RunSettings(const std::function<void(CFormSettingsSheet&)>& steps)
    {
        // The page comes from LastSettingsPage, which the tests set beforehand. Unlike RunOptions,
        // this makes no demand on the active page; the steps check it where it matters.
        CFormSettingsSheet sheet(1, kRememberedPageId, -1);
        return Run<CFormSettingsSheet>(sheet, steps);
    }
    // Picks the colour in the colour dialog the button opens: OK, or Cancel.
    static void ChooseColor(QWidget* button, COLORREF color, bool accept = true)
    {
        // The click below stays inside the colour dialog until that closes, so the answer has to
        // be waiting in the queue before it. This also works from within the steps of a sheet that
        // is itself modal.
        Later([=] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Set before Cancel as well as before OK, so a cancelled dialog really holds another
            // colour and the test shows that it is dropped.
            dialog->setCurrentColor(Wnd::ColorFromRef(color));
            accept ? dialog->accept() : dialog->reject();
        });
        qobject_cast<QPushButton*>(button)->click();
    }
    // Takes the expected text from the same message the program uses, in the language asked for.
    // The language test therefore checks which texts are shown and how they are joined, not their
    // wording.
    static std::u16string Notice(int language)
    {
        return std::u16string(MSG_SH_INTERFACE_LANGUAGE_CHANGE.UnicodeStr(language).Ptr());
    }

    // A member, so each test gets a fresh object with an empty list, and it outlives the sheets
    // the test opens.
    CLanguageApp application;
};

// A page's template as a dialog of its own, to hold a colour button alone.
class ColorButtons : public OptionSheets {
protected:
    void SetUp() override
    {
        OptionSheets::SetUp();
        // A plain CDialogExt instead of CGeneralPage, so no page code sets or reads the button's
        // colour behind the test's back.
        host = std::make_unique<CDialogExt>(u"IDD_QW_CONFIG_GENERAL", nullptr);
        ASSERT_TRUE(host->Create());
        // A hidden window receives no paint events, and the repaint test counts them.
        host->show();
        // The control already exists in the host; the button object only attaches to it. The
        // window pointer is fetched afterwards, because before attaching there is none to fetch.
        button.SubclassDlgItem(CGeneralPage::kColorButton, host.get());
        widget = button.GetSafeHwnd();
        widget->installEventFilter(&paints);
    }
    void TearDown() override
    {
        // Destroys the window while the button object and the paint counter, both members, still
        // exist, so neither the control nor its event filter refers to something already gone.
        host.reset();
        OptionSheets::TearDown();
    }
    // Draws the button at once instead of waiting for the event loop. That drawing reaches the
    // counter as a paint too, so the repaint test must not call this between its two readings.
    QImage Pixels() const { return widget->grab().toImage(); }
    // Meant for a filled button. With no colour, or while disabled, the middle may fall on a
    // letter of the text and tell nothing certain.
    QColor Centre() const
    {
        const QImage image = Pixels();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    // Looks for an exact match, so shades blended at smoothed edges do not count. The tests use it
    // to show that a colour is gone from the whole button.
    static bool Holds(const QImage& image, const QColor& colour)
    {
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }
    // The darkest grey inside the edge and the focus rectangle.
    static int Darkest(const QImage& image)
    {
        // Starts at white and only goes down. An image of ten pixels or fewer in either direction
        // has nothing inside the margin of five and would give 255.
        int darkest = 255;
        for (int y = 5; y < image.height() - 5; y++)
            for (int x = 5; x < image.width() - 5; x++)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    }
    // Lets pending repaints arrive, then returns the total since the counter was installed. The
    // number is never reset, so a test compares two readings.
    int PaintsAfterEvents()
    {
        QApplication::processEvents();
        return paints.count;
    }

    // Watches the button's events without using them up: returning false passes each one on, so
    // the button still paints itself while it is being counted.
    struct CPaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                count++;
            return false;
        }
        int count = 0;
    } paints;
    std::unique_ptr<CDialogExt> host;
    CColorButton button;
    // Borrowed from the host's window, so it is valid only from SetUp until the host is reset.
    QPushButton* widget = nullptr;
};

TEST_F(ColorButtons, TheColourFillsInsideTheEdgeAndNoneShowsTheText)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red here, not blue as in the usual
    // RGB notation.
    const QColor red = Wnd::ColorFromRef(0x0000FF), face = Wnd::GetSysColor(Wnd::COLOR_BTNFACE);
    button.SetColor(0x0000FF);
    const QImage image = Pixels();
    EXPECT_EQ(Centre(), red);
    // Together with the next check this fixes where the fill begins: pixel 2 from the corner still
    // shows the button face, pixel 3 is already red.
    EXPECT_EQ(image.pixelColor(3, 3), red);
    EXPECT_EQ(image.pixelColor(2, 2), face);
    // Shows that no text is drawn over the colour. Red has a grey value of 87, and a dark letter
    // anywhere inside the margin would pull the minimum below it.
    EXPECT_EQ(Darkest(image), qGray(red.rgb()));

    // Without a colour the same pixel turns back to the face and the text appears. The text must
    // be more than 20 grey steps darker than the disabled text colour, which tells an enabled
    // button from a greyed one.
    button.SetColor(CColorButton::kNoColor);
    const QImage none = Pixels();
    EXPECT_EQ(none.pixelColor(3, 3), face);
    EXPECT_FALSE(Holds(none, red));
    // The text in the button's text colour, smoothed at its edges.
    EXPECT_LT(Darkest(none), qGray(Wnd::GetSysColor(Wnd::COLOR_GRAYTEXT).rgb()) - 20);
}

TEST_F(ColorButtons, DisabledShowsTheGreyTextOverTheFaceUntilEnabledAgain)
{
    const QColor green = Wnd::ColorFromRef(0x00FF00);
    button.SetColor(0x00FF00);
    // Disables the Qt widget directly, without telling the button object, so the drawing has to
    // follow the widget's state at the time it paints.
    widget->setEnabled(false);
    const QImage disabled = Pixels();
    EXPECT_EQ(disabled.pixelColor(3, 3), Wnd::GetSysColor(Wnd::COLOR_BTNFACE));
    EXPECT_FALSE(Holds(disabled, green));
    // The smoothing of the letters means their darkest pixel need not hit the text colour exactly,
    // hence the margin of 20 on either side.
    EXPECT_NEAR(Darkest(disabled), qGray(Wnd::GetSysColor(Wnd::COLOR_GRAYTEXT).rgb()), 20);
    widget->setEnabled(true);
    EXPECT_EQ(Centre(), green);
    // The colour was only hidden while the button was disabled; the object kept it and needs no
    // new SetColor.
    EXPECT_EQ(button.GetColor(), 0x00FF00u);
}

TEST_F(ColorButtons, OnlyAChangedColourRepaints)
{
    button.SetColor(0x123456);
    // Uses up the paints from showing the window and from the first colour, so whatever is counted
    // after this comes from the calls below.
    const int before = PaintsAfterEvents();
    button.SetColor(0x123456);
    EXPECT_EQ(PaintsAfterEvents(), before);
    button.SetColor(0x654321);
    // Only asks for more than before, since one change may lead to more than one paint event.
    EXPECT_GT(PaintsAfterEvents(), before);
}

TEST_F(ColorButtons, TheColourDialogSetsTheColourOnOkOnly)
{
    button.SetColor(0x123456);
    // Cancel comes first, while the old colour is still set. After an OK there would be no telling
    // a colour dropped on Cancel from one taken over earlier.
    ChooseColor(widget, 0xABCDEF, false);
    EXPECT_EQ(button.GetColor(), 0x123456u);
    ChooseColor(widget, 0xABCDEF);
    EXPECT_EQ(button.GetColor(), 0xABCDEFu);
    EXPECT_EQ(Centre(), Wnd::ColorFromRef(0xABCDEF));
}

TEST_F(ColorButtons, OnlyAnOwnerDrawnButtonIsTaken)
{
    // The frame width is a combo box and the colour list a list, so attaching a colour button to
    // either has to fail. Each round uses a new object, so a failed attempt leaves nothing behind
    // for the next.
    for (const int id : {CGeneralPage::kFrameWidth, CGeneralPage::kColorList, 4711}) {
        CColorButton other;
        EXPECT_TRUE(RaisesInternalError([&] { other.SubclassDlgItem(id, host.get()); })) << id;
    }
}

TEST_F(OptionSheets, TheLanguageIsStoredForTheNextStartWithTheNoticeOnce)
{
    // Each call runs a whole sheet: it first checks which language the sheet opens on, then picks
    // one and confirms. The calls below build on each other, because what one stores is what the
    // next finds selected.
    const auto choose = [&](int code, int preselected) {
        return RunOptions([&](CFormOptionsSheet& sheet, CGeneralPage& page) {
            auto* combo = page.ItemAs<QComboBox>(CGeneralPage::kLanguage);
            EXPECT_EQ(Wnd::ItemData(combo, Wnd::CurSel(combo)), preselected);
            // Picked by its display name because the box is sorted by name, so the position of a
            // language says nothing about its code. The code travels as the item's data.
            Wnd::SetCurSel(combo, Wnd::FindStringExact(combo, Unsup::ToQt(NObj::GetLanguageDisplayName(code))));
            sheet.PressButton(IDOK);
        });
    };
    // Another language: the notice in the running one and in the chosen one.
    EXPECT_EQ(choose(18, NObj::GetCurrentLanguageCode()), IDOK);
    // One message box holding both texts, the running language first, with an empty line between
    // them.
    EXPECT_EQ(shown.texts, std::vector<std::u16string>{Notice(0) + u"\r\n\r\n" + Notice(18)});
    EXPECT_EQ(application.stored, std::vector<int>{18});
    // Confirmed again: reopened on the stored choice, nothing more.
    EXPECT_EQ(choose(18, 18), IDOK);
    // The list of shown texts is not cleared between the calls, so a size still at 1 means this
    // round showed nothing.
    EXPECT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(application.stored, std::vector<int>{18});
    // The running language back: stored without a notice.
    EXPECT_EQ(choose(0, 18), IDOK);
    EXPECT_EQ(shown.texts.size(), 1u);
    // Going back to 0 differs from the stored 18 and is therefore saved. The running language was
    // 0 throughout, as a choice takes effect only at the next start.
    EXPECT_EQ(application.stored, (std::vector<int>{18, 0}));
    EXPECT_EQ(choose(0, 0), IDOK);
    EXPECT_EQ(application.stored, (std::vector<int>{18, 0}));
}

TEST_F(OptionSheets, LanguagesAreListedByTheirNames)
{
    RunOptions([&](CFormOptionsSheet& sheet, CGeneralPage& page) {
        // A second box object on the page's own control, filled with a list of the test's, so the
        // result does not depend on the languages the program offers. Filling replaces the earlier
        // entries, as the count of 3 shows.
        CInterfaceLanguageComboBox box;
        box.SubclassDlgItem(CGeneralPage::kLanguage, &page);
        box.FillLanguages({{0, u"English"}, {18, u"Lietuvių"}, {40, u"Albanian"}});
        auto* combo = page.ItemAs<QComboBox>(CGeneralPage::kLanguage);
        ASSERT_EQ(combo->count(), 3);
        // Given in the order of codes 0, 18, 40, the entries come out as Albanian, English,
        // Lietuvių, and 40 has moved to the front together with its name.
        EXPECT_EQ(combo->itemText(0), QStringLiteral("Albanian"));
        EXPECT_EQ(Wnd::ItemData(combo, 0), 40);
        EXPECT_EQ(combo->itemText(2), QStringLiteral("Lietuvių"));
        // Left with Cancel so that the invented list is not taken as a language choice.
        sheet.PressButton(IDCANCEL);
    });
}

TEST_F(OptionSheets, ColoursReachTheSettingsOnlyOnOk)
{
    ShellSettings& settings = GetShellSettings();
    for (const int button : {IDCANCEL, IDOK}) {
        // Set again in each round, so that the OK round starts from the same two colours as the
        // Cancel round.
        settings.EditBkColor = 0x111111;
        settings.NormalBlockColor = 0x222222;
        EXPECT_EQ(RunOptions([&](CFormOptionsSheet& sheet, CGeneralPage& page) {
                      auto* list = page.ItemAs<QListWidget>(CGeneralPage::kColorList);
                      QWidget* colour = page.Item(CGeneralPage::kColorButton);
                      // The sheet opens with the first entry selected. That entry stands for
                      // EditBkColor and the second for NormalBlockColor.
                      EXPECT_EQ(Wnd::CurSel(list), 0);
                      ChooseColor(colour, 0xAAAAAA);
                      // Moving the selection loads the other entry's colour into the one shared
                      // button, so the first pick survives only if it has already gone into the
                      // page's working copy.
                      Wnd::SetCurSel(list, 1);
                      ChooseColor(colour, 0xBBBBBB);
                      sheet.PressButton(button);
                  }),
                  button);
        const bool kept = button == IDCANCEL;
        EXPECT_EQ(settings.EditBkColor, kept ? 0x111111u : 0xAAAAAAu);
        EXPECT_EQ(settings.NormalBlockColor, kept ? 0x222222u : 0xBBBBBBu);
    }
}

TEST_F(OptionSheets, WithoutASelectionTheButtonsColourIsIgnored)
{
    ShellSettings& settings = GetShellSettings();
    settings.EditBkColor = 0x111111;
    EXPECT_EQ(RunOptions([&](CFormOptionsSheet& sheet, CGeneralPage& page) {
                  // With nothing selected the button still opens its dialog and takes a colour,
                  // but there is no entry to receive it. Neither the first colour nor the second
                  // may change on OK.
                  Wnd::SetCurSel(page.ItemAs<QListWidget>(CGeneralPage::kColorList), -1);
                  ChooseColor(page.Item(CGeneralPage::kColorButton), 0xCCCCCC);
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(settings.EditBkColor, 0x111111u);
    EXPECT_NE(settings.NormalBlockColor, 0xCCCCCCu);
}

TEST_F(OptionSheets, AFrameWidthTheListLacksIsKeptUntilOneIsPicked)
{
    ShellSettings& settings = GetShellSettings();
    // The box offers three widths, so 5 matches none and nothing is selected. Confirming must not
    // turn that empty selection into a width.
    settings.BorderThickness = 5;
    const struct {
        int pick;
        // The rows depend on their order: the first leaves the box alone and keeps 5, the second
        // then picks entry 1 and stores 2. A width is its position plus one.
        int stored;
    } cases[] = {{-1, 5}, {1, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(RunOptions([&](CFormOptionsSheet& sheet, CGeneralPage& page) {
                      auto* widths = page.ItemAs<QComboBox>(CGeneralPage::kFrameWidth);
                      EXPECT_EQ(widths->count(), 3);
                      if (c.pick >= 0)
                          Wnd::SetCurSel(widths, c.pick);
                      sheet.PressButton(IDOK);
                  }),
                  IDOK);
        EXPECT_EQ(settings.BorderThickness, c.stored);
    }
}

TEST_F(OptionSheets, TheSettingsSheetHoldsItsThreePagesAndOpensOnTheFirstForAForeignName)
{
    ShellSettings& settings = GetShellSettings();
    // A page of the other sheet. As a remembered name it is harmless: the sheet finds no such page
    // and opens on its first.
    settings.LastSettingsPage = u"CGeneralPage";
    EXPECT_EQ(RunSettings([&](CFormSettingsSheet& sheet) {
                  ASSERT_EQ(sheet.PageCount(), 3);
                  EXPECT_EQ(sheet.Page(0)->Caption(), QStringLiteral("Print"));
                  EXPECT_EQ(sheet.Page(1)->Caption(), QStringLiteral("Update"));
                  EXPECT_EQ(sheet.Page(2)->Caption(), QStringLiteral("Document Pane"));
                  EXPECT_EQ(sheet.ActiveIndex(), 0);
                  EXPECT_FALSE(sheet.IsHelpButtonShown());
                  sheet.PressButton(IDCANCEL);
              }),
              IDCANCEL);
    // Cancel keeps the page's name in memory; the next save stores it.
    EXPECT_EQ(Text(settings.LastSettingsPage), "CPrintPage");
    // Closing the sheet changed the name only in memory, so nothing is stored until Save runs
    // below.
    EXPECT_EQ(Stored(u"Shell\\Options\\General", u"LastSettingsPage", NObj::stUserApplication), u"<absent>");
    settings.Save();
    EXPECT_EQ(Stored(u"Shell\\Options\\General", u"LastSettingsPage", NObj::stUserApplication), u"CPrintPage");
    // Asking for a page by its identifier is stricter than a remembered name: one that the sheet
    // cannot open is an internal error, with no falling back to the first page.
    EXPECT_TRUE(RaisesInternalError([] { CFormOptionsSheet sheet(1, kPrintPageId, kGeneralPageId); }));
}

TEST_F(OptionSheets, TheUpdatePageRefusesARateOutsideOneToNinetyNineAndReckonsFromTheLastDay)
{
    ShellSettings& settings = GetShellSettings();
    settings.LastSettingsPage = u"CUpdatePage";
    settings.UpdateRate = 30;
    settings.LastUpdate = Day(2026, 3, 5, 14, 20);
    // The stored dates agree with each other, 30 days from 5 March being 4 April, and both carry a
    // time of day, which the labels below leave out.
    settings.NextUpdate = Day(2026, 4, 4, 14, 20);
    EXPECT_EQ(RunSettings([&](CFormSettingsSheet& sheet) {
                  auto* page = dynamic_cast<CUpdatePage*>(sheet.ActivePage());
                  ASSERT_NE(page, nullptr);
                  EXPECT_EQ(page->ItemAs<QLabel>(CUpdatePage::kLastDate)->text(), QStringLiteral("05.03.2026"));
                  EXPECT_EQ(page->ItemAs<QLabel>(CUpdatePage::kNextDate)->text(), QStringLiteral("04.04.2026"));
                  auto* rate = page->ItemAs<QLineEdit>(CUpdatePage::kRate);
                  for (const char* refused : {"0", "100"}) {
                      // Emptied before each try, so that the comparison below proves one message
                      // per refusal.
                      shown.texts.clear();
                      rate->setText(QString::fromLatin1(refused));
                      sheet.PressButton(IDOK);
                      // A refusal keeps the sheet open and puts the focus on the field at fault,
                      // which is why the loop can simply try the next value in the same sheet.
                      EXPECT_TRUE(sheet.isVisible()) << refused;
                      EXPECT_EQ(shown.texts, std::vector<std::u16string>{u"Insert number from 1 to 99."}) << refused;
                      EXPECT_EQ(page->focusWidget(), rate) << refused;
                  }
                  rate->setText(QStringLiteral("7"));
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(settings.UpdateRate, 7);
    EXPECT_EQ(settings.LastUpdate, Day(2026, 3, 5));
    // Counted from the last check, not from the old next date or from today: 5 March plus 7. The
    // 14:20 has gone from both dates.
    EXPECT_EQ(settings.NextUpdate, Day(2026, 3, 12));
}

TEST_F(OptionSheets, PrintModeIsStoredAsItsText)
{
    ShellSettings& settings = GetShellSettings();
    settings.LastSettingsPage = u"CPrintPage";
    settings.PrintMode = 0;
    EXPECT_EQ(RunSettings([&](CFormSettingsSheet& sheet) {
                  // The button is found by its object name, which is the control's identifier
                  // written as a number.
                  sheet.ActivePage()->findChild<QAbstractButton*>(QString::number(CPrintPage::kTemplate))->click();
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(settings.PrintMode, 1);
    settings.Save();
    // The number is only the form in memory; the registry holds a word, so both have to be kept in
    // step when a mode is added.
    EXPECT_EQ(Stored(u"Shell\\Options\\Print", u"PrintMode", NObj::stUserApplication), u"Template");
}

// Every page fits in both languages; the update page's captions come from
// the string table of the running language.
TEST_F(OptionSheets, EveryPageFitsInBothLanguages)
{
    const struct {
        int language;
        const char* frequency;
        const char* days;
        const char* automatic;
        const char* mode;
    } languages[] = {{0, "Update frequency", "days", "Automatic check for updates", "Update mode"},
                     {18, "Naujinimo dažnumas", "d.", "Automatiškai tikrinti naujinius", "Naujinimo režimas"}};
    for (const auto& l : languages) {
        // Set before any sheet is made, since the captions are taken when the pages are created.
        NObj::SetCurrentLanguageCode(l.language);
        const QString suffix = l.language ? QStringLiteral("lt") : QStringLiteral("en");
        // RunOptions accepts only the general page, and the loop further down leaves the
        // remembered name on another one.
        GetShellSettings().LastOptionsPage = u"CGeneralPage";
        RunOptions([&](CFormOptionsSheet& sheet, CGeneralPage& page) {
            EXPECT_DIALOG_FITS(&page);
            // Every colour's name shows whole, beside the list's scroll bar.
            auto* list = page.ItemAs<QListWidget>(CGeneralPage::kColorList);
            // The width left for text: the list without its frame on both sides and without the
            // scroll bar, which is subtracted whether or not it is showing. Four pixels are added
            // to each name as breathing space.
            const int room = list->width() - 2 * list->frameWidth() -
                             list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
            for (int i = 0; i < list->count(); i++)
                EXPECT_LE(list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 4, room)
                    << list->item(i)->text().toStdString();
            // The sheet as the user sees it, beside the templates' pictures.
            EXPECT_TRUE(sheet.grab().save(QStringLiteral(TEST_OUTPUT_DIR "/Options.%1.png").arg(suffix)));
            sheet.PressButton(IDCANCEL);
        });
        for (const char16_t* name : {u"CVBScriptFunPage", u"CDebuggerPage"}) {
            GetShellSettings().LastOptionsPage = name;
            // Opened directly because RunOptions would refuse a page other than the general one.
            CFormOptionsSheet sheet(1, kRememberedPageId, -1);
            Run<CFormOptionsSheet>(sheet, [&](CFormOptionsSheet& s) {
                EXPECT_DIALOG_FITS(s.ActivePage());
                const QString file = QStringLiteral(TEST_OUTPUT_DIR "/Options.%1.%2.png");
                EXPECT_TRUE(s.grab().save(file.arg(Unsup::ToQt(name), suffix)));
                s.PressButton(IDCANCEL);
            });
        }
        for (const char16_t* name : {u"CPrintPage", u"CUpdatePage", u"CDocumentPanePage"}) {
            GetShellSettings().LastSettingsPage = name;
            RunSettings([&](CFormSettingsSheet& sheet) {
                EXPECT_DIALOG_FITS(sheet.ActivePage());
                const QString file = QStringLiteral(TEST_OUTPUT_DIR "/Settings.%1.%2.png");
                EXPECT_TRUE(sheet.grab().save(file.arg(Unsup::ToQt(name), suffix)));
                // Two of the three pages give null here and skip the captions; only the update
                // page has them checked.
                if (auto* update = dynamic_cast<CUpdatePage*>(sheet.ActivePage())) {
                    EXPECT_EQ(update->ItemAs<QLabel>(CUpdatePage::kFrequency)->text().toStdString(), l.frequency);
                    EXPECT_EQ(update->ItemAs<QLabel>(CUpdatePage::kDays)->text().toStdString(), l.days);
                    EXPECT_EQ(update->ItemAs<QAbstractButton>(CUpdatePage::kAutomatic)->text().toStdString(),
                              l.automatic);
                    EXPECT_EQ(update->ItemAs<QLabel>(CUpdatePage::kMode)->text().toStdString(), l.mode);
                }
                sheet.PressButton(IDCANCEL);
            });
        }
    }
    // The language belongs to the whole process, so it goes back to 0 for the tests that follow.
    NObj::SetCurrentLanguageCode(0);
}

TEST_F(OptionSheets, TheOptionsSheetHoldsTheGeneralScriptAndDebuggerPages)
{
    RunOptions([&](CFormOptionsSheet& sheet, CGeneralPage&) {
        // Stops here if the count is wrong, before the pages are reached by index.
        ASSERT_EQ(sheet.PageCount(), 3);
        EXPECT_EQ(sheet.Page(0)->Caption(), QStringLiteral("General"));
        EXPECT_EQ(sheet.Page(1)->Caption(), QStringLiteral("VBScript functions"));
        EXPECT_EQ(sheet.Page(2)->Caption(), QStringLiteral("Debugging"));
        sheet.PressButton(IDCANCEL);
    });
}

// The user's functions on a page of their own, over a file of the test's.
class FunctionPage : public OptionSheets {
protected:
    void SetUp() override
    {
        OptionSheets::SetUp();
        // A fixed user name, so the author written into a new rule is known to be "ona".
        NObj::SystemSeam::SetUserName(u"ona");
    }
    void TearDown() override
    {
        NObj::SystemSeam::SetUserName(nullptr);
        OptionSheets::TearDown();
    }
    // Wraps the given rules in the XML head and root element, writes them to the test's file and
    // returns its path. A second call in the same test would replace the first file.
    CUnicodeString Functions(const std::string& rules)
    {
        WriteBytes("UserDefinedScript.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Rules>" + rules + "</Rules>");
        return UPath("UserDefinedScript.xml");
    }
    // The page in a sheet; steps see it open.
    int RunPage(const CUnicodeString& file, const std::function<void(CPropertySheetExt&, CVBScriptFunPage&)>& steps)
    {
        // The sheet holds a pointer to the page, not a copy; both stay on the stack until DoModal
        // returns. With no other page in the sheet, the page under test is the one it opens on.
        CPropertySheetExt sheet(u"Options", nullptr);
        CVBScriptFunPage page(GetShellSettings(), file);
        sheet.AddPage(&page);
        return Run<CPropertySheetExt>(sheet, [&](CPropertySheetExt& s) { steps(s, page); });
    }
    // The entries as the list shows them: name, and "+" when checked.
    static std::string Listed(const CVBScriptFunPage& page)
    {
        // Puts a space after each entry, the last included, so an unchecked Sum and a checked
        // Total read "Sum Total+ ".
        std::string text;
        const auto* list = page.ItemAs<QTreeWidget>(CVBScriptFunPage::kFunctions);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            text += list->topLevelItem(i)->text(0).toStdString() +
                    (list->topLevelItem(i)->checkState(0) == Qt::Checked ? "+ " : " ");
        return text;
    }
    // Add, the dialog filled as the user fills it, and the dialog's Add.
    void AddThroughDialog(CVBScriptFunPage& page, const char* alias, const char* description, bool isDefault)
    {
        // Runs while the command below is held by the modal dialog, so the page can be captured by
        // reference. The texts are only pointers and have to be literals or otherwise outlive that
        // command.
        Later([=, this, &page] {
            auto* dialog = ModalDialog<CAddVBFunDlg>();
            ASSERT_NE(dialog, nullptr);
            // Enter's rules: the page's first, the dialog's inside it.
            EXPECT_EQ(application.m_firstLineFeedDialog, static_cast<QWidget*>(&page));
            EXPECT_EQ(application.m_secondLineFeedDialog, static_cast<QWidget*>(dialog));
            dialog->ItemAs<QLineEdit>(CAddVBFunDlg::kAlias)->setText(QString::fromUtf8(alias));
            dialog->ItemAs<QPlainTextEdit>(CAddVBFunDlg::kDescription)->setPlainText(QString::fromUtf8(description));
            dialog->ItemAs<QAbstractButton>(CAddVBFunDlg::kDefault)->setChecked(isDefault);
            dialog->SendCommand(CAddVBFunDlg::kAdd);
        });
        // Comes back only after the dialog has closed, whether the page accepted the entry or
        // refused it. The callers can therefore look at the list and the messages straight away.
        page.SendCommand(CVBScriptFunPage::kAdd);
        // The dialog has gone: nothing names it any more.
        EXPECT_EQ(application.m_secondLineFeedDialog, nullptr);
    }
};

// A rule the page lists, unchecked because its AUTOMATICALLYINCLUDE is FALSE. Its lines end in a
// bare line feed, while the parser hands them out with carriage return and line feed.
const char kSumRule[] = "<RULEDATADEF RULENAME=\"Sum\" CREATEDFOR=\"EPL\" CREATEDBYLOGIN=\"jonas\" CREATEDON=\"2004-05-06\">"
                        "<AUTOMATICALLYINCLUDE>FALSE</AUTOMATICALLYINCLUDE><COMMENT>Adds two</COMMENT>"
                        "<TEXTRULE>Function Sum(a, b)\n  Sum = a + b\nEnd Function</TEXTRULE></RULEDATADEF>";
// Made for FREE instead of EPL, so neither the page nor the parser shows it. It is here to prove
// that saving the others leaves it in the file.
const char kFreeRule[] = "<RULEDATADEF RULENAME=\"Web\" CREATEDFOR=\"FREE\" CREATEDBYLOGIN=\"x\" CREATEDON=\"y\">"
                         "<AUTOMATICALLYINCLUDE>TRUE</AUTOMATICALLYINCLUDE><COMMENT>c</COMMENT>"
                         "<TEXTRULE>t</TEXTRULE></RULEDATADEF>";

TEST_F(FunctionPage, AddsAnEntryThroughTheDialogAndRefusesAnAliasListedAlready)
{
    const CUnicodeString file = Functions(std::string(kSumRule) + kFreeRule);
    EXPECT_EQ(RunPage(file, [&](CPropertySheetExt& sheet, CVBScriptFunPage& page) {
                  // Web is missing from the list although the file holds it. The first entry is
                  // selected on opening, which is why its description shows without a click.
                  EXPECT_EQ(Listed(page), "Sum ");
                  auto* description = page.ItemAs<QPlainTextEdit>(CVBScriptFunPage::kDescription);
                  EXPECT_EQ(description->toPlainText(), QStringLiteral("Adds two"));

                  // The blanks around the alias are trimmed, so the entry appears as Total. It
                  // also becomes the selected one, and its description replaces that of Sum.
                  AddThroughDialog(page, "  Total ", "Adds\nall", true);
                  EXPECT_EQ(Listed(page), "Sum Total+ ");
                  EXPECT_EQ(page.ItemAs<QTreeWidget>(CVBScriptFunPage::kFunctions)->currentItem()->text(0), "Total");
                  EXPECT_EQ(description->toPlainText(), QStringLiteral("Adds\nall"));
                  EXPECT_TRUE(shown.texts.empty());

                  // VBScript names know no letter case.
                  AddThroughDialog(page, "SUM", "again", false);
                  // The name differs from Sum only in case and is refused with this message; the
                  // list stays as it was.
                  EXPECT_EQ(shown.texts, std::vector<std::u16string>{u"The function with such name already exists."});
                  EXPECT_EQ(Listed(page), "Sum Total+ ");
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    // No rule of the application names the page that went.
    EXPECT_EQ(application.m_firstLineFeedDialog, nullptr);

    // Read back as the new-form dialog reads it.
    CDefFunParser parser;
    parser.Load(file);
    NObj::CArray<CVBFunItem> items;
    ASSERT_TRUE(parser.Parse(items));
    // Two and not three: the parser skips the rule made for FREE just as the page does.
    ASSERT_EQ(items.Size(), 2);
    EXPECT_EQ(Text(items[0].Name), "Sum");
    EXPECT_EQ(Text(items[0].Text), "Function Sum(a, b)\r\n  Sum = a + b\r\nEnd Function");
    EXPECT_EQ(items[0].AutoInclude, 0);
    EXPECT_EQ(Text(items[1].Name), "Total");
    // The description was typed with a bare line feed and comes back with a full line end, the
    // same as the code of a function.
    EXPECT_EQ(Text(items[1].Comment), "Adds\r\nall");
    EXPECT_EQ(items[1].AutoInclude, 1);
    // The rule made for others and the first rule's author stay; the new one is the user's.
    const std::string saved = ReadBytes("UserDefinedScript.xml");
    // Looked up in the raw bytes because the parser would not show this rule or any rule's author.
    EXPECT_NE(saved.find("RULENAME=\"Web\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("CREATEDBYLOGIN=\"jonas\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("RULENAME=\"Total\" CREATEDFOR=\"EPL\" CREATEDBYLOGIN=\"ona\""), std::string::npos) << saved;
}

// Remove and Edit work on the selected entry and ask for one without; the
// code is edited in the script editor.
TEST_F(FunctionPage, RemovesAndEditsTheSelectedEntry)
{
    // The hidden rule stands between the two listed ones, so Lower is second in the list but third
    // in the file. Removing or editing by list position alone would hit the wrong rule.
    const CUnicodeString file = Functions(std::string(kSumRule) + kFreeRule +
                                          "<RULEDATADEF RULENAME=\"Lower\" CREATEDFOR=\"EPL\" CREATEDBYLOGIN=\"j\" "
                                          "CREATEDON=\"d\"><AUTOMATICALLYINCLUDE>TRUE</AUTOMATICALLYINCLUDE>"
                                          "<COMMENT>c</COMMENT><TEXTRULE>Function Lower(a)</TEXTRULE></RULEDATADEF>");
    EXPECT_EQ(RunPage(file, [&](CPropertySheetExt& sheet, CVBScriptFunPage& page) {
                  EXPECT_EQ(Listed(page), "Sum Lower+ ");
                  auto* list = page.ItemAs<QTreeWidget>(CVBScriptFunPage::kFunctions);
                  // Clears the selection the page made on opening. Both commands then answer with
                  // a message and open nothing, so no steps need to be queued for them.
                  list->setCurrentItem(nullptr);
                  page.SendCommand(CVBScriptFunPage::kRemove);
                  page.SendCommand(CVBScriptFunPage::kEdit);
                  EXPECT_EQ(shown.texts, (std::vector<std::u16string>{
                                             u"Please select VBScript function from list for remove.",
                                             u"Please select VBScript function from list for edit."}));
                  list->setCurrentItem(list->topLevelItem(0));
                  page.SendCommand(CVBScriptFunPage::kRemove);
                  EXPECT_EQ(Listed(page), "Lower+ ");
                  // Queued ahead of the Edit command, which stays in the editor until it closes.
                  // No entry is selected again after the removal, so the page must have moved the
                  // selection on to Lower by itself.
                  Later([] {
                      auto* editor = ModalDialog<CScriptEditorDlg>();
                      ASSERT_NE(editor, nullptr);
                      EXPECT_EQ(editor->Edit()->toPlainText(), QStringLiteral("Function Lower(a)"));
                      editor->Edit()->setPlainText("Function Lower(a)\n  Lower = LCase(a)\nEnd Function");
                      // Save hands the text back without closing the editor; the separate Close
                      // ends it and lets the Edit command return.
                      editor->SendCommand(CScriptEditorDlg::kSave);
                      editor->SendCommand(CScriptEditorDlg::kClose);
                  });
                  page.SendCommand(CVBScriptFunPage::kEdit);
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    CDefFunParser parser;
    parser.Load(file);
    NObj::CArray<CVBFunItem> items;
    ASSERT_TRUE(parser.Parse(items));
    ASSERT_EQ(items.Size(), 1);
    EXPECT_EQ(Text(items[0].Name), "Lower");
    EXPECT_EQ(Text(items[0].Text), "Function Lower(a)\r\n  Lower = LCase(a)\r\nEnd Function");
    // The hidden rule has come through both a removal and an edit of its neighbours.
    EXPECT_NE(ReadBytes("UserDefinedScript.xml").find("RULENAME=\"Web\""), std::string::npos);
}

TEST_F(FunctionPage, AFileThatCannotBeReadIsToldAndNeverWrittenOver)
{
    // Cut off in the middle of a tag, so it cannot be parsed as XML.
    WriteBytes("UserDefinedScript.xml", "<Rules><RULEDATADEF");
    EXPECT_EQ(RunPage(UPath("UserDefinedScript.xml"), [&](CPropertySheetExt& sheet, CVBScriptFunPage& page) {
                  // The message is there before any step has run: the page reads the file as it
                  // opens, not at the first command.
                  EXPECT_EQ(shown.texts, std::vector<std::u16string>{u"Cannot read VBScript functions from XML file."});
                  for (int id : {CVBScriptFunPage::kAdd, CVBScriptFunPage::kRemove, CVBScriptFunPage::kEdit})
                      EXPECT_FALSE(page.Item(id)->isEnabled()) << id;
                  // Confirmed with OK on purpose. Saving an empty list at this point would wipe
                  // out functions the user might still rescue from the damaged file.
                  sheet.PressButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(ReadBytes("UserDefinedScript.xml"), "<Rules><RULEDATADEF");
}

// The engine's own debugging follows the page's check box once the sheet is
// confirmed: a number value of the user's, 1 or 0.
TEST_F(OptionSheets, TheDebuggerPageWritesJITDebugOnOk)
{
    // Reads the value back as text so that a missing one can be compared too. A value of another
    // type or size counts as absent, so writing it as a string would fail the test.
    const auto jitDebug = [] {
        NObj::CRegistryKey key(true);
        key.Open(NObj::ERoot::CurrentUser, u"SOFTWARE\\Microsoft\\Windows Script\\Settings");
        uint32_t value = 0;
        if (key.GetValueType(u"JITDebug") != NObj::regNumber32 ||
            key.GetValueData(u"JITDebug", &value, sizeof value) != sizeof value)
            return std::string("<absent>");
        return std::to_string(value);
    };
    ShellSettings& settings = GetShellSettings();
    settings.UseDebugger = 0;
    // The rows run in order and each clicks the box once. Cancel throws the first click away and
    // writes no value, the next turns 0 into 1, and the last turns that 1 back into 0, which is
    // written as a number and not removed.
    const struct {
        int button;
        const char* stored;
        int useDebugger;
    } cases[] = {{IDCANCEL, "<absent>", 0}, {IDOK, "1", 1}, {IDOK, "0", 0}};
    for (const auto& c : cases) {
        settings.LastOptionsPage = u"CDebuggerPage";
        CFormOptionsSheet sheet(1, kRememberedPageId, -1);
        EXPECT_EQ(Run<CFormOptionsSheet>(sheet, [&](CFormOptionsSheet& s) {
                      auto* page = dynamic_cast<CDebuggerPage*>(s.ActivePage());
                      ASSERT_NE(page, nullptr);
                      page->ItemAs<QAbstractButton>(CDebuggerPage::kUseDebugger)->click();
                      s.PressButton(c.button);
                  }),
                  c.button);
        EXPECT_EQ(jitDebug(), c.stored) << c.button;
        EXPECT_EQ(settings.UseDebugger, c.useDebugger) << c.button;
    }
    settings.Save();
    // The program's own setting is kept apart from the engine's value and in another form: the
    // word false, not the number 0.
    EXPECT_EQ(Stored(u"Shell\\Options\\VBScript", u"UseDebugger", NObj::stUserApplication), u"false");
}

TEST_F(OptionSheets, TheApplicationsOptionAndSettingsCommandsRunTheSheets)
{
    // Before installing there is no sheet behind the command. This relies on earlier tests having
    // removed their dialogs again.
    EXPECT_FALSE(GetAppDialogs().HasOptionSheet(40007));
    Dialogs::InstallDialogs();
    EXPECT_TRUE(GetAppDialogs().HasOptionSheet(40007));
    EXPECT_TRUE(GetAppDialogs().HasOptionSheet(40169));
    EXPECT_FALSE(GetAppDialogs().HasOptionSheet(40162));
    const struct {
        int id;
        int button;
        bool confirmed;
    } cases[] = {{40007, IDOK, true}, {40007, IDCANCEL, false}, {40169, IDOK, true}, {40169, IDCANCEL, false}};
    for (const auto& c : cases) {
        Later([&] {
            // Cast to the common base class, since the same steps serve both the options and the
            // settings sheet.
            auto* sheet = dynamic_cast<CPropertySheetExt*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            sheet->PressButton(c.button);
        });
        // The result is true for OK only; the caller uses it to decide whether anything needs
        // saving.
        EXPECT_EQ(GetAppDialogs().OptionSheet(c.id), c.confirmed) << c.id;
    }
    // The installed dialogs outlast this test's objects, so they are taken out for the tests that
    // expect none.
    Dialogs::RemoveDialogs();
}

// The command as the main frame runs it: the settings are saved and every
// window hears of them after OK, neither after Cancel.
TEST_F(OptionSheets, TheOptionsCommandSavesAndTellsTheWindowsAfterOkOnly)
{
    // Stands in for the main window and counts the settings events it receives. Each event still
    // goes on to the base class, so the frame behaves as usual.
    struct CListener : Wnd::FrameWindow {
        bool event(QEvent* event) override
        {
            if (event->type() == ShellSettingsEventType())
                ++received;
            return Wnd::FrameWindow::event(event);
        }
        int received = 0;
    };
    auto frame = std::make_unique<CListener>();
    app->SetMainWindow(frame.get());
    // Each of the three is built on the one before it, so they have to be created in this order
    // and end in the reverse one.
    CPaperlyApp program;
    CPaperlyAppCommandSite site(program);
    CAppCommands commands(site);
    // Whether the command is enabled follows from the dialogs being installed, so it is asked both
    // before and after.
    EXPECT_FALSE(commands.IsEnabled(40007));
    Dialogs::InstallDialogs();
    EXPECT_TRUE(commands.IsEnabled(40007));
    EXPECT_TRUE(commands.IsEnabled(40169));

    ShellSettings& settings = GetShellSettings();
    // Makes a new reader on each call and so sees what is stored at that moment. The default of -1
    // is no possible choice in the list and therefore stands for nothing stored.
    const auto stored = [] {
        return NObj::CSetup<int>(u"Shell\\Options\\Image", u"BorderThickness", -1, NObj::stUserApplication).Get();
    };
    // Cancel has to come first, while the registry is still empty. The received count is a running
    // total: 0 after Cancel, 1 after OK.
    const struct {
        int button;
        int inMemory, inRegistry, received;
    } cases[] = {{IDCANCEL, 2, -1, 0}, {IDOK, 3, 3, 1}};
    for (const auto& c : cases) {
        settings.BorderThickness = 2;
        Later([&] {
            auto* sheet = dynamic_cast<CFormOptionsSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            auto* page = dynamic_cast<CGeneralPage*>(sheet->ActivePage());
            // Position 2 is a width of 3, which differs from the 2 set before each round, so a
            // change taken over is visible.
            Wnd::SetCurSel(page->ItemAs<QComboBox>(CGeneralPage::kFrameWidth), 2);
            sheet->PressButton(c.button);
        });
        commands.Run(40007);
        EXPECT_EQ(settings.BorderThickness, c.inMemory) << c.button;
        EXPECT_EQ(stored(), c.inRegistry) << c.button;
        EXPECT_EQ(frame->received, c.received) << c.button;
    }
    Dialogs::RemoveDialogs();
    // Done before the frame is destroyed at the end of the test, so the application does not keep
    // a pointer to a window that is gone.
    app->SetMainWindow(nullptr);
}

} // namespace
