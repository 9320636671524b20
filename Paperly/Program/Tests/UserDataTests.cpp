// What the user types, through the program's real start: Save Data from a
// package and from a data file, and killed in the middle; the title and
// path after the saves and a new form; every row of the error list after a
// check and then a print; a script that does not parse, one that stops at
// run time beside the batch check's log; a published form's page dialogs,
// properties and script.

#include "ProgramTest.h"

#include "AppCommands.h"
#include "ContainerView.h"
#include "FormPropertiesSheet.h"
#include "MainFrame.h"
#include "NewFormDialog.h"
#include "PageDialogs.h"
#include "PageProperties.h"
#include "PaperlyDoc.h"
#include "ScriptEditorDialog.h"
#include "WindowAdapters.h"

#include "FormBlockBase.h"
#include "QWDataParser.h"

#include "Wnd/Printing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ProgramTesting;

namespace {

// The GUI thread's document; null without one. The container view is the
// harness's Container().
CPaperlyDoc* Document()
{
    CMainFrame* frame = MainFrame();
    return frame ? dynamic_cast<CPaperlyDoc*>(frame->GetActiveDocument()) : nullptr;
}

bool IsBox(QWidget* widget)
{
    return qobject_cast<QMessageBox*>(widget) != nullptr;
}

bool IsFileDialog(QWidget* widget)
{
    return qobject_cast<QFileDialog*>(widget) != nullptr;
}

// The text of a message box; empty for another window. GUI thread only.
QString TextOfBox(QWidget* box)
{
    auto* message = qobject_cast<QMessageBox*>(box);
    return message ? message->text() : QString();
}

// The text in UTF-8 of a log written as UTF-16LE.
std::string FromLe(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    return QString::fromStdU16String(text).toStdString();
}

class UserData : public CProgramTest {
protected:
    void SetUp() override
    {
        CProgramTest::SetUp();
        std::filesystem::create_directories(Path("forms"));
        std::filesystem::copy_file(ProgramFolder() + "/Samples/Sample.qwdata", Path("forms/Sample.qwdata"));
    }

