/*
 * Builds and edits a tree of subform and page items under one root item, and turns it back into a
 * group tree. Building walks the group definitions recursively, with a repeat function deciding
 * how many instances a child group gets, and new items enter through insertAt, which hands them to
 * their parent's child vector. Lookups go through recursive helpers that take a match function.
 * The selected, dragged and drop target items are raw pointers into the tree, so deletion has to
 * clear them first. Labels and page numbers are derived data, stale after a copy until
 * NumberInstanceLabels runs.
 */
#include "PageTreeModel.h"

#include "FormFile.h"
#include "ViewMessages.h"

#include "ERRORS.h"

using NObj::CUnicodeString;

// Uses m_parent and not Parent(), so top-level items, whose parent is the root, have siblings too.
// The index is searched anew on each call, so a walk over n siblings takes on the order of n * n
// steps.
CPageTreeItem* CPageTreeItem::NextSibling() const
{
    if (!m_parent)
        return nullptr;
    const int i = IndexInParent() + 1;
    return i < m_parent->ChildCount() ? m_parent->Child(i) : nullptr;
}

CPageTreeItem* CPageTreeItem::PreviousSibling() const
{
    if (!m_parent)
        return nullptr;
    const int i = IndexInParent() - 1;
    return i >= 0 ? m_parent->Child(i) : nullptr;
}

// Found by comparing addresses, as items do not store their position; insertions and removals
// therefore have no index to update. An item without a parent gives -1.
int CPageTreeItem::IndexInParent() const
{
    if (!m_parent)
        return -1;
    for (int i = 0; i < m_parent->ChildCount(); ++i)
        if (m_parent->Child(i) == this)
            return i;
    return -1;
}

namespace {

// A plain function, so that it can be passed to build as the repeat pointer.
int DefaultOccurrence(const CItem* group)
{
    return group->GetDefOccur();
}

int MinimumOccurrence(const CItem* group)
{
    return group->GetMinOccur();
}

// An item counts as inside itself. The walk goes up through Parent(), so the item must still be
// attached when this is asked.
bool IsIn(const CPageTreeItem* item, const CPageTreeItem* top)
{
    for (; item; item = item->Parent())
        if (item == top)
            return true;
    return false;
}

// The last of the run of same-named siblings that starts at item.
CPageTreeItem* EndOfRun(CPageTreeItem* item)
{
    while (CPageTreeItem* next = item->NextSibling()) {
        // Only adjacent siblings belong to the run: from the first item of A A B A the result is
        // the second A, not the last.
        if (!(next->record.name == item->record.name))
            break;
        item = next;
    }
    return item;
}

// Counts the leading pages only. Pages stand before subforms among an item's children, so the
// result is also the position just after the last page.
int PageChildren(const CPageTreeItem* item)
{
    int n = 0;
    while (n < item->ChildCount() && !item->Child(n)->record.subform)
        ++n;
    return n;
}

// Appends in post-order, a child's descendants before the child itself; AddInstances depends on
// this. The item passed in is not tested, and the list is not cleared.
template <class Match>
void Collect(const CPageTreeItem* item, CPageTreeItems& list, bool recursive, Match match)
{
    for (int i = 0; i < item->ChildCount(); ++i) {
        CPageTreeItem* child = item->Child(i);
        if (recursive)
            Collect(child, list, true, match);
        if (match(child))
            list.push_back(child);
    }
}

// Searches in pre-order, a child before its descendants, so the first hit may differ from the
// first entry Collect would give. The start item itself is never a result.
template <class Match>
CPageTreeItem* FindBelow(const CPageTreeItem* start, Match match)
{
    for (int i = 0; i < start->ChildCount(); ++i) {
        CPageTreeItem* child = start->Child(i);
        if (match(child))
            return child;
        if (CPageTreeItem* found = FindBelow(child, match))
            return found;
    }
    return nullptr;
}

// A page's occurrences: the products over the subforms above it.
void SetPageOccurrences(CPageTreeRecord& page, const CPageTreeItem* parent)
{
    // Starts from 1 and multiplies upwards: a page in a subform with maximum 3, itself inside one
    // with maximum 2, gets 3 * 2 = 6. A factor of 0 anywhere above makes the product 0.
    page.minOccur = page.maxOccur = page.defOccur = 1;
    for (const CPageTreeItem* p = parent; p; p = p->Parent())
        if (p->record.subform) {
            page.minOccur *= p->record.minOccur;
            page.maxOccur *= p->record.maxOccur;
            page.defOccur *= p->record.defOccur;
        }
}

// Under each item its pages, then the subforms' contents.
void PagesInTreeOrder(const CPageTreeItem* item, CPageTreeItems& pages)
{
    // Two passes, since an item's own pages come before those of its subforms: with page p1 and
    // subform S holding p2, the order is p1, p2. Page numbering follows this order.
    for (int i = 0; i < item->ChildCount(); ++i)
        if (!item->Child(i)->record.subform)
            pages.push_back(item->Child(i));
    for (int i = 0; i < item->ChildCount(); ++i)
        if (item->Child(i)->record.subform)
            PagesInTreeOrder(item->Child(i), pages);
}

} // namespace

