// The commands of the main window's menus, reached as the user reaches them,
// in both languages, on a copy of the bundled sample: each opens its dialog
// or does its work, or is disabled by its rule; the update check against a
// server on this machine, a long export's status text, Qt's own texts in the
// interface language, help and exit.

#include "ProgramTest.h"

#include "AboutDialog.h"
#include "ContainerView.h"
#include "FormPropertiesSheet.h"
#include "GotoFieldDialog.h"
#include "HelpSupport.h"
#include "InsertPagesDialog.h"
#include "MainFrame.h"
#include "NewVersionDialog.h"
#include "OptionsSheets.h"
#include "PageDialogs.h"
#include "PaperlyApp.h"
#include "PaperlyDoc.h"
#include "PaperlyView.h"
#include "ScanSourceDialog.h"
#include "UserSettingsSheet.h"
#include "WindowAdapters.h"

#include "Messages.h"

#include "Wnd/Printing.h"
#include "Wnd/StatusBar.h"
#include "Wnd/ToolkitTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

#include <filesystem>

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

std::string UpdateInfo(const std::string& version)
{
    return "<UpdateInfo><ProductInfo ProductVersion=\"" + version +
           "\" DownloadURL=\"https://download.example/paperly\"/></UpdateInfo>";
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

// The help provider gets the installed help path: it opens the folder's
// contents page when the pages are installed and names the path when not.
TEST_P(ProgramCommands, HelpReachesTheProviderWithTheInstalledPath)
{
    RunProgram({}, [this] {
        const std::string path = ProgramFolder() + "/PaperlyBrisk" + std::to_string(GetParam().code);
        const auto asked = [this, &path](const std::string& how) {
            const size_t opened = OpenedUrls().size();
            QWidget* box = nullptr;
            EXPECT_TRUE(WaitFor("the help provider, by " + how, [&] {
                box = QApplication::activeModalWidget();
                return OpenedUrls().size() > opened || (box && !BoxText(box).isEmpty());
            }));
            const std::vector<QString> urls = OpenedUrls();
            if (urls.size() > opened)
                EXPECT_TRUE(urls.back().startsWith(QUrl::fromLocalFile(QString::fromStdString(path)).toString()))
                    << urls.back().toStdString();
            else if (box)
                EXPECT_TRUE(Gui([box, &path] { return BoxText(box).contains(QString::fromStdString(path + ".chm")); }))
                    << Gui([box] { return BoxText(box); }).toStdString();
            if (box)
                CloseModal(box);
        };
        PressKey(Qt::Key_F1);
        asked("F1");
        ChooseMenu(Gui([] { return MenuPath(40004); }));
        asked("Help Topics");
        ChooseMenu(Gui([] { return MenuPath(40005); }));
        asked("Technical Support");
    });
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
