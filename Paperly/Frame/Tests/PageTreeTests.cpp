/*
 * Tests the tree of subforms and pages that is built from group definitions, edited by user
 * actions and kept in step with the pages of a form. Definitions become a group tree, a build
 * turns that into items, an operation runs on them, and the result is compared as one line of
 * text, so that order, nesting, labels and page indexes are checked together. Labels such as
 * "Detail (2)" exist after numbering, so tests that look items up by such a label number the tree
 * first. The later tests add a form, whose document pages must follow the tree, and the enabling
 * of commands for the selected item.
 */
#include "DocumentPageTree.h"
#include "PageTreeModel.h"

#include "FrameTestSupport.h"
#include "GroupDefinitions.h"

#include "MessageHandlers.h"
#include "Reports.h"

#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;
using namespace FrameTesting;

namespace {

// A top group with pages, a repeatable subform "Annex" and a nested "Detail".
CGroupDef Definitions(int annexMax = 3, int detailMin = 0, int detailMax = 2, int detailDef = 1)
{
    // The numbers are minimum, maximum and default occurrence, in that order, followed by the
    // group's own pages and its child groups. With the default arguments Annex is 1, 3, 1 and
    // Detail is 0, 2, 1, so a default build makes four pages and a minimum build, which leaves
    // Detail out, makes three.
    return {u"General", 1, 1, 1, {u"Cover", u"Summary"},
            {{u"Annex", 1, annexMax, 1, {u"AnnexPage"},
              {{u"Detail", detailMin, detailMax, detailDef, {u"DetailPage"}, {}}}}}};
}

// The tree as "label#page[children]", pages with their index.
std::u16string Dump(const CPageTreeItem* item)
{
    std::u16string text = Text(item->label);
    // An item without a subform in its record is a page and ends the recursion. A subform always
    // gets brackets, so an empty one shows as "Subform_2[]" and cannot be taken for a page.
    if (!item->record.subform)
        return text + u"#" + Text(UnicodeStr(item->record.pageIndex));
    text += u"[";
    for (int i = 0; i < item->ChildCount(); ++i)
        text += (i ? u"," : u"") + Dump(item->Child(i));
    return text + u"]";
}

std::u16string Dump(const CPageTreeModel& tree)
{
    // An empty tree has no first item and gives an empty text. The dump starts at the first item
    // and goes down from there, so a sibling of the top item would not show up.
    return tree.GetFirstItem() ? Dump(tree.GetFirstItem()) : u"";
}

CPageTreeItem* Find(const CPageTreeModel& tree, const char16_t* label)
{
    CPageTreeItem* item = tree.FindItemByLabel(label);
    // EXPECT is used because a function that returns a value cannot contain ASSERT. After a failed
    // search the test therefore goes on with a null item, and the label in the message tells which
    // search failed.
    EXPECT_NE(item, nullptr) << Narrow(label);
    return item;
}

class PageTree : public ::testing::Test {
protected:
    // Message texts and the generated names "Subform_1" and so on are compared literally, so the
    // language is fixed before each test.
    void SetUp() override { UseEnglishTexts(); }

    CRecordingHandler handler;
    // The switcher holds the address of the handler and is therefore declared after it: members
    // are destroyed in reverse order, so the switcher goes first and never outlives the handler it
    // points to.
    CMessageHandlerSwitcher switcher{&handler, true, true};
    CPageTreeModel tree;
};

TEST_F(PageTree, LabelsAndPageIndexes)
{
    tree.BuildFromGroupTree(MakeTree(Definitions()));
    tree.NumberInstanceLabels();
    // Annex and Detail get a number although there is one of each, because their maxima of 3 and 2
    // allow more. Cover and Summary may occur once and stay plain.
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3]]]");
    EXPECT_TRUE(tree.GetFirstItem()->expanded);
    // Maxima 3 and 2 above the page.
    EXPECT_EQ(tree.GetMaxOccur(Find(tree, u"DetailPage (1)")), 6);
    // The minima are multiplied down the path like the maxima: Annex 1 times Detail 0 gives 0, so
    // the page may be absent although Annex itself is required.
    EXPECT_EQ(tree.GetMinOccur(Find(tree, u"DetailPage (1)")), 0);

    tree.DeleteItemTree(nullptr);
    CPageGroupTree three = MakeTree(Definitions(3, 0, 2, 2));
    // The root lies above General, so two steps down lead to Annex. With 3 Annexes of 2 Details
    // each, the build gives 2 + 3 * (1 + 2) = 11 pages, indexes 0 to 10. Instance numbers run on
    // across parents: the second Annex starts with Detail (3).
    three.GetRoot()->GetFirstChild()->GetFirstChild()->SetDefOccur(3);
    tree.BuildWithDefaultOccurrences(three);
    tree.NumberInstanceLabels();
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,"
                          u"Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3],Detail (2)[DetailPage (2)#4]],"
                          u"Annex (2)[AnnexPage (2)#5,Detail (3)[DetailPage (3)#6],Detail (4)[DetailPage (4)#7]],"
                          u"Annex (3)[AnnexPage (3)#8,Detail (5)[DetailPage (5)#9],Detail (6)[DetailPage (6)#10]]]");

    // A subform that may not repeat keeps its plain name.
    tree.DeleteItemTree(nullptr);
    tree.BuildWithMinimumOccurrences(MakeTree(Definitions(1, 1, 1)));
    tree.NumberInstanceLabels();
    // The minimum build leaves the page indexes at -1, as the next test shows. The 0 to 3 here
    // come from NumberInstanceLabels, which numbers the pages in tree order as well as the labels.
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex[AnnexPage#2,Detail[DetailPage#3]]]");
}

TEST_F(PageTree, DefaultBuildNumbersPagesFromTheCounter)
{
    // The counter is read and advanced: four pages take 5 to 8 and it is left at 9, the next free
    // index, so that a further build could continue from there.
    int counter = 5;
    tree.BuildWithDefaultOccurrences(MakeTree(Definitions()), &counter);
    EXPECT_EQ(counter, 9);
    EXPECT_EQ(Dump(tree), u"General[Cover#5,Summary#6,Annex[AnnexPage#7,Detail[DetailPage#8]]]");
    tree.DeleteItemTree(nullptr);
    // A counter of -1 means that pages are not numbered. It is not advanced either, otherwise the
    // second page would get index 0.
    int none = -1;
    tree.BuildWithDefaultOccurrences(MakeTree(Definitions()), &none);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(tree.GetPageIndex(Find(tree, u"Cover")), -1);
    // The minimum build leaves out a group of minimum 0.
    tree.DeleteItemTree(nullptr);
    tree.BuildWithMinimumOccurrences(MakeTree(Definitions()));
    EXPECT_EQ(Dump(tree), u"General[Cover#-1,Summary#-1,Annex[AnnexPage#-1]]");
}