CPageTreeModel::CPageTreeModel()
{
    // The flag makes Parent() answer null for top-level items, so upward walks stop there and the
    // root does not reach callers as a parent.
    m_root.m_isRoot = true;
}

// ---- building

void CPageTreeModel::BuildFromGroupTree(const CPageGroupTree& tree)
{
    // The repeat function gives 1 for every group, whatever its occurrences. The numbering follows
    // as a separate pass once the tree stands, so it also renumbers pages that were there before.
    build(tree, [](const CItem*) { return 1; }, nullptr);
    int n = 0;
    for (CPageTreeItem* page : PageItemsInTreeOrder())
        page->record.pageIndex = n++;
}

void CPageTreeModel::BuildWithDefaultOccurrences(const CPageGroupTree& tree, int* pageCounter)
{
    // A counter below 0 is treated like none: it stays unchanged and the new pages keep the index
    // -1.
    build(tree, DefaultOccurrence, pageCounter && *pageCounter >= 0 ? pageCounter : nullptr);
}

void CPageTreeModel::BuildWithMinimumOccurrences(const CPageGroupTree& tree)
{
    build(tree, MinimumOccurrence, nullptr);
}

void CPageTreeModel::build(const CPageGroupTree& tree, int (*repeat)(const CItem*), int* pageCounter)
{
    // The group tree's root is only a container; its first child becomes the top item. Other
    // children of that root are not built.
    const CItem* top = tree.GetRoot() ? tree.GetRoot()->GetFirstChild() : nullptr;
    if (!top)
        return;
    buildGroup(nullptr, top, repeat, pageCounter);
    // A build inserts its top item at position 0, so the first item is the one just built, even
    // when older items follow it.
    if (CPageTreeItem* first = GetFirstItem())
        first->expanded = true;
}

// The group itself is placed once; repeat is asked only for its children, so the top group's own
// occurrences have no effect here. A child with 0 repeats is left out with everything below it.
// With 2 repeats its whole subtree is built twice, and insertSubform puts the second instance
// behind the first.
void CPageTreeModel::buildGroup(CPageTreeItem* parent, const CItem* group, int (*repeat)(const CItem*),
                                int* pageCounter)
{
    CPageTreeItem* item = insertSubform(parent, group, pageCounter);
    for (const CItem* child = group->GetFirstChild(); child; child = child->NextSibling())
        for (int n = repeat(child); n > 0; --n)
            buildGroup(item, child, repeat, pageCounter);
}

int CPageTreeModel::BuildGroupWithMinimumOccurrences(CPageTreeItem* place, const CItem* group,
                                                     std::vector<const CItem*>& remaining)
{
    int taken = 0;
    // A std::function and not a plain lambda, because the body has to call itself by name.
    std::function<void(CPageTreeItem*, const CItem*)> placeGroup = [&](CPageTreeItem* parent, const CItem* g) {
        CPageTreeItem* item = InsertSubformItem(parent, g);
        // Groups are matched by address, and one entry is removed per placed instance. A group
        // placed 3 times but listed once in remaining adds 1 to taken. The loop must end after the
        // erase, which invalidates the iterator.
        for (auto it = remaining.begin(); it != remaining.end(); ++it)
            if (*it == g) {
                remaining.erase(it);
                ++taken;
                break;
            }
        for (const CItem* child = g->GetFirstChild(); child; child = child->NextSibling())
            for (int n = child->GetMinOccur(); n > 0; --n)
                placeGroup(item, child);
    };
    placeGroup(place, group);
    return taken;
}

