// The foundation's and the form model's window services over real windows:
// disabling around boxes and dialogs, message boxes, the save dialog, the
// wait cursor and exceptions in command handlers.

#include "AdapterTestSupport.h"

#include "AppServices.h"
#include "ERRORS.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "PipeLine.h"
#include "WindowServices.h"
#include "WindowSystem.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/Menus.h"
#include "Wnd/MessageBox.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace UnsupTest;

namespace {

QWidget* Window(QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent, Qt::Window);
    w->resize(200, 100);
    w->show();
    return w;
}

TEST_F(AdapterTest, TheDisablerDisablesTheMainAndModelessWindowsButNotTheOwnerAndRestoresThose)
{
    std::unique_ptr<QWidget> main(Window());
    QWidget* modeless = Window(main.get());
    QWidget* owner = Window(main.get());
    QWidget* disabledAlone = Window(main.get());
    disabledAlone->setEnabled(false);
    std::unique_ptr<QWidget> stranger(Window());
    {
        NObj::CWindowDisabler disabler(main.get(), owner);
        EXPECT_FALSE(main->isEnabled());
        EXPECT_FALSE(modeless->isEnabled());
        EXPECT_TRUE(owner->isEnabled()); // though Qt would pass the main window's state on
        EXPECT_FALSE(disabledAlone->isEnabled());
        EXPECT_TRUE(stranger->isEnabled());
    }
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(modeless->isEnabled());
    EXPECT_TRUE(owner->isEnabled());
    EXPECT_FALSE(disabledAlone->isEnabled());
}

TEST_F(AdapterTest, TheWindowSystemAnswersParentsOwnersPopupsAndColoursOfRealWindows)
{
    NObj::IWindowSystem* system = NObj::GetWindowSystem();
    ASSERT_NE(system, nullptr);
    std::unique_ptr<QWidget> main(Window());
    auto* child = new QWidget(main.get());
    QWidget* owned = Window(main.get());
    EXPECT_TRUE(system->IsChildWindow(child));
    EXPECT_FALSE(system->IsChildWindow(owned));
    EXPECT_EQ(system->Parent(child), main.get());
    EXPECT_EQ(system->Parent(owned), nullptr);
    EXPECT_EQ(system->Owner(owned), main.get());
    EXPECT_EQ(system->Owner(main.get()), nullptr);
    NObj::CArray<NObj::TWindow> windows;
    system->TopLevelWindows(windows);
    bool listed = false, childListed = false;
    for (int i = 0; i < windows.Size(); ++i)
        listed |= windows[i] == owned, childListed |= windows[i] == child;
    EXPECT_TRUE(listed);
    EXPECT_FALSE(childListed);

    // Inside a modal dialog of the main window, that dialog is its last active pop-up.
    // Once it is gone, the window itself.
    auto* dialog = new QDialog(main.get());
    NObj::TWindow popup = nullptr;
    Later([&] {
        popup = system->LastActivePopup(main.get());
        dialog->reject();
    });
    Wnd::RunModal(*dialog);
    EXPECT_EQ(popup, dialog);
    delete dialog;
    EXPECT_EQ(system->LastActivePopup(main.get()), main.get());

    EXPECT_TRUE(system->IsVisible(owned));
    owned->hide();
    EXPECT_FALSE(system->IsVisible(owned));
    delete owned; // a window that is gone answers nothing
    EXPECT_FALSE(system->IsVisible(owned));
    EXPECT_EQ(system->LastActivePopup(owned), nullptr);
    EXPECT_EQ(system->Owner(owned), nullptr);

    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(NObj::GetSysColor(15), uint32_t(face.red() | face.green() << 8 | face.blue() << 16)); // COLOR_BTNFACE
}

TEST_F(AdapterTest, ADialogFromAModalOneLeavesParentAndMainDisabledAndItselfUsable)
{
    std::unique_ptr<QWidget> main(Window());
    QDialog first(main.get());
    bool mainDisabled = false, firstDisabled = false, secondUsable = false, firstBack = false;
    Later([&] {
        QDialog second(&first);
        Later([&] {
            mainDisabled = !main->isEnabled();
            firstDisabled = !first.isEnabled();
            secondUsable = second.isEnabled() && second.isVisible();
            second.accept();
        });
        Wnd::RunModal(second);
        firstBack = first.isEnabled();
        first.accept();
    });
    EXPECT_EQ(Wnd::RunModal(first), QDialog::Accepted);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(firstDisabled);
    EXPECT_TRUE(secondUsable);
    EXPECT_TRUE(firstBack);
    EXPECT_TRUE(main->isEnabled());
}

class Boxes : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&handler);
    }
    void TearDown() override
    {
        switcher.reset();
        AdapterTest::TearDown();
    }
    // Answers the box that opens: Escape first, then a click on the button with text.
    int Ask(int flags, const QString& click, bool& stayedOnEscape)
    {
        Later([&, click] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Escape);
            stayedOnEscape = box->isVisible();
            if (!stayedOnEscape)
                return;
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove('&') == click)
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        return NObj::MessageBoxW(u"Save the data?", flags);
    }
    NObj::CMessageBoxHandler handler;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> switcher;
};