    // The bundled sample's package in forms/, its script changed by edit.
    std::string Package(const std::function<void(std::string&)>& edit = {})
    {
        std::ifstream in(ProgramFolder() + "/Samples/Sample.mptd", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (edit)
            edit(text);
        WriteBytes("forms/Sample.mptd", text);
        return Path("forms/Sample.mptd");
    }
    static void AddToScript(std::string& package, const std::string& lines)
    {
        package.insert(package.find("</ScriptModule>"), lines);
    }

    // A blank scanned A4 page at 300 dpi, as a Group 4 TIFF.
    void WriteBlankPage(const std::string& name)
    {
        EXPECT_EQ(QProcess::execute("/usr/bin/python3",
                                    {"-c", "import sys; from PIL import Image; "
                                           "Image.new('1', (2480, 3508), 1).save(sys.argv[1], compression='group4', "
                                           "dpi=(300, 300))",
                                     QString::fromStdString(Path(name))}),
                  0);
    }

    // The file dialog's name set to path and accepted, and the wait until it
    // has gone.
    bool ChooseFileIn(QWidget* dialog, const std::string& path)
    {
        // Posted: the dialog's accept may ask a question of its own.
        QPointer<QWidget> shown(dialog);
        const bool live = Gui([&] { return qobject_cast<QFileDialog*>(shown.data()) != nullptr; });
        EXPECT_TRUE(live) << "no file dialog to choose " << path << " in";
        if (!live)
            return false;
        Post([shown, name = QString::fromStdString(path)] {
            if (auto* files = qobject_cast<QFileDialog*>(shown.data())) {
                // Typed into the name field, as the user does; selectFile
                // leaves a focused field alone.
                if (auto* field = files->findChild<QLineEdit*>("fileNameEdit"))
                    field->setText(name);
                else
                    files->selectFile(name);
                static_cast<QDialog*>(files)->accept();
            }
        });
        QString asked;
        const bool gone = WaitFor("the file dialog to close", [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (shown && modal != shown && IsBox(modal))
                asked = TextOfBox(modal);
            return !shown || !shown->isVisible() || !asked.isEmpty();
        });
        EXPECT_TRUE(asked.isEmpty()) << "the file dialog asked: " << asked.toStdString();
        return gone && asked.isEmpty();
    }
    // The box answered with its button, and the wait until it has gone.
    bool AnswerBox(QWidget* box, QMessageBox::StandardButton button)
    {
        QPointer<QWidget> shown(box);
        const bool clicked = Gui([&] {
            auto* message = qobject_cast<QMessageBox*>(shown.data());
            QAbstractButton* chosen = message ? message->button(button) : nullptr;
            if (chosen)
                chosen->click();
            return chosen != nullptr;
        });
        EXPECT_TRUE(clicked) << "no message box with that button to answer";
        return clicked && WaitFor("the message box to close", [&] { return !shown || !shown->isVisible(); });
    }

    // A file chosen in the open dialog of the menu item.
    void OpenThroughMenu(const std::vector<QString>& item, const std::string& path)
    {
        ASSERT_TRUE(ChooseMenu(item));
        QWidget* dialog = WaitForModal("the open dialog", IsFileDialog);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ChooseFileIn(dialog, path));
    }
    // Save Data until saved holds: the check's question answered Yes when it
    // comes, and the data file's name given when it is asked for.
    void SaveData(const std::string& asked, const std::function<bool()>& saved)
    {
        ASSERT_TRUE(ChooseMenu({"&File", "&Save Data..."}));
        bool named = false;
        for (int step = 0; step < 4; ++step) {
            QWidget* next = nullptr;
            ASSERT_TRUE(WaitFor("the check's question, the save dialog or the saved data", [&] {
                QWidget* modal = QApplication::activeModalWidget();
                next = modal && modal->isVisible() ? modal : nullptr;
                return next || saved();
            }));
            if (!next)
                break;
            if (IsBox(next)) {
                ASSERT_TRUE(AnswerBox(next, QMessageBox::Yes));
                continue;
            }
            ASSERT_TRUE(IsFileDialog(next));
            ASSERT_FALSE(asked.empty()) << "a save dialog though the data have their file";
            ASSERT_FALSE(named) << "the name asked for twice";
            named = true;
            ASSERT_TRUE(ChooseFileIn(next, asked));
        }
        EXPECT_EQ(named, !asked.empty()) << "the data file's name never asked for";
        EXPECT_TRUE(Gui(saved));
    }
    // The first page's field set to text.
    void SetField(const char16_t* field, const std::u16string& text)
    {
        Gui([&] {
            ILayout* layout = Document()->GetFormFile().GetDocumentPages()[0].GetLayout();
            FindBlockByName(layout->GetBlocks(), NObj::CUnicodeString(field))
                ->SetText(NObj::CUnicodeString(text.c_str()), 0);
        });
    }
    void SetName(const char16_t* name) { SetField(u"Name", name); }
    bool Holds(const std::string& file, const std::string& text) const
    {
        return ReadBytes(file).find(text) != std::string::npos;
    }
    std::vector<std::string> PaneLines()
    {
        return Gui([] {
            std::vector<std::string> lines;
            if (CContainerView* view = Container())
                for (int i = 0; i < view->ErrorList().List().count(); ++i)
                    lines.push_back(view->ErrorList().List().item(i)->text().toStdString());
            return lines;
        });
    }
    // The names of the fields of the first page marked invalid.
    std::vector<std::string> Marked()
    {
        return Gui([] {
            std::vector<std::string> names;
            IBlocks* blocks = Document()->GetFormFile().GetDocumentPages()[0].GetLayout()->GetBlocks();
            for (int i = 0; i < blocks->Size(); ++i)
                if (!blocks->GetAt(i)->IsValid())
                    names.push_back(QString::fromStdU16String(blocks->GetAt(i)->GetName().Ptr()).toStdString());
            return names;
        });
    }
    // Waits until the program made idle passes, a box showing meanwhile
    // counting as a failure.
    void IdlePasses(int passes)
    {
        const int from = Gui([] { return Wnd::Application::Instance()->IdlePasses(); });
        QString box;
        WaitFor("idle passes", [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); IsBox(modal)) {
                box = TextOfBox(modal);
                return true;
            }
            Wnd::Application::Instance()->NoteActivity();
            return Wnd::Application::Instance()->IdlePasses() >= from + passes;
        });
        EXPECT_TRUE(box.isEmpty()) << "a box while the program was idle: " << box.toStdString();
    }
};

} // namespace