// ---- insertion

CPageTreeItem* CPageTreeModel::InsertSubformItem(CPageTreeItem* parent, const CItem* group)
{
    return insertSubform(parent, group, nullptr);
}

CPageTreeItem* CPageTreeModel::InsertGroupOnly(CPageTreeItem* parent, const CItem* group)
{
    // The subform item comes with its pages; its child groups stay out.
    return insertSubform(parent, group, nullptr);
}

CPageTreeItem* CPageTreeModel::insertSubform(CPageTreeItem* parent, const CItem* group, int* pageCounter)
{
    if (!NOBJ_ASSERT(group != nullptr))
        return nullptr;
    // Without a parent the item goes first among the top-level items.
    int position = 0;
    if (parent) {
        // Instances keep the order of the group definitions. Group names are
        // unique, so an instance under the parent is one of its children.
        auto lastOfRun = [&](const CUnicodeString& name) -> CPageTreeItem* {
            for (int i = 0; i < parent->ChildCount(); ++i)
                if (parent->Child(i)->record.subform && parent->Child(i)->record.name == name)
                    return EndOfRun(parent->Child(i));
            return nullptr;
        };
        // The new instance goes behind the last one of its own group. If there is none, the
        // earlier groups are tried from the nearest backwards, and failing those it follows the
        // parent's pages. With groups A, B, C and children page, A, A, C, a new B finds the second
        // A at index 2 and goes to position 3.
        CPageTreeItem* after = lastOfRun(group->GetName());
        for (const CItem* earlier = group->PreviousSibling(); !after && earlier; earlier = earlier->PreviousSibling())
            after = lastOfRun(earlier->GetName());
        position = after ? after->IndexInParent() + 1 : PageChildren(parent);
    }
    auto item = std::make_unique<CPageTreeItem>();
    item->record = {group->GetName(), group->GetMinOccur(), group->GetMaxOccur(), group->GetDefOccur(), true, -1};
    item->label = group->GetName();
    // The subform has to be in the tree before its pages are added, since their occurrences are
    // multiplied over the parents above them.
    CPageTreeItem* inserted = insertAt(parentOrRoot(parent), position, std::move(item));
    for (const CUnicodeString& page : group->GetPageNames())
        insertPage(inserted, page, pageCounter);
    return inserted;
}

CPageTreeItem* CPageTreeModel::InsertPageItem(CPageTreeItem* item, const CUnicodeString& pageName)
{
    return insertPage(item, pageName, nullptr);
}

// The item may be a subform or a page. For a page, m_parent is used so that one at the top level
// works too, its parent then being the root, which adds no factor to the occurrences.
CPageTreeItem* CPageTreeModel::insertPage(CPageTreeItem* item, const CUnicodeString& name, int* pageCounter)
{
    if (!NOBJ_ASSERT(item != nullptr))
        return nullptr;
    CPageTreeItem* parent = item->record.subform ? item : item->m_parent;
    const int position = item->record.subform ? PageChildren(item) : item->IndexInParent();
    auto page = std::make_unique<CPageTreeItem>();
    // The page takes the counter's present value before the counter goes up: a counter at 4
    // numbers this page 4 and leaves 5 for the next.
    page->record = {name, 1, 1, 1, false, pageCounter ? (*pageCounter)++ : -1};
    SetPageOccurrences(page->record, parent);
    page->label = name;
    return insertAt(parent, position, std::move(page));
}

