// The commands of the main window's menus, reached as the user reaches them,
// in both languages, on a copy of the bundled sample: each opens its dialog
// or does its work, or is disabled by its rule; the options sheet's pages,
// the preview, the update check against a server on this machine, a long
// export's status text, Qt's own texts in the interface language, help and
// exit.

#include "ProgramTest.h"

#include "AboutDialog.h"
#include "AddVBFunDialog.h"
#include "ContainerView.h"
#include "FormPreview.h"
#include "FormPropertiesSheet.h"
#include "GotoFieldDialog.h"
#include "HelpSupport.h"
#include "InsertPagesDialog.h"
#include "MainFrame.h"
#include "NimboApp.h"
#include "NewVersionDialog.h"
#include "OptionsSheets.h"
#include "PageDialogs.h"
#include "ReminderDialog.h"
#include "PaperlyApp.h"
#include "PaperlyDoc.h"
#include "PaperlyView.h"
#include "ScanSourceDialog.h"
#include "UserSettingsSheet.h"
#include "WindowAdapters.h"

#include "Messages.h"
#include "RegistryKey.h"

#include "Wnd/Printing.h"
#include "Wnd/StatusBar.h"
#include "Wnd/ToolkitTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDate>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

using namespace ProgramTesting;

namespace {

using Accepts = std::function<bool(QWidget*)>;

template <class T>
Accepts IsA()
{
    return [](QWidget* window) { return dynamic_cast<T*>(window) != nullptr; };
}

// The message of that name in the current language.
QString Text(const char16_t* name)
{
    return Unsup::ToQt(NObj::CMessage(name, 0).UnicodeStr());
}

// A file dialog that saves or opens files of that extension.
Accepts IsFileDialog(QFileDialog::AcceptMode mode, const char* extension)
{
    return [mode, extension](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        return dialog && dialog->acceptMode() == mode &&
               dialog->nameFilters().join(' ').contains(QStringLiteral("*.") + extension);
    };
}
const Accepts kDataSaveDialog = IsFileDialog(QFileDialog::AcceptSave, "qwdata");
const Accepts kDataOpenDialog = IsFileDialog(QFileDialog::AcceptOpen, "qwdata");

Accepts IsBox(const char16_t* message)
{
    return [message](QWidget* window) { return BoxText(window) == Text(message); };
}

// The sample has empty required fields: what hands its data on asks first.
const char16_t* const kErrorsQuestion = u"MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS";

// One window a command shows, and how the user leaves it: by a button of a
// message box, else by its cancel.
struct CShown {
    const char* what;
    Accepts accepts;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
};

struct CCommand {
    int id;
    std::vector<QString> english;
    std::vector<CShown> shown;
};

const CCommand kDialogCommands[] = {
    {40155,
     {"&File", "&Save Data As..."},
     {{"the errors question", IsBox(kErrorsQuestion), QMessageBox::Yes},
      {"the data save dialog", kDataSaveDialog}}},
    {40195, {"&File", "&Save Data..."}, {{"the errors question", IsBox(kErrorsQuestion), QMessageBox::No}}},
    {40202, {"&File", "&Load Data..."}, {{"the data open dialog", kDataOpenDialog}}},
    {40161, {"&File", "I&mport..."}, {{"the data open dialog", kDataOpenDialog}}},
    {40200, {"&File", "&Unification File..."}, {{"the data open dialog", kDataOpenDialog}}},
    {40177,
     {"&File", "Cl&ear Form..."},
     {{"the clearing question", IsBox(u"MSG_QW_CLEAR_FORM_DATA_PROMPT"), QMessageBox::No}}},
    {57606, {"&File", "Prin&ter Setup..."}, {{"the print set-up", IsA<QPrintDialog>()}}},
    {57609, {"&File", "P&rint Preview"}, {{"the errors question", IsBox(kErrorsQuestion), QMessageBox::No}}},
    {57607,
     {"&File", "Pr&int..."},
     {{"the errors question", IsBox(kErrorsQuestion), QMessageBox::Yes}, {"the print dialog", IsA<QPrintDialog>()}}},
    {40007, {"&View", "O&ptions..."}, {{"the options sheet", IsA<CFormOptionsSheet>()}}},
    {40158, {"F&orm", "&Form Properties..."}, {{"the form properties", IsA<CFormPropertiesSheet>()}}},
    {1104, {"F&orm", "I&nsert Page..."}, {{"the page insertion", IsA<CInsertPagesDlg>()}}},
    {40209, {"F&orm", "Subform", "&Insert Subform..."}, {{"the subform insertion", IsA<CInsertPagesDlg>()}}},
    {40187, {"F&orm", "&Go To", "&Selected Page..."}, {{"the page choice", IsA<CGotoPageDlg>()}}},
    {40013, {"&Edit", "&Go To Field..."}, {{"the field choice", IsA<CGotoDialog>()}}},
    {40218,
     {"F&orm", "Sign Document"},
     {{"the refusal to sign", IsBox(u"MSG_QW_ERRORS_EXIST_CANT_SIGN"), QMessageBox::Ok}}},
    {40230,
     {"F&orm", "Apply profile"},
     {{"the profile question", IsBox(u"MSG_QW_BY_APPLYING_PROFILE"), QMessageBox::No}}},
    {40169, {"Tools", "&Settings..."}, {{"the settings sheet", IsA<CFormSettingsSheet>()}}},
    {40162, {"Tools", "&User Settings..."}, {{"the user settings", IsA<CUserPropertiesSheet>()}}},
    {40231, {"Tools", "Sc&anner Source..."}, {{"the scanner choice", IsA<CTwainSourceDialog>()}}},
    {57664, {"&Help", "A&bout..."}, {{"the about box", IsA<CAboutDialog>()}}},
};

// Disabled on the sample by their rules: it is not signed, no submit
// add-in is configured, its pages have no image.
const CCommand kDisabledCommands[] = {
    {40186, {"&File", "Transfer &Data..."}, {}}, {40090, {"&File", "Sa&ve Image As..."}, {}},
    {40219, {"F&orm", "Edit Signed Document"}, {}}, {40229, {"F&orm", "Send Document"}, {}},
    {40128, {"F&orm", "&Change Page Order..."}, {}}, {40129, {"F&orm", "Page P&roperties..."}, {}},
};

std::string UpdateInfo(const std::string& version)
{
    return "<UpdateInfo><ProductInfo ProductVersion=\"" + version +
           "\" DownloadURL=\"https://download.example/paperly\"/></UpdateInfo>";
}

class ProgramCommands : public CSampleProgramTest {
protected:
    // The menu path of the command as this language shows it: the English
    // texts given, or the item of the command in the other language.
    std::vector<QString> PathOf(const CCommand& command)
    {
        if (GetParam().code == 0)
            return command.english;
        const std::vector<QString> path = Gui([&] { return MenuPath(command.id); });
        EXPECT_FALSE(path.empty()) << command.id << " is in no menu";
        return path;
    }