TEST_F(Boxes, EscapeDoesNothingOnYesNoAndCancelsOnOkCancel)
{
    struct Case {
        int flags;
        QString click;
        int answer;
        bool stays;
    } cases[] = {
        {NObj::mbYesNo | NObj::mbIconQuestion, "Yes", NObj::idYes, true},
        {NObj::mbYesNo, "No", NObj::idNo, true},
        {NObj::mbOkCancel, "OK", NObj::idCancel, false},
        {NObj::mbOk, "OK", NObj::idOk, false},
        {NObj::mbYesNoCancel, "No", NObj::idCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        bool stayed = false;
        EXPECT_EQ(Ask(c.flags, c.click, stayed), c.answer);
        EXPECT_EQ(stayed, c.stays);
    }
}

TEST_F(Boxes, TheBoxShowsItsTextCaptionAndIcon)
{
    Later([] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Can't run help file.");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->grab().save(QString(TEST_OUTPUT_DIR) + "/MessageBox.png");
        box->buttons().front()->click();
    });
    NObj::CMessage message(u"MSG_HELP_CANT_RUN_HELP", 0);
    EXPECT_EQ(NObj::MessageBoxW(message, NObj::mbIconStop), NObj::idOk);
}

class SaveDialog : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        folder = std::filesystem::temp_directory_path() / "save-dialog";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "old.txt") << "old";
        main = std::make_unique<QWidget>();
        NObj::SetMainWindow(main.get());
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        std::filesystem::remove_all(folder);
        AdapterTest::TearDown();
    }
    CSaveFileRequest Request()
    {
        CSaveFileRequest request;
        request.folder = Unsup::FromQt(QString::fromStdString(folder.string()));
        request.fileName = u"log";
        request.filter = u"*.txt";
        request.defaultExtension = u"txt";
        return request;
    }
    static QFileDialog* Open() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }
    static void Type(QFileDialog* dialog, const QString& name)
    {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::filesystem::path folder;
    std::unique_ptr<QWidget> main;
};

TEST_F(SaveDialog, FolderNameFilterAndExtensionAreHonoured)
{
    bool mainDisabled = false;
    Later([&] {
        QFileDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Save As");
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder.string());
        EXPECT_EQ(dialog->nameFilters(), QStringList{"*.txt"});
        EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "log");
        mainDisabled = !main->isEnabled();
        dialog->grab().save(QString(TEST_OUTPUT_DIR) + "/SaveDialog.png");
        Type(dialog, "report");
    });
    NObj::CUnicodeString path;
    ASSERT_TRUE(GetWindowServices().AskSaveFilePath(Request(), path));
    EXPECT_EQ(Unsup::ToQt(path).toStdString(), (folder / "report.txt").string());
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(SaveDialog, AnExistingFileIsAskedAboutAndCancelGivesFalse)
{
    bool asked = false;
    Later([&] {
        QFileDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        Later([&, dialog] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            asked = question != nullptr;
            if (question)
                question->button(QMessageBox::No)->click();
            Later([dialog] { dialog->reject(); });
        });
        Type(dialog, "old");
    });
    NObj::CUnicodeString path = u"untouched";
    EXPECT_FALSE(GetWindowServices().AskSaveFilePath(Request(), path));
    EXPECT_TRUE(asked);
    EXPECT_EQ(Unsup::ToQt(path), "untouched");
}

TEST_F(AdapterTest, TheWaitCursorNestsAndAWorkersRequestReachesTheGuiThread)
{
    IWaitCursor& cursor = Unsup::GuiWaitCursor();
    std::thread worker([&] { cursor.ShowWaitCursor(); });
    worker.join();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // queued for the GUI thread
    QCoreApplication::processEvents();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    cursor.ShowWaitCursor();
    EXPECT_EQ(app->WaitCursorDepth(), 2);
    cursor.RestoreCursor(nullptr);
    std::thread([&] { cursor.RestoreCursor(nullptr); }).join();
    EXPECT_EQ(app->WaitCursorDepth(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->WaitCursorDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(AdapterTest, TheWaitCursorIsHandedToTheImageLibraryByItsExport)
{
    void* image = dlopen(PROGRAM_DIR "/Image.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(image, nullptr) << dlerror();
    EXPECT_TRUE(Unsup::InstallImageWaitCursor(image));
    Unsup::RemoveImageWaitCursor(image);
    dlclose(image);
    void* resources = dlopen(PROGRAM_DIR "/PaperlyRes0.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(resources, nullptr);
    EXPECT_FALSE(Unsup::InstallImageWaitCursor(resources));
    dlclose(resources);
}

TEST_F(AdapterTest, AnInternalErrorInACommandHandlerIsReportedAndTheLoopGoesOn)
{
    static std::vector<std::u16string> reported;
    reported.clear();
    const TExceptionReporter previous = SetExceptionReporter([](const NObj::CException* e) {
        const NObj::CUnicodeString text = e->GetMessageText();
        reported.emplace_back(text.Ptr(), text.Length());
    });
    Wnd::FrameWindow frame;
    frame.On(40112, [] { NOBJ_ASSERT(1 + 1 == 3); });
    frame.SetMenu({{Wnd::MenuItem::Command, 40112, "&Clear", false, {}}});
    bool after = false;
    QTimer::singleShot(0, frame.Action(40112), &QAction::trigger);
    QTimer::singleShot(0, [&] { after = true; });
    EXPECT_TRUE(WaitUntil([&] { return after; }, "the step after the failed assertion"));
    SetExceptionReporter(previous);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find(u"AdapterTests, "), std::u16string::npos) << QString::fromStdU16String(reported[0]).toStdString();
}

} // namespace