struct CInsertCase {
    // The text becomes part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* what;
    // Groups present under the top item, in order.
    std::vector<const char16_t*> present;
    const char16_t* inserted;
    const char16_t* expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints the short name in failure
// messages. Without it the parameter would be printed as raw bytes.
void PrintTo(const CInsertCase& c, std::ostream* os)
{
    *os << c.what;
}

class InsertSubform : public ::testing::TestWithParam<CInsertCase> {};

// The definitions: General with pages P and Q and the groups A, B, C in order.
TEST_P(InsertSubform, KeepsTheOrderOfTheDefinitions)
{
    // The groups have default 0, so the build yields just General[P,Q] and each case decides which
    // groups are present. The tree is a named variable because the pointers returned by the lambda
    // below point into it and must stay valid for all insertions.
    CPageGroupTree definitions =
        MakeTree({u"General", 1, 1, 1, {u"P", u"Q"},
                  {{u"A", 0, 3, 0, {u"a"}, {}}, {u"B", 0, 3, 0, {u"b"}, {}}, {u"C", 0, 3, 0, {u"c"}, {}}}});
    auto group = [&](const char16_t* name) { return CPageGroupTree::FindItem(definitions.GetRoot(), name); };
    CPageTreeModel tree;
    tree.BuildWithDefaultOccurrences(definitions);
    for (const char16_t* name : GetParam().present)
        tree.InsertSubformItem(tree.GetFirstItem(), group(name));
    CPageTreeItem* added = tree.InsertSubformItem(tree.GetFirstItem(), group(GetParam().inserted));
    // The new item is relabelled because it would otherwise look like the other instances of its
    // group, and the dump could not show whether it went before or after them.
    added->label = u"new";
    EXPECT_EQ(Dump(tree), GetParam().expected);
}

// The position is searched backwards through the definitions: behind the last instance of the same
// group, else behind the nearest earlier group that is present, else behind the pages. For
// example, B inserted into P, Q, A, C finds no B, finds A and lands between A and C; inserted into
// P, Q, C it finds neither and follows Q.
INSTANTIATE_TEST_SUITE_P(
    Position, InsertSubform,
    ::testing::Values(
        CInsertCase{"afterItsLastInstance", {u"A", u"A", u"C"}, u"A",
                    u"General[P#-1,Q#-1,A[a#-1],A[a#-1],new[a#-1],C[c#-1]]"},
        CInsertCase{"afterTheNearestEarlierGroup", {u"A", u"C"}, u"B", u"General[P#-1,Q#-1,A[a#-1],new[b#-1],C[c#-1]]"},
        CInsertCase{"earlierGroupsFromTheNearest", {u"A", u"B"}, u"C", u"General[P#-1,Q#-1,A[a#-1],B[b#-1],new[c#-1]]"},
        CInsertCase{"afterThePages", {u"C"}, u"B", u"General[P#-1,Q#-1,new[b#-1],C[c#-1]]"},
        CInsertCase{"firstWithoutEarlierGroups", {u"B", u"C"}, u"A", u"General[P#-1,Q#-1,new[a#-1],B[b#-1],C[c#-1]]"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PageTree, PagesGoAfterThePagesOrBeforeAPage)
{
    tree.BuildWithMinimumOccurrences(MakeTree(Definitions()));
    // The item passed in decides the place. For a subform the page goes behind its own pages and
    // before its child groups, so Extra lands between Summary and Annex; for a page, as in the
    // next call, it goes directly before that page.
    tree.InsertPageItem(tree.GetFirstItem(), u"Extra");
    tree.InsertPageItem(Find(tree, u"Cover"), u"Front");
    tree.InsertGroupOnly(Find(tree, u"Annex"), CPageGroupTree::FindItem(MakeTree(Definitions()).GetRoot(), u"Detail"));
    EXPECT_EQ(Dump(tree), u"General[Front#-1,Cover#-1,Summary#-1,Extra#-1,Annex[AnnexPage#-1,Detail[DetailPage#-1]]]");
}

TEST_F(PageTree, AddInstancesUpToTheMaximum)
{
    tree.BuildWithMinimumOccurrences(MakeTree(Definitions(2, 1, 2, 2)));
    // The top item gives every subform its default number of instances.
    EXPECT_TRUE(tree.AddInstances(tree.GetFirstItem()));
    // The minimum build made one Detail; the call on the top item raises this to the default of 2.
    // Annex has default 1 and is left alone. The call also numbers labels and pages, so no
    // separate NumberInstanceLabels is needed before the lookups below.
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3],"
                          u"Detail (2)[DetailPage (2)#4]]]");
    // On another subform the call adds one instance of that subform, with the default number of
    // child groups inside, and selects it. Annex now has 2 of at most 2, so the next call is
    // refused.
    EXPECT_TRUE(tree.AddInstances(Find(tree, u"Annex (1)")));
    EXPECT_EQ(tree.GetSelectedItem(), Find(tree, u"Annex (2)"));
    EXPECT_FALSE(tree.AddInstances(Find(tree, u"Annex (2)")));
    // Annex (2) holds two Details, their maximum.
    EXPECT_FALSE(tree.AddInstances(Find(tree, u"Detail (4)")));
    CPageTreeItems subforms;
    tree.CollectSubformItems(tree.GetFirstItem(), subforms, true);
    // Two Annexes with two Details each give 2 + 4 = 6. The top item from which the collection
    // starts is not in the list.
    EXPECT_EQ(subforms.size(), 6u);
}

TEST_F(PageTree, QueriesOfAMissingItemAreInternalErrors)
{
    CPageTreeItems list;
    int count = 0;
    // A null item is a programming error for these queries and raises an exception instead of
    // giving an empty answer. Callers must check a search result before they pass it on.
    EXPECT_TRUE(Caught<CInternalError>([&] { tree.GetItemName(nullptr); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { tree.GetPageIndex(nullptr); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { tree.FindFirstPageItem(nullptr, true); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { tree.CollectAllItems(nullptr, list, true); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { tree.CountItemsNamed(nullptr, count, true, u""); }));
}

TEST_F(PageTree, CollectorsListDescendantsBeforeTheirItem)
{
    tree.BuildWithDefaultOccurrences(MakeTree(Definitions()));
    CPageTreeItems all;
    tree.CollectAllItems(tree.GetFirstItem(), all, true);
    std::u16string names;
    for (CPageTreeItem* item : all)
        names += Text(item->record.name) + u" ";
    // Children come before their subform, so a caller working through the list in order meets an
    // item after everything below it. The starting item General is left out.
    EXPECT_EQ(names, u"Cover Summary AnnexPage DetailPage Detail Annex ");
    int count = 0;
    // Without recursion the direct children Cover, Summary and Annex are counted. The count is
    // added to the variable and not reset, which is why the next call goes from 3 to 4 with its
    // single DetailPage; a caller must set it to zero first.
    tree.CountItemsNamed(tree.GetFirstItem(), count, false, u"");
    EXPECT_EQ(count, 3);
    tree.CountItemsNamed(tree.GetFirstItem(), count, true, u"DetailPage");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(tree.FindFirstPageItem(Find(tree, u"Annex"), false), Find(tree, u"AnnexPage"));
    EXPECT_EQ(tree.FindFirstPageItem(Find(tree, u"Detail"), true), Find(tree, u"DetailPage"));
}

TEST_F(PageTree, NewSubformTakesTheFirstFreeName)
{
    tree.SetReadOnly(false);
    tree.BuildWithMinimumOccurrences(MakeTree(Definitions()));
    // The selection decides the parent. With a page selected the new subform goes into the subform
    // holding that page, here General; with a subform selected it goes inside that one.
    tree.SelectItem(Find(tree, u"Cover"));
    CPageTreeItem* first = tree.NewSubform();
    EXPECT_EQ(Text(first->record.name), u"Subform_1");
    tree.SelectItem(first);
    CPageTreeItem* second = tree.NewSubform();
    // The second subform is renamed to leave a gap. The names 1 and 3 are then taken, and the
    // third subform must get 2: the search takes the lowest free number over the whole tree,
    // including nested subforms, and does not count on from the highest.
    second->record.name = second->label = u"Subform_3";
    // Without a selection the new subform goes under the top item and becomes the selection
    // itself.
    tree.SelectItem(nullptr);
    CPageTreeItem* third = tree.NewSubform();
    EXPECT_EQ(Text(third->record.name), u"Subform_2");
    EXPECT_EQ(tree.GetSelectedItem(), third);
    EXPECT_TRUE(tree.IsModified());
    EXPECT_EQ(Dump(tree), u"General[Cover#-1,Summary#-1,Annex[AnnexPage#-1],Subform_1[Subform_3[]],Subform_2[]]");
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside them would split the macro's arguments.
    EXPECT_EQ((std::vector{third->record.minOccur, third->record.maxOccur, third->record.defOccur}),
              (std::vector{1, 1, 1}));
}

TEST_F(PageTree, Renaming)
{
    tree.SetReadOnly(false);
    tree.BuildWithMinimumOccurrences(MakeTree(Definitions()));
    CPageTreeItem* annex = Find(tree, u"Annex");
    tree.SelectItem(annex);
    ASSERT_TRUE(tree.StartRename());
    // The cases run in order on the same item. The accepted one must stay last, because after it
    // the item is no longer called Annex and the case of the unchanged name would test something
    // else.
    struct {
        const char16_t* typed;
        bool accepted;
        const char16_t* message;
    } cases[] = {
        {u"   ", false, u"Empty subform name!"},
        {u"  Cover ", false, u"The subform with this name already exists."},
        {u" Annex  ", false, nullptr},
        {u" Appendix ", true, nullptr},
    };
    for (const auto& c : cases) {
        // The handler collects messages, so the list is emptied before each case. An unchanged
        // name is refused with an empty list: it is no error, but there is nothing to rename.
        handler.texts.clear();
        const CUnicodeString typed(c.typed);
        EXPECT_EQ(tree.EndRename(annex, &typed), c.accepted) << Narrow(c.typed);
        EXPECT_EQ(handler.texts, c.message ? std::vector<std::u16string>{c.message} : std::vector<std::u16string>{});
    }
    EXPECT_EQ(Text(annex->record.name), u"Appendix");
    // Blanks around the name are cut off for the checks and for the stored name, while the label
    // keeps the text exactly as typed. A search by label for the plain "Appendix" would thus not
    // match it.
    EXPECT_EQ(Text(annex->label), u" Appendix ");
    EXPECT_FALSE(tree.EndRename(annex, nullptr));

    // Pages are not renamed.
    tree.SelectItem(Find(tree, u"Cover"));
    EXPECT_FALSE(tree.CanRename());
    EXPECT_FALSE(tree.OnRenameKey());
}

TEST_F(PageTree, DeletingKeepsAPage)
{
    tree.SetReadOnly(false);
    tree.BuildWithDefaultOccurrences(MakeTree(Definitions()));
    const std::u16string before = Dump(tree);
    tree.SelectItem(tree.GetFirstItem());
    // Deleting the top item would remove all pages of the form. The deletion is refused with a
    // message before anything is changed, as the unchanged dump shows.
    EXPECT_FALSE(tree.DeleteSelectedSubform());
    EXPECT_EQ(handler.texts, std::vector<std::u16string>{u"A form should have at least one page."});
    EXPECT_EQ(Dump(tree), before);

    tree.SelectItem(Find(tree, u"Detail"));
    EXPECT_TRUE(tree.OnDeleteKey());
    EXPECT_EQ(Dump(tree), u"General[Cover#-1,Summary#-1,Annex[AnnexPage#-1]]");
    // The previous sibling is selected.
    EXPECT_EQ(tree.GetSelectedItem(), Find(tree, u"AnnexPage"));
    EXPECT_TRUE(tree.IsModified());

    // In the document pane the keys do nothing.
    tree.SetMode(CPageTreeModel::modeDocumentPane);
    // The result is true although nothing is deleted: it means that the key was handled, not that
    // the tree changed.
    EXPECT_TRUE(tree.OnDeleteKey());
    EXPECT_EQ(Dump(tree), u"General[Cover#-1,Summary#-1,Annex[AnnexPage#-1]]");
}

TEST_F(PageTree, ReadOnlyChangesNothing)
{
    // SetReadOnly is not called here, so this also shows that a new tree is read-only until a
    // caller allows changes. The refusals are silent, unlike those caused by a wrong name or the
    // last page.
    tree.BuildWithDefaultOccurrences(MakeTree(Definitions()));
    const std::u16string before = Dump(tree);
    CPageTreeItem* detail = Find(tree, u"Detail");
    tree.SelectItem(detail);
    EXPECT_FALSE(tree.StartRename());
    const CUnicodeString name(u"Other");
    EXPECT_FALSE(tree.EndRename(detail, &name));
    EXPECT_FALSE(tree.DeleteSelectedSubform());
    EXPECT_FALSE(tree.BeginDrag(detail));
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(Dump(tree), before);
    EXPECT_TRUE(handler.texts.empty());
}

TEST_F(PageTree, ExportGivesTheGroupTreeBack)
{
    CPageGroupTree definitions = MakeTree(Definitions(3, 0, 2, 1));
    tree.BuildFromGroupTree(definitions);
    CPageGroupTree exported;
    tree.ExportToGroupTree(exported);
    // The text is generated on request, so both trees must build their XML before it is read.
    // Comparing the texts covers names, order and occurrence numbers in one step.
    definitions.BuildXml(true);
    exported.BuildXml(true);
    EXPECT_EQ(Text(exported.GetXml()), Text(definitions.GetXml()));
    EXPECT_NE(Text(exported.GetXml()).find(u"MaxOccur=\"3\""), std::u16string::npos);
    // The page items' occurrences are the products again.
    CPageTreeItem* page = Find(tree, u"DetailPage (1)");
    // The page's own maximum is derived from its groups, not stored independently. The export
    // recomputes it as 3 * 2 = 6, so a value set by hand does not survive.
    page->record.maxOccur = 1;
    tree.ExportToGroupTree(exported);
    EXPECT_EQ(Find(tree, u"DetailPage (1)")->record.maxOccur, 6);
}

// The document pane: a General with two Annex instances; Annex (1) holds two
// Details, Annex (2) one.
class DocumentPane : public PageTree {
protected:
    void Build(int detailMin, int detailMax)
    {
        // The definitions are a member and are set before the two groups are looked up, since
        // those pointers point into them and replacing the tree afterwards would leave them
        // dangling.
        definitions = MakeTree(Definitions(3, detailMin, detailMax, 1));
        tree.SetMode(CPageTreeModel::modeDocumentPane);
        tree.SetReadOnly(false);
        tree.SetTreeChangedNotice([this] { ++notices; });
        const CItem* annex = CPageGroupTree::FindItem(definitions.GetRoot(), u"Annex");
        const CItem* detail = CPageGroupTree::FindItem(definitions.GetRoot(), u"Detail");
        tree.BuildWithMinimumOccurrences(definitions);
        CPageTreeItem* first = tree.FindItemByName(u"Annex");
        // With a minimum of 0 the build leaves Detail out and one is added here; with a minimum of
        // 1 it is already there. Either way the insertion below makes it two in the first Annex.
        if (!tree.FindItemByName(u"Detail"))
            tree.InsertSubformItem(first, detail);
        tree.InsertSubformItem(first, detail);
        CPageTreeItem* second = tree.InsertSubformItem(tree.GetFirstItem(), annex);
        // InsertSubformItem brings the group's own pages but none of its child groups, even those
        // with a minimum, so the second Annex gets its one Detail separately.
        tree.InsertSubformItem(second, detail);
        tree.NumberInstanceLabels();
    }
    // Drags the item over the target and drops it there.
    void DragAndDrop(const char16_t* dragged, const char16_t* target)
    {
        ASSERT_TRUE(tree.BeginDrag(Find(tree, dragged)));
        tree.DragOver(Find(tree, target));
        // The drop ends the drag even where the target was refused and nothing moved. Tests of
        // refused drops therefore use this helper too and can start another drag directly
        // afterwards.
        tree.Drop();
        EXPECT_FALSE(tree.IsDragging());
    }

    CPageGroupTree definitions;
    int notices = 0;
};

TEST_F(DocumentPane, OnlyInnerSubformsAreDragged)
{
    Build(0, 2);
    EXPECT_FALSE(tree.BeginDrag(tree.GetFirstItem()));
    EXPECT_FALSE(tree.BeginDrag(Find(tree, u"Cover")));
    // An item that may not be dragged is still selected by the attempt, as with a plain click.
    EXPECT_EQ(tree.GetSelectedItem(), Find(tree, u"Cover"));
    EXPECT_TRUE(tree.BeginDrag(Find(tree, u"Annex (2)")));
    // One drag must be ended by Drop or CancelDrag before the next begins. Starting a second one,
    // or cancelling when none is running, is an internal error.
    EXPECT_TRUE(Caught<CInternalError>([&] { tree.BeginDrag(Find(tree, u"Annex (1)")); }));
    tree.CancelDrag();
    EXPECT_TRUE(Caught<CInternalError>([&] { tree.CancelDrag(); }));
}

TEST_F(DocumentPane, TheMaximumHoldsAcrossParents)
{
    Build(0, 2);
    const std::u16string before = Dump(tree);
    EXPECT_EQ(before, u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3],"
                      u"Detail (2)[DetailPage (2)#4]],Annex (2)[AnnexPage (2)#5,Detail (3)[DetailPage (3)#6]]]");
    // Annex (1) holds two Details of at most two: no third from Annex (2).
    for (const char16_t* target : {u"Annex (1)", u"Detail (1)"}) {
        // A subform as target means "into it" and a sibling instance means "before it". Both would
        // put a third Detail into Annex (1), so the maximum must be checked for the receiving
        // parent in both cases.
        DragAndDrop(u"Detail (3)", target);
        EXPECT_EQ(Dump(tree), before) << Narrow(target);
    }
    EXPECT_EQ(notices, 0);
    // Within Annex (1) they are reordered.
    DragAndDrop(u"Detail (2)", u"Detail (1)");
    // The moved Detail keeps its label and its page index, so the dump shows 4 before 3.
    // Renumbering is left to the receiver of the change notice, which in this fixture just counts.
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (2)[DetailPage (2)#4],"
                          u"Detail (1)[DetailPage (1)#3]],Annex (2)[AnnexPage (2)#5,Detail (3)[DetailPage (3)#6]]]");
    EXPECT_EQ(tree.GetSelectedItem(), Find(tree, u"Detail (2)"));
    EXPECT_EQ(notices, 1);
    // The other Annex takes one from a parent that keeps more than its minimum.
    DragAndDrop(u"Detail (2)", u"Annex (2)");
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3]],"
                          u"Annex (2)[AnnexPage (2)#5,Detail (3)[DetailPage (3)#6],Detail (2)[DetailPage (2)#4]]]");
}

TEST_F(DocumentPane, AParentAtItsMinimumKeepsItsInstances)
{
    Build(1, 3);
    const std::u16string before = Dump(tree);
    // Annex (1) has room, but Annex (2) holds only its minimum of one.
    ASSERT_TRUE(tree.BeginDrag(Find(tree, u"Detail (3)")));
    // CanDropOn looks at the receiving side: Annex (1) holds 2 of at most 3 and accepts. DragOver
    // also checks the parent that gives the item up, and as that one would fall below its minimum
    // it sets no drop target.
    EXPECT_EQ(tree.CanDropOn(Find(tree, u"Annex (1)")), Find(tree, u"Annex (1)"));
    tree.DragOver(Find(tree, u"Annex (1)"));
    EXPECT_EQ(tree.GetDropTarget(), nullptr);
    tree.Drop();
    EXPECT_EQ(Dump(tree), before);
    EXPECT_EQ(notices, 0);
}

TEST_F(DocumentPane, DragReordersTheDocumentPages)
{
    CFormFile form;
    form.AddPageDef(MakePageDef(u"Cover"));
    form.AddPageDef(MakePageDef(u"Summary"));
    form.AddPageDef(MakePageDef(u"AnnexPage", 1, 3, 2));
    form.AddPageDef(MakePageDef(u"DetailPage", 0, 6, 0));
    // Entering filling mode creates the document pages from the default counts 1, 1, 2 and 0, so
    // pages 2 and 3 are the two AnnexPages. The odd page size set on page 2 marks it, so that it
    // can be recognised after the move.
    form.SetMode(CFormFile::modeFilling);
    form.GetDocumentPage(2).GetLayout()->SetPageSize(CSize(1, 2));
    Build(0, 2);
    // This replaces the counting notice installed by Build and must therefore come after it.
    // ApplyTreeOrder reorders the form's pages by the indexes in the tree and then numbers the
    // tree anew.
    tree.SetTreeChangedNotice([&] { ApplyTreeOrder(form, tree); });
    // Take the Details out, so that the tree names the form's pages.
    for (const char16_t* detail : {u"Detail (1)", u"Detail (2)", u"Detail (3)"})
        tree.DeleteItemTree(Find(tree, detail));
    tree.NumberInstanceLabels();
    ASSERT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2],Annex (2)[AnnexPage (2)#3]]");
    // The pointer is kept because the drop relabels the items: the dragged one becomes Annex (1),
    // and the dump looks the same as before. Just the pointer and the marked page, now at index 3,
    // prove the swap.
    CPageTreeItem* dragged = Find(tree, u"Annex (2)");
    DragAndDrop(u"Annex (2)", u"Annex (1)");
    // Relabelled and renumbered in the new order; the pages followed.
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2],Annex (2)[AnnexPage (2)#3]]");
    EXPECT_EQ(tree.GetFirstItem()->Child(2), dragged);
    EXPECT_EQ(form.GetDocumentPage(3).GetLayout()->GetPageSize(), CSize(1, 2));
    EXPECT_TRUE(form.IsModified());
    // The selection names its page.
    EXPECT_EQ(SelectedDocumentPage(tree, 4), 2);
    EXPECT_EQ(SelectedDocumentPage(tree, 2), -1);
}

TEST_F(PageTree, GroupEditorDrops)
{
    tree.SetReadOnly(false);
    tree.BuildWithDefaultOccurrences(MakeTree(Definitions()));
    int notices = 0;
    tree.SetTreeChangedNotice([&] { ++notices; });
    auto drop = [&](const char16_t* dragged, const char16_t* target) {
        // Items are found by name because this tree is not numbered. Outside the document pane
        // pages can be dragged as well, as the first two drops show.
        ASSERT_TRUE(tree.BeginDrag(tree.FindItemByName(dragged)));
        tree.DragOver(tree.FindItemByName(target));
        tree.Drop();
    };
    drop(u"Cover", u"Annex");
    EXPECT_EQ(Dump(tree), u"General[Summary#-1,Annex[AnnexPage#-1,Cover#-1,Detail[DetailPage#-1]]]");
    EXPECT_EQ(tree.GetSelectedItem(), tree.FindItemByName(u"Cover"));
    drop(u"Summary", u"DetailPage");
    EXPECT_EQ(Dump(tree), u"General[Annex[AnnexPage#-1,Cover#-1,Detail[Summary#-1,DetailPage#-1]]]");
    // Never into its own subtree, nor where it is.
    const std::u16string before = Dump(tree);
    drop(u"Annex", u"DetailPage");
    drop(u"Annex", u"Detail");
    // Cover lies in the same subform as Detail, and a group's place there is behind the pages, so
    // the drop would put Detail back where it is.
    drop(u"Detail", u"Cover");
    EXPECT_EQ(Dump(tree), before);
    drop(u"Detail", u"General");
    EXPECT_EQ(Dump(tree), u"General[Annex[AnnexPage#-1,Cover#-1],Detail[Summary#-1,DetailPage#-1]]");
    // Four drops changed or could have changed the tree, yet the notice is not called in this
    // mode; it belongs to the document pane.
    EXPECT_EQ(notices, 0);
}

// The General's subforms as runs: X (1), X (2), then Y (1), Y (2).
TEST_F(PageTree, MoveDownJumpsTheOtherRunWithTheWholeRun)
{
    CPageGroupTree definitions =
        MakeTree({u"General", 1, 1, 1, {u"P"}, {{u"X", 0, 3, 2, {u"x"}, {}}, {u"Y", 0, 3, 2, {u"y"}, {}}}});
    tree.SetMode(CPageTreeModel::modeDocumentPane);
    tree.SetReadOnly(false);
    tree.BuildWithDefaultOccurrences(definitions);
    tree.NumberInstanceLabels();
    int notices = 0;
    tree.SetTreeChangedNotice([&] { ++notices; });
    CPageTreeItem* last = Find(tree, u"X (2)");
    EXPECT_TRUE(tree.CanMoveSubform(last, false));
    // The second argument is true for up and false for down. X (2) is the last of its run, so
    // moving it down alone would tear the run apart; instead X (1) and X (2) together pass both Ys
    // and keep their order.
    tree.MoveSubform(last, false);
    EXPECT_EQ(Dump(tree), u"General[P#0,Y (1)[y (1)#3],Y (2)[y (2)#4],X (1)[x (1)#1],X (2)[x (2)#2]]");
    EXPECT_EQ(tree.GetSelectedItem(), last);
    EXPECT_EQ(notices, 1);
    // Up again over the Ys, and within its own run.
    tree.MoveSubform(Find(tree, u"X (1)"), true);
    EXPECT_EQ(Dump(tree), u"General[P#0,X (1)[x (1)#1],X (2)[x (2)#2],Y (1)[y (1)#3],Y (2)[y (2)#4]]");
    // X (1) has another X below it, so this move is a plain swap inside the run and the Ys are not
    // touched.
    tree.MoveSubform(Find(tree, u"X (1)"), false);
    EXPECT_EQ(Dump(tree), u"General[P#0,X (2)[x (2)#2],X (1)[x (1)#1],Y (1)[y (1)#3],Y (2)[y (2)#4]]");
    // Nothing above the first subform but a page.
    EXPECT_FALSE(tree.CanMoveSubform(Find(tree, u"X (2)"), true));
    EXPECT_FALSE(tree.CanMoveSubform(Find(tree, u"P"), true));
    EXPECT_FALSE(tree.CanMoveSubform(Find(tree, u"Y (2)"), false));
}

// Annex (1) holds X (1) and Y (1); the Annex after it holds two Xs, its
// maximum: the Y may be jumped, but nothing takes X (1) beyond it.
TEST_F(PageTree, NoMoveWhereNoFollowingInstanceTakesTheItem)
{
    CPageGroupTree definitions = MakeTree(
        {u"General", 1, 1, 1, {u"P"},
         {{u"Annex", 1, 3, 1, {}, {{u"X", 0, 2, 1, {u"x"}, {}}, {u"Y", 0, 2, 1, {u"y"}, {}}}}}});
    const CItem* annex = CPageGroupTree::FindItem(definitions.GetRoot(), u"Annex");
    const CItem* x = CPageGroupTree::FindItem(definitions.GetRoot(), u"X");
    tree.SetMode(CPageTreeModel::modeDocumentPane);
    tree.SetReadOnly(false);
    tree.BuildWithDefaultOccurrences(definitions);
    CPageTreeItem* second = tree.InsertSubformItem(tree.GetFirstItem(), annex);
    // The inserted Annex starts without child groups, so these two calls fill it with exactly two
    // Xs, the maximum.
    tree.InsertSubformItem(second, x);
    tree.InsertSubformItem(second, x);
    tree.NumberInstanceLabels();
    const std::u16string before = Dump(tree);
    ASSERT_EQ(before,
              u"General[P#0,Annex (1)[X (1)[x (1)#1],Y (1)[y (1)#2]],Annex (2)[X (2)[x (2)#3],X (3)[x (3)#4]]]");
    CPageTreeItem* item = Find(tree, u"X (1)");
    // Passing Y alone would be possible, but it would not bring X (1) nearer to any place that can
    // take it. The move is therefore refused from the start, and MoveSubform makes the same check
    // and changes nothing.
    EXPECT_FALSE(tree.CanMoveSubform(item, false));
    tree.MoveSubform(item, false);
    EXPECT_EQ(Dump(tree), before);
    // With room in the next Annex the Y is jumped first, then X (1) goes
    // into the next Annex.
    tree.DeleteItemTree(Find(tree, u"X (3)"));
    EXPECT_TRUE(tree.CanMoveSubform(item, false));
    // Moving into the next Annex takes two steps here: the first passes Y inside Annex (1), the
    // second leaves Annex (1), which may drop to 0 Xs, and puts the item behind X (2).
    tree.MoveSubform(item, false);
    EXPECT_EQ(Dump(tree), u"General[P#0,Annex (1)[Y (1)[y (1)#2],X (1)[x (1)#1]],Annex (2)[X (2)[x (2)#3]]]");
    EXPECT_TRUE(tree.CanMoveSubform(item, false));
    tree.MoveSubform(item, false);
    EXPECT_EQ(Dump(tree), u"General[P#0,Annex (1)[Y (1)[y (1)#2]],Annex (2)[X (2)[x (2)#3],X (1)[x (1)#1]]]");
}

// A form with the definitions General (Cover, Summary), Annex (AnnexPage)
// and Detail (DetailPage), in filling mode.
class Reconciliation : public PageTree {
protected:
    void MakeForm(const CGroupDef& definitions, int detailPages = 1)
    {
        form.AddPageDef(MakePageDef(u"Cover"));
        form.AddPageDef(MakePageDef(u"Summary"));
        form.AddPageDef(MakePageDef(u"AnnexPage", 1, 3, 1));
        CPageDef detail = MakePageDef(u"DetailPage", 0, 6, detailPages);
        // The text in the definition shows later that a fresh page starts with empty fields
        // instead of taking over what the definition contains.
        AddField(detail.GetLayout(), BLOCK_TEXT, u"Amount")->SetText(u"12", 0);
        form.AddPageDef(detail);
        form.SetGroupTree(MakeTree(definitions));
        // Filling mode comes last because it creates the document pages from the definitions added
        // above: one each of Cover, Summary and AnnexPage, and as many DetailPages as the argument
        // says.
        form.SetMode(CFormFile::modeFilling);
    }
    // The definition names of the document pages, in order.
    std::vector<std::u16string> Pages() const
    {
        std::vector<std::u16string> names;
        for (const CDocumentPage& page : form.GetDocumentPages())
            names.push_back(Text(form.GetPageDefs()[page.GetPageDefIndex()].GetName()));
        return names;
    }
    // Marks the document page so that it is known after reordering.
    void Mark(int page, int width)
    {
        form.GetDocumentPage(page).GetLayout()->SetPageSize(CSize(width, 1));
    }
    int MarkOf(int page) { return form.GetDocumentPage(page).GetLayout()->GetPageSize().cx; }
    // The page names of the stored document-page tree.
    std::u16string StoredPageNames() const
    {
        CPageNameList names;
        CPageGroupTree::CollectPageNames(names, form.GetDocumentPageTree().GetRoot());
        std::u16string all;
        for (const CUnicodeString& name : names)
            all += Text(name) + u" ";
        return all;
    }