    // An installation that checks on reminder, due at once, at the
    // server's /update.
    void RemindAtOnce()
    {
        Server().Route("/update", UpdateInfo("6.5.1.190"));
        SetUpdateAddress(Server().Url("/update"));
        for (const auto& [name, value] : {std::pair{u"AutomaticCheck", u"0"}, std::pair{u"NotifyRate", u"7"},
                                          std::pair{u"NextUpdate", u"1"}, std::pair{u"NextNotify", u"1"}})
            Store(kInstallationKey, name, value, NObj::stMachine);
    }
    // The user's copy as a start that answered the reminder No left it,
    // with the reminder's next day.
    static void AnsweredNo(double nextNotify)
    {
        for (const auto& [name, value] :
             {std::pair{u"ProductVersion", u"0.0.0.1"}, std::pair{u"AutomaticCheck", u"0"},
              std::pair{u"NotifyRate", u"7"}, std::pair{u"NextUpdate", u"1"}, std::pair{u"LastUpdate", u"1"}})
            Store(kInstallationKey, name, value, NObj::stUser);
        Store(kInstallationKey, u"NextNotify", NObj::UnicodeStr(nextNotify).Ptr(), NObj::stUser);
    }
    static double Today() { return QDate(1899, 12, 30).daysTo(QDate::currentDate()); }

    // The newest recent file's item: its text is the file's once the File
    // menu has opened.
    std::vector<QString> RecentFileEntry()
    {
        IsMenuItemEnabled(Gui([] { return MenuPath(57601); }));
        return Gui([] { return MenuPath(57616); });
    }
};

} // namespace

TEST_P(ProgramCommands, EachCommandOpensItsDialog)
{
    RunOnSample([this] {
        for (const CCommand& command : kDialogCommands) {
            SCOPED_TRACE(command.id);
            if (!ChooseMenu(PathOf(command)))
                continue;
            for (const CShown& shown : command.shown) {
                QWidget* window = WaitForModal(shown.what, shown.accepts);
                if (!window)
                    break;
                // What a screen reader finds in it has names.
                const QStringList unnamed = Gui([window] { return UnnamedControls(window); });
                EXPECT_TRUE(unnamed.empty()) << shown.what << ": " << unnamed.join("; ").toStdString();
                if (shown.answer == QMessageBox::NoButton)
                    CloseModal(window);
                else
                    Answer(window, shown.answer);
            }
            // What a failed step left open goes before the next command.
            CloseDialogs();
        }
    });
}

TEST_P(ProgramCommands, CommandsOfAbsentFeaturesAreDisabledByTheirRules)
{
    RunOnSample([this] {
        for (const CCommand& command : kDisabledCommands)
            EXPECT_FALSE(IsMenuItemEnabled(PathOf(command))) << command.id;
        // Without a page image nothing can be saved of it.
        EXPECT_FALSE(Gui([] { return FormView()->HasImageDocument(); }));
    });
}