// Position must lie between 0 and the parent's child count, and parent must not be null; callers
// with an optional parent go through parentOrRoot. The raw pointer is read before the move empties
// the unique_ptr.
CPageTreeItem* CPageTreeModel::insertAt(CPageTreeItem* parent, int position, std::unique_ptr<CPageTreeItem> item)
{
    item->m_parent = parent;
    CPageTreeItem* raw = item.get();
    parent->m_children.insert(parent->m_children.begin() + position, std::move(item));
    return raw;
}

// Detaches the item without destroying it, so pointers to it and its subtree stay valid while the
// caller holds the result. The item must have a parent. Later siblings move down by one: of A, B,
// C, taking A changes C's index from 2 to 1, so a target index has to be read after the take.
std::unique_ptr<CPageTreeItem> CPageTreeModel::take(CPageTreeItem* item)
{
    CPageTreeItem* parent = item->m_parent;
    const int i = item->IndexInParent();
    std::unique_ptr<CPageTreeItem> taken = std::move(parent->m_children[size_t(i)]);
    parent->m_children.erase(parent->m_children.begin() + i);
    taken->m_parent = nullptr;
    return taken;
}

// Copies the subtree with its labels and page indexes unchanged. The topmost copy has no parent
// until insertAt sets one; the children get theirs here.
std::unique_ptr<CPageTreeItem> CPageTreeModel::copyOf(const CPageTreeItem* item)
{
    auto copy = std::make_unique<CPageTreeItem>();
    copy->record = item->record;
    copy->label = item->label;
    copy->expanded = item->expanded;
    for (int i = 0; i < item->ChildCount(); ++i) {
        std::unique_ptr<CPageTreeItem> child = copyOf(item->Child(i));
        child->m_parent = copy.get();
        copy->m_children.push_back(std::move(child));
    }
    return copy;
}

CPageTreeItem* CPageTreeModel::InsertItemCopy(CPageTreeItem* parent, CPageTreeItem* item)
{
    if (!NOBJ_ASSERT(item != nullptr))
        return nullptr;
    CPageTreeItem* under = parentOrRoot(parent);
    // Directly behind the original when it already is a child of that parent; under another parent
    // the copy goes last.
    const int position = item->m_parent == under ? item->IndexInParent() + 1 : under->ChildCount();
    CPageTreeItem* copy = insertAt(under, position, copyOf(item));
    m_selected = copy;
    m_modified = true;
    return copy;
}

bool CPageTreeModel::AddInstances(CPageTreeItem* item)
{
    // A null or top-level item means filling everything below it, not copying the item itself.
    if (!item || !item->Parent()) {
        CPageTreeItems subforms;
        CollectSubformItems(parentOrRoot(item), subforms, true);
        // Inner subforms first, so that the copies of their parents hold all
        // their instances.
        for (CPageTreeItem* subform : subforms)
            for (int n = subform->record.defOccur - 1; n > 0; --n)
                InsertItemCopy(subform->Parent(), subform);
        NumberInstanceLabels();
        return true;
    }
    // Counts through the whole subtree of the parent, the item included. With a maximum of 3, two
    // instances allow a copy; three allow none and the result is false.
    int count = 0;
    CountItemsNamed(item->m_parent, count, true, item->record.name);
    const bool room = count < item->record.maxOccur;
    if (room)
        InsertItemCopy(item->Parent(), item);
    NumberInstanceLabels();
    return room;
}

// ---- queries

CPageTreeItem* CPageTreeModel::GetParentItem(const CPageTreeItem* item) const
{
    return NOBJ_ASSERT(item != nullptr) ? item->Parent() : nullptr;
}

bool CPageTreeModel::IsSubformItem(const CPageTreeItem* item) const
{
    return NOBJ_ASSERT(item != nullptr) && item->record.subform;
}

CUnicodeString CPageTreeModel::GetItemName(const CPageTreeItem* item) const
{
    return NOBJ_ASSERT(item != nullptr) ? item->record.name : CUnicodeString();
}

int CPageTreeModel::GetMinOccur(const CPageTreeItem* item) const
{
    return NOBJ_ASSERT(item != nullptr) ? item->record.minOccur : 0;
}

int CPageTreeModel::GetMaxOccur(const CPageTreeItem* item) const
{
    return NOBJ_ASSERT(item != nullptr) ? item->record.maxOccur : 0;
}

