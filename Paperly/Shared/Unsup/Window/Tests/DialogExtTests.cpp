// The extended dialog over the real resource templates: the unit rule, tab
// order, radio runs and access keys, the saved rectangle, UpdateControls,
// modal runs and help; and the exchange helpers with their contracts.

#include "AdapterTestSupport.h"

#include "DataExchange.h"
#include "DialogExt.h"
#include "HelpSupport.h"

#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Wnd/FileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QWhatsThis>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace UnsupTest;
using NObj::CRect;

namespace {

class TestDialog : public CDialogExt {
public:
    explicit TestDialog(NObj::CResourceId name, QWidget* parent = nullptr) : CDialogExt(name, parent) {}
    int updates = 0;
    std::function<void()> onUpdate;
    std::function<void(CDataExchangeExt&)> exchange;
    std::optional<CRect> saved;
    std::optional<CRect> stored;
    bool contextHelp = true;

protected:
    bool OnInitDialog() override
    {
        m_contextHelp = contextHelp;
        return CDialogExt::OnInitDialog();
    }
    void ExchangeData(CDataExchangeExt& dx) override
    {
        if (exchange)
            exchange(dx);
    }
    void UpdateControls() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
    }
    void SaveWindowRect(const CRect& rect) override { stored = rect; }
    bool GetSavedWindowRect(CRect& rect) override
    {
        if (saved)
            rect = *saved;
        return saved.has_value();
    }
};

// The pixel rectangle of dialog units by the rule, for the template font.
class UnitRule {
public:
    explicit UnitRule(const QFont& font)
    {
        const QFontMetrics metrics(font);
        m_x = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
        m_y = static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing()));
    }
    QRect operator()(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
    int X(int units) const { return (units * m_x + 2) / 4; }
    int Y(int units) const { return (units * m_y + 4) / 8; }

private:
    int m_x, m_y;
};

void Save(QWidget& widget, const QString& name)
{
    widget.grab().save(QString(TEST_OUTPUT_DIR) + "/" + name + ".png");
}

class Dialogs : public AdapterTest {
protected:
    void Show(QWidget& dialog)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
};

TEST_F(Dialogs, TheGoToTemplateIsBuiltAtTheUnitRuleInEitherLanguage)
{
    TestDialog dialog(u"IDD_QW_GOTO"); // each window in the language of its time
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        ASSERT_TRUE(dialog.Create());
        Show(dialog);
        EXPECT_EQ(QFontInfo(dialog.font()).family(), "Liberation Sans");
        const UnitRule px(QFont(QStringLiteral("Liberation Sans"), 8));
        EXPECT_EQ(Wnd::TemplateBuilder(dialog.Template()).BaseUnits(), QSize(6, 13)); // at 96 dpi
        EXPECT_EQ(dialog.size(), QSize(px.X(190), px.Y(70)));
        EXPECT_EQ(dialog.Item(1040)->geometry(), px(7, 7, 120, 56));
        EXPECT_EQ(dialog.Item(1)->geometry(), px(133, 7, 50, 14));
        EXPECT_EQ(dialog.Item(2)->geometry(), px(133, 24, 50, 14));
        EXPECT_EQ(dialog.windowTitle().toStdString(), language == 0 ? "Go to Field" : "Eiti į lauką");

        dialog.Item(1040)->setFocus();
        std::vector<QWidget*> visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(visited, (std::vector<QWidget*>{dialog.Item(1), dialog.Item(2), dialog.Item(1040)}));
        Save(dialog, QString("GoTo%1").arg(language));
        dialog.DestroyWindow();
    }
}