TEST_P(ProgramCommands, CommandsWithoutADialogDoTheirWork)
{
    RunOnSample([this] {
        // Check Form, by its key: the error list shows the sample's errors.
        PressKey(Qt::Key_F7);
        EXPECT_TRUE(WaitFor("the error list", [] { return Container()->ErrorList().isVisible(); }));

        // Find, by its key: the modeless find dialog.
        PressKey(Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(WaitFor("the find dialog", [] { return FormView()->IsFindDialogShown(); }));

        // Toolbar, status bar, document pane, zoom and page: what each shows changes.
        const auto changes = [this](int id, const std::function<double()>& state) {
            const double before = Gui(state);
            ChooseMenu(Gui([id] { return MenuPath(id); }));
            EXPECT_TRUE(WaitFor("the change of " + std::to_string(id), [&] { return state() != before; }));
        };
        changes(40178, [] { return MainFrame()->IsToolbarVisible(40178); });
        changes(59393, [] { return MainFrame()->GetStatusBar()->isVisible(); });
        changes(40213, [] { return GetDocumentPaneFlag(); });
        changes(40019, [] { return FormView()->GetScale().ToDouble(); });
        changes(40185, [] { return FormView()->GetPaperlyDoc()->GetFormFile().GetCurrentPage(); });

        // Export to Excel runs the form's procedure, which opens the workbook.
        ChooseMenu(Gui([] { return MenuPath(40208); }));
        EXPECT_TRUE(WaitFor("the workbook opened", [this] {
            const std::vector<QString> urls = OpenedUrls();
            return !urls.empty() && urls.back().endsWith(".xlsx");
        }));

        // Close leaves an empty window; Open Form comes back by Ctrl+O.
        ChooseMenu(Gui([] { return MenuPath(40133); }));
        EXPECT_TRUE(WaitFor("the form closed", [] { return FormView()->GetDocumentMode() == 0; }));
        EXPECT_FALSE(Gui([] { return FormView()->IsFindDialogShown(); }));

        // The recent-file list brings it back.
        const std::vector<QString> recent = RecentFileEntry();
        ASSERT_EQ(recent.size(), 2u);
        EXPECT_TRUE(recent[1].startsWith("&1 ") && recent[1].endsWith("Card.mptd")) << recent[1].toStdString();
        ChooseMenu(recent);
        EXPECT_TRUE(WaitFor("the form shown again", FormShown));
    });
}

// Opening a form again: the field properties go, the find dialog stays in
// filling mode (and searches the form now open).
TEST_P(ProgramCommands, OpeningAFormClosesTheFieldPropertiesAndKeepsTheFindDialog)
{
    RunOnSample([this] {
        PressKey(Qt::Key_G, Qt::ControlModifier);
        QWidget* go = WaitForModal("the field choice", IsA<CGotoDialog>());
        ASSERT_NE(go, nullptr);
        Gui([go] {
            auto* list = go->findChild<QAbstractItemView*>(QString::number(CGotoDialog::kFields));
            list->setCurrentIndex(list->model()->index(0, 0));
        });
        ClickButton(go, 1);
        ASSERT_TRUE(WaitFor("a field selected", [] { return !QApplication::activeModalWidget() && FormView()->HasSelection(); }));
        // As the field's context menu and Alt with a double click send it.
        Gui([] { MainFrame()->ExecuteCommand(40170); });
        EXPECT_TRUE(WaitFor("the field properties", [] { return FormView()->IsFieldPropertiesSheetOpen(); }));
        ChooseMenu(Gui([] { return MenuPath(40223); }));
        EXPECT_TRUE(WaitFor("the find dialog", [] { return FormView()->IsFindDialogShown(); }));

        ChooseMenu(RecentFileEntry());
        EXPECT_TRUE(WaitFor("the form open again, the properties gone", [] {
            return FormShown() && !FormView()->IsFieldPropertiesSheetOpen();
        }));
        EXPECT_TRUE(Gui([] { return FormView()->IsFindDialogShown(); }));
    });
}

// The option to display the changes (on by default) brings the document
// pane back after a subform command, though the user had hidden it.
TEST_P(ProgramCommands, ASubformCommandShowsTheDocumentPaneAsTheOptionSays)
{
    RunOnSample([this] {
        const auto paneShown = [] { return Container()->DocumentPane().isVisible(); };
        ASSERT_TRUE(WaitFor("the document pane", paneShown));
        ChooseMenu(Gui([] { return MenuPath(40213); }));
        ASSERT_TRUE(WaitFor("the document pane hidden", [&] { return !paneShown(); }));
        ChooseMenu(Gui([] { return MenuPath(40209); }));
        QWidget* insert = WaitForModal("the subform insertion", IsA<CInsertPagesDlg>());
        ASSERT_NE(insert, nullptr);
        ClickButton(insert, CInsertPagesDlg::kInsert);
        EXPECT_TRUE(WaitFor("the document pane shown again", paneShown));
    });
}

// View, Options...: the general page, the user's script functions and the
// debugger, each reached by its tab. A function is added through its dialog
// and the same alias again is refused; the sheet's Cancel writes no list
// into the program folder. The debugger's check box and OK reach the
// script engine's per-user switch.
TEST_P(ProgramCommands, TheOptionsSheetAddsAFunctionAndSwitchesTheDebugger)
{
    const bool english = GetParam().code == 0;
    const std::vector<QString> captions = english
        ? std::vector<QString>{"General", "VBScript functions", "Debugging"}
        : std::vector<QString>{"Bendrosios", "VBScript funkcijos", "Derinimas"};
    const std::filesystem::path functionFile = std::filesystem::path(ProgramFolder()) / "UserDefinedScript.xml";
    ASSERT_FALSE(std::filesystem::exists(functionFile));
    RunOnSample([&] {
        const auto openSheet = [&] {
            ChooseMenu(PathOf({40007, {"&View", "O&ptions..."}, {}}));
            return WaitForModal("the options sheet", IsA<CFormOptionsSheet>());
        };
        const auto tabs = [](QWidget* sheet) { return sheet->findChild<QTabWidget*>(); };
        const auto activePage = [&](QWidget* sheet) {
            return Gui([sheet]() -> QWidget* { return dynamic_cast<CPropertySheetExt*>(sheet)->ActivePage(); });
        };
        // The page on the tab, as the user clicks it, once its control shows.
        const auto showPage = [&](QWidget* sheet, int tab, int control, const char* name) {
            Gui([&] {
                QTabBar* bar = tabs(sheet)->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
            });
            EXPECT_TRUE(WaitFor(std::string("the page ") + name + " shown", [&] {
                auto* shown = dynamic_cast<CPropertySheetExt*>(sheet)->ActivePage();
                QWidget* widget = shown ? shown->findChild<QWidget*>(QString::number(control)) : nullptr;
                return widget && widget->isVisible();
            }));
            Gui([&] {
                const QString file = QStringLiteral(TEST_OUTPUT_DIR "/Program.Options.%1.%2.png")
                                         .arg(QString::fromLatin1(name), english ? "en" : "lt");
                EXPECT_TRUE(sheet->grab().save(file));
            });
        };
        const auto listed = [](QWidget* sheet) {
            auto* list = dynamic_cast<CPropertySheetExt*>(sheet)->ActivePage()->findChild<QTreeWidget*>(
                QString::number(CVBScriptFunPage::kFunctions));
            QStringList names;
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                names << list->topLevelItem(i)->text(0);
            return names.join(' ');
        };
        // Add on the page, the dialog filled as the user fills it, and its Add.
        const auto addFunction = [&](QWidget* sheet, const char* alias) {
            // Later: the click runs the dialog modally.
            QWidget* page = activePage(sheet);
            Post([page] { page->findChild<QAbstractButton*>(QString::number(CVBScriptFunPage::kAdd))->click(); });
            QWidget* dialog = WaitForModal("the add-function dialog", IsA<CAddVBFunDlg>());
            if (!dialog)
                return;
            Gui([&] {
                dialog->findChild<QLineEdit*>(QString::number(CAddVBFunDlg::kAlias))->setText(alias);
                dialog->findChild<QPlainTextEdit*>(QString::number(CAddVBFunDlg::kDescription))
                    ->setPlainText("Adds\nall");
                const QString file = QStringLiteral(TEST_OUTPUT_DIR "/Program.AddFunction.%1.png").arg(english ? "en" : "lt");
                EXPECT_TRUE(dialog->grab().save(file));
            });
            ClickButton(dialog, CAddVBFunDlg::kAdd);
            // The dialog lived on the page's stack: only its place is compared.
            EXPECT_TRUE(WaitFor("the add-function dialog to close",
                                [dialog] { return QApplication::activeModalWidget() != dialog; }));
        };

        QWidget* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Gui([&] {
                      std::vector<QString> texts;
                      for (int i = 0; i < tabs(sheet)->count(); ++i)
                          texts.push_back(tabs(sheet)->tabText(i).remove('&'));
                      return texts;
                  }),
                  captions);
        showPage(sheet, 1, CVBScriptFunPage::kFunctions, "CVBScriptFunPage");
        addFunction(sheet, "Total");
        EXPECT_EQ(Gui([&] { return listed(sheet); }), QStringLiteral("Total"));
        addFunction(sheet, "TOTAL");
        Answer(WaitForModal("the refusal of a listed alias", IsBox(u"MSG_QW_VBFUNS_EXISTS")), QMessageBox::Ok);
        EXPECT_EQ(Gui([&] { return listed(sheet); }), QStringLiteral("Total"));
        // No rule of the application names the dialog that went.
        EXPECT_EQ(Gui([] { return GetNimboApp()->m_secondLineFeedDialog; }), nullptr);
        CloseModal(sheet);
        EXPECT_FALSE(std::filesystem::exists(functionFile));

        sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        showPage(sheet, 2, CDebuggerPage::kUseDebugger, "CDebuggerPage");
        ClickButton(activePage(sheet), CDebuggerPage::kUseDebugger);
        ClickButton(sheet, IDOK);
        EXPECT_TRUE(WaitFor("the options sheet to close", [] { return QApplication::activeModalWidget() == nullptr; }));
    });
    NObj::CRegistryKey key(true);
    key.Open(NObj::ERoot::CurrentUser, u"SOFTWARE\\Microsoft\\Windows Script\\Settings");
    uint32_t value = 0;
    EXPECT_EQ(key.GetValueType(u"JITDebug"), NObj::regNumber32);
    EXPECT_EQ(key.GetValueData(u"JITDebug", &value, sizeof value), int(sizeof value));
    EXPECT_EQ(value, 1u);
}