TEST_F(UserData, SaveDataFromAPackageNamesADataFileAndLeavesThePackage)
{
    const std::string package = Package();
    const std::string form = ReadBytes("forms/Sample.mptd");
    EXPECT_EQ(RunProgram({package}, [&] {
                  SetName(u"Ona");
                  SaveData(Path("forms/Mine.qwdata"), [&] { return Holds("forms/Mine.qwdata", "Ona"); });
                  // Now the data have their file: saved there without a question of the name.
                  SetName(u"Jonas");
                  SaveData({}, [&] { return Holds("forms/Mine.qwdata", "Jonas"); });
              }),
              0);
    EXPECT_EQ(ReadBytes("forms/Sample.mptd"), form);
}

TEST_F(UserData, SaveDataFromADataFileWritesThatFile)
{
    Package();
    const std::string form = ReadBytes("forms/Sample.mptd");
    EXPECT_EQ(RunProgram({Path("forms/Sample.qwdata")}, [&] {
                  SetName(u"Petras");
                  SaveData({}, [&] { return Holds("forms/Sample.qwdata", "Petras"); });
              }),
              0);
    EXPECT_EQ(ReadBytes("forms/Sample.mptd"), form);
}

TEST_F(UserData, EveryReaderOfTheTitleAndPathAgreesAfterSavesAndANewForm)
{
    const std::string package = Package();
    WriteBlankPage("forms/page.tif");
    // The caption, the window library's view of the document and the
    // document's own (the one Save writes to) name the same title and path.
    const auto agree = [&](const std::string& step, const std::string& path, const QString& title) {
        Gui([&] {
            CPaperlyDoc* doc = Document();
            ASSERT_NE(doc, nullptr) << step;
            const Wnd::Document& window = *doc;
            EXPECT_EQ(Unsup::ToQt(doc->CDocumentCore::GetPathName()).toStdString(), path) << step;
            EXPECT_EQ(window.GetPathName().toStdString(), path) << step;
            EXPECT_EQ(Unsup::ToQt(doc->CDocumentCore::GetTitle()).toStdString(), title.toStdString()) << step;
            EXPECT_EQ(window.GetTitle().toStdString(), title.toStdString()) << step;
            EXPECT_TRUE(MainFrame()->windowTitle().startsWith(title + " - "))
                << step << ": " << MainFrame()->windowTitle().toStdString();
        });
    };
    const auto titleText = [this] { return Gui([] { return Unsup::ToQt(Document()->GetTitleText()); }); };
    // The toolbar's Save; the file dialog it opens, or null once the form
    // file changed without one.
    const auto save = [&](const std::string& form) {
        const std::string before = ReadBytes(form);
        QWidget* dialog = nullptr;
        EXPECT_TRUE(ClickToolbarButton(ID_FILE_SAVE));
        EXPECT_TRUE(WaitFor("the save dialog or the form saved", [&] {
            QWidget* modal = QApplication::activeModalWidget();
            dialog = IsFileDialog(modal) ? modal : nullptr;
            return dialog || ReadBytes(form) != before;
        }));
        return dialog;
    };
    std::string saved;
    EXPECT_EQ(RunProgram({package}, [&] {
                  agree("opened", package, "Sample.mptd");
                  EXPECT_EQ(titleText(), "Sample.mptd");

                  SetName(u"Ona");
                  SaveData(Path("forms/Mine.qwdata"), [&] { return Holds("forms/Mine.qwdata", "Ona"); });
                  agree("data saved as", package, "Mine.qwdata - Sample.mptd");
                  EXPECT_EQ(titleText(), "Mine.qwdata - Sample.mptd");

                  // A form from a package is saved as a form file under a name of its own.
                  ASSERT_TRUE(ClickToolbarButton(40010));
                  ASSERT_TRUE(WaitFor("design mode", [] {
                      return Document()->GetFormFile().GetMode() == CFormFile::modeDefinition;
                  }));
                  QWidget* dialog = save("forms/Saved.qwf");
                  ASSERT_NE(dialog, nullptr);
                  ASSERT_TRUE(ChooseFileIn(dialog, Path("forms/Saved.qwf")));
                  ASSERT_TRUE(WaitFor("the form saved", [&] { return !ReadBytes("forms/Saved.qwf").empty(); }));
                  saved = ReadBytes("forms/Saved.qwf");
                  agree("form saved", Path("forms/Saved.qwf"), "Saved.qwf");

                  ASSERT_TRUE(ClickToolbarButton(ID_NEW_FORM));
                  const auto isNewForm = [](QWidget* w) { return dynamic_cast<CNewFormDlg*>(w) != nullptr; };
                  dialog = WaitForModal("the new form's dialog", [&](QWidget* w) { return isNewForm(w) || IsBox(w); });
                  // Without the user's own script functions the dialog says so first.
                  if (dialog && IsBox(dialog)) {
                      ASSERT_TRUE(AnswerBox(dialog, QMessageBox::Ok));
                      dialog = WaitForModal("the new form's dialog", isNewForm);
                  }
                  ASSERT_NE(dialog, nullptr);
                  ASSERT_TRUE(ClickButton(dialog, CNewFormDlg::kFile));
                  ASSERT_TRUE(ClickButton(dialog, IDOK));
                  dialog = WaitForModal("the page image's dialog", IsFileDialog);
                  ASSERT_NE(dialog, nullptr);
                  ASSERT_TRUE(ChooseFileIn(dialog, Path("forms/page.tif")));
                  ASSERT_TRUE(WaitFor("the new form's page", [] {
                      return Document()->GetFormFile().GetPageDefs().Size() == 1;
                  }));
                  agree("new form", "", "Untitled");
                  // The keys go to the new form's page, not to a bar.
                  EXPECT_EQ(Gui([] {
                                QWidget* focus = MainFrame()->focusWidget();
                                CPaperlyView* view = FormView();
                                return focus && (focus == view || view->isAncestorOf(focus))
                                           ? QStringLiteral("view")
                                           : QString(focus ? focus->metaObject()->className() : "nothing");
                            }).toStdString(),
                            "view");

                  // The new form has no file yet: Save asks for one and leaves the last one alone.
                  dialog = save("forms/Saved.qwf");
                  ASSERT_NE(dialog, nullptr) << "the new form was saved over the last one";
                  ASSERT_TRUE(ChooseFileIn(dialog, Path("forms/New.qwf")));
                  agree("new form saved", Path("forms/New.qwf"), "New.qwf");
              }),
              0);
    EXPECT_TRUE(ReadBytes("forms/Saved.qwf") == saved) << "the last form file was written over";
    EXPECT_TRUE(std::filesystem::exists(Path("forms/New.qwf")));
}