    CFormFile form;
};

TEST_F(Reconciliation, ACompleteTreeChangesNothing)
{
    MakeForm(Definitions(3, 1, 2, 1));
    const std::vector<std::u16string> before = Pages();
    RebuildPageTree(form, tree);
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3]]]");
    EXPECT_EQ(Pages(), before);
    EXPECT_EQ(StoredPageNames(), u"Cover Summary AnnexPage DetailPage ");
}

TEST_F(Reconciliation, ASecondInstanceGoesUnderAParentWithRoom)
{
    MakeForm(Definitions(3, 1, 2, 1));
    // The argument is the index of the page definition, so 3 adds another DetailPage. Detail may
    // occur twice in an Annex, so Annex (1) takes it and no page has to be created.
    form.AddDocumentPage(3);
    RebuildPageTree(form, tree);
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3],"
                          u"Detail (2)[DetailPage (2)#4]]]");
    EXPECT_EQ(Pages(), (std::vector<std::u16string>{u"Cover", u"Summary", u"AnnexPage", u"DetailPage", u"DetailPage"}));
}

TEST_F(Reconciliation, WithoutRoomANewChainBelowTheNearestAncestor)
{
    MakeForm(Definitions(3, 1, 1, 1));
    form.AddDocumentPage(3);
    // The two DetailPages get different widths, since their names alone could not show whether
    // they were exchanged.
    Mark(3, 30);
    Mark(4, 40);
    RebuildPageTree(form, tree);
    // Detail may occur once per Annex and Annex (1) is full. General still has room for a second
    // Annex, so one is created with its own AnnexPage, which is inserted at 4 and moves the second
    // DetailPage from 4 to 5.
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3]],"
                          u"Annex (2)[AnnexPage (2)#4,Detail (2)[DetailPage (2)#5]]]");
    // The new Annex got a fresh page; the Detail pages kept their order.
    EXPECT_EQ(Pages(), (std::vector<std::u16string>{u"Cover", u"Summary", u"AnnexPage", u"DetailPage", u"AnnexPage",
                                                   u"DetailPage"}));
    EXPECT_EQ(MarkOf(3), 30);
    EXPECT_EQ(MarkOf(5), 40);
    EXPECT_TRUE(form.IsModified());
}

