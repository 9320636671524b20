#include "DocumentPageTree.h"

#include "DocumentRules.h"

#include "ERRORS.h"

#include <vector>

using NObj::CArray;
using NObj::CUnicodeString;

void StorePageTree(CFormFile& form, CPageTreeModel& tree)
{
    if (form.GetMode() == CFormFile::modeDefinition) {
        tree.DeleteItemTree(nullptr);
        tree.BuildWithDefaultOccurrences(form.GetGroupTree());
    }
    CPageGroupTree stored;
    tree.ExportToGroupTree(stored);
    form.SetDocumentPageTree(stored);
}

CPageTreeItem* FindSubformWithRoom(const CPageTreeModel& tree, const CItem* group)
{
    if (!NOBJ_ASSERT(group != nullptr && group->Parent() != nullptr) || !tree.GetFirstItem())
        return nullptr;
    CPageTreeItems subforms;
    tree.CollectSubformItems(tree.GetFirstItem(), subforms, true);
    for (CPageTreeItem* subform : subforms) {
        if (!(subform->record.name == group->Parent()->GetName()))
            continue;
        int count = 0;
        tree.CountItemsNamed(subform, count, true, group->GetName());
        if (count < group->GetMaxOccur())
            return subform;
    }
    return nullptr;
}

namespace {

// A chain of groups from the page's group up to a place that takes it,
// built there; the groups the chain build did not place go under an
// instance of their parent.
void GrowTreeFor(CPageTreeModel& tree, const CItem* group)
{
    CPageTreeItem* root = tree.GetFirstItem();
    if (CPageTreeItem* room = FindSubformWithRoom(tree, group)) {
        std::vector<const CItem*> none;
        tree.BuildGroupWithMinimumOccurrences(room, group, none);
        return;
    }
    std::vector<const CItem*> chain;
    const CItem* c = group;
    CPageTreeItem* place = nullptr;
    while (c && c->Parent()) {
        if (c->Parent()->GetName() == root->record.name) {
            place = root;
            break;
        }
        chain.push_back(c);
        if ((place = FindSubformWithRoom(tree, c)))
            break;
        c = c->Parent();
    }
    // A group tree whose groups do not lead to the top group gives no place.
    if (!place)
        return;
    tree.BuildGroupWithMinimumOccurrences(place, c, chain);
    for (int i = int(chain.size()) - 1; i >= 0;) {
        const CItem* g = chain[size_t(i)];
        // An instance with room first, so that no parent exceeds its maximum.
        CPageTreeItem* parent = FindSubformWithRoom(tree, g);
        if (!parent)
            parent = tree.FindItemByName(g->Parent()->GetName());
        const int taken = parent ? tree.BuildGroupWithMinimumOccurrences(parent, g, chain) : 0;
        i = std::min(i - (taken > 0 ? taken : 1), int(chain.size()) - 1);
    }
}

} // namespace

void RebuildPageTree(CFormFile& form, CPageTreeModel& tree)
{
    tree.DeleteItemTree(nullptr);
    tree.BuildWithMinimumOccurrences(form.GetGroupTree());
    tree.NumberInstanceLabels();
    const CItem* definitions = form.GetGroupTree().GetRoot();
    const CPageTreeItem* root = tree.GetFirstItem();
    for (int i = 0; definitions && root && i < form.GetDocumentPages().Size(); ++i) {
        if (tree.FindItemByLabel(GetPageTitle(form, i)))
            continue;
        const CPageDef& pageDef = form.GetPageDefs()[form.GetDocumentPages()[i].GetPageDefIndex()];
        const CItem* group = CPageGroupTree::FindGroupOfPage(definitions, pageDef.GetName());
        if (group && group->Parent() && !(group->GetName() == root->record.name))
            GrowTreeFor(tree, group);
        tree.NumberInstanceLabels();
    }

    CPageGroupTree stored;
    tree.ExportToGroupTree(stored);
    form.SetDocumentPageTree(stored);

    // Pages the tree names and the document lacks are made afresh.
    CPageNameList names;
    CPageGroupTree::CollectPageNames(names, form.GetDocumentPageTree().GetRoot());
    for (const CDocumentPage& page : form.GetDocumentPages()) {
        const CUnicodeString& name = form.GetPageDefs()[page.GetPageDefIndex()].GetName();
        for (int n = names.Size() - 1; n >= 0; --n)
            if (names[n] == name) {
                names.DeleteAt(n);
                break;
            }
    }
    for (const CUnicodeString& name : names)
        for (int d = 0; d < form.GetPageDefs().Size(); ++d)
            if (form.GetPageDefs()[d].GetName() == name)
                form.AddDocumentPage(d);
    ReorderPagesByTree(form);
}

void ReorderPagesByTree(CFormFile& form)
{
    form.ReorderDocumentPagesByTree(1);
}

bool RebuildDocumentPane(CPageTreeModel& tree, const CFormFile& form)
{
    tree.DeleteItemTree(nullptr);
    if (!form.GetDocumentPageTree().GetRoot() || form.GetMode() == CFormFile::modeDefinition)
        return false;
    tree.BuildFromGroupTree(form.GetDocumentPageTree());
    tree.NumberInstanceLabels();
    return true;
}

bool IsSubformCommandEnabled(int command, CPageTreeModel& tree, const CFormFile& form)
{
    // The current page by its index: a repeatable page's title is no item name.
    if (!tree.GetSelectedItem() && form.GetCurrentPage() != -1)
        tree.SelectItemByPageIndex(form.GetCurrentPage());
    CPageTreeItem* s = tree.GetSelectedItem();
    if (s && !s->record.subform)
        s = s->Parent();
    if (!s)
        return false;
    const bool first = s == tree.GetFirstItem();
    auto instances = [&] {
        int count = 0;
        tree.CountItemsNamed(s->Parent(), count, true, s->record.name);
        return count;
    };
    switch (command) {
    case 40209: { // "&Insert Subform..."
        CItem* root = form.GetGroupTree().GetRoot();
        const CItem* group = root ? CPageGroupTree::FindItem(root, s->record.name) : nullptr;
        return group && group->GetFirstChild();
    }
    case 40210: // "&Duplicate"
        return !first && s->Parent() && instances() < s->record.maxOccur;
    case 40211: // "D&elete"
        return !first && s->Parent() && s->record.minOccur < instances();
    case 40220: // "Move Down"
        return !first && tree.CanMoveSubform(s, false);
    case 40221: // "Move Up"
        return !first && tree.CanMoveSubform(s, true);
    default: return false;
    }
}

CArray<int> PageIndexesInTreeOrder(const CPageTreeModel& tree)
{
    CArray<int> order;
    for (const CPageTreeItem* page : tree.PageItemsInTreeOrder())
        order.Add(page->record.pageIndex);
    return order;
}

void ApplyTreeOrder(CFormFile& form, CPageTreeModel& tree)
{
    form.ReorderDocumentPages(0, PageIndexesInTreeOrder(tree), 1);
    tree.NumberInstanceLabels();
}

int SelectedDocumentPage(const CPageTreeModel& tree, int pageCount)
{
    CPageTreeItem* selected = tree.GetSelectedItem();
    CPageTreeItem* page = selected ? tree.FindFirstPageItem(selected, true) : nullptr;
    const int index = page ? page->record.pageIndex : -1;
    return index >= 0 && index < pageCount ? index : -1;
}