TEST_F(UserData, EveryRowOfTheCheckOpensByDoubleClickAndEnterAndThePrintKeepsTheList)
{
    const std::string pdf = Path("Printed.pdf");
    env.Set(Wnd::kPrinterVariable, "pdf:" + pdf);
    Package();
    std::vector<std::string> rows;
    EXPECT_EQ(RunProgram({Path("forms/Sample.qwdata")}, [&] {
                  ASSERT_TRUE(ChooseMenu({"F&orm", "C&heck Form"}));
                  ASSERT_TRUE(WaitFor("the error list", [] {
                      return Container() && !Container()->ErrorList().isHidden() &&
                             Container()->ErrorList().List().count() == 2;
                  }));
                  rows = PaneLines();
                  for (int row = 0; row < int(rows.size()); ++row) {
                      SCOPED_TRACE(row);
                      // What the row's error marks.
                      const std::vector<std::string> marks = Gui([row] {
                          std::vector<std::string> names;
                          CFormFile& form = Document()->GetFormFile();
                          for (const CFieldRef& ref : form.GetErrors()[row].fields)
                              names.push_back(QString::fromStdU16String(form.GetDocumentPages()[ref.page]
                                                                            .GetLayout()->GetBlocks()->GetAt(ref.field)
                                                                            ->GetName().Ptr()).toStdString());
                          return names;
                      });
                      Gui([row] {
                          QListWidget& list = Container()->ErrorList().List();
                          list.setCurrentRow(row);
                          list.scrollToItem(list.item(row));
                          const QPoint at = list.visualItemRect(list.item(row)).center();
                          // The button's presses and releases, as the desktop delivers them.
                          for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                              const bool down = type != QEvent::MouseButtonRelease;
                              QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                                                down ? Qt::LeftButton : Qt::NoButton, {});
                              QApplication::sendEvent(list.viewport(), &event);
                          }
                      });
                      ASSERT_TRUE(WaitFor("the row's marks", [&] { return Marked() == marks; }));
                      Gui([] {
                          Document()->GetFormFile().SelectError(-1);
                          Container()->ErrorList().List().setFocus();
                      });
                      PressKey(Qt::Key_Return);
                      ASSERT_TRUE(WaitFor("the row's marks by Enter", [&] { return Marked() == marks; }));
                      IdlePasses(10);
                      EXPECT_EQ(Marked(), marks);
                      EXPECT_EQ(PaneLines(), rows);
                  }
                  ASSERT_TRUE(ChooseMenu({"&File", "Pr&int..."}));
                  QWidget* question = WaitForModal("the print's question about the errors", IsBox);
                  ASSERT_NE(question, nullptr);
                  ASSERT_TRUE(AnswerBox(question, QMessageBox::Yes));
                  QWidget* print = WaitForModal("the print dialog", [](QWidget* w) { return !IsBox(w); });
                  ASSERT_NE(print, nullptr);
                  // Posted: the print may ask more.
                  Post([print = QPointer<QWidget>(print)] {
                      if (auto* dialog = qobject_cast<QDialog*>(print.data()))
                          dialog->accept();
                  });
                  ASSERT_TRUE(WaitFor("the printed file", [&] { return std::filesystem::exists(pdf); }));
                  IdlePasses(10);
                  // The print checked the form anew: the same rows.
                  EXPECT_EQ(PaneLines(), rows);
              }),
              0);
    EXPECT_EQ(rows.size(), 2u);
    QProcess text;
    text.start("pdftotext", {"-raw", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    QString letters = QString::fromUtf8(text.readAllStandardOutput());
    letters.remove(QRegularExpression("\\s"));
    EXPECT_TRUE(letters.contains("THISFORMCONTAINSERROR")) << letters.toStdString();
}

TEST_F(UserData, AScriptThatDoesNotParseIsReportedOnce)
{
    const std::string package = Package([](std::string& text) { AddToScript(text, "Sub Broken(\nEnd Sub\n"); });
    EXPECT_EQ(RunProgram({}, [&] {
                  OpenThroughMenu({"&File", "&Open Form..."}, package);
                  QWidget* box = WaitForModal("the script's syntax error", IsBox);
                  ASSERT_NE(box, nullptr);
                  const QString text = Gui([box] { return TextOfBox(box); });
                  EXPECT_TRUE(text.contains("VB Script")) << text.toStdString();
                  ASSERT_TRUE(AnswerBox(box, QMessageBox::Ok));
                  // The idle passes ask whether "Export to Excel" may run.
                  IdlePasses(20);
                  EXPECT_EQ(PaneLines().size(), 1u);
              }),
              0);
}

TEST_F(UserData, TheWindowsCheckListsWhatTheBatchCheckLogs)
{
    // "Main" enters its own error, then stops at a division by zero.
    const std::string package = Package([](std::string& text) {
        const size_t end = text.find("\nEnd Sub", text.find("Sub Main"));
        text.insert(end, "\n  Form.SetError \"Before the stop.\", Array(Deposit)\n  Amount = 1 / 0");
    });
    const std::string data = Path("forms/Sample.qwdata");
    QProcess batch;
    batch.start(QString::fromStdString(ProgramFolder() + "/Paperly"),
                {"/check", QString::fromStdString("-form:" + package), QString::fromStdString("-data:" + data)});
    ASSERT_TRUE(batch.waitForFinished(60000));
    const std::string log = FromLe(ReadBytes("config/Quorvel/PaperlyBrisk/LogFile.log"));
    const size_t check = log.find("Data check started");
    ASSERT_NE(check, std::string::npos) << log;
    std::vector<std::string> logged;
    for (size_t at = log.find("\t\t", check); at != std::string::npos; at = log.find("\t\t", at)) {
        const size_t end = log.find("\r\n", at);
        logged.push_back(log.substr(at + 2, end - at - 2));
        at = end;
    }
    // The script's own entry, its stop and the form's entries, as the batch logs them.
    ASSERT_EQ(logged.size(), 4u) << log;
    EXPECT_EQ(logged[1], "ERROR: Before the stop.");
    EXPECT_NE(logged[2].find("Division by zero"), std::string::npos) << logged[2];

    std::vector<std::string> shown;
    EXPECT_EQ(RunProgram({package}, [&] {
                  OpenThroughMenu({"&File", "&Load Data..."}, data);
                  // The loaded data are checked, and the script stops.
                  QWidget* box = WaitForModal("the script's run-time error after loading", IsBox);
                  ASSERT_NE(box, nullptr);
                  ASSERT_TRUE(AnswerBox(box, QMessageBox::Ok));
                  ASSERT_TRUE(ChooseMenu({"F&orm", "C&heck Form"}));
                  box = WaitForModal("the script's run-time error in the check", IsBox);
                  ASSERT_NE(box, nullptr);
                  const QString text = Gui([box] { return TextOfBox(box); });
                  EXPECT_TRUE(text.contains("Division by zero")) << text.toStdString();
                  ASSERT_TRUE(AnswerBox(box, QMessageBox::Ok));
                  ASSERT_TRUE(WaitFor("the error list", [&] { return PaneLines().size() == logged.size(); }));
                  IdlePasses(10);
                  shown = PaneLines();
              }),
              0);
    EXPECT_EQ(shown, logged);
}

namespace {

// The folder of the data a helper run saves until it is killed; set for the
// helper only.
constexpr const char* kKillFolder = "PAPERLY_TEST_SAVE_KILL_FOLDER";
// How many saves the helper makes before it ends; none: until it is killed.
constexpr const char* kKillSaves = "PAPERLY_TEST_SAVE_KILL_SAVES";

// Large: a save writes many blocks.
constexpr size_t kCityLength = 400000;

std::u16string Version(int version)
{
    const std::string digits = std::to_string(version);
    return u"v" + std::u16string(digits.begin(), digits.end());
}

// The text of a file; empty when there is none.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The version a data file of the sample holds in its name field: -1 when the
// file is not whole (no well-formed XML, or its City not of that many letters).
int VersionOnDisk(const std::string& data, size_t cityLength)
{
    QXmlStreamReader xml(QByteArray::fromStdString(Contents(data)));
    int version = -1;
    bool cityWhole = cityLength == 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Field")
            continue;
        const QString field = xml.attributes().value("Name").toString();
        const QString text = xml.readElementText();
        if (field == "Name" && text.startsWith('v'))
            version = text.mid(1).toInt();
        else if (field == "City")
            cityWhole = cityLength == 0 || size_t(text.size()) == cityLength;
    }
    return xml.hasError() || !cityWhole ? -1 : version;
}

} // namespace