// File, Print Preview: the preview takes the view's place under its bar,
// whose buttons run from Print to Close in the language's words, each page
// on a sheet of its own; Close brings the view back.
TEST_P(ProgramCommands, ThePreviewShowsItsBarFromPrintToClose)
{
    const bool english = GetParam().code == 0;
    const QStringList bar = english
        ? QStringList{"Print", "Previous Page", "Next Page", "Two Pages", "Zoom In", "Zoom Out", "Close"}
        : QStringList{"Spausdinti", "Ankstesnis psl.", "Kitas psl.", "Du puslapiai", "Padidinti", "Sumažinti", "Uždaryti"};
    // The preview window has no meta-object of its own: it is found through the view.
    const auto shownPreview = [] { return FindPrintPreview(*MainFrame()->findChild<CContainerView*>()); };
    RunOnSample([&] {
        // Room for a sheet large enough to look at in the picture.
        Gui([] { MainFrame()->resize(900, 800); });
        ChooseMenu(PathOf({57609, {"&File", "P&rint Preview"}, {}}));
        Answer(WaitForModal("the errors question", IsBox(kErrorsQuestion)), QMessageBox::Yes);
        ASSERT_TRUE(WaitFor("the preview shown", [&] {
            CFormPreviewView* preview = shownPreview();
            return preview && preview->isVisible() && preview->Preview().PageCount() > 0;
        }));
        Gui([&] {
            CFormPreviewView* preview = shownPreview();
            std::vector<QPushButton*> buttons;
            for (int id = Wnd::ID_PREVIEW_CLOSE; id <= Wnd::ID_PREVIEW_ZOOMOUT; ++id)
                if (QPushButton* button = preview->Button(id))
                    buttons.push_back(button);
            std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
            QStringList texts;
            for (QPushButton* button : buttons)
                texts << button->text().remove('&');
            EXPECT_EQ(texts, bar);
            for (int page = 1; page <= preview->Preview().PageCount(); ++page) {
                const QSizeF points = preview->Preview().Sheet(page).points;
                EXPECT_GT(points.height(), points.width()) << page;
            }
            const QString file = QStringLiteral(TEST_OUTPUT_DIR "/Program.Preview.%1.png").arg(english ? "en" : "lt");
            EXPECT_TRUE(MainFrame()->grab().save(file));
            preview->Button(Wnd::ID_PREVIEW_CLOSE)->click();
        });
        EXPECT_TRUE(WaitFor("the view back", [&] { return shownPreview() == nullptr; }));
    });
}

