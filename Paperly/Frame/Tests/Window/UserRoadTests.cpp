// The user's road through the program's own main window, with its commands
// and its file dialogs, on a copy of the bundled sample: open, fill in, add
// and remove a book, check, save, print, preview, export, close and reopen.

#include "DocumentTestSupport.h"

#include "AppCommands.h"
#include "AppWindows.h"
#include "BoxPresentations.h"
#include "CheckmarkFieldEdit.h"
#include "ContainerView.h"
#include "DateFieldEdit.h"
#include "FormPreview.h"
#include "ListFieldEdit.h"
#include "MainFrame.h"
#include "PaperlyView.h"
#include "ProgramWindows.h"

#include "ModalWindows.h"

#include "Wnd/FileDialog.h"
#include "Wnd/Printing.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

using namespace DocumentTesting;
using NObj::CUnicodeString;

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The values the road types, picks and clicks, as the data file holds them.
const struct {
    const char16_t* field;
    const char* stored;
} kValues[] = {
    {u"Name", "Ona Petraite"}, {u"City", "Klaipėda"}, {u"Deposit", "15"},
    {u"Born", "17.05.1990"},   {u"Reminders", "1"},   {u"Payment", "2"},
};

class UserRoad : public ShellTesting::CApplicationTest {
protected:
    void SetUp() override
    {
        CApplicationTest::SetUp();
        FrameTesting::UseEnglishTexts();
        NObj::SetCurrentLanguageCode(0);
        std::filesystem::create_directories(Path("road"));
        std::filesystem::copy_file(PROGRAM_DIR "/Samples/Sample.mptd", Path("road/Card.mptd"));
        env.Set(Wnd::kPrinterVariable, "pdf:" + Path("road/Card.pdf"));
        messageSwitcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&messages);
        previousBeeper = Wnd::SetBeeper([this] { ++beeps; });
        previousOpener = Wnd::SetDesktopOpener([this](const QString& url) {
            opened.push_back(url.toStdString());
            return true;
        });
        windows = std::make_unique<CProgramWindows>();
        previousWindows = SetAppWindows(windows.get());
        windows->BeginStartup(bcNone);
        windows->CreateMainWindow(bcNone);
        windows->ShowMainWindow();
        frame = windows->MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1200, 900);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        windows.reset();
        SetAppWindows(previousWindows);
        Wnd::SetDesktopOpener(previousOpener);
        Wnd::SetBeeper(previousBeeper);
        messageSwitcher.reset();
        Unsup::RemoveWindowLayerHooks();
        CApplicationTest::TearDown();
    }

    // The next file dialog is answered with the path, whenever it shows.
    static void AnswerFileDialog(const std::string& path)
    {
        QtTesting::AnswerModalOf<QFileDialog>("file dialog for " + path, [path](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(path));
            static_cast<QDialog&>(dialog).accept();
        });
    }
    void Command(int id)
    {
        frame->ExecuteCommand(id);
        QApplication::processEvents();
    }
    CContainerView& Container()
    {
        for (QWidget* child : frame->findChildren<QWidget*>())
            if (auto* container = dynamic_cast<CContainerView*>(child))
                return *container;
        throw std::runtime_error("no container view");
    }
    CPaperlyView& View() { return *windows->FormView(); }
    CFormFile& Form() { return windows->ActiveDocument()->GetFormFile(); }
    IBlock* Field(const char16_t* name) { return FindBlockByName(View().GetLayout()->GetBlocks(), CUnicodeString(name)); }
    CBoxPresentation* Box(const char16_t* name) { return View().FindPresentation(Field(name)); }
    std::u16string Value(const char16_t* name)
    {
        IBlock* field = Field(name);
        return field ? Text(field->GetText()) : u"<no field>";
    }
    void ClickOn(const char16_t* name)
    {
        CBoxPresentation* box = Box(name);
        ASSERT_NE(box, nullptr) << S(CUnicodeString(name));
        View().EnsureVisible(box);
        QApplication::processEvents();
        const NObj::CRect bound = box->GetOutline().GetBoundRect();
        const NObj::CPoint p = View().ImageToView(NObj::CPoint((bound.left + bound.right) / 2, (bound.top + bound.bottom) / 2));
        const NObj::CPoint scroll = View().GetScrollPosition();
        QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, QPoint(p.x - scroll.x, p.y - scroll.y));
        QApplication::processEvents();
    }
    // A click on a checkmark: its button comes up, the field toggled.
    void Toggle(const char16_t* name)
    {
        ClickOn(name);
        EXPECT_NE(dynamic_cast<CCheckmarkFieldEdit*>(View().GetActiveEditorWindow()), nullptr) << S(CUnicodeString(name));
    }
    // The calendar opened by its arrow, turned to the month, and the day clicked.
    // A day from the 15th to the 22nd is shown once in the month's six weeks.
    static void PickDay(CDateFieldEdit& edit, int year, int month, int day)
    {
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 4, edit.height() / 2));
        QCalendarWidget* calendar = edit.calendarWidget();
        ASSERT_TRUE(calendar->isVisible());
        calendar->setCurrentPage(year, month);
        auto* days = calendar->findChild<QTableView*>();
        ASSERT_NE(days, nullptr);
        const QAbstractItemModel* model = days->model();
        const int firstRow = calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
        const int firstColumn = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
        for (int row = firstRow; row < model->rowCount(); ++row)
            for (int column = firstColumn; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column);
                if (model->data(cell).toInt() != day)
                    continue;
                QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no day " << day;
    }
    std::vector<std::string> Tabs()
    {
        std::vector<std::string> tabs;
        for (int i = 0; i < Container().Tabs().count(); ++i)
            tabs.push_back(Container().Tabs().tabText(i).toStdString());
        return tabs;
    }
    std::vector<std::string> ErrorLines()
    {
        std::vector<std::string> lines;
        QListWidget& list = Container().ErrorList().List();
        for (int i = 0; i < list.count(); ++i)
            lines.push_back(list.item(i)->text().toStdString());
        return lines;
    }
    void SelectInTree(const char16_t* name)
    {
        CPageTreeModel& tree = Container().GetPageTree();
        CPageTreeItem* item = tree.FindItemByName(CUnicodeString(name));
        ASSERT_NE(item, nullptr) << S(CUnicodeString(name));
        tree.SelectItem(item);
    }

    CScriptedMessages messages;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> messageSwitcher;
    int beeps = 0;
    std::vector<std::string> opened;
    Wnd::Beeper previousBeeper;
    Wnd::DesktopOpener previousOpener;
    std::unique_ptr<CProgramWindows> windows;
    IAppWindows* previousWindows = nullptr;
    CMainFrame* frame = nullptr;
};

} // namespace

