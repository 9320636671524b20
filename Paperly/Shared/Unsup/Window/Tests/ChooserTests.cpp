// The folder chooser and the month calendar, run as the user runs them.

#include "AdapterTestSupport.h"

#include "FolderDialog.h"

#include "Wnd/FileDialog.h"
#include "Wnd/ToolkitTexts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace UnsupTest;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

Wnd::FileDialog* Browser()
{
    return dynamic_cast<Wnd::FileDialog*>(QApplication::activeModalWidget());
}

void Accept(QFileDialog* browser, const QString& typed)
{
    browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
    auto* box = browser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
}

// Records what the browser tells and may keep it open after a bad name.
class RecordingFolderDialog : public CFolderDialog {
public:
    using CFolderDialog::CFolderDialog;
    std::vector<std::string> told;
    bool endOnBadName = true;

protected:
    void OnSelectionChanged(QFileDialog*, const char16_t* path) override
    {
        told.push_back(path ? "folder " + QString::fromUtf16(path).toStdString() : "no folder");
    }
    bool OnValidateFailed(QFileDialog*, const char16_t* text) override
    {
        told.push_back("bad " + QString::fromUtf16(text).toStdString());
        return endOnBadName;
    }
};

class Choosers : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        QDir(root).mkpath("Aplankas/Vidinis");
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(Choosers, AFolderIsChosenNormalizedAndAnythingElseLeavesTheCallersFolder)
{
    // A start preselects its folder; the chosen one comes back without a
    // separator at the end.
    CUnicodeString folder = FromQt(root + "/Aplankas/");
    QString shownFolder;
    Later([&] {
        QFileDialog* browser = Browser();
        ASSERT_NE(browser, nullptr);
        shownFolder = browser->directory().absolutePath();
        browser->grab().save(QString(TEST_OUTPUT_DIR) + "/FolderBrowser0.png");
        Accept(browser, "Vidinis");
    });
    ASSERT_TRUE(BrowseForFolder(folder, u"", nullptr));
    EXPECT_EQ(shownFolder, root + "/Aplankas");
    EXPECT_EQ(ToQt(folder), root + "/Aplankas/Vidinis");

    // Cancelling leaves it.
    Later([] { Browser()->reject(); });
    EXPECT_FALSE(BrowseForFolder(folder, u"", nullptr));
    EXPECT_EQ(ToQt(folder), root + "/Aplankas/Vidinis");

    // An empty start selects nothing.
    CUnicodeString empty;
    int selected = -1;
    QString typed = "x";
    Later([&] {
        QFileDialog* browser = Browser();
        selected = static_cast<int>(browser->findChild<QListView*>(QStringLiteral("listView"))->selectionModel()->selectedRows().size());
        typed = browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        browser->reject();
    });
    EXPECT_FALSE(BrowseForFolder(empty, u"", nullptr));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(typed, "");
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(Choosers, ANameThatIsNoFolderEndsTheBrowserOrKeepsItOpenAsTheCallbackSays)
{
    for (bool end : {true, false}) {
        RecordingFolderDialog dialog(FromQt(root), u"Pasirinkite aplanką", nullptr);
        dialog.endOnBadName = end;
        bool stayed = false;
        QString title;
        Later([&] {
            QFileDialog* browser = Browser();
            title = browser->windowTitle();
            // The accept button is off for such a name; accepting it still
            // reaches the check.
            browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("nera");
            QMetaObject::invokeMethod(browser, "accept", Qt::DirectConnection);
            stayed = browser->isVisible();
            if (stayed)
                Accept(browser, "Aplankas");
        });
        EXPECT_EQ(dialog.DoModal(), !end);
        EXPECT_EQ(stayed, !end);
        EXPECT_EQ(title, QString::fromUtf16(u"Pasirinkite aplanką"));
        ASSERT_FALSE(dialog.told.empty());
        EXPECT_EQ(std::count(dialog.told.begin(), dialog.told.end(), "bad nera"), 1);
        EXPECT_EQ(ToQt(dialog.GetFolder()), end ? root : root + "/Aplankas");
    }
}

TEST_F(Choosers, TheBrowserSpeaksTheInterfaceLanguage)
{
    NObj::SetCurrentLanguageCode(18);
    CUnicodeString folder = FromQt(root);
    QString title, folderLabel;
    Later([&] {
        QFileDialog* browser = Browser();
        title = browser->windowTitle();
        folderLabel = browser->labelText(QFileDialog::FileName);
        EXPECT_FALSE(browser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->isVisible());
        // The folder's entries come from a worker thread.
        auto* list = browser->findChild<QListView*>(QStringLiteral("listView"));
        WaitUntil([&] { return list->model()->rowCount(list->rootIndex()) == 1; }, "the folder's entry");
        browser->grab().save(QString(TEST_OUTPUT_DIR) + "/FolderBrowser18.png");
        browser->reject();
    });
    EXPECT_FALSE(BrowseForFolder(folder, u"", nullptr));
    EXPECT_EQ(title, "Aplanko parinkimas");
    EXPECT_EQ(folderLabel, "&Aplankas:");
}

// The calendar's cell of a day above 20 in the month shown.
QPoint CellOf(QCalendarWidget* calendar, const QDate& date)
{
    auto* table = calendar->findChild<QTableView*>();
    for (int row = 0; row < table->model()->rowCount(); ++row)
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            const QModelIndex index = table->model()->index(row, column);
            // Row 0 names the days; a day above 20 shows once in a month's weeks.
            if (row > 0 && table->model()->data(index).toInt() == date.day())
                return table->visualRect(index).center();
        }
    return QPoint();
}

