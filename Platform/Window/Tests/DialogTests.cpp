// Dialogs and property sheets built from templates made here: the widget of
// each control class, labels and access keys, radio runs, multi-line texts,
// the up-down, the dialog's keys and life cycle, and the sheet's pages.

#include "WindowTestSupport.h"

#include "Wnd/Dialog.h"
#include "Wnd/PropertySheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Wnd;
using namespace WndTest;

namespace {

DialogTemplate MakeTemplate()
{
    DialogTemplate t;
    t.caption = "Sample";
    t.units = QSize(220, 150);
    auto add = [&](const char* kind, int id, const char* text, int x, int y, int w, int h) {
        t.controls.push_back({kind, id, QString::fromUtf8(text), QRect(x, y, w, h)});
    };
    add("LTEXT", -1, "&Name:", 5, 5, 40, 8);
    add("EDITTEXT", 10, "", 50, 5, 60, 14);
    add("msctls_updown32", 12, "", 110, 5, 10, 14);
    add("EDITTEXT", 11, "", 50, 22, 60, 30);
    add("AUTORADIOBUTTON", 20, "A", 5, 55, 30, 10);
    add("AUTORADIOBUTTON", 21, "B", 40, 55, 30, 10);
    add("AUTOCHECKBOX", 30, "Check", 75, 55, 40, 10);
    add("AUTORADIOBUTTON", 22, "C", 120, 55, 30, 10);
    add("AUTORADIOBUTTON", 23, "D", 155, 55, 30, 10);
    add("COMBOBOX", 40, "", 5, 70, 60, 14);
    add("LISTBOX", 41, "", 70, 70, 60, 30);
    add("GROUPBOX", 50, "Group", 135, 70, 80, 30);
    add("SysListView32", 60, "List1", 5, 105, 60, 20);
    add("SysTreeView32", 61, "Tree1", 70, 105, 60, 20);
    add("RichEdit20A", 62, "Custom1", 135, 105, 80, 14);
    add("msctls_progress32", 63, "", 5, 128, 60, 6);
    add("ICON", 64, "7", 70, 128, 10, 10);
    add("STATIC", -1, "", 5, 138, 210, 1);
    add("PUSHBUTTON", 2, "Cancel", 135, 122, 40, 14);
    add("LTEXT", 70, "50&&50 &x", 180, 125, 35, 8);
    return t;
}

class SampleDialog : public Dialog {
public:
    std::vector<std::string> log;
    std::function<void()> onInit;

protected:
    bool LoadTemplate(DialogTemplate& t) override
    {
        t = MakeTemplate();
        return true;
    }
    bool OnInitDialog() override
    {
        if (onInit)
            onInit();
        return true;
    }
    void OnOK() override
    {
        log.push_back("ok");
        Dialog::OnOK();
    }
    void OnCancel() override
    {
        log.push_back("cancel");
        Dialog::OnCancel();
    }
    bool OnCommand(int id, int code, QWidget* control) override
    {
        log.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        return Dialog::OnCommand(id, code, control);
    }
    bool OnNotify(int id, int code, QWidget* control) override
    {
        log.push_back("notify " + std::to_string(id) + " " + std::to_string(code));
        return Dialog::OnNotify(id, code, control);
    }
    bool OnHelpKey(Qt::KeyboardModifiers modifiers) override
    {
        log.push_back(modifiers & Qt::ControlModifier ? "help ctrl" : "help");
        return true;
    }
};

class Dialogs : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(dialog.Create());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.log.clear();
    }
    bool Logged(const std::string& entry) const
    {
        return std::find(dialog.log.begin(), dialog.log.end(), entry) != dialog.log.end();
    }
    SampleDialog dialog;
};