// Not a test of its own: the program of the kill test, started anew for each
// round, saving the data in the folder it is given version after version.
TEST_F(UserData, DISABLED_SavesDataUntilKilled)
{
    const char* folder = std::getenv(kKillFolder);
    if (!folder)
        GTEST_SKIP() << "run by SavingDataKilledAtAnyMomentLeavesTheOldOrTheNewFile";
    const char* count = std::getenv(kKillSaves);
    const int saves = count ? std::atoi(count) : 0;
    const std::string data = std::string(folder) + "/Sample.qwdata";
    const int from = VersionOnDisk(data, 0);
    std::ofstream progress(std::string(folder) + "/progress", std::ios::app);
    EXPECT_EQ(RunProgram({data}, [&] {
                  SetField(u"City", std::u16string(kCityLength, u'x'));
                  const int first = std::max(from, 0) + 1;
                  for (int version = first; saves == 0 || version < first + saves; ++version) {
                      progress << "saving " << version << std::endl;
                      const auto begin = std::chrono::steady_clock::now();
                      SetField(u"Name", Version(version));
                      const std::string field = "<Field Name=\"Name\">v" + std::to_string(version) + "</Field>";
                      SaveData({}, [&] { return Contents(data).find(field) != std::string::npos; });
                      if (HasFailure())
                          return;
                      const auto took = std::chrono::steady_clock::now() - begin;
                      progress << "saved " << version << " "
                               << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << std::endl;
                  }
              }),
              0);
}