TEST_F(Dialogs, FindRadiosExcludeEachOtherAndAnAccessKeyFocusesTheLabelledControl)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        TestDialog find(182);
        ASSERT_TRUE(find.Create());
        Show(find);
        auto* up = find.ItemAs<QRadioButton>(1242);
        auto* down = find.ItemAs<QRadioButton>(1243);
        QTest::mouseClick(up, Qt::LeftButton);
        QTest::mouseClick(down, Qt::LeftButton);
        EXPECT_TRUE(down->isChecked());
        EXPECT_FALSE(up->isChecked());
        Save(find, QString("Find%1").arg(language));
        find.DestroyWindow();

        TestDialog format(u"IDD_QW_PROP_FORMAT");
        ASSERT_TRUE(format.Create());
        Show(format);
        format.Item(1015)->setFocus();
        // "&Font:" and "Š&riftas:" lead to the edit after them.
        QTest::keyClick(&format, language == 0 ? Qt::Key_F : Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), format.Item(1024)) << language;
        Save(format, QString("Format%1").arg(language));
    }
}

TEST_F(Dialogs, TheWorkAreaHoldsARestoredRectangle)
{
    const CRect w = ToCRect(Wnd::WorkArea());
    struct Case {
        CRect in, out;
    } cases[] = {
        {{w.left + 10, w.top + 10, w.left + 110, w.top + 60}, {w.left + 10, w.top + 10, w.left + 110, w.top + 60}},
        {{w.right - 50, w.bottom - 30, w.right + 350, w.bottom + 270}, {w.right - 400, w.bottom - 300, w.right, w.bottom}},
        {{w.left - 20, w.top - 10, w.left + 80, w.top + 40}, {w.left, w.top, w.left + 100, w.top + 50}},
        {{w.left + 5, w.top + 5, w.right + 105, w.bottom + 105}, {w.left, w.top, w.right + 100, w.bottom + 100}},
    };
    for (const Case& c : cases) {
        CRect rect = c.in;
        ClampRectToWorkArea(rect);
        EXPECT_EQ(rect, c.out) << rect.left << "," << rect.top;
    }

    TestDialog plain(u"IDD_QW_GOTO"), empty(u"IDD_QW_GOTO"), off(u"IDD_QW_GOTO");
    empty.saved = CRect(300, 200, 300, 260);
    off.saved = CRect(w.right - 50, w.bottom - 30, w.right + 1000, w.bottom + 1000);
    for (TestDialog* dialog : {&plain, &empty, &off}) {
        ASSERT_TRUE(dialog->Create());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    EXPECT_EQ(empty.pos(), plain.pos());
    const QRect placed = Wnd::WindowRect(&off);
    EXPECT_EQ(placed.size(), plain.frameGeometry().size());
    EXPECT_EQ(ToCRect(placed).right, w.right);
    EXPECT_EQ(ToCRect(placed).bottom, w.bottom);
    off.DestroyWindow();
    ASSERT_TRUE(off.stored);
    EXPECT_EQ(*off.stored, ToCRect(placed));
}

TEST_F(Dialogs, UpdateControlsFollowsCommandsButNeitherADestroyedWindowNorItself)
{
    TestDialog find(182);
    ASSERT_TRUE(find.Create());
    EXPECT_EQ(find.updates, 1); // after the opening
    int toggles = 0;
    find.On(1250, [&] { ++toggles; });
    find.onUpdate = [&] { find.ItemAs<QAbstractButton>(1250)->click(); }; // sends a command itself
    QTest::mouseClick(find.Item(1192), Qt::LeftButton);
    EXPECT_EQ(find.updates, 2);
    EXPECT_EQ(toggles, 1);
    find.onUpdate = nullptr;

    find.On(1168, [&] { find.DestroyWindow(); });
    QTest::mouseClick(find.Item(1168), Qt::LeftButton);
    EXPECT_FALSE(find.HasWindow());
    EXPECT_EQ(find.updates, 2);
}

TEST_F(Dialogs, AModalDialogOverAModalDialogDisablesTheMainWindowTooAndEveryWayOutEnablesIt)
{
    auto main = std::make_unique<QWidget>();
    main->resize(400, 300);
    main->show();
    NObj::SetMainWindow(main.get());
    EXPECT_EQ(GetTopLevelOwner(nullptr), main.get());

    TestDialog first(u"IDD_QW_GOTO", main.get());
    bool checked = false;
    Later([&] {
        EXPECT_FALSE(main->isEnabled());
        TestDialog second(u"IDD_SCRIPT_DIALOG_GO_TO_LINE", &first);
        Later([&] {
            EXPECT_FALSE(first.isEnabled());
            EXPECT_FALSE(main->isEnabled());
            EXPECT_TRUE(second.isEnabled());
            second.SendCommand(2);
        });
        EXPECT_EQ(second.DoModal(), 2);
        EXPECT_TRUE(first.isEnabled());
        EXPECT_FALSE(main->isEnabled());
        checked = true;
        first.SendCommand(2);
    });
    EXPECT_EQ(first.DoModal(), 2);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(main->isEnabled());

    // From a control inside the main window, the main window is the owner
    // that the dialog disables itself; it comes back after a failed build.
    auto* inner = new QWidget(main.get());
    CDialogExt missing(u"IDD_NO_SUCH_TEMPLATE", inner);
    EXPECT_TRUE(RaisesInternalError([&] { missing.DoModal(); }));
    EXPECT_TRUE(main->isEnabled());
}

class Help : public Dialogs {
protected:
    void SetUp() override
    {
        Dialogs::SetUp();
        // A page folder named as it is.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dialoghelp";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "IDD_QW_GOTO.htm") << "<p>Go to Field</p>";
        SetHelpFilePath(Unsup::FromQt(QString::fromStdString(folder.string())));
        previous = Wnd::SetDesktopOpener([this](const QString& url) {
            opened.push_back(QFileInfo(QUrl(url).toLocalFile()).fileName());
            return true;
        });
    }
    void TearDown() override
    {
        Wnd::SetDesktopOpener(previous);
        Dialogs::TearDown();
    }
    std::vector<QString> opened;
    Wnd::DesktopOpener previous;
};

TEST_F(Help, TheHelpKeyAndTheCaptionButtonOpenTheTopicUnlessContextHelpIsOff)
{
    TestDialog goTo(u"IDD_QW_GOTO");
    ASSERT_TRUE(goTo.Create());
    Show(goTo);
    EXPECT_TRUE(goTo.windowFlags() & Qt::WindowContextHelpButtonHint);
    QTest::keyClick(goTo.Item(1040), Qt::Key_F1);
    QTest::keyClick(goTo.Item(1040), Qt::Key_F1, Qt::ControlModifier);
    QEvent captionButton(QEvent::EnterWhatsThisMode);
    QCoreApplication::sendEvent(&goTo, &captionButton);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(opened, (std::vector<QString>{"IDD_QW_GOTO.htm", "IDD_QW_GOTO.htm"}));

    TestDialog numbered(30721); // its Help button: a numbered template has no topic
    ASSERT_TRUE(numbered.Create());
    QTest::mouseClick(numbered.Item(57670), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2u);

    TestDialog about(u"IDD_QW_GOTO");
    about.contextHelp = false;
    ASSERT_TRUE(about.Create());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowContextHelpButtonHint);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&about, &f1);
    EXPECT_FALSE(f1.isAccepted()); // the default handling: the key goes on
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(Dialogs, ClassNamesTextsAndTheUpDownBuddy)
{
    struct Case {
        const char16_t* dialog;
        int id;
        const char* name;
    } cases[] = {
        {u"IDD_QW_FORM_PROP_GROUPS", 1226, "SysTreeView32"}, {u"IDD_QW_FORM_PROP_GROUPS", 1227, "EDIT"},
        {u"IDD_QW_FORM_PROP_GROUPS", 1081, "msctls_updown32"}, {u"IDD_QW_FORM_PROP_GROUPS", 1237, "STATIC"},
        {u"IDD_QW_FORM_PROP_GROUPS", 1236, "BUTTON"},        {u"IDD_QW_PROP_LIST", 1158, "COMBOBOX"},
        {u"IDD_QW_PROP_LIST", 1028, "RichEdit20W"},          {u"IDD_QW_PROP_LIST", 1030, "LISTBOX"},
        {u"IDD_QW_PROP_LIST", 1192, "BUTTON"},               {u"IDD_QW_CONFIG_VBSCRIPT", 101, "SysListView32"},
    };
    for (const Case& c : cases) {
        TestDialog dialog(c.dialog);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(Unsup::ToQt(GetWindowClassName(GetDialogItem(&dialog, c.id))).toStdString(), c.name) << c.id;
    }
    TestDialog groups(u"IDD_QW_FORM_PROP_GROUPS");
    ASSERT_TRUE(groups.Create());
    auto* spin = dynamic_cast<Wnd::UpDown*>(groups.Item(1081));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->Buddy(), groups.Item(1227));
    SetDlgItemUnicodeText(&groups, 1227, u"41");
    spin->Step(1);
    EXPECT_EQ(GetDlgItemUnicodeText(&groups, 1227), u"42");
    EXPECT_EQ(GetWindowUnicodeText(&groups), u"Form Structure");
    Save(groups, "FormStructure0");
    EXPECT_TRUE(RaisesInternalError([&] { GetDialogItem(&groups, 4242); }));
    EXPECT_TRUE(RaisesInternalError([&] { GetWindowClassName(nullptr); }));
}

