/*
 * Builds small page group trees by hand and pins how they are searched, edited, copied, written as
 * XML and archived. The Group helper makes detached items, which a test links under a parent or
 * the root before it looks at the tree. The Names helpers turn lists into plain strings, so that
 * order and duplicates are compared along with content. GetXml hands back a text cached in the
 * tree, so the tests call BuildXml after the last change and before they read it. Copying takes
 * both the items and that text, while archiving takes the text alone.
 */
#include "PageGroupTree.h"

#include "Archive.h"
#include "ArchiveBytes.h"
#include "Messages.h"
#include "PrintStrings.h"
#include "QwMessages.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using NObj::CUnicodeString;

namespace {

// The item comes back unlinked and is never deleted here: every caller hands it to AddTopItem or
// AddChild. Pages keep the order of the list, and an empty list gives a group without pages.
CItem* Group(const char16_t* name, std::initializer_list<const char16_t*> pages, int defOccur = 1)
{
    CItem* item = new CItem;
    item->SetName(name);
    item->SetDefOccur(defOccur);
    for (const char16_t* page : pages)
        item->AddPageName(page);
    return item;
}

std::vector<std::u16string> Names(const CPageNameList& list)
{
    std::vector<std::u16string> names;
    for (const CUnicodeString& name : list)
        names.emplace_back(name.Ptr());
    return names;
}

std::vector<std::u16string> Names(const CItemList& list)
{
    std::vector<std::u16string> names;
    for (const CItem* item : list)
        names.emplace_back(item->GetName().Ptr());
    return names;
}

// A new tree already has a root, but the root itself is not written: with no groups below it, only
// the outer element appears.
TEST(PageGroupTree, NewTreeWritesEmptyGroupPages)
{
    CPageGroupTree tree;
    ASSERT_NE(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetRoot()->GetFirstChild(), nullptr);
    tree.BuildXml(true);
    EXPECT_EQ(NObj::Testing::Text(tree.GetXml()), u"\n<GroupPages>\n</GroupPages>");
}

// Clear removes even the root, so the first page added must create both the root and the general
// group. The second page has to find that group again, hence the check that it has no sibling.
TEST(PageGroupTree, GeneralSubformOnClearedTreeMakesRootAndGroup)
{
    CPageGroupTree tree;
    tree.Clear();
    EXPECT_EQ(tree.GetRoot(), nullptr);
    tree.AddPageToGeneralSubform(u"P1");
    tree.AddPageToGeneralSubform(u"P2");
    ASSERT_NE(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetRoot()->GetName(), u"Root");
    const CItem* general = tree.GetRoot()->GetFirstChild();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->GetName(), MSG_QW_GENERAL_SUBFORM_TITLE.UnicodeStr());
    EXPECT_EQ(general->NextSibling(), nullptr);
    EXPECT_EQ(Names(general->GetPageNames()), (std::vector<std::u16string>{u"P1", u"P2"}));
}

// The group is chosen by position, not by its title: page 3 joins A, although A does not bear the
// general subform's name.
TEST(PageGroupTree, GeneralSubformGoesToTheFirstGroup)
{
    CPageGroupTree tree;
    tree.AddTopItem(Group(u"A", {u"1"}));
    tree.AddTopItem(Group(u"B", {u"2"}));
    tree.AddPageToGeneralSubform(u"3");
    EXPECT_EQ(Names(tree.GetRoot()->GetFirstChild()->GetPageNames()), (std::vector<std::u16string>{u"1", u"3"}));
}

// A group with DefOccur 2 contributes its whole page run twice, giving B, C, B, C and not B, B, C,
// C. CollectPageNames ignores the occurrences, and a null item yields an empty list.
TEST(PageGroupTree, DefaultPageNamesRepeatGroups)
{
    CPageGroupTree tree;
    tree.GetRoot()->AddPageName(u"A");
    tree.AddTopItem(Group(u"G", {u"B", u"C"}, 2));
    CPageNameList all, defaults;
    CPageGroupTree::CollectPageNames(all, tree.GetRoot());
    CPageGroupTree::CollectDefaultPageNames(defaults, tree.GetRoot());
    EXPECT_EQ(Names(all), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(Names(defaults), (std::vector<std::u16string>{u"A", u"B", u"C", u"B", u"C"}));
    CPageNameList none;
    CPageGroupTree::CollectDefaultPageNames(none, nullptr);
    EXPECT_EQ(none.Size(), 0);
}

// With the recursive flag a group follows its own descendants, so Y comes before X. Without it
// only the direct children are listed. The starting item is in neither list.
TEST(PageGroupTree, ChildItemsListDescendantsBeforeTheirParent)
{
    CPageGroupTree tree;
    CItem* x = Group(u"X", {});
    x->AddChild(Group(u"Y", {}));
    tree.AddTopItem(x);
    tree.AddTopItem(Group(u"Z", {}));
    CItemList recursive, flat;
    CPageGroupTree::GetChildItems(tree.GetRoot(), recursive, true);
    CPageGroupTree::GetChildItems(tree.GetRoot(), flat, false);
    EXPECT_EQ(Names(recursive), (std::vector<std::u16string>{u"Y", u"X", u"Z"}));
    EXPECT_EQ(Names(flat), (std::vector<std::u16string>{u"X", u"Z"}));
}

// Page 2 sits in both Y and Z on purpose. Y is nested in X, which precedes Z, so a depth-first
// search must reach Y first.
TEST(PageGroupTree, FindsRenamesAndRemovesPagesDepthFirst)
{
    CPageGroupTree tree;
    CItem* x = Group(u"X", {u"1"});
    CItem* y = Group(u"Y", {u"2", u"3"});
    x->AddChild(y);
    tree.AddTopItem(x);
    tree.AddTopItem(Group(u"Z", {u"2"}));

    EXPECT_EQ(CPageGroupTree::FindGroupOfPage(tree.GetRoot(), u"2"), y);
    EXPECT_EQ(CPageGroupTree::FindGroupOfPage(tree.GetRoot(), u"9"), nullptr);
    EXPECT_EQ(CPageGroupTree::FindItem(tree.GetRoot(), u"Y"), y);
    // The search covers the given item's subtree only and does not climb to the parent.
    EXPECT_EQ(CPageGroupTree::FindItem(y, u"X"), nullptr);

    tree.RenamePage(u"3", u"3b");
    EXPECT_EQ(Names(y->GetPageNames()), (std::vector<std::u16string>{u"2", u"3b"}));
    // Only the first match goes: Y loses page 2 while Z keeps its own, as the full list below
    // confirms.
    tree.RemovePage(u"2");
    EXPECT_EQ(Names(y->GetPageNames()), (std::vector<std::u16string>{u"3b"}));
    tree.RemovePage(u"nobody");
    CPageNameList all;
    CPageGroupTree::CollectPageNames(all, tree.GetRoot());
    EXPECT_EQ(Names(all), (std::vector<std::u16string>{u"1", u"3b", u"2"}));

    // Renaming an unknown page is an internal error, whereas removing one, as above, passes
    // silently. FindItem also refuses a null start.
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { tree.RenamePage(u"nobody", u"x"); }));
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { CPageGroupTree::FindItem(nullptr, u"X"); }));
}