int CPageTreeModel::GetDefOccur(const CPageTreeItem* item) const
{
    return NOBJ_ASSERT(item != nullptr) ? item->record.defOccur : 0;
}

int CPageTreeModel::GetPageIndex(const CPageTreeItem* item) const
{
    return NOBJ_ASSERT(item != nullptr) ? item->record.pageIndex : -1;
}

// Recursive takes the first page in pre-order, at any depth; otherwise only direct children count,
// and a subform holding nothing but subforms gives null.
CPageTreeItem* CPageTreeModel::FindFirstPageItem(CPageTreeItem* item, bool recursive) const
{
    if (!NOBJ_ASSERT(item != nullptr))
        return nullptr;
    if (!item->record.subform)
        return item;
    auto isPage = [](const CPageTreeItem* i) { return !i->record.subform; };
    if (recursive)
        return FindBelow(item, isPage);
    for (int i = 0; i < item->ChildCount(); ++i)
        if (isPage(item->Child(i)))
            return item->Child(i);
    return nullptr;
}

void CPageTreeModel::CollectPageItems(CPageTreeItem* item, CPageTreeItems& list, bool recursive) const
{
    if (NOBJ_ASSERT(item != nullptr))
        Collect(item, list, recursive, [](const CPageTreeItem* i) { return !i->record.subform; });
}

void CPageTreeModel::CollectSubformItems(CPageTreeItem* item, CPageTreeItems& list, bool recursive) const
{
    if (NOBJ_ASSERT(item != nullptr))
        Collect(item, list, recursive, [](const CPageTreeItem* i) { return i->record.subform; });
}

void CPageTreeModel::CollectAllItems(CPageTreeItem* item, CPageTreeItems& list, bool recursive) const
{
    if (NOBJ_ASSERT(item != nullptr))
        Collect(item, list, recursive, [](const CPageTreeItem*) { return true; });
}

// Adds to the counter without resetting it, so callers start it at 0. The item itself is not
// counted.
void CPageTreeModel::CountItemsNamed(const CPageTreeItem* item, int& counter, bool recursive,
                                     const CUnicodeString& name) const
{
    if (!NOBJ_ASSERT(item != nullptr))
        return;
    for (int i = 0; i < item->ChildCount(); ++i) {
        const CPageTreeItem* child = item->Child(i);
        if (name.IsEmpty() || child->record.name == name)
            ++counter;
        if (recursive)
            CountItemsNamed(child, counter, true, name);
    }
}

int CPageTreeModel::countNamedChildren(const CPageTreeItem* parent, const CUnicodeString& name) const
{
    int count = 0;
    CountItemsNamed(parent, count, false, name);
    return count;
}

CPageTreeItem* CPageTreeModel::FindItemByName(const CUnicodeString& name, CPageTreeItem* start) const
{
    return FindBelow(parentOrRoot(start), [&](const CPageTreeItem* i) { return i->record.name == name; });
}

CPageTreeItem* CPageTreeModel::FindItemByLabel(const CUnicodeString& label, CPageTreeItem* start) const
{
    return FindBelow(parentOrRoot(start), [&](const CPageTreeItem* i) { return i->label == label; });
}

CPageTreeItem* CPageTreeModel::FindItemByPageIndex(int index, CPageTreeItem* start) const
{
    return FindBelow(parentOrRoot(start), [&](const CPageTreeItem* i) { return i->record.pageIndex == index; });
}

// Compares names only, not the kind of item, and returns the end of the first run. The fallback is
// the last child, so a non-null result does not mean that the name was found.
CPageTreeItem* CPageTreeModel::FindLastNamedChild(CPageTreeItem* item, const CUnicodeString& name) const
{
    if (!NOBJ_ASSERT(item != nullptr))
        return nullptr;
    for (int i = 0; i < item->ChildCount(); ++i)
        if (item->Child(i)->record.name == name)
            return EndOfRun(item->Child(i));
    return item->LastChild();
}

CPageTreeItems CPageTreeModel::PageItemsInTreeOrder() const
{
    CPageTreeItems pages;
    PagesInTreeOrder(&m_root, pages);
    return pages;
}

