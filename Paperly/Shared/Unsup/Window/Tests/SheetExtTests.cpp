// Property sheets and pages of the support layer over the real templates,
// driven through their buttons: the wizard's path, auto-modify and Apply,
// the exchange at page switch, help, and the modeless sheet's end.

#include "AdapterTestSupport.h"

#include "DataExchange.h"
#include "HelpSupport.h"
#include "NimboPropertyPage.h"
#include "PropertySheetExt.h"

#include "MessageHandlers.h"
#include "Wnd/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace UnsupTest;
using Wnd::PropertySheet;

namespace {

class LoggingPage : public CPropertyPageExt {
public:
    LoggingPage(const char16_t* name, std::vector<std::string>& log) : CPropertyPageExt(name), m_log(log) {}
    bool refuseLeave = false;
    void AutoModify() { m_autoModify = 1; }

    bool OnWizardEnter() override { return Note("enter"), true; }
    void OnWizardEnterUndone() override { Note("enter undone"); }
    bool OnWizardLeave() override { return Note("leave"), !refuseLeave; }
    void OnWizardLeaveUndone() override { Note("leave undone"); }
    void OnWizardDiscard() override { Note("discard"); }

private:
    void Note(const char* what) { m_log.push_back(Unsup::ToQt(GetTemplateName().Name()).toStdString() + " " + what); }
    std::vector<std::string>& m_log;
};

class Sheet : public CPropertySheetExt {
public:
    explicit Sheet(QWidget* parent = nullptr) : CPropertySheetExt(u"Options", parent) {}
    int destroyed = 0;

protected:
    void OnDestroy() override
    {
        ++destroyed;
        CPropertySheetExt::OnDestroy();
    }
};

class Sheets : public AdapterTest {
protected:
    void Save(QWidget& widget, const QString& name) { widget.grab().save(QString(TEST_OUTPUT_DIR) + "/" + name + ".png"); }
    QPushButton* Button(PropertySheet& sheet, int id) { return sheet.Button(id); }
    std::vector<std::string> log;
};

TEST_F(Sheets, AWizardFollowsTheNamedNextPageAndBackTheWayTaken)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        LoggingPage one(u"IDD_QW_CONFIG_GENERAL", log), two(u"IDD_QW_CONFIG_PRINTING", log),
            three(u"IDD_QW_CONFIG_UPDATING", log);
        Sheet sheet;
        sheet.SetWizardMode(true);
        for (LoggingPage* page : {&one, &two, &three})
            sheet.AddPage(page);
        one.SetNextPage(three.GetPageId());
        ASSERT_TRUE(sheet.Create());
        QCoreApplication::processEvents(); // the buttons come by a queued call
        EXPECT_FALSE(Button(sheet, PropertySheet::idWizBack)->isEnabled());
        EXPECT_TRUE(Button(sheet, PropertySheet::idWizNext)->isEnabled());
        EXPECT_FALSE(Button(sheet, PropertySheet::idWizFinish)->isVisible());

        QTest::mouseClick(Button(sheet, PropertySheet::idWizNext), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.ActivePage(), &three);
        EXPECT_EQ(one.GetWizardState(), 6);
        EXPECT_FALSE(two.HasWindow());
        EXPECT_TRUE(Button(sheet, PropertySheet::idWizBack)->isEnabled());
        EXPECT_TRUE(Button(sheet, PropertySheet::idWizFinish)->isVisible()); // the last page
        EXPECT_FALSE(Button(sheet, PropertySheet::idWizNext)->isVisible());
        Save(sheet, QString("Wizard%1").arg(language));

        log.clear();
        QTest::mouseClick(Button(sheet, PropertySheet::idWizBack), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.ActivePage(), &one);
        EXPECT_EQ(log, (std::vector<std::string>{"IDD_QW_CONFIG_UPDATING enter undone", "IDD_QW_CONFIG_GENERAL leave undone"}));

        one.refuseLeave = true;
        QTest::mouseClick(Button(sheet, PropertySheet::idWizNext), Qt::LeftButton);
        EXPECT_EQ(sheet.ActivePage(), &one);
        EXPECT_EQ(one.GetWizardState(), 3);
        one.SetNextPage(noWizardPage);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Button(sheet, PropertySheet::idWizNext)->isEnabled()); // neither Next nor Finish
        EXPECT_FALSE(Button(sheet, PropertySheet::idWizFinish)->isVisible());

        QTest::mouseClick(Button(sheet, 2), Qt::LeftButton);
        EXPECT_FALSE(sheet.HasWindow()); // a modeless sheet ends with its last page
        EXPECT_EQ(sheet.destroyed, 1);
        EXPECT_EQ(one.GetWizardState(), 0);
        EXPECT_EQ(sheet.Path().GetTopPage(), nullptr);
    }
}