TEST_F(Reconciliation, AGroupWithoutPagesGetsFreshOnes)
{
    // The Detail group must occur once, but the data had no page for it.
    MakeForm(Definitions(3, 1, 2, 1), 0);
    ASSERT_EQ(Pages(), (std::vector<std::u16string>{u"Cover", u"Summary", u"AnnexPage"}));
    RebuildPageTree(form, tree);
    EXPECT_EQ(Pages(), (std::vector<std::u16string>{u"Cover", u"Summary", u"AnnexPage", u"DetailPage"}));
    // The created page has an empty field, while the definition keeps its "12": clearing works on
    // the page's own layout and must not reach the shared definition.
    EXPECT_TRUE(form.GetDocumentPage(3).GetLayout()->GetBlocks()->GetAt(0)->IsEmpty());
    EXPECT_EQ(Text(form.GetPageDefs()[3].GetLayout()->GetBlocks()->GetAt(0)->GetText()), u"12");
}

// A mended placement: the leftover group of a new chain goes where its parent
// has room, not into the first instance, which has none.
TEST_F(Reconciliation, LeftoverGroupsRespectTheMaximum)
{
    // Detail has minimum 0 here, so a new Annex does not need one by itself. The second Detail
    // must still end up in Annex (2), because Annex (1) already holds its maximum of one.
    MakeForm(Definitions(3, 0, 1, 1));
    form.AddDocumentPage(3);
    RebuildPageTree(form, tree);
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3]],"
                          u"Annex (2)[AnnexPage (2)#4,Detail (2)[DetailPage (2)#5]]]");
}