TEST(PageGroupTree, XmlIsExactAndEscaped)
{
    CPageGroupTree tree;
    CItem* outer = Group(u"A&B", {u"P<1>"}, 2);
    outer->SetMinOccur(0);
    outer->SetMaxOccur(5);
    outer->AddChild(Group(u"In", {}));
    tree.AddTopItem(outer);

    tree.BuildXml(true);
    const std::u16string groups = NObj::Testing::Text(tree.GetXml());
    EXPECT_EQ(groups,
              u"\n<GroupPages>"
              u"\n<Group Name=\"A&amp;B\" DefOccur=\"2\" MinOccur=\"0\" MaxOccur=\"5\">"
              u"\n<ListPages>\n<ListPage>P&lt;1&gt;</ListPage>\n</ListPages>"
              u"\n<Group Name=\"In\" DefOccur=\"1\" MinOccur=\"1\" MaxOccur=\"1\">"
              u"\n<ListPages>\n</ListPages>\n</Group>"
              u"\n</Group>"
              u"\n</GroupPages>");

    // DocumentPagesXml leaves out the three occurrence attributes and uses another outer element.
    // The names are escaped in the same way.
    const std::u16string names = u"\n<DocumentPages>"
                                 u"\n<Group Name=\"A&amp;B\">"
                                 u"\n<ListPages>\n<ListPage>P&lt;1&gt;</ListPage>\n</ListPages>"
                                 u"\n<Group Name=\"In\">\n<ListPages>\n</ListPages>\n</Group>"
                                 u"\n</Group>"
                                 u"\n</DocumentPages>";
    EXPECT_EQ(NObj::Testing::Text(tree.DocumentPagesXml()), names);
    // The cached document-page text keeps the occurrences, as stored trees
    // are read back from it.
    tree.BuildXml(false);
    // The opening line is 13 characters with its line break and the closing one 14. Cutting both
    // leaves the groups alone, which must match the other form exactly, occurrences included.
    EXPECT_EQ(NObj::Testing::Text(tree.GetXml()),
              u"\n<DocumentPages>" + groups.substr(13, groups.size() - 13 - 14) + u"\n</DocumentPages>");
}

TEST(PageGroupTree, CopyIsDeepAndKeepsTheText)
{
    CPageGroupTree tree;
    CItem* x = Group(u"X", {u"1"}, 3);
    x->AddChild(Group(u"Y", {u"2"}));
    tree.AddTopItem(x);
    tree.BuildXml(true);

    const CUnicodeString text = tree.GetXml();

    CPageGroupTree copy;
    copy = tree;
    // Clearing the source before the checks shows that the copy shares no items with it.
    tree.Clear();
    EXPECT_EQ(copy.GetXml(), text);
    CItemList items;
    CPageGroupTree::GetChildItems(copy.GetRoot(), items, true);
    EXPECT_EQ(Names(items), (std::vector<std::u16string>{u"Y", u"X"}));
    EXPECT_EQ(items[1]->GetDefOccur(), 3);
    EXPECT_EQ(Names(items[0]->GetPageNames()), (std::vector<std::u16string>{u"2"}));

    // Assigning from a cleared tree must give a null root and an empty text, not a fresh root.
    CPageGroupTree fromCleared;
    fromCleared = tree;
    EXPECT_EQ(fromCleared.GetRoot(), nullptr);
    EXPECT_TRUE(fromCleared.GetXml().IsEmpty());
}

TEST(PageGroupTree, ArchiveHoldsOnlyTheText)
{
    CPageGroupTree tree;
    tree.AddTopItem(Group(u"X", {u"1"}));
    tree.BuildXml(true);
    const CArchiveBytes bytes = StoreToBytes([&](NObj::CArchive& ar) { tree.Serialize(ar); });
    CPageGroupTree back;
    LoadFromBytes(bytes, [&](NObj::CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetXml(), tree.GetXml());
    // Loading restores the text but no groups, so the items have to be built from the text before
    // they can be used.
    EXPECT_EQ(back.GetRoot()->GetFirstChild(), nullptr);
}

} // namespace