// ---- selection and labels

void CPageTreeModel::SelectItemByName(const CUnicodeString& name)
{
    if (CPageTreeItem* item = FindItemByName(name))
        SelectItem(item);
}

void CPageTreeModel::SelectItemByPageIndex(int index)
{
    if (CPageTreeItem* item = FindItemByPageIndex(index))
        SelectItem(item);
}

// Names are grouped over the whole tree and not per parent, so instances under different parents
// share one count. The order is that of Collect, descendants first.
void CPageTreeModel::NumberInstanceLabels()
{
    CPageTreeItems all;
    CollectAllItems(&m_root, all, true);
    std::vector<bool> done(all.size(), false);
    // The first item of a name stands for its group; the others are marked done so that they do
    // not start a group of their own. Three items named A become A (1), A (2) and A (3).
    for (size_t r = 0; r < all.size(); ++r) {
        if (done[r])
            continue;
        CPageTreeItem* representative = all[r];
        const CUnicodeString& name = representative->record.name;
        int k = 1;
        for (size_t i = r + 1; i < all.size(); ++i)
            if (all[i]->record.name == name) {
                done[i] = true;
                all[i]->label = name + u" (" + NObj::UnicodeStr(++k) + u")";
            }
        // A single item also gets its (1) when its maximum allows more: one A with maximum 5 reads
        // A (1).
        if (k > 1 || representative->record.maxOccur > 1)
            representative->label = name + u" (1)";
    }
    // Pages are numbered again from 0, which replaces the duplicate indexes that copied pages
    // carry.
    int n = 0;
    for (CPageTreeItem* page : PageItemsInTreeOrder())
        page->record.pageIndex = n++;
}

// ---- editing

CPageTreeItem* CPageTreeModel::NewSubform()
{
    m_modified = true;
    CPageTreeItem* target = m_selected ? m_selected : GetFirstItem();
    if (target && !target->record.subform && target->Parent())
        target = target->Parent();
    CUnicodeString name;
    // Takes the first free number, so gaps are filled: with 1 and 3 in use the new subform gets 2.
    // The search covers the whole tree, as names must be unique in it.
    for (int n = 1; n <= 9998; ++n) {
        const CUnicodeString candidate = MSG_QW_SUBFORM_TITLE.SubstParam(NObj::UnicodeStr(n));
        if (!FindItemByName(candidate)) {
            name = candidate;
            break;
        }
    }
    auto item = std::make_unique<CPageTreeItem>();
    item->record = {name, 1, 1, 1, true, -1};
    item->label = name;
    CPageTreeItem* under = parentOrRoot(target);
    CPageTreeItem* added = insertAt(under, under->ChildCount(), std::move(item));
    // The selection comes before StartRename, because CanRename looks at the selected item.
    SelectItem(added);
    StartRename();
    return added;
}

bool CPageTreeModel::CanRename() const
{
    return m_selected && !m_readOnly && m_selected->record.subform;
}

bool CPageTreeModel::StartRename()
{
    if (!CanRename())
        return false;
    // The flag is raised when the edit starts; EndRename does not set it.
    m_modified = true;
    return true;
}

bool CPageTreeModel::EndRename(CPageTreeItem* item, const CUnicodeString* text)
{
    if (!text || !item || m_readOnly || !item->record.subform)
        return false;
    CUnicodeString typed = *text;
    typed.Trim();
    // The comparison is with the label, which may carry a suffix, and not with the name. Unchanged
    // text ends the edit without a message.
    CUnicodeString current = item->label;
    current.Trim();
    if (typed == current)
        return false;
    if (typed.IsEmpty()) {
        NObj::MessageBoxW(MSG_QW_BAD_SUBFORM_NAME, NObj::mbOk | NObj::mbIconExclamation);
        return false;
    }
    // Looks through the whole tree, the item itself included, so typing A for an item labelled A
    // (1) is refused as an existing name.
    if (FindItemByName(typed)) {
        NObj::MessageBoxW(MSG_QW_SUBFORM_ALREADY_EXIST, NObj::mbOk | NObj::mbIconExclamation);
        return false;
    }
    // The name is stored trimmed and the occurrences are kept, while the label takes the text
    // exactly as typed.
    item->record = {typed, item->record.minOccur, item->record.maxOccur, item->record.defOccur, true, -1};
    item->label = *text;
    return true;
}