TEST_F(Reconciliation, PagesOfOneDefinitionKeepTheirOrder)
{
    MakeForm(Definitions(3, 1, 2, 2), 2);
    // The document pages: Cover, Summary, AnnexPage, DetailPage, DetailPage.
    Mark(3, 30);
    Mark(4, 40);
    CArray<int> order;
    // The list names the old page for each new position, giving DetailPage (30), Cover, DetailPage
    // (40), AnnexPage, Summary. Sorting by the tree must restore the order of the definitions
    // while 30 stays before 40.
    for (int p : {3, 0, 4, 2, 1})
        order.Add(p);
    form.ReorderDocumentPages(0, order, 0);
    tree.BuildWithDefaultOccurrences(form.GetGroupTree());
    StorePageTree(form, tree);
    // The preparation may have marked the form as modified. Clearing the mark makes sure that the
    // last check is about ReorderPagesByTree.
    form.ClearModified();
    ReorderPagesByTree(form);
    EXPECT_EQ(Pages(), (std::vector<std::u16string>{u"Cover", u"Summary", u"AnnexPage", u"DetailPage", u"DetailPage"}));
    EXPECT_EQ(MarkOf(3), 30);
    EXPECT_EQ(MarkOf(4), 40);
    EXPECT_TRUE(form.IsModified());
}