TEST_F(Choosers, ACalendarClosesOnADayButNotOnTheMonthArrows)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        // The month's and days' names are the interface language's.
        const Wnd::ToolkitTexts texts(QString::fromLatin1(language ? "lt" : "en"));
        NObj::SYSTEMTIME date{};
        date.wYear = 2024;
        date.wMonth = 2;
        date.wDay = 14;
        date.wHour = 9;
        CMonthCalWnd calendar(&date, nullptr);
        bool openAfterArrow = false;
        QDate shownAtOpening, shownAfterArrow;
        Later([&] {
            QCalendarWidget* month = calendar.GetMonthCalCtrl();
            ASSERT_NE(month, nullptr);
            EXPECT_EQ(calendar.size(), month->sizeHint());
            EXPECT_EQ(calendar.Item(0), month);
            EXPECT_EQ(month->locale().language(), language ? QLocale::Lithuanian : QLocale::English);
            shownAtOpening = month->selectedDate();
            calendar.grab().save(QString(TEST_OUTPUT_DIR) + QString("/MonthCalendar%1.png").arg(language));
            QTest::mouseClick(month->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")), Qt::LeftButton);
            openAfterArrow = calendar.isVisible();
            shownAfterArrow = QDate(month->yearShown(), month->monthShown(), 1);
            auto* table = month->findChild<QTableView*>();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellOf(month, QDate(2024, 3, 21)));
        });
        EXPECT_EQ(calendar.DoModal(), IDOK);
        EXPECT_EQ(shownAtOpening, QDate(2024, 2, 14));
        EXPECT_TRUE(openAfterArrow);
        EXPECT_EQ(shownAfterArrow, QDate(2024, 3, 1));
        EXPECT_EQ(date.wYear, 2024);
        EXPECT_EQ(date.wMonth, 3);
        EXPECT_EQ(date.wDay, 21);
        EXPECT_EQ(date.wDayOfWeek, 4); // a Thursday
        EXPECT_EQ(date.wHour, 9);
    }

    NObj::SYSTEMTIME kept{};
    kept.wYear = 2023;
    kept.wMonth = 7;
    kept.wDay = 1;
    CMonthCalWnd calendar(&kept, nullptr);
    Later([&] { QTest::keyClick(calendar.GetMonthCalCtrl()->findChild<QTableView*>(), Qt::Key_Escape); });
    EXPECT_EQ(calendar.DoModal(), IDCANCEL);
    EXPECT_EQ(kept.wMonth, 7);
    EXPECT_EQ(kept.wDay, 1);
}

} // namespace