TEST_F(UserData, SavingDataKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    Package();
    const std::string data = Path("forms/Sample.qwdata");
    env.Set(kKillFolder, Path("forms"));
    // The versions the helpers began and finished saving, in order.
    struct CProgress {
        int saving = -1, saved = -1;
        std::chrono::steady_clock::time_point savingSince;
        // The longest save, as the helpers measured it.
        std::chrono::microseconds longest{0};
    };
    const auto readProgress = [&](CProgress& at) {
        std::istringstream lines(ReadBytes("forms/progress"));
        int saving = -1, saved = -1;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string word;
            int version = -1;
            long long took = 0;
            if (!(words >> word >> version))
                continue;
            (word == "saving" ? saving : saved) = version;
            if (words >> took)
                at.longest = std::max(at.longest, std::chrono::microseconds(took));
        }
        if (saving != at.saving)
            at.savingSince = std::chrono::steady_clock::now();
        at.saving = saving;
        at.saved = saved;
    };
    // The helper: this test program, running the program through the harness.
    const auto start = [&](int saves) {
        if (saves)
            env.Set(kKillSaves, std::to_string(saves));
        else
            env.Unset(kKillSaves);
        // Its output goes to a log of its own, shown when it fails.
        const std::string log = Path("helper.log");
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
                std::_Exit(126);
            execl("/proc/self/exe", "PaperlyProgramTests", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=UserData.DISABLED_SavesDataUntilKilled", nullptr);
            std::_Exit(127);
        }
        return child;
    };
    const auto finished = [&](pid_t child) {
        int status = 0;
        const bool ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(ok) << ReadBytes("helper.log");
        return ok;
    };

    // Undisturbed saves: the file holds the last, and they tell how long one takes.
    ASSERT_TRUE(finished(start(2)));
    CProgress progress;
    readProgress(progress);
    ASSERT_EQ(progress.saved, 2);
    ASSERT_EQ(VersionOnDisk(data, kCityLength), 2);
    ASSERT_TRUE(finished(start(1)));
    ASSERT_EQ(VersionOnDisk(data, kCityLength), 3);
    readProgress(progress);
    const auto oneSave = progress.longest;
    ASSERT_GT(oneSave.count(), 0);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        readProgress(progress);
        const int before = progress.saved;
        const pid_t child = start(0);
        // Some saves done, then one begun, and the kill at a random moment of it.
        const int more = int(random() % 3);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
        while (progress.saving <= before + more && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            readProgress(progress);
        }
        const auto at = progress.savingSince + std::chrono::microseconds(random() % uint64_t(oneSave.count() + 1));
        std::this_thread::sleep_until(at);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        readProgress(progress);
        ASSERT_GT(progress.saving, before + more) << "the helper never began its save";
        const int found = VersionOnDisk(data, kCityLength);
        ASSERT_TRUE(found == progress.saved || found == progress.saving)
            << "on disk " << found << ", last saved " << progress.saved << ", being saved " << progress.saving;
        // The next helper goes on from the file's version.
        WriteBytes("forms/progress", "saved " + std::to_string(found) + "\n");
    }
    // An undisturbed save clears what the killed ones left beside the file.
    ASSERT_TRUE(finished(start(1)));
    readProgress(progress);
    EXPECT_EQ(VersionOnDisk(data, kCityLength), progress.saved);
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(Path("forms")))
        if (entry.path().filename() != "Sample.qwdata" && entry.path().filename() != "Sample.mptd" &&
            entry.path().filename() != "progress")
            beside.push_back(entry.path().filename().string());
    EXPECT_TRUE(beside.empty()) << beside.front();
}