TEST_F(Reconciliation, StoringInDesignModeStoresTheDefaultInstances)
{
    MakeForm(Definitions(3, 0, 2, 2));
    form.SetMode(CFormFile::modeDefinition);
    // The tree passed in has no Detail, as the minimum is 0, yet two DetailPages are stored. In
    // design mode the stored tree follows the default occurrences in the form's definitions and
    // not the instances in the given tree.
    tree.BuildWithMinimumOccurrences(form.GetGroupTree());
    StorePageTree(form, tree);
    EXPECT_EQ(StoredPageNames(), u"Cover Summary AnnexPage DetailPage DetailPage ");
    EXPECT_FALSE(RebuildDocumentPane(tree, form));
    // The tree still held items from the minimum build; in design mode the call returns false and
    // empties it, so no outdated items remain.
    EXPECT_EQ(tree.GetFirstItem(), nullptr);
    form.SetMode(CFormFile::modeFilling);
    EXPECT_TRUE(RebuildDocumentPane(tree, form));
    EXPECT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail (1)[DetailPage (1)#3],"
                          u"Detail (2)[DetailPage (2)#4]]]");
}

struct CCommandCase {
    const char* what;
    int command;
    const char16_t* selected;
    bool enabled;
};

void PrintTo(const CCommandCase& c, std::ostream* os)
{
    *os << c.what;
}