TEST_P(ProgramCommands, ALongExportShowsItsStatusTextUnderTheWaitCursor)
{
    RunOnSample([this] {
        ChooseMenu(Gui([] { return MenuPath(40155); }));
        Answer(WaitForModal("the errors question", IsBox(kErrorsQuestion)), QMessageBox::Yes);
        ChooseFile(WaitForModal("the data save dialog", kDataSaveDialog), Path("Card.qwdata"));
        EXPECT_TRUE(WaitFor("the data file", [this] { return Exists("Card.qwdata"); }));
        const QString exporting = Gui([] { return Text(u"MSG_QW_EXPORTING_DATA"); });
        bool shown = false;
        for (const CPaintedMessage& painted : PaintedMessages())
            shown = shown || (painted.text == exporting && painted.waitCursor);
        EXPECT_TRUE(shown) << exporting.toStdString();
        // The text goes with the operation, and so does the cursor.
        EXPECT_TRUE(WaitFor("the end of the status text", [&exporting] {
            return MainFrame()->GetStatusBar()->GetPaneText(0) != exporting && !QGuiApplication::overrideCursor();
        }));
    });
}


// The server answers on a worker thread; the answer is shown on the GUI
// thread, and the command is there again for the next check.
TEST_P(ProgramCommands, CheckForUpdatesSaysWhetherANewerVersionIsOffered)
{
    Server().Route("/update", UpdateInfo("6.5.1.191"));
    SetUpdateAddress(Server().Url("/update"));
    RunProgram({}, [this] {
        const std::vector<QString> check = Gui([] { return MenuPath(40006); });
        ChooseMenu(check);
        QWidget* offer = WaitForModal("the new version's dialog", IsA<CUpdateCheckMsgDialog>());
        ASSERT_NE(offer, nullptr);
        EXPECT_TRUE(Gui([offer] {
            for (const QLabel* label : offer->findChildren<QLabel*>())
                if (label->text().contains("6.5.1.191"))
                    return true;
            return false;
        }));
        CloseModal(offer);

        Server().Route("/update", UpdateInfo("6.5.1.190"));
        EXPECT_TRUE(WaitFor("Check for Updates enabled again", [&] { return IsMenuItemEnabled(check); }));
        ChooseMenu(check);
        QWidget* same = WaitForModal("the up-to-date message", IsBox(u"MSG_QW_NEED_NOT_UPDATE_OF_EPL"));
        ASSERT_NE(same, nullptr);
        Answer(same, QMessageBox::Ok);
        EXPECT_EQ(Server().Requests().size(), 2u);
    });
}