// ---- the exchange --------------------------------------------------------------------

class Exchange : public Dialogs {
protected:
    // Closes the message box that the step shows and answers its text.
    template <class F>
    QString MessageOf(F step)
    {
        QString shown;
        Later([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->buttons().front()->click();
            }
        });
        step();
        QCoreApplication::processEvents();
        return shown;
    }
    NObj::CMessageBoxHandler boxes;
    NObj::CMessageHandlerSwitcher switcher{&boxes};
};

TEST_F(Exchange, AnIntegerOutOfRangeIsRefusedWithTheMessageAndTheTextSelected)
{
    TestDialog line(u"IDD_SCRIPT_DIALOG_GO_TO_LINE");
    int value = 5;
    line.exchange = [&](CDataExchangeExt& dx) { DDX_IntInRange(dx, 1163, value, 1, 10); };
    ASSERT_TRUE(line.Create());
    Show(line);
    auto* edit = line.ItemAs<QLineEdit>(1163);
    EXPECT_EQ(edit->text(), "5");
    for (const char* text : {"0", "11", "abc"}) {
        edit->setText(text);
        line.Item(1)->setFocus();
        EXPECT_EQ(MessageOf([&] { line.SendCommand(1); }), "Insert number from 1 to 10.") << text;
        EXPECT_TRUE(line.isVisible());
        EXPECT_EQ(line.focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), text);
        EXPECT_EQ(value, 5);
    }
    edit->setText("10");
    EXPECT_EQ(MessageOf([&] { line.SendCommand(1); }), "");
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(line.isVisible());
}