class SubformCommands : public ::testing::TestWithParam<CCommandCase> {};

// General holds Annex (1) and Annex (2) (minimum 1, maximum 3); Annex (1)
// holds Detail (minimum and maximum 1).
TEST_P(SubformCommands, AnswerForTheSelection)
{
    UseEnglishTexts();
    CFormFile form;
    form.SetGroupTree(MakeTree(Definitions(3, 1, 1, 1)));
    CPageTreeModel tree;
    tree.SetMode(CPageTreeModel::modeDocumentPane);
    tree.SetReadOnly(false);
    tree.BuildWithDefaultOccurrences(form.GetGroupTree());
    tree.InsertItemCopy(tree.GetFirstItem(), tree.FindItemByName(u"Annex"));
    // Both Annexes hold an item labelled "Detail" before numbering, so the search is limited to
    // the copy, the fourth child after Cover, Summary and the original Annex.
    tree.DeleteItemTree(tree.FindItemByLabel(u"Detail", tree.GetFirstItem()->Child(3)));
    tree.NumberInstanceLabels();
    // Detail may occur once and there is one, so its label stays plain. Its page may occur 3 * 1
    // times across the Annexes and is numbered.
    ASSERT_EQ(Dump(tree), u"General[Cover#0,Summary#1,Annex (1)[AnnexPage (1)#2,Detail[DetailPage (1)#3]],"
                          u"Annex (2)[AnnexPage (2)#4]]");
    tree.SelectItem(GetParam().selected ? tree.FindItemByLabel(GetParam().selected) : nullptr);
    EXPECT_EQ(IsSubformCommandEnabled(GetParam().command, tree, form), GetParam().enabled);
}