// Every failure of a check ends in the failure message with its reason,
// within the check's bounds (15 s to connect, 20 s without data, 60 s in
// all, 1 MiB of reply); the command is there again after each.
TEST_P(ProgramCommands, EveryFailureOfTheUpdateCheckEndsInItsMessage)
{
    struct CCase {
        const char* name;
        HttpTesting::CRoute reply;
        std::string address; // empty: the server's /update
        const char* reason;  // a part of the reason in either language
    };
    const CCase cases[] = {
        {"a missing page", HttpTesting::CRoute().Status(404, "Not Found"), "", "404"},
        {"a reply that is no XML", HttpTesting::CRoute().Body("<html>maintenance</html>"), "", "UpdateInfo"},
        {"random bytes", HttpTesting::CRoute().Body(std::string("\x1f\x8b\x08\x00\xfe\xff<", 7)), "", "UTF-8"},
        {"a reply larger than the bound", HttpTesting::CRoute().Body(std::string(2 * 1024 * 1024, 'x')), "",
         "1048576"},
        {"no connection", HttpTesting::CRoute(), "http://127.0.0.1:" + std::to_string(HttpTesting::RefusingPort()) + "/",
         "127.0.0.1"},
        {"a server that never answers", HttpTesting::CRoute().Mode("hold"), "", "20"},
    };
    RunProgram({}, [&] {
        const std::vector<QString> check = Gui([] { return MenuPath(40006); });
        const QString head = Gui([] { return Text(u"MSG_QW_CHECK_FOR_UPDATE_ERROR").section(QStringLiteral("%0"), 0, 0); });
        for (const CCase& c : cases) {
            SCOPED_TRACE(c.name);
            Server().Route("/update", c.reply);
            SetUpdateAddress(c.address.empty() ? Server().Url("/update") : c.address);
            if (!WaitFor("Check for Updates enabled", [&] { return IsMenuItemEnabled(check); }))
                break;
            ChooseMenu(check);
            QWidget* box = WaitForModal("the failure message", [&head](QWidget* window) {
                return BoxText(window).startsWith(head);
            });
            if (!box)
                continue;
            const QString text = Gui([box] { return BoxText(box); });
            EXPECT_TRUE(text.contains(QString::fromLatin1(c.reason))) << text.toStdString();
            Answer(box, QMessageBox::Ok);
        }
    });
}

// The reminder answered No is kept at once: its next day is the interval
// from today, in the user's copy, which later starts keep.
TEST_P(ProgramCommands, TheReminderAnsweredNoIsKeptForItsInterval)
{
    RemindAtOnce();
    RunProgram({}, [&] {
        if (QWidget* reminder = WaitForModal("the update reminder", IsA<CReminderDlg>()))
            ClickButton(reminder, CReminderDlg::kNo);
    });
    double next = 0;
    EXPECT_TRUE(NObj::CUnicodeString(Stored(kInstallationKey, u"NextNotify", NObj::stUser).c_str()).Value(next));
    EXPECT_EQ(next, Today() + 7);
    EXPECT_EQ(Stored(kInstallationKey, u"ProductVersion", NObj::stUser), u"0.0.0.1");
    EXPECT_TRUE(Server().Requests().empty());
}

// The next start after that No: no reminder before its day.
TEST_P(ProgramCommands, NoReminderBeforeItsDay)
{
    RemindAtOnce();
    AnsweredNo(Today() + 1);
    RunProgram({}, [&] {
        EXPECT_FALSE(Gui([] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (dynamic_cast<CReminderDlg*>(window) && window->isVisible())
                    return true;
            return false;
        }));
    });
    EXPECT_TRUE(Server().Requests().empty());
}

// A start on or after its day: the reminder again, and OK checks.
TEST_P(ProgramCommands, TheReminderComesBackOnItsDay)
{
    RemindAtOnce();
    AnsweredNo(Today());
    RunProgram({}, [&] {
        if (QWidget* reminder = WaitForModal("the update reminder on its day", IsA<CReminderDlg>()))
            ClickButton(reminder, CReminderDlg::kOk);
        QWidget* same = WaitForModal("the up-to-date message", IsBox(u"MSG_QW_NEED_NOT_UPDATE_OF_EPL"));
        if (same)
            Answer(same, QMessageBox::Ok);
    });
    EXPECT_EQ(Server().Requests().size(), 1u);
}