TEST_F(Exchange, RadioAndComboHelpersKeepTheirContracts)
{
    TestDialog find(182);
    ASSERT_TRUE(find.Create());
    const CRadioValue table[] = {{1242, 1}, {1243, 2}, {0, 0}};
    auto checked = [&](int id) { return find.ItemAs<QRadioButton>(id)->isChecked(); };
    EXPECT_TRUE(CheckRadioByValue(&find, 2, table));
    EXPECT_TRUE(checked(1243) && !checked(1242));
    EXPECT_EQ(GetCheckedRadioValue(&find, table), 2);
    EXPECT_FALSE(CheckRadioByValue(&find, 7, table));
    EXPECT_FALSE(checked(1242) || checked(1243));
    EXPECT_EQ(GetCheckedRadioValue(&find, table), -1);
    int value = 0;
    CDataExchangeExt read(&find, CDataExchangeExt::modeRead), write(&find, CDataExchangeExt::modeWrite);
    EXPECT_TRUE(RaisesInternalError([&] { DDX_RadioValues(read, table, value); })); // nothing checked
    value = 1;
    DDX_RadioValues(write, table, value);
    value = 0;
    DDX_RadioValues(read, table, value);
    EXPECT_EQ(value, 1);
    value = 7;
    EXPECT_TRUE(RaisesInternalError([&] { DDX_RadioValues(write, table, value); }));

    auto* combo = find.ItemAs<QComboBox>(1251);
    AddComboItem(combo, 10, u"ten");
    AddComboItem(combo, 20, u"twenty");
    SelectComboText(combo, u"nine");
    EXPECT_EQ(combo->currentIndex(), -1);
    SelectComboText(combo, u"twenty");
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(SelectComboItemByData(combo, 10));
    EXPECT_EQ(GetSelectedComboItemData(combo), 10);
    EXPECT_FALSE(SelectComboItemByData(combo, 99));
    EXPECT_EQ(GetSelectedComboItemData(combo), -1);
    EXPECT_TRUE(RaisesInternalError([&] { AddComboItem(combo, -1, u"none"); }));
    EXPECT_TRUE(RaisesInternalError([&] { AddComboItem(combo, 10, u"again"); }));
    EXPECT_EQ(combo->count(), 2);
    EXPECT_TRUE(find.ValidateData()); // nothing to check yet
    find.exchange = [&](CDataExchangeExt& dx) { int index = 0; DDX_ComboIndex(dx, 1251, index); };
    EXPECT_FALSE(find.ValidateData()); // nothing selected
    combo->setEditable(true);
    EXPECT_TRUE(RaisesInternalError([&] { AddComboItem(combo, 30, u"thirty"); }));

    CDataExchangeExt bad(&find, 3);
    int state = 0;
    EXPECT_TRUE(RaisesInternalError([&] { DDX_CheckBox(bad, 1192, state); }));
    EXPECT_TRUE(RaisesInternalError([&] { write.PrepareCtrl(0, false); }));
    EXPECT_TRUE(RaisesInternalError([&] { write.PrepareCtrl(4242, false); }));
    EXPECT_TRUE(RaisesInternalError([&] { write.PrepareCtrl(1192, false), write.Fail(); }));
    EXPECT_TRUE(RaisesInternalError([&] { CDataExchangeExt none(nullptr, 0); }));
}