TEST_F(Dialogs, EachControlClassGetsItsWidgetAndItsWindowClass)
{
    struct Case {
        int id;
        const char* widget;
        const char* windowClass;
        bool takesFocus;
    } cases[] = {
        {10, "QLineEdit", "EDIT", true},         {11, "QPlainTextEdit", "EDIT", true},
        {12, nullptr, "msctls_updown32", false}, {20, "QRadioButton", "BUTTON", true},
        {30, "QCheckBox", "BUTTON", true},       {40, "QComboBox", "COMBOBOX", true},
        {41, "QListWidget", "LISTBOX", true},    {50, "QGroupBox", "BUTTON", false},
        {60, "QTreeWidget", "SysListView32", true}, {61, "QTreeWidget", "SysTreeView32", true},
        {62, "QTextEdit", "RichEdit20W", true},  {63, "QProgressBar", "msctls_progress32", false},
        {64, "QLabel", "STATIC", false},         {70, "QLabel", "STATIC", false},
        {2, "QPushButton", "BUTTON", true},
    };
    for (const Case& c : cases) {
        QWidget* item = dialog.Item(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        if (c.widget)
            EXPECT_STREQ(item->metaObject()->className(), c.widget) << c.id;
        else
            EXPECT_NE(dynamic_cast<UpDown*>(item), nullptr);
        EXPECT_EQ(WindowClassName(item), c.windowClass) << c.id;
        EXPECT_EQ((item->focusPolicy() & Qt::TabFocus) != 0, c.takesFocus) << c.id;
    }
    EXPECT_EQ(WindowClassName(&dialog), "#32770");
    EXPECT_FALSE(dialog.ItemAs<QComboBox>(40)->isEditable());
    EXPECT_EQ(dialog.Item(-1), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Sample");
    EXPECT_EQ(dialog.size(), TemplateBuilder(dialog.Template()).ClientSize());
    dialog.grab().save(QString(TEST_OUTPUT_DIR) + "/SampleDialog.png");
}

TEST_F(Dialogs, ALabelLeadsToTheNextFocusableControlAndWithoutOneShowsNoAccessKey)
{
    QLabel* name = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == "&Name:")
            name = label;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->buddy(), dialog.Item(10)); // the up-down between takes no focus
    auto* last = dialog.ItemAs<QLabel>(70);
    EXPECT_EQ(last->buddy(), nullptr);
    EXPECT_EQ(last->text(), "50&50 x");
    EXPECT_EQ(WindowText(last), "50&&50 &x");
}

TEST_F(Dialogs, ARadioRunIsExclusiveWithinItselfAndOnlyForClicks)
{
    auto radio = [&](int id) { return dialog.ItemAs<QRadioButton>(id); };
    QTest::mouseClick(radio(20), Qt::LeftButton);
    QTest::mouseClick(radio(21), Qt::LeftButton);
    QTest::mouseClick(radio(22), Qt::LeftButton);
    EXPECT_FALSE(radio(20)->isChecked());
    EXPECT_TRUE(radio(21)->isChecked());
    EXPECT_TRUE(radio(22)->isChecked()); // another run
    SetCheckState(radio(20), 1);
    EXPECT_TRUE(radio(21)->isChecked()); // set by the program: the one button alone
    EXPECT_TRUE(Logged("command 22 0"));
}

TEST_F(Dialogs, MultiLineEditorsSpeakCrLf)
{
    for (int id : {11, 62}) {
        SetWindowText(dialog.Item(id), "a\r\nb\rc\nd");
        EXPECT_EQ(WindowText(dialog.Item(id)), "a\r\nb\r\nc\r\nd") << id;
    }
    EXPECT_EQ(dialog.ItemAs<QPlainTextEdit>(11)->toPlainText(), "a\nb\nc\nd");
    EXPECT_TRUE(Logged("command 11 768")); // enChange
}

TEST_F(Dialogs, TheUpDownStepsItsBuddyWithinItsRange)
{
    auto* upDown = static_cast<UpDown*>(dialog.Item(12));
    auto* edit = dialog.ItemAs<QLineEdit>(10);
    ASSERT_EQ(upDown->Buddy(), edit);
    upDown->SetRange(1, 3);
    EXPECT_EQ(upDown->Pos(), 1); // an empty buddy
    edit->setText("2");
    upDown->Step(1);
    upDown->Step(1);
    EXPECT_EQ(edit->text(), "3");
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "2");
    edit->setText("99");
    EXPECT_EQ(upDown->Pos(), 3);
    EXPECT_TRUE(Logged("notify 12 -722"));
}