namespace {

// What a page command's dialog lets the user change: -1 no such dialog came.
struct CPageChanges {
    int renamesFilled = -1, renamesDefinition = -1, reordersDefinition = -1;
    bool operator==(const CPageChanges&) const = default;
};

void PrintTo(const CPageChanges& changes, std::ostream* out)
{
    *out << "{rename while filling " << changes.renamesFilled << ", rename in design " << changes.renamesDefinition
         << ", reorder in design " << changes.reordersDefinition << "}";
}

// Whether the form properties' texts and the script editor take edits.
struct CDefinitionEdits {
    int texts = -1, script = -1;
    bool operator==(const CDefinitionEdits&) const = default;
};

void PrintTo(const CDefinitionEdits& edits, std::ostream* out)
{
    *out << "{texts " << edits.texts << ", script " << edits.script << "}";
}

class PublishedForm : public UserData {
protected:
    static void Unpublish(std::string& package)
    {
        const size_t id = package.find("FormDefId=\"") + 11;
        package.erase(id, package.find('"', id) - id);
    }
    // The dialog a command opens, the state of its controls, and its cancel.
    int Opened(const std::function<void()>& command, const std::function<int(QWidget*)>& changes)
    {
        command();
        QWidget* dialog = WaitForModal("the dialog");
        const int result = dialog ? Gui([&] { return changes(dialog); }) : -1;
        CloseModal(dialog);
        return result;
    }
    // The form's definitions, as the design command shows them.
    void ShowDefinitions()
    {
        Post([] { MainFrame()->SendCommand(40010); });
        ASSERT_TRUE(WaitFor("design mode", [] {
            return Document()->GetFormFile().GetMode() == CFormFile::modeDefinition;
        }));
    }