TEST_F(Exchange, ACheckListIsFilledOnceAndOnlyExchangedAtItsOwnSize)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        TestDialog options(u"IDD_QW_CONFIG_VBSCRIPT");
        NObj::CArray<CCheckListRecord> records;
        for (const char16_t* label : {u"Sum", u"Average", u"Maximum"}) {
            CCheckListRecord record;
            record.label = label;
            records.Add(record);
        }
        records[1].checked = true;
        options.exchange = [&](CDataExchangeExt& dx) { DDX_CheckList(dx, 101, records); };
        ASSERT_TRUE(options.Create());
        auto* list = options.ItemAs<QTreeWidget>(101);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->headerItem()->text(0).toStdString(), language == 0 ? "VBScript function" : "VBScript funkcija");
        EXPECT_EQ(records[2].item, 2);
        EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
        Save(options, QString("CheckList%1").arg(language));

        list->topLevelItem(2)->setCheckState(0, Qt::Checked); // by the user
        records[0].checked = true;
        ASSERT_TRUE(options.ExchangeDialogData(false));
        EXPECT_EQ(list->topLevelItemCount(), 3); // not filled again
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
        list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        ASSERT_TRUE(options.ExchangeDialogData(true));
        EXPECT_FALSE(records[1].checked);

        records.DeleteAt(2);
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        ASSERT_TRUE(options.ExchangeDialogData(true));
        EXPECT_TRUE(records[0].checked); // another size: not read
        ASSERT_TRUE(options.ExchangeDialogData(false));
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked); // nor written
    }

    TestDialog labelled(u"IDD_QW_CONFIG_VBSCRIPT");
    NObj::CArray<CCheckListLabelRecord> named;
    CCheckListLabelRecord record;
    record.label = u"Sum";
    record.text = u"kept";
    named.Add(record);
    labelled.exchange = [&](CDataExchangeExt& dx) { DDX_CheckListWithLabels(dx, 101, named); };
    ASSERT_TRUE(labelled.Create());
    labelled.ItemAs<QTreeWidget>(101)->topLevelItem(0)->setText(0, "Total"); // edited in place
    ASSERT_TRUE(labelled.ExchangeDialogData(true));
    EXPECT_EQ(named[0].label, u"Total");
    EXPECT_EQ(named[0].text, u"kept");
}

} // namespace