TEST_F(UserRoad, FromOpeningToReopeningTheSavedData)
{
    // Opened through the file dialog.
    AnswerFileDialog(Path("road/Card.mptd"));
    Command(ID_OPEN_FORM);
    ASSERT_EQ(Form().GetMode(), CFormFile::modeFilling) << Joined(messages.texts);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Application", "Book (1)"}));

    // Typed, picked and clicked.
    ClickOn(u"Name");
    ASSERT_NE(View().GetActiveEditorWindow(), nullptr);
    QTest::keyClicks(View().GetActiveEditorWindow(), "Ona Petraite");
    ClickOn(u"City");
    auto* list = dynamic_cast<CListFieldEdit*>(View().GetActiveEditorWindow());
    ASSERT_NE(list, nullptr);
    list->showPopup();
    const QRect third = list->view()->visualRect(list->view()->model()->index(2, 0));
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, third.center());
    ClickOn(u"Deposit");
    ASSERT_NE(View().GetActiveEditorWindow(), nullptr);
    QTest::keyClicks(View().GetActiveEditorWindow(), "1x5");
    QApplication::processEvents();
    EXPECT_EQ(beeps, 1);
    ClickOn(u"Born");
    auto* date = dynamic_cast<CDateFieldEdit*>(View().GetActiveEditorWindow());
    ASSERT_NE(date, nullptr);
    PickDay(*date, 1990, 5, 17);
    Toggle(u"Reminders");
    Toggle(u"Cash");
    View().DestroyActiveEditor();
    for (const auto& v : kValues)
        EXPECT_EQ(QString::fromStdU16String(Value(v.field)).toStdString(), v.stored) << S(CUnicodeString(v.field));

    // A second book, numbered by the form's script, and away again.
    SelectInTree(u"Books");
    Command(ID_DUPLICATE_SUBFORM);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Application", "Book (1)", "Book (2)"}));
    ASSERT_EQ(Form().GetDocumentPages().Size(), 3);
    EXPECT_EQ(Text(FindBlockByName(Form().GetDocumentPages()[2].GetLayout()->GetBlocks(), CUnicodeString(u"No"))->GetText()),
              u"2");
    messages.Reset({NObj::idYes});
    Command(ID_DELETE_SUBFORM);
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Application", "Book (1)"}));

    // The check counts the total (15 and 1,50 for the book) and lists the
    // script's warnings; activating the first selects its field.
    messages.Reset();
    Command(ID_CHECK_FORM);
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"WARNING: The deposit is below the usual 20,00.",
                                                      "WARNING: A book on the card has no title."}));
    EXPECT_EQ(QString::fromStdU16String(Value(u"Total")).toStdString(), "16,50");
    Container().ErrorList().List().setCurrentRow(0);
    Container().ErrorList().onSelChange();
    EXPECT_EQ(View().GetPresentations()->CountSelected(), 1);
    EXPECT_TRUE(Box(u"Deposit")->IsSelected());

    // Saved through the save dialog.
    const std::string data = Path("road/Card.qwdata");
    messages.Reset({NObj::idYes});
    AnswerFileDialog(data);
    Command(ID_SAVE_DATA_AS);
    EXPECT_EQ(messages.texts, std::vector<std::u16string>{Text(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING.UnicodeStr())});
    const std::string saved = ReadText(data);
    for (const auto& v : kValues)
        EXPECT_NE(saved.find(std::string(">") + v.stored + "<"), std::string::npos) << v.stored << "\n" << saved;
    EXPECT_NE(saved.find(">16,50<"), std::string::npos) << saved;

    // Printed to the PDF printer and previewed, the warning question answered Yes.
    messages.Reset({NObj::idYes});
    Command(ID_PRINT_DIRECT);
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    const std::string printed = ReadText(Path("road/Card.pdf"));
    EXPECT_EQ(printed.substr(0, 5), "%PDF-");
    EXPECT_NE(printed.find("%%EOF"), std::string::npos);
    messages.Reset({NObj::idYes});
    Command(ID_PRINT_PREVIEW);
    CFormPreviewView* preview = FindPrintPreview(Container());
    ASSERT_NE(preview, nullptr) << Joined(messages.texts);
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    EXPECT_FALSE(Container().isVisible());
    preview->Button(Wnd::ID_PREVIEW_CLOSE)->click();
    QApplication::processEvents();
    EXPECT_TRUE(Container().isVisible());

    // Exported beside the data.
    messages.Reset({NObj::idYes});
    Command(ID_EXPORT_EXCEL);
    EXPECT_TRUE(std::filesystem::exists(Path("road/Card.xlsx"))) << Joined(messages.texts);
    const QString workbook = QString::fromStdString(Path("road/Card.xlsx"));
    EXPECT_EQ(opened, std::vector<std::string>{QUrl::fromLocalFile(workbook).toString().toStdString()});

    // A change, then the close: the warning question, then the save question, answered No.
    ClickOn(u"Name");
    ASSERT_NE(View().GetActiveEditorWindow(), nullptr);
    QTest::keyClicks(View().GetActiveEditorWindow(), "s");
    View().DestroyActiveEditor();
    messages.Reset({NObj::idYes, NObj::idNo});
    Command(ID_CLOSE);
    ASSERT_EQ(messages.texts.size(), 2u) << Joined(messages.texts);
    EXPECT_EQ(messages.texts[0], Text(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING.UnicodeStr()));
    // The close forgets the data file first: the question names the form's
    // file, whose name the data were saved under.
    EXPECT_EQ(messages.texts[1], u"Save changed data to Card?");
    EXPECT_EQ(Form().GetMode(), CFormFile::modeNone);

    // Reopened from the saved data: the values as they were saved.
    messages.Reset();
    AnswerFileDialog(data);
    Command(ID_OPEN_FORM);
    ASSERT_EQ(Form().GetMode(), CFormFile::modeFilling) << Joined(messages.texts);
    for (const auto& v : kValues)
        EXPECT_EQ(QString::fromStdU16String(Value(v.field)).toStdString(), v.stored) << S(CUnicodeString(v.field));
}