// A selected page stands for the subform that holds it: from DetailPage (1) the deletion is judged
// for Detail, which is at its minimum of 1, and from Summary an insertion goes into General. Annex
// has 2 instances between 1 and 3, so it can be both duplicated and deleted. Without a selection
// the answer is false, as this form has no page to fall back on.
INSTANTIATE_TEST_SUITE_P(
    Table, SubformCommands,
    ::testing::Values(CCommandCase{"duplicateBelowMaximum", 40210, u"Annex (1)", true},
                      CCommandCase{"duplicateFromItsPage", 40210, u"AnnexPage (2)", true},
                      CCommandCase{"duplicateAtMaximum", 40210, u"Detail", false},
                      CCommandCase{"duplicateTop", 40210, u"General", false},
                      CCommandCase{"duplicateTopPage", 40210, u"Cover", false},
                      CCommandCase{"deleteAboveMinimum", 40211, u"Annex (2)", true},
                      CCommandCase{"deleteAtMinimum", 40211, u"DetailPage (1)", false},
                      CCommandCase{"deleteTop", 40211, u"General", false},
                      CCommandCase{"insertWithChildGroups", 40209, u"Annex (1)", true},
                      CCommandCase{"insertIntoTop", 40209, u"Summary", true},
                      CCommandCase{"insertWithoutChildGroups", 40209, u"Detail", false},
                      CCommandCase{"moveDown", 40220, u"Annex (1)", true},
                      CCommandCase{"moveDownLast", 40220, u"Annex (2)", false},
                      CCommandCase{"moveUp", 40221, u"Annex (2)", true},
                      CCommandCase{"moveTop", 40221, u"General", false},
                      CCommandCase{"otherCommand", 40213, u"Annex (1)", false},
                      CCommandCase{"nothingSelected", 40210, nullptr, false}),
    [](const auto& info) { return std::string(info.param.what); });

// Without selection the current page is selected by its index, so that a
// repeatable page ("AnnexPage (2)") is found although no item has that name.
TEST(SubformCommandsCurrentPage, SelectsTheCurrentPageByIndex)
{
    UseEnglishTexts();
    CFormFile form;
    form.AddPageDef(MakePageDef(u"Cover"));
    form.AddPageDef(MakePageDef(u"Summary"));
    form.AddPageDef(MakePageDef(u"AnnexPage", 1, 3, 2));
    form.SetGroupTree(MakeTree(Definitions(3, 0, 2, 0)));
    form.SetMode(CFormFile::modeFilling);
    CPageTreeModel tree;
    tree.BuildWithDefaultOccurrences(form.GetGroupTree());
    // The second Annex gives the tree the pages 0 to 3, matching the four document pages of the
    // form. The call also selects the new item, so the selection is cleared afterwards to reach
    // the fallback.
    tree.AddInstances(tree.FindItemByName(u"Annex"));
    tree.SelectItem(nullptr);
    form.SetCurrentPage(3);
    // The query has a side effect: with nothing selected it selects the item of the current page,
    // here index 3. The command is then enabled because two Annexes exist and the minimum is 1.
    EXPECT_TRUE(IsSubformCommandEnabled(40211, tree, form));
    ASSERT_NE(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(Text(tree.GetSelectedItem()->label), u"AnnexPage (2)");
    EXPECT_EQ(tree.GetPageIndex(tree.GetSelectedItem()), 3);
}

} // namespace
