// The unification: another data file of the open form merged into the
// document, its pages and subforms added to the page tree.

#include "PaperlyDoc.h"

#include "DocumentPageTree.h"
#include "DocumentRules.h"
#include "PageTreeModel.h"

#include "QWDataParser.h"

using NObj::CUnicodeString;

namespace {

// The subform a group goes under: the first below the first top-level item
// named as the group's parent, else that top-level item; none for a group
// at the top.
CPageTreeItem* PlaceOfGroup(const CPageTreeModel& tree, const CItem* groups, const CItem* group)
{
    const CItem* parent = group->Parent();
    CPageTreeItem* first = tree.GetFirstItem();
    if (!parent || parent == groups || !first)
        return nullptr;
    CPageTreeItems subforms;
    tree.CollectSubformItems(first, subforms, true);
    for (CPageTreeItem* subform : subforms)
        if (subform->record.name == parent->GetName())
            return subform;
    return first;
}

// Pages added one by one have no item yet: each gets the subform of its
// definition's group, and the pages then follow the tree.
void PlaceAddedPages(CFormFile& form, CPageTreeModel& tree)
{
    const CItem* groups = form.GetGroupTree().GetRoot();
    if (!groups || int(tree.PageItemsInTreeOrder().size()) >= GetPageCount(form))
        return;
    for (int i = 0; i < GetPageCount(form); ++i) {
        // Titles are the labels the tree shows.
        if (tree.FindItemByLabel(GetPageTitle(form, i)))
            continue;
        const CPageDef& pageDef = form.GetPageDefs()[form.GetDocumentPages()[i].GetPageDefIndex()];
        if (const CItem* group = CPageGroupTree::FindGroupOfPage(groups, pageDef.GetName())) {
            tree.InsertGroupOnly(PlaceOfGroup(tree, groups, group), group);
            // The group's other pages find their items now.
            tree.NumberInstanceLabels();
        }
    }
    form.SetModified();
    CPageGroupTree stored;
    tree.ExportToGroupTree(stored);
    form.SetDocumentPageTree(stored);
    ReorderPagesByTree(form);
}

} // namespace

bool CPaperlyDoc::MergeData(const CUnicodeString& path)
{
    CFormFile& form = GetFormFile();
    const CPageGroupTree kept = form.GetDocumentPageTree();
    IContainerView* container = GetContainerView();
    CPageTreeModel* tree = container ? &container->GetPageTree() : nullptr;
    bool merged = false;
    const bool read = importFrame([&](CQWDataParser& reader) {
        CPageGroupTree shown;
        if (tree)
            tree->ExportToGroupTree(shown);
        form.SetDocumentPageTree(tree ? shown : kept);
        int mergeKind = 0;
        merged = reader.AppendData(path, form, mergeKind) == 1;
        if (merged && mergeKind == 1 && tree)
            PlaceAddedPages(form, *tree);
    });
    // A refused or failed merge leaves the tree it found.
    if (!read || !merged)
        form.SetDocumentPageTree(kept);
    if (form.GetDocumentPageTree().GetRoot())
        CDocumentCore::Views().BuildPageTreeFromDocumentTree();
    if (container)
        container->RefreshErrorList();
    return read && merged;
}