TEST_F(Sheets, AModalWizardFinishesAsOkWithItsOwnerDisabledMeanwhile)
{
    auto main = std::make_unique<QWidget>();
    main->show();
    NObj::SetMainWindow(main.get());
    auto* inner = new QWidget(main.get());
    LoggingPage one(u"IDD_QW_CONFIG_GENERAL", log), two(u"IDD_QW_CONFIG_PRINTING", log);
    Sheet sheet(inner);
    sheet.SetWizardMode(true);
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    Later([&] {
        EXPECT_FALSE(main->isEnabled());
        sheet.PressButton(PropertySheet::idWizNext);
        QCoreApplication::processEvents();
        log.clear();
        sheet.PressButton(PropertySheet::idWizFinish);
    });
    EXPECT_EQ(sheet.DoModal(), 1);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(log, (std::vector<std::string>{"IDD_QW_CONFIG_PRINTING leave", "IDD_QW_CONFIG_PRINTING discard",
                                             "IDD_QW_CONFIG_GENERAL discard"}));
}

TEST_F(Sheets, TypingMarksAnAutoModifyPageButFocusChangesDoNot)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "sheethelp";
    for (const char* language : {"en", "lt"}) {
        std::filesystem::create_directories(root / "Help" / language);
        std::ofstream(root / "Help" / language / "IDD_QW_CONFIG_VBSCRIPT.htm") << language;
    }
    SetHelpFilePath(Unsup::FromQt(QString::fromStdString((root / "PaperlyBrisk0.chm").string())));
    std::vector<QString> opened;
    const Wnd::DesktopOpener previous = Wnd::SetDesktopOpener([&](const QString& url) {
        const QFileInfo page(QUrl(url).toLocalFile());
        opened.push_back(page.dir().dirName() + "/" + page.fileName());
        return true;
    });

    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        LoggingPage scripts(u"IDD_QW_CONFIG_VBSCRIPT", log), printing(u"IDD_QW_CONFIG_PRINTING", log);
        scripts.AutoModify();
        Sheet sheet;
        sheet.AddPage(&scripts);
        sheet.AddPage(&printing);
        sheet.ShowApplyButton(true);
        ASSERT_TRUE(sheet.Create());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        QPushButton* apply = Button(sheet, PropertySheet::idApplyNow);
        for (int id : {1210, 101, 1192, 1216})
            scripts.Item(id)->setFocus();
        EXPECT_FALSE(apply->isEnabled());
        QTest::keyClicks(scripts.Item(1210), "vim");
        EXPECT_TRUE(apply->isEnabled());
        EXPECT_TRUE(scripts.IsModified());
        Save(sheet, QString("Sheet%1").arg(language));

        QTest::keyClick(scripts.Item(1210), Qt::Key_F1);
        QTest::mouseClick(Button(sheet, PropertySheet::idHelp), Qt::LeftButton);
        EXPECT_EQ(opened.size(), language == 0 ? 2u : 4u);
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_FALSE(scripts.IsModified());

        QTest::mouseClick(Button(sheet, 1), Qt::LeftButton);
        EXPECT_FALSE(sheet.HasWindow());
        EXPECT_FALSE(sheet.isVisible());
    }
    EXPECT_EQ(opened, (std::vector<QString>{"en/IDD_QW_CONFIG_VBSCRIPT.htm", "en/IDD_QW_CONFIG_VBSCRIPT.htm",
                                            "lt/IDD_QW_CONFIG_VBSCRIPT.htm", "lt/IDD_QW_CONFIG_VBSCRIPT.htm"}));
    Wnd::SetDesktopOpener(previous);
    std::filesystem::remove_all(root);
}

// Two field pages showing one value, as the field property pages do.
class SharedValuePage : public CNimboPropertyPage {
public:
    SharedValuePage(const char16_t* name, int edit, int& value) : CNimboPropertyPage(name), m_edit(edit), m_value(value)
    {
        m_exchangeOnSwitch = 1;
    }
    void ExchangeData(CDataExchangeExt& dx) override { DDX_IntInRange(dx, m_edit, m_value, 0, 10); }

private:
    int m_edit;
    int& m_value;
};

TEST_F(Sheets, AValueTypedOnOnePageShowsOnTheNextAndAnInvalidOneKeepsItsPage)
{
    NObj::CMessageBoxHandler boxes;
    NObj::CMessageHandlerSwitcher switcher(&boxes);
    int digits = 3;
    SharedValuePage number(u"IDD_QW_PROP_NUMBER", 1119, digits), marking(u"IDD_QW_PROP_MARKING", 1109, digits);
    Sheet sheet;
    sheet.AddPage(&number);
    sheet.AddPage(&marking);
    ASSERT_TRUE(sheet.Create());
    auto* first = number.ItemAs<QLineEdit>(1119);
    EXPECT_EQ(first->text(), "3");
    first->setText("7");
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(digits, 7);
    auto* second = marking.ItemAs<QLineEdit>(1109);
    EXPECT_EQ(second->text(), "7");

    second->setText("abc");
    QString shown;
    Later([&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->buttons().front()->click();
        }
    });
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(shown, "Insert number from 0 to 10.");
    EXPECT_EQ(sheet.ActivePage(), &marking);
    EXPECT_EQ(marking.focusWidget(), second);
    EXPECT_EQ(second->selectedText(), "abc");
    EXPECT_EQ(digits, 7);
    sheet.DestroyWindow();
}

} // namespace