    // The sample with a scanned first page (the page commands need a page
    // image), published or not, and what its page dialogs let change.
    CPageChanges PageChanges(bool published)
    {
        WriteBlankPage("forms/page.tif");
        const std::string package = Package([&](std::string& text) {
            std::string hex;
            static const char digits[] = "0123456789ABCDEF";
            for (unsigned char c : ReadBytes("forms/page.tif"))
                hex += {digits[c >> 4], digits[c & 15]};
            const size_t from = text.find("<Image ImageType=\"EMF\"");
            const size_t to = text.find("</Image>", from);
            text.replace(from, to - from,
                         "<Image ImageType=\"TIFF\" ImageSize=\"" + std::to_string(hex.size() / 2) + "\">" + hex);
            if (!published)
                Unpublish(text);
        });
        const auto opened = [&](int command, const std::function<int(QWidget*)>& changes) {
            SCOPED_TRACE(command);
            return Opened([&] { Post([command] { MainFrame()->SendCommand(command); }); }, changes);
        };
        const auto renames = [](QWidget* dialog) {
            auto* sheet = dynamic_cast<CPagePropertiesSheet*>(dialog);
            auto* page = sheet ? dynamic_cast<CFormPagePropPage*>(sheet->Page(0)) : nullptr;
            return page ? int(page->Item(CFormPagePropPage::kName)->isEnabled()) : -1;
        };
        const auto reorders = [](QWidget* dialog) {
            auto* order = dynamic_cast<CMovePagesDlg*>(dialog);
            return order ? int(order->Item(CMovePagesDlg::kUp)->isEnabled() ||
                               order->Item(CMovePagesDlg::kDown)->isEnabled())
                         : -1;
        };
        CPageChanges changes;
        EXPECT_EQ(RunProgram({package}, [&] {
                      changes.renamesFilled = opened(40129, renames);
                      ShowDefinitions();
                      changes.renamesDefinition = opened(40129, renames);
                      changes.reordersDefinition = opened(40128, reorders);
                  }),
                  0);
        return changes;
    }

    // The sample, published or not, in design mode: its properties sheet
    // and its script editor.
    CDefinitionEdits EditableInDesign(bool published)
    {
        const std::string package = Package([&](std::string& text) {
            if (!published)
                Unpublish(text);
        });
        CDefinitionEdits edits;
        EXPECT_EQ(RunProgram({package}, [&] {
                      ShowDefinitions();
                      edits.texts = Opened([this] { ChooseMenu(Gui([] { return MenuPath(40158); })); },
                                           [](QWidget* dialog) {
                                               auto* sheet = dynamic_cast<CFormPropertiesSheet*>(dialog);
                                               return sheet ? int(!sheet->GetGeneralPage()
                                                                       .Editor(CFormPropGeneralPage::kAuthor)
                                                                       .IsReadOnly())
                                                            : -1;
                                           });
                      // No menu or key of the program holds the script's command.
                      edits.script = Opened([this] { Post([] { MainFrame()->SendCommand(40144); }); },
                                            [](QWidget* dialog) {
                                                auto* editor = dynamic_cast<CScriptEditorDlg*>(dialog);
                                                return editor ? int(!editor->Edit()->isReadOnly()) : -1;
                                            });
                  }),
                  0);
        return edits;
    }
};

} // namespace

TEST_F(PublishedForm, PagesAreNeitherRenamedNorReordered)
{
    EXPECT_EQ(PageChanges(true), (CPageChanges{0, 0, 0}));
}

TEST_F(PublishedForm, AnUnpublishedFormsDefinitionsAreRenamedAndReordered)
{
    // Filled pages are shown only, published or not.
    EXPECT_EQ(PageChanges(false), (CPageChanges{0, 1, 1}));
}

TEST_F(PublishedForm, ItsTextsAndScriptAreOnlyShownInDesignMode)
{
    EXPECT_EQ(EditableInDesign(true), (CDefinitionEdits{0, 0}));
}

TEST_F(PublishedForm, AnUnpublishedFormsTextsAndScriptAreEditedInDesignMode)
{
    EXPECT_EQ(EditableInDesign(false), (CDefinitionEdits{1, 1}));
}