TEST_F(Dialogs, KeysAndTheCloseButtonReachTheirHandlers)
{
    int changes = 0;
    dialog.OnControl(10, enChange, [&] { ++changes; });
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.Item(11)->setFocus();
    dialog.Item(10)->setFocus();
    QTest::keyClicks(dialog.Item(10), "ab");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(Logged("command 10 512")); // enKillFocus
    EXPECT_TRUE(Logged("command 10 256")); // enSetFocus
    QTest::keyClick(dialog.Item(10), Qt::Key_F1, Qt::ControlModifier);
    QTest::keyClick(dialog.Item(10), Qt::Key_Return); // no default button: OK
    EXPECT_TRUE(Logged("help ctrl"));
    EXPECT_TRUE(Logged("ok"));
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.show();
    dialog.close();
    EXPECT_EQ(std::count(dialog.log.begin(), dialog.log.end(), "cancel"), 2);
}

TEST_F(Dialogs, AModalRunEndsWithItsResultAndTheControlsGo)
{
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.Item(10), nullptr);
    dialog.onInit = [&] { dialog.EndDialog(7); };
    EXPECT_EQ(dialog.DoModal(), 7); // ended before it was shown
    dialog.onInit = nullptr;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dialog.Item(10), nullptr);
        dialog.OnControl(10, enChange, [&] { dialog.DestroyWindow(); });
        dialog.ItemAs<QLineEdit>(10)->setText("x");
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_TRUE(reported.empty());
}

TEST_F(WindowTest, AReplacedControlKeepsItsPlaceIdTabOrderAndLabel)
{
    SampleDialog dialog;
    QLineEdit* replacement = nullptr;
    QRect place;
    dialog.onInit = [&] {
        place = dialog.Item(10)->geometry();
        replacement = static_cast<QLineEdit*>(dialog.ReplaceItem(10, new QLineEdit));
    };
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Item(10), replacement);
    EXPECT_TRUE(replacement->isVisible());
    EXPECT_EQ(replacement->geometry(), place);
    EXPECT_EQ(dialog.findChildren<QLabel*>().front()->buddy(), replacement);
    EXPECT_EQ(replacement->accessibleName(), "Name:");
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    replacement->setFocus();
    QTest::keyClick(replacement, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Item(11));
    QTest::keyClicks(replacement, "x");
    EXPECT_EQ(std::count(dialog.log.begin(), dialog.log.end(), "command 10 768"), 1);
}