// A form that names its service: opening it asks the service first. A
// refusal shows the service's own message, a reply that is no reply says
// so, a silent service shows the wait with its Cancel; the form opens after
// each as it is.
TEST_P(ProgramCommands, TheFormVersionCheckTellsWhatTheServiceAnswered)
{
    std::ifstream in(ProgramFolder() + "/Samples/Sample.mptd");
    std::string form((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string none = "URLUpdateForm=\"\"";
    form.replace(form.find(none), none.size(), "URLUpdateForm=\"" + Server().Url("/svc") + "\"");
    struct CCase {
        const char* name;
        HttpTesting::CRoute reply;
        Accepts shows;
    };
    const CCase cases[] = {
        {"a refusal", HttpTesting::CRoute().Body("<response><status>ERROR</status><errorMessage>The form is "
                                                 "withdrawn.</errorMessage></response>"),
         [](QWidget* window) {
             return BoxText(window) ==
                    Unsup::ToQt(NObj::CMessage(u"MSG_QW_ERROR_REQUEST", 1).SubstParam(u"The form is withdrawn."));
         }},
        {"random bytes", HttpTesting::CRoute().Body(std::string("\x1f\x8b\x08\x00\xfe\xff<", 7)),
         [](QWidget* window) {
             return BoxText(window).startsWith(
                 Unsup::ToQt(NObj::CMessage(u"MSG_QW_FORM_REPLY_UNREADABLE", 1).SubstParam(u"")));
         }},
        {"a silent service", HttpTesting::CRoute().Mode("hold"), IsA<QProgressDialog>()},
    };
    RunProgram({}, [&] {
        int n = 0;
        for (const CCase& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string name = "Card" + std::to_string(++n) + ".mptd";
            WriteBytes(name, form);
            Server().Route("/svc/getActualFormVersionId", c.reply);
            ChooseMenu(Gui([] { return MenuPath(57601); }));
            QWidget* open = WaitForModal("the open dialog", IsFileDialog(QFileDialog::AcceptOpen, "mptd"));
            if (!open)
                continue;
            // The name typed into the dialog's folder, as the user does.
            Post([open, folder = Path(""), name] {
                auto* files = qobject_cast<QFileDialog*>(open);
                files->setDirectory(QString::fromStdString(folder));
                if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(QString::fromStdString(name));
                static_cast<QDialog*>(files)->accept();
            });
            if (QWidget* shown = WaitForModal(c.name, c.shows)) {
                if (qobject_cast<QProgressDialog*>(shown))
                    CloseModal(shown);
                else
                    Answer(shown, QMessageBox::Ok);
            }
            EXPECT_TRUE(WaitFor("the form opened as it is", [&] {
                CPaperlyView* view = FormView();
                return FormShown() && !QApplication::activeModalWidget() &&
                       view->GetDocument()->GetPathName().endsWith(QString::fromStdString(name));
            }));
        }
    });
    EXPECT_EQ(Server().Requests().size(), 3u);
}

// The help provider gets the installed help path: the main window's help
// opens the contents page of the interface language, the support command
// its own page.
TEST_P(ProgramCommands, HelpOpensTheInstalledPagesOfTheLanguage)
{
    RunProgram({}, [this] {
        const QString folder = QString::fromStdString(ProgramFolder()) + "/Help/" + (GetParam().code ? "lt" : "en");
        const auto opens = [this, &folder](const std::string& how, const char* page,
                                           const std::function<void()>& ask) {
            const size_t before = OpenedUrls().size();
            ask();
            QWidget* box = nullptr;
            EXPECT_TRUE(WaitFor("the help page, by " + how, [&] {
                box = QApplication::activeModalWidget();
                return OpenedUrls().size() > before || (box && !BoxText(box).isEmpty());
            }));
            const std::vector<QString> urls = OpenedUrls();
            if (urls.size() > before) {
                EXPECT_EQ(urls.back(), QUrl::fromLocalFile(folder + "/" + page).toString()) << how;
            } else if (box) {
                ADD_FAILURE() << how << " showed " << Gui([box] { return BoxText(box); }).toStdString();
                CloseModal(box);
            }
        };
        opens("F1", "index.htm", [this] { PressKey(Qt::Key_F1); });
        opens("Help Topics", "index.htm", [this] { ChooseMenu(Gui([] { return MenuPath(40004); })); });
        opens("Technical Support", "Support.htm", [this] { ChooseMenu(Gui([] { return MenuPath(40005); })); });
    });
}

// F1 in a dialog opens the page of that dialog in the interface language.
TEST_P(ProgramCommands, F1InADialogOpensItsOwnPage)
{
    struct CCase {
        int command;
        Accepts accepts;
        const char* page;
    };
    const CCase cases[] = {
        {40187, IsA<CGotoPageDlg>(), "IDD_QW_GOTO_PAGE.htm"},
        {40013, IsA<CGotoDialog>(), "IDD_QW_GOTO.htm"},
        {57664, IsA<CAboutDialog>(), "IDD_QW_ABOUTBOX_BRISK.htm"},
    };
    RunOnSample([&] {
        const QString folder = QString::fromStdString(ProgramFolder()) + "/Help/" + (GetParam().code ? "lt" : "en");
        for (const CCase& c : cases) {
            SCOPED_TRACE(c.page);
            ChooseMenu(Gui([&c] { return MenuPath(c.command); }));
            QWidget* dialog = WaitForModal(c.page, c.accepts);
            if (!dialog)
                continue;
            const size_t before = OpenedUrls().size();
            PressKey(Qt::Key_F1);
            if (WaitFor(std::string("the page ") + c.page, [&] { return OpenedUrls().size() > before; }))
                EXPECT_EQ(OpenedUrls().back(), QUrl::fromLocalFile(folder + "/" + c.page).toString());
            CloseDialogs();
        }
    });
}

// Every page a dialog of either resource module, the support command, the
// reminder's "More..." or a link of another page leads to lies in the
// program folder in both languages, and so does every picture a page shows.
TEST_P(ProgramCommands, EveryHelpTopicHasItsPageInBothLanguages)
{
    std::set<std::string> topics{"index", "Support", "Customize"};
    for (const char* module : {"English", "Lithuanian"}) {
        std::ifstream dialogs(std::string(RESOURCES_SOURCE_DIR) + "/" + module + "/Dialogs.txt");
        ASSERT_TRUE(dialogs) << module;
        std::string line;
        const std::regex named("^dialog (IDD_[A-Z0-9_]+)");
        std::smatch match;
        while (std::getline(dialogs, line))
            if (std::regex_search(line, match, named))
                topics.insert(match[1]);
    }
    EXPECT_EQ(topics.count("IDD_QW_GOTO"), 1u);
    const std::filesystem::path help = ProgramFolder() + "/Help";
    const std::regex link("(?:href|src)=\"([^\"#:]+)");
    for (const char* language : {"en", "lt"}) {
        for (const std::string& topic : topics)
            EXPECT_TRUE(std::filesystem::is_regular_file(help / language / (topic + ".htm"))) << language << " " << topic;
        for (const auto& page : std::filesystem::directory_iterator(help / language)) {
            if (page.path().extension() != ".htm")
                continue;
            std::ifstream in(page.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it)
                EXPECT_TRUE(std::filesystem::exists(page.path().parent_path() / (*it)[1].str()))
                    << page.path().string() << " links to " << (*it)[1].str();
        }
    }
}

// Qt's own words in the interface language: the buttons of the program's
// question, the print dialog's own button and the file dialog's labels; the
// calendars follow it.
TEST_P(ProgramCommands, QtsOwnTextsSpeakTheInterfaceLanguage)
{
    const bool lithuanian = GetParam().code == 18;
    RunOnSample([&] {
        EXPECT_EQ(Gui([] { return Wnd::InterfaceLocale().language(); }),
                  lithuanian ? QLocale::Lithuanian : QLocale::English);
        ChooseMenu(Gui([] { return MenuPath(57607); }));
        QWidget* question = WaitForModal("the errors question", IsBox(kErrorsQuestion));
        ASSERT_NE(question, nullptr);
        const QStringList answers = Gui([question] {
            auto* box = static_cast<QMessageBox*>(question);
            return QStringList{box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
        });
        EXPECT_EQ(answers, lithuanian ? QStringList({"&Taip", "&Ne"}) : QStringList({"&Yes", "&No"}));
        Answer(question, QMessageBox::Yes);
        QWidget* print = WaitForModal("the print dialog", IsA<QPrintDialog>());
        ASSERT_NE(print, nullptr);
        const QString printText = Gui([print] {
            auto* buttons = print->findChild<QDialogButtonBox*>();
            return buttons && buttons->button(QDialogButtonBox::Ok) ? buttons->button(QDialogButtonBox::Ok)->text()
                                                                    : QString();
        });
        EXPECT_EQ(printText, lithuanian ? QString::fromUtf8("&Spausdinti") : QStringLiteral("&Print"));
        CloseModal(print);
        ChooseMenu(Gui([] { return MenuPath(40202); }));
        QWidget* open = WaitForModal("the data open dialog", kDataOpenDialog);
        ASSERT_NE(open, nullptr);
        const QStringList labels = Gui([open] {
            auto* dialog = static_cast<QFileDialog*>(open);
            return QStringList{dialog->labelText(QFileDialog::LookIn), dialog->labelText(QFileDialog::FileName),
                               dialog->labelText(QFileDialog::FileType), dialog->labelText(QFileDialog::Accept)};
        });
        EXPECT_EQ(labels, lithuanian ? QStringList({QString::fromUtf8("Ieškoti:"), "Failo &vardas:",
                                                    QString::fromUtf8("Failų tipas:"), "&Atidaryti"})
                                     : QStringList({"Look in:", "File &name:", "Files of type:", "&Open"}));
        CloseModal(open);
    });
}

TEST_P(ProgramCommands, ExitEndsTheProgram)
{
    const int code = RunProgram({}, [this] {
        ChooseMenu(Gui([] { return MenuPath(57665); }));
        WaitForProgramEnd();
    });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramCommands, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<CLanguage>& info) { return info.param.name; });
