#include "AdapterTestSupport.h"
#include "Reports.h"

#include "TreeDataCtrl.h"
#include "../GroupDefinitions.h"

#include "MessageHandlers.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <vector>

using NObj::CUnicodeString;
using namespace UnsupTest;

namespace {

// General with two pages and a repeatable "Annex" holding up to three "Detail"s.
CPageGroupTree Definitions()
{
    return FrameTesting::MakeTree({u"General", 1, 1, 1, {u"Cover", u"Summary"},
                                   {{u"Annex", 1, 3, 1, {u"AnnexPage"},
                                     {{u"Detail", 0, 3, 1, {u"DetailPage"}, {}}}}}});
}

// The labels as the widget shows them, depth first, children in brackets.
QString Shown(const QTreeWidgetItem* item)
{
    QString text = item->text(0);
    if (item->childCount()) {
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << Shown(item->child(i));
        text += "[" + children.join(",") + "]";
    }
    return text;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, {});
    QApplication::sendEvent(w, &e);
}

class Tree : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&shown);
        definitions = Definitions();
        tree = std::make_unique<CTreeDataCtrl>();
        tree->resize(300, 400);
    }
    void TearDown() override
    {
        tree.reset();
        switcher.reset();
        AdapterTest::TearDown();
    }
    void Show()
    {
        tree->Sync();
        tree->expandAll();
        tree->show();
        tree->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        QApplication::processEvents();
    }
    CPageTreeItem* Find(const char16_t* label) { return tree->Model().FindItemByLabel(label); }
    QPoint At(const char16_t* label) { return tree->visualItemRect(tree->WidgetItemOf(Find(label))).center(); }
    std::string Dump() { return Shown(tree->topLevelItem(0)).toStdString(); }
    // The document pane: Annex (1) holds two Details, Annex (2) one.
    void BuildDocumentPane()
    {
        CPageTreeModel& model = tree->Model();
        model.SetMode(CPageTreeModel::modeDocumentPane);
        model.SetReadOnly(false);
        const CItem* annex = CPageGroupTree::FindItem(definitions.GetRoot(), u"Annex");
        const CItem* detail = CPageGroupTree::FindItem(definitions.GetRoot(), u"Detail");
        model.BuildWithMinimumOccurrences(definitions);
        CPageTreeItem* first = model.FindItemByName(u"Annex");
        model.InsertSubformItem(first, detail);
        model.InsertSubformItem(first, detail);
        model.InsertSubformItem(model.InsertSubformItem(model.GetFirstItem(), annex), detail);
        model.NumberInstanceLabels();
        Show();
    }
    void Rename(const char16_t* label, const QString& typed)
    {
        tree->SelectItem(Find(label));
        QTest::keyClick(tree.get(), Qt::Key_F2);
        auto* edit = tree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // The editor commits on a queued call and goes with the deferred deletes.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    NObj::Testing::CRecordingHandler shown;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> switcher;
    CPageGroupTree definitions;
    std::unique_ptr<CTreeDataCtrl> tree;
};

} // namespace

TEST_F(Tree, TheGroupEditorRenamesSubformsAndTheModelDecides)
{
    CPageTreeModel& model = tree->Model();
    model.SetMode(CPageTreeModel::modeGroupEditor);
    model.SetReadOnly(false);
    model.BuildWithMinimumOccurrences(definitions);
    Show();
    EXPECT_EQ(Dump(), "General[Cover,Summary,Annex[AnnexPage]]");
    EXPECT_FALSE(tree->WidgetItemOf(Find(u"Annex"))->icon(0).isNull());
    EXPECT_FALSE(tree->WidgetItemOf(Find(u"Cover"))->icon(0).isNull());

    Rename(u"Annex", "   ");
    EXPECT_EQ(shown.texts, std::vector<std::u16string>{u"Empty subform name!"});
    EXPECT_EQ(Dump(), "General[Cover,Summary,Annex[AnnexPage]]");
    shown.texts.clear();
    Rename(u"Annex", " Appendix ");
    EXPECT_TRUE(shown.texts.empty());
    EXPECT_EQ(Dump(), "General[Cover,Summary, Appendix [AnnexPage]]");

    // A page is not renamed: F2 opens no editor.
    tree->SelectItem(Find(u"Cover"));
    QTest::keyClick(tree.get(), Qt::Key_F2);
    EXPECT_EQ(tree->viewport()->findChild<QLineEdit*>(), nullptr);
    // Delete removes the selected subform and the tree shows it.
    tree->SelectItem(Find(u" Appendix "));
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Dump(), "General[Cover,Summary]");
}