// A control without text of its own is read out as a user reads it: by the
// label left of it on its row, else the one just above it, else the caption.
TEST_F(WindowTest, ATextlessControlIsReadAsTheLabelBesideOrAboveItElseTheCaption)
{
    struct Case {
        const char* what;
        std::vector<std::pair<QRect, const char*>> labels;
        const char* name;
    };
    // The control is at (60, 40), 60 by 14 dialog units.
    const Case cases[] = {
        {"left on its row", {{QRect(5, 43, 50, 8), "&First name:"}}, "First name:"},
        {"above it", {{QRect(60, 29, 40, 8), "S&treet"}}, "Street"},
        {"left wins over above", {{QRect(60, 29, 40, 8), "Above"}, {QRect(5, 43, 50, 8), "Left"}}, "Left"},
        {"the nearer of two above", {{QRect(60, 5, 40, 8), "Far"}, {QRect(60, 29, 40, 8), "Near"}}, "Near"},
        {"too far left", {{QRect(5, 43, 30, 8), "Away"}}, "Sample caption"},
        {"above another column", {{QRect(130, 29, 40, 8), "Aside"}}, "Sample caption"},
        {"an empty label", {{QRect(5, 43, 50, 8), ""}}, "Sample caption"},
    };
    for (const char* kind : {"EDITTEXT", "LISTBOX", "COMBOBOX", "SysTreeView32", "RichEdit20A"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + c.what);
            DialogTemplate t;
            t.caption = "Sample &caption";
            t.units = QSize(200, 80);
            for (const auto& [place, text] : c.labels)
                t.controls.push_back({"LTEXT", -1, QString::fromUtf8(text), place});
            t.controls.push_back({kind, 10, QString(), QRect(60, 40, 60, 14)});
            QWidget host;
            TemplateBuilder(t).Build(host, {}, {});
            QWidget* control = host.findChild<QWidget*>("10");
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->accessibleName().toStdString(), c.name);
        }
}

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, result;
    } cases[] = {{7, 6, 4, 11}, {5, 6, 4, 8}, {1, 6, 4, 2}, {1, 1, 4, 0}, {-5, 6, 4, -8}, {14, 13, 8, 23}, {3, 3, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

// ---- sheets ---------------------------------------------------------------------

class Page : public PropertyPage {
public:
    Page(std::intptr_t id, std::vector<std::string>& log) : PropertyPage(id), m_log(log) {}
    bool refuseKill = false;
    bool refuseApply = false;

protected:
    bool LoadTemplate(DialogTemplate& t) override
    {
        t = MakeTemplate();
        t.caption = QString("Page %1").arg(PageId());
        t.units = QSize(220 + PageId() * 10, 150);
        return true;
    }
    bool OnInitDialog() override { return Note("init"), true; }
    bool OnSetActive() override { return Note("set"), true; }
    bool OnKillActive() override { return Note("kill"), !refuseKill; }
    bool OnApply() override { return Note("apply"), !refuseApply; }
    void OnReset() override { Note("reset"); }

private:
    void Note(const char* what) { m_log.push_back(std::to_string(PageId()) + " " + what); }
    std::vector<std::string>& m_log;
};

class Sheets : public WindowTest {
protected:
    std::vector<std::string> log;
    Page one{1, log}, two{2, log}, three{3, log};
};

TEST_F(Sheets, PagesAreBuiltWhenShownAndOkAppliesTheBuiltOnes)
{
    PropertySheet sheet("Sheet");
    for (Page* page : {&one, &two, &three})
        sheet.AddPage(page);
    sheet.ShowApplyButton(true);
    ASSERT_TRUE(sheet.Create());
    EXPECT_TRUE(one.HasWindow());
    EXPECT_FALSE(two.HasWindow());
    EXPECT_EQ(one.width(), three.PageSize().width()); // every page as large as the largest
    EXPECT_GE(one.height(), three.PageSize().height());
    EXPECT_FALSE(sheet.Button(PropertySheet::idApplyNow)->isEnabled());
    EXPECT_FALSE(sheet.Button(PropertySheet::idHelp)->isVisible());

    one.refuseKill = true;
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.ActivePage(), &one);
    one.refuseKill = false;
    ASSERT_TRUE(sheet.SetActivePage(1));
    two.SetModified();
    EXPECT_TRUE(sheet.Button(PropertySheet::idApplyNow)->isEnabled());
    sheet.grab().save(QString(TEST_OUTPUT_DIR) + "/SampleSheet.png");

    log.clear();
    one.refuseApply = true;
    sheet.PressButton(1);
    EXPECT_EQ(log, (std::vector<std::string>{"2 kill", "1 apply", "1 set"}));
    EXPECT_EQ(sheet.ActivePage(), &one);
    EXPECT_NE(sheet.CurrentPage(), nullptr);

    log.clear();
    one.refuseApply = false;
    sheet.PressButton(1);
    EXPECT_EQ(log, (std::vector<std::string>{"1 kill", "1 apply", "2 apply"}));
    EXPECT_EQ(sheet.CurrentPage(), nullptr); // a modeless sheet closed by OK
    EXPECT_FALSE(sheet.isVisible());
    sheet.DestroyWindow();
    EXPECT_FALSE(one.HasWindow());
}

// The tab shows its page before the page is built: the controls made then
// show with it, on the screen as the user clicks.
TEST_F(Sheets, APageReachedByItsTabShowsItsControls)
{
    PropertySheet sheet("Sheet");
    for (Page* page : {&one, &two})
        sheet.AddPage(page);
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_FALSE(two.HasWindow());
    QTabBar* bar = sheet.findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    ASSERT_EQ(sheet.ActivePage(), &two);
    for (int id : {10, 30, 40, 60})
        EXPECT_TRUE(two.Item(id)->isVisible()) << id;
    EXPECT_FALSE(one.Item(10)->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    EXPECT_TRUE(one.Item(10)->isVisible());
    sheet.DestroyWindow();
}

TEST_F(Sheets, WizardButtonsChangeAfterTheCurrentEvent)
{
    PropertySheet sheet("Wizard");
    sheet.SetWizardMode(true);
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    ASSERT_TRUE(sheet.Create());
    QPushButton* next = sheet.Button(PropertySheet::idWizNext);
    QPushButton* finish = sheet.Button(PropertySheet::idWizFinish);
    sheet.SetWizardButtons(PropertySheet::wizBack | PropertySheet::wizFinish);
    EXPECT_TRUE(next->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(finish->isVisible() && finish->isEnabled());
    sheet.SetWizardButtons(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(next->isVisible());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(sheet.Button(PropertySheet::idWizBack)->isEnabled());
    sheet.DestroyWindow();
}

} // namespace
