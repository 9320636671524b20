// The Unicode list box and list control over the list page and the
// settings list of the resources.

#include "AdapterTestSupport.h"

#include "DialogExt.h"
#include "UnicodeListBox.h"
#include "UnicodeListCtrl.h"
#include "UnicodeRichEdit.h"

#include "Wnd/Controls.h"
#include "Wnd/SystemMetrics.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

using namespace UnsupTest;
using NObj::CUnicodeString;

namespace {

class Page : public CDialogExt {
public:
    explicit Page(const char16_t* name) : CDialogExt(name, nullptr) {}
    std::function<void()> onInit;

protected:
    bool OnInitDialog() override
    {
        if (onInit)
            onInit();
        return CDialogExt::OnInitDialog();
    }
};

class Lists : public AdapterTest {
protected:
    void Show(QWidget& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

std::vector<std::intptr_t> DataOf(QListWidget* list)
{
    std::vector<std::intptr_t> data;
    for (int i = 0; i < list->count(); ++i)
        data.push_back(Wnd::ItemData(list, i));
    return data;
}

TEST_F(Lists, TheListBoxShowsItsStringsAndMovesRowsWithTheirData)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        Page page(u"IDD_QW_PROP_LIST");
        CUnicodeListBox box;
        page.onInit = [&] { ASSERT_TRUE(box.SubclassDlgItem(1030, &page)); };
        ASSERT_TRUE(page.Create());
        Show(page);
        EXPECT_EQ(CUnicodeListBox::FromHandle(page.Item(1030)), &box);
        QListWidget* list = box.GetSafeHwnd();
        for (const char16_t* text : {u"Vilnius", u"Šiauliai", u"Kėdainiai", u"Żółć ĄČĘ"})
            box.strings.Add(text);
        box.UpdateItemCount();
        ASSERT_EQ(list->count(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(list->item(i)->text(), ""); // the rows are drawn from the strings
            Wnd::SetItemData(list, i, 100 + i);
        }
        Wnd::SetCurSel(list, 1);
        box.MoveSelectionUp();
        EXPECT_EQ(Unsup::ToQt(box.strings[0]), QString::fromUtf16(u"Šiauliai"));
        EXPECT_EQ(Wnd::CurSel(list), 0);
        EXPECT_EQ(DataOf(list), (std::vector<std::intptr_t>{101, 100, 102, 103}));
        Wnd::SetCurSel(list, 2);
        box.MoveSelectionDown();
        EXPECT_EQ(Unsup::ToQt(box.strings[3]), QString::fromUtf16(u"Kėdainiai"));
        EXPECT_EQ(Wnd::CurSel(list), 3);
        EXPECT_EQ(DataOf(list), (std::vector<std::intptr_t>{101, 100, 103, 102}));
        QCoreApplication::processEvents();
        // The selected row in the selection colours, the others on the background.
        const QImage rows = list->viewport()->grab().toImage();
        const QRect third = list->visualItemRect(list->item(3));
        EXPECT_EQ(rows.pixelColor(third.right() - 2, third.center().y()), Wnd::GetSysColor(Wnd::COLOR_HIGHLIGHT));
        EXPECT_EQ(rows.pixelColor(third.right() - 2, list->visualItemRect(list->item(0)).center().y()),
                  Wnd::GetSysColor(Wnd::COLOR_WINDOW));
        page.grab().save(QString(TEST_OUTPUT_DIR) + QString("/UnicodeListBox%1.png").arg(language));

        box.strings.DeleteAll();
        box.UpdateItemCount();
        EXPECT_EQ(list->count(), 0);
        box.strings.Add(u"one");
        box.UpdateItemCount();
        EXPECT_EQ(list->count(), 1);
        page.DestroyWindow();
    }
}

TEST_F(Lists, TheListControlHasColumnsItemsAndTextsOfAnyLength)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        Page page(u"IDD_QW_PROP_USERSETTING");
        CUnicodeListCtrl list;
        page.onInit = [&] { ASSERT_TRUE(list.SubclassDlgItem(1212, &page)); };
        ASSERT_TRUE(page.Create());
        Show(page);
        QTreeWidget* tree = list.GetSafeHwnd();
        EXPECT_EQ(QFontInfo(tree->font()).family(), "Liberation Sans"); // the control face, Arial
        EXPECT_EQ(list.InsertColumn(0, language ? u"Reikšmė" : u"Value", LVCFMT_RIGHT, 120), 0);
        EXPECT_EQ(list.InsertColumn(0, language ? u"Pavadinimas" : u"Name", LVCFMT_LEFT, 200), 0);
        EXPECT_EQ(list.InsertColumn(9, language ? u"Pastaba" : u"Note"), 2);
        ASSERT_EQ(list.GetColumnCount(), 3);
        EXPECT_EQ(tree->headerItem()->text(1), language ? QString::fromUtf16(u"Reikšmė") : "Value");
        EXPECT_EQ(tree->header()->sectionSize(0), 200);