TEST_F(Tree, TheDocumentPaneDragsSubformsAndTellsTheNewOrder)
{
    BuildDocumentPane();
    const std::string before = "General[Cover,Summary,Annex (1)[AnnexPage (1),Detail (1)[DetailPage (1)],"
                           "Detail (2)[DetailPage (2)]],Annex (2)[AnnexPage (2),Detail (3)[DetailPage (3)]]]";
    ASSERT_EQ(Dump(), before);
    int told = 0;
    tree->onEndDrag = [&] { ++told; };

    // F2 and Delete belong to the group editor.
    tree->SelectItem(Find(u"Detail (2)"));
    QTest::keyClick(tree.get(), Qt::Key_F2);
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(tree->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(Dump(), before);

    QWidget* port = tree->viewport();
    const QPoint from = At(u"Detail (2)");
    const QPoint onto = At(u"Detail (1)");
    // A drag ends by Escape or by the right button and changes nothing.
    for (bool escape : {true, false}) {
        Mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(port, QEvent::MouseMove, from + QPoint(0, -20), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(tree->IsDragging());
        EXPECT_NE(tree->DragImage(), nullptr);
        Mouse(port, QEvent::MouseMove, onto, Qt::NoButton, Qt::LeftButton);
        if (escape)
            QTest::keyClick(tree.get(), Qt::Key_Escape);
        else
            Mouse(port, QEvent::MouseButtonPress, onto, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        EXPECT_FALSE(tree->IsDragging());
        EXPECT_EQ(tree->DragImage(), nullptr);
        Mouse(port, QEvent::MouseButtonRelease, onto, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Dump(), before);
    }
    EXPECT_EQ(told, 0);

    // Dropped on its sibling, the Detail goes before it, and the owner hears once.
    Mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(port, QEvent::MouseMove, from + QPoint(0, -20), Qt::NoButton, Qt::LeftButton);
    // A target the model refuses never lights up.
    Mouse(port, QEvent::MouseMove, At(u"Cover"), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(tree->Model().GetDropTarget(), nullptr);
    EXPECT_EQ(tree->WidgetItemOf(Find(u"Cover"))->background(0), QBrush());
    Mouse(port, QEvent::MouseMove, onto, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(tree->Model().GetDropTarget(), Find(u"Detail (1)"));
    EXPECT_NE(tree->WidgetItemOf(Find(u"Detail (1)"))->background(0), QBrush());
    Mouse(port, QEvent::MouseButtonRelease, onto, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Dump(), "General[Cover,Summary,Annex (1)[AnnexPage (1),Detail (2)[DetailPage (2)],"
                      "Detail (1)[DetailPage (1)]],Annex (2)[AnnexPage (2),Detail (3)[DetailPage (3)]]]");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(tree->currentItem(), tree->WidgetItemOf(Find(u"Detail (2)")));
}

TEST_F(Tree, HoveringOverAClosedSubformOpensItOnTheFourthTick)
{
    BuildDocumentPane();
    QTreeWidgetItem* annex = tree->WidgetItemOf(Find(u"Annex (2)"));
    annex->setExpanded(false);
    QWidget* port = tree->viewport();
    const QPoint from = At(u"Detail (2)");
    QCursor::setPos(port->mapToGlobal(port->rect().center()));
    Mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(port, QEvent::MouseMove, from + QPoint(0, -20), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(tree->IsDragging());
    annex = tree->WidgetItemOf(Find(u"Annex (2)"));
    annex->setExpanded(false);
    Mouse(port, QEvent::MouseMove, tree->visualItemRect(annex).center(), Qt::NoButton, Qt::LeftButton);
    for (int tick = 1; tick <= 4; ++tick) {
        EXPECT_FALSE(tree->WidgetItemOf(Find(u"Annex (2)"))->isExpanded()) << tick;
        tree->DragTick();
    }
    EXPECT_TRUE(tree->WidgetItemOf(Find(u"Annex (2)"))->isExpanded());
    QTest::keyClick(tree.get(), Qt::Key_Escape);
    EXPECT_FALSE(tree->IsDragging());
}

TEST_F(Tree, ThePointerAboveTheTreeScrollsOneItemPerTick)
{
    BuildDocumentPane();
    tree->resize(300, 3 * tree->visualItemRect(tree->topLevelItem(0)).height() + 4);
    QApplication::processEvents();
    QTreeWidgetItem* last = tree->WidgetItemOf(Find(u"DetailPage (3)"));
    tree->scrollToItem(last, QAbstractItemView::PositionAtBottom);
    QWidget* port = tree->viewport();
    const QPoint from = tree->visualItemRect(tree->WidgetItemOf(Find(u"Detail (3)"))).center();
    Mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(port, QEvent::MouseMove, from + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(tree->IsDragging());
    QCursor::setPos(port->mapToGlobal(QPoint(10, -5)));
    for (int tick = 0; tick < 2; ++tick) {
        QTreeWidgetItem* top = tree->itemAt(QPoint(1, 1));
        ASSERT_NE(top, nullptr);
        QTreeWidgetItem* above = tree->itemAbove(top);
        tree->DragTick();
        EXPECT_EQ(tree->itemAt(QPoint(1, 1)), above) << tick;
    }
    QTest::keyClick(tree.get(), Qt::Key_Escape);
}