bool CPageTreeModel::CanDeleteSubform(CPageTreeItem* item) const
{
    if (!item || m_readOnly || !item->record.subform)
        return false;
    auto isPage = [](const CPageTreeItem* i) { return !i->record.subform; };
    CPageTreeItems all;
    CPageTreeItems below;
    Collect(&m_root, all, true, isPage);
    Collect(item, below, true, isPage);
    // Some page must remain outside the subform: with 3 pages in the tree, a subform holding 2 may
    // go, one holding all 3 may not. A tree without pages compares 0 with 0 and is refused as
    // well.
    if (below.size() < all.size())
        return true;
    NObj::MessageBoxW(MSG_QW_FILE_MUST_HAVE_ONE_PAGE_AT_LEAST, NObj::mbOk | NObj::mbIconExclamation);
    return false;
}

bool CPageTreeModel::DeleteSelectedSubform()
{
    CPageTreeItem* item = m_selected;
    if (!CanDeleteSubform(item))
        return false;
    // The first top-level item stays in place. The result is still true, so the key handler
    // reports no refusal.
    if (item == GetFirstItem())
        return true;
    // The replacement is looked up while the item is still attached: previous sibling, next
    // sibling, then parent. None of them lies in the item's subtree, so the new selection survives
    // the deletion.
    CPageTreeItem* next = item->PreviousSibling();
    if (!next)
        next = item->NextSibling();
    if (!next)
        next = item->Parent();
    if (!next)
        next = GetFirstItem();
    SelectItem(next);
    DeleteItemTree(item);
    return true;
}

void CPageTreeModel::DeleteItemTree(CPageTreeItem* item)
{
    // Pointers into the doomed subtree are cleared while its parent links still exist, or they
    // would dangle. A drag may still be running afterwards with no dragged item, which Drop checks
    // for.
    for (CPageTreeItem** kept : {&m_selected, &m_dropTarget, &m_dragged})
        if (*kept && (!item || IsIn(*kept, item)))
            *kept = nullptr;
    // The unique_ptr that take returns is dropped at once, which destroys the item and its
    // subtree.
    if (item)
        take(item);
    else
        m_root.m_children.clear();
    m_modified = true;
}

bool CPageTreeModel::OnDeleteKey()
{
    // Outside the group editor the key does nothing and the result is true, so no beep follows.
    return m_mode != modeGroupEditor || DeleteSelectedSubform();
}

bool CPageTreeModel::OnRenameKey()
{
    return m_mode != modeGroupEditor || StartRename();
}

// ---- export

void CPageTreeModel::ExportToGroupTree(CPageGroupTree& tree)
{
    tree = CPageGroupTree();
    // Only the first top-level item is exported, matching build, which reads only the first group
    // below the root.
    if (CPageTreeItem* first = GetFirstItem())
        exportItem(first, tree.GetRoot());
    NumberInstanceLabels();
}

// A page becomes a name in its group's page list, a subform a group of its own. Instances are not
// merged: two items named A give two groups named A.
void CPageTreeModel::exportItem(CPageTreeItem* item, CItem* group)
{
    CPageTreeRecord& r = item->record;
    if (!r.subform) {
        group->AddPageName(r.name);
        CPageTreeRecord fresh{r.name, 1, 1, 1, false, r.pageIndex};
        // Computed afresh from the present parents, since moves and copies leave a page with the
        // products of its former place. Name and page index are kept.
        SetPageOccurrences(fresh, item->Parent());
        r = fresh;
        return;
    }
    CItem* node = new CItem;
    node->SetName(r.name);
    node->SetMinOccur(r.minOccur);
    node->SetMaxOccur(r.maxOccur);
    node->SetDefOccur(r.defOccur);
    group->AddChild(node);
    for (int i = 0; i < item->ChildCount(); ++i)
        exportItem(item->Child(i), node);
}