        const CUnicodeString longText(u'ž', 300);
        EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, u"Vardas", 0, 0, 0, 41), 0);
        EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 5, u"Pavardė", LVIS_SELECTED, LVIS_SELECTED, 0, 42), 1);
        EXPECT_TRUE(list.SetItemText(0, 1, u"Jonas"));
        EXPECT_TRUE(list.SetItemText(1, 1, longText));
        EXPECT_FALSE(list.SetItemText(2, 1, u"none"));
        EXPECT_FALSE(list.SetItemText(0, 3, u"none"));
        EXPECT_EQ(list.GetItemText(1, 1), longText);
        EXPECT_EQ(list.GetItemText(1, 1).Length(), 300);
        EXPECT_EQ(list.GetItemText(0, 0), u"Vardas");
        EXPECT_EQ(list.GetItemData(1), 42);
        EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
        EXPECT_EQ(Qt::Alignment(tree->topLevelItem(0)->textAlignment(1)) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // A column put in front moves the texts with it.
        list.InsertColumn(1, u"#");
        EXPECT_EQ(list.GetItemText(0, 2), u"Jonas");
        EXPECT_EQ(list.GetItemText(0, 1), u"");
        page.grab().save(QString(TEST_OUTPUT_DIR) + QString("/UnicodeListCtrl%1.png").arg(language));
        EXPECT_TRUE(list.DeleteAllItems());
        EXPECT_EQ(list.GetItemCount(), 0);
        page.DestroyWindow();
    }
}

TEST_F(Lists, LabelsEditedInPlaceAreRefusedAndTheFaceIsCut)
{
    Page page(u"IDD_QW_PROP_USERSETTING");
    page.SetControlStyle(1212, Wnd::csEditLabels);
    CUnicodeListCtrl editable;
    bool raised = false;
    page.onInit = [&] { raised = RaisesInternalError([&] { editable.SubclassDlgItem(1212, &page); }); };
    ASSERT_TRUE(page.Create());
    EXPECT_TRUE(raised);
    CUnicodeListCtrl none;
    EXPECT_FALSE(none.SubclassDlgItem(1169, &page)); // a button
    page.DestroyWindow();

    Page plain(u"IDD_QW_PROP_USERSETTING");
    CUnicodeListCtrl list;
    plain.onInit = [&] { ASSERT_TRUE(list.SubclassDlgItem(1212, &plain)); };
    ASSERT_TRUE(plain.Create());
    const int height = QFontInfo(list.GetSafeHwnd()->font()).pixelSize();
    list.SetControlFont(u"DejaVu Sans Condensed Bold Oblique Extra Long Name", 0);
    EXPECT_EQ(list.GetSafeHwnd()->font().family(), "DejaVu Sans Condensed Bold Obli");
    EXPECT_EQ(QFontInfo(list.GetSafeHwnd()->font()).pixelSize(), height);
    list.SetControlFont(u"DejaVu Sans", 12);
    EXPECT_EQ(list.GetSafeHwnd()->font().pixelSize(), (12 * list.GetSafeHwnd()->logicalDpiY() + 36) / 72);
}

} // namespace
