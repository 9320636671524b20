#pragma once
// The tree of subforms and pages behind the page tree control: the document
// pane's subform instances with their pages (mode 2), and the form
// properties' group definitions (mode 1). The control mirrors the items and
// asks the model everything: building from a group tree and back, labels and
// page numbers, queries, renaming and deleting, drops and subform moves.

#include "PageGroupTree.h"

#include "UnicodeString.h"

#include <functional>
#include <memory>
#include <vector>

struct CPageTreeRecord {
    NObj::CUnicodeString name;
    // A subform's own occurrences; a page's are the products over the
    // subforms above it.
    int minOccur = 1;
    int maxOccur = 1;
    int defOccur = 1;
    bool subform = false;
    // The document page a page item stands for; -1 when not numbered.
    int pageIndex = -1;
};

class CPageTreeItem {
public:
    CPageTreeRecord record;
    // The name with its occurrence suffix, where names repeat.
    NObj::CUnicodeString label;
    bool expanded = false;

    // None for a top-level item.
    CPageTreeItem* Parent() const { return m_parent && !m_parent->m_isRoot ? m_parent : nullptr; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    CPageTreeItem* Child(int i) const { return m_children[size_t(i)].get(); }
    CPageTreeItem* FirstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    CPageTreeItem* LastChild() const { return m_children.empty() ? nullptr : m_children.back().get(); }
    CPageTreeItem* NextSibling() const;
    CPageTreeItem* PreviousSibling() const;
    int IndexInParent() const;

private:
    friend class CPageTreeModel;
    CPageTreeItem* m_parent = nullptr;
    bool m_isRoot = false;
    std::vector<std::unique_ptr<CPageTreeItem>> m_children;
};

using CPageTreeItems = std::vector<CPageTreeItem*>;

class CPageTreeModel {
public:
    enum TMode : int { modeGroupEditor = 1, modeDocumentPane = 2 };

    CPageTreeModel();
    CPageTreeModel(const CPageTreeModel&) = delete;
    CPageTreeModel& operator=(const CPageTreeModel&) = delete;

    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Told after a drop in the document pane and after a subform move, so
    // that the owner puts the pages into the new order.
    void SetTreeChangedNotice(std::function<void()> notice) { m_treeChanged = std::move(notice); }

    // ---- building (none deletes what is there)
    // Each group of the tree once; page items numbered 0, 1, 2, ...
    void BuildFromGroupTree(const CPageGroupTree& tree);
    // Each group as often as its default occurrence; with a counter of 0 or
    // more every page item takes the counter's value, which then goes up.
    void BuildWithDefaultOccurrences(const CPageGroupTree& tree, int* pageCounter = nullptr);
    // Each group as often as its minimum occurrence.
    void BuildWithMinimumOccurrences(const CPageGroupTree& tree);
    // The group once under place, its child groups by their minimum; every
    // group placed is taken out of remaining. The number taken out.
    int BuildGroupWithMinimumOccurrences(CPageTreeItem* place, const CItem* group,
                                         std::vector<const CItem*>& remaining);

    // ---- insertion and copies
    // The group's subform item at its place among the parent's children (none:
    // first at the top), then its page items.
    CPageTreeItem* InsertSubformItem(CPageTreeItem* parent, const CItem* group);
    // The subform item with its pages, without child groups.
    CPageTreeItem* InsertGroupOnly(CPageTreeItem* parent, const CItem* group);
    // Under a subform after its last page (first when it has none); at a page,
    // just before it.
    CPageTreeItem* InsertPageItem(CPageTreeItem* item, const NObj::CUnicodeString& pageName);
    // A copy of the item and its subtree right after it under parent; the
    // copy is selected.
    CPageTreeItem* InsertItemCopy(CPageTreeItem* parent, CPageTreeItem* item);
    // A top-level item: every subform gets its default number of instances;
    // any other: one more instance while the maximum allows. Labels are
    // renumbered; false when the maximum was reached.
    bool AddInstances(CPageTreeItem* item);

    // ---- queries (a missing item is an internal error where one is needed)
    CPageTreeItem* GetSelectedItem() const { return m_selected; }
    CPageTreeItem* GetFirstItem() const { return m_root.FirstChild(); }
    CPageTreeItem* GetParentItem(const CPageTreeItem* item) const;
    bool IsSubformItem(const CPageTreeItem* item) const;
    NObj::CUnicodeString GetItemName(const CPageTreeItem* item) const;
    int GetMinOccur(const CPageTreeItem* item) const;
    int GetMaxOccur(const CPageTreeItem* item) const;
    int GetDefOccur(const CPageTreeItem* item) const;
    int GetPageIndex(const CPageTreeItem* item) const;
    // The item itself when a page; else its first page child, or the first
    // page found depth first.
    CPageTreeItem* FindFirstPageItem(CPageTreeItem* item, bool recursive) const;
    // The children (recursive: the whole subtree, each child's descendants
    // before the child) that are pages, subforms, or all; appended.
    void CollectPageItems(CPageTreeItem* item, CPageTreeItems& list, bool recursive) const;
    void CollectSubformItems(CPageTreeItem* item, CPageTreeItems& list, bool recursive) const;
    void CollectAllItems(CPageTreeItem* item, CPageTreeItems& list, bool recursive) const;
    // Adds the children (recursive: the subtree) named so; an empty name
    // counts them all.
    void CountItemsNamed(const CPageTreeItem* item, int& counter, bool recursive,
                         const NObj::CUnicodeString& name) const;
    // The first item below start (none: the whole tree), depth first.
    CPageTreeItem* FindItemByName(const NObj::CUnicodeString& name, CPageTreeItem* start = nullptr) const;
    CPageTreeItem* FindItemByLabel(const NObj::CUnicodeString& label, CPageTreeItem* start = nullptr) const;
    CPageTreeItem* FindItemByPageIndex(int index, CPageTreeItem* start = nullptr) const;
    // Where a new item named so goes among the item's children: after the
    // first run of that name below it, else after its last child; none means
    // first (the item has no children).
    CPageTreeItem* FindLastNamedChild(CPageTreeItem* item, const NObj::CUnicodeString& name) const;
    // The page items in the order the tree shows them.
    CPageTreeItems PageItemsInTreeOrder() const;

    // ---- selection
    void SelectItem(CPageTreeItem* item) { m_selected = item; }
    void SelectItemByName(const NObj::CUnicodeString& name);
    void SelectItemByPageIndex(int index);

    // Labels with occurrence suffixes where a name repeats or may repeat, and
    // page items numbered in tree order.
    void NumberInstanceLabels();

    // ---- editing
    // A subform "Subform_n" with the lowest free n under the selected subform
    // (a page's parent; none selected: the first item), selected for renaming.
    CPageTreeItem* NewSubform();
    bool CanRename() const;
    // False (the control beeps) when renaming may not start.
    bool StartRename();
    // The end of a label edit with the typed text (none: cancelled). Blanks
    // around the text do not count; an empty or existing name is refused with
    // its message. True when the typed text becomes the label.
    bool EndRename(CPageTreeItem* item, const NObj::CUnicodeString* text);
    // A subform that holds fewer than all pages; the one-page message when it
    // holds them all.
    bool CanDeleteSubform(CPageTreeItem* item) const;
    // False (the control beeps) when the selected item may not be deleted.
    bool DeleteSelectedSubform();
    // The item and its subtree; none empties the tree.
    void DeleteItemTree(CPageTreeItem* item);
    // Delete and F2 in the group editor; false when the control should beep.
    bool OnDeleteKey();
    bool OnRenameKey();

    // ---- export
    // The groups of the tree with their occurrences and page lists; the page
    // items' occurrences are recomputed, the labels renumbered.
    void ExportToGroupTree(CPageGroupTree& tree);

    // ---- dragging, drops and subform moves
    bool IsDragging() const { return m_dragging; }
    CPageTreeItem* GetDraggedItem() const { return m_dragged; }
    CPageTreeItem* GetDropTarget() const { return m_dropTarget; }
    // Selects the item and starts dragging it when it may be dragged; a drag
    // already running is an internal error.
    bool BeginDrag(CPageTreeItem* item);
    // The cursor over the item: it becomes the drop target where it may.
    void DragOver(CPageTreeItem* item);
    // Ends the drag without dropping; an internal error when none runs.
    void CancelDrag();
    // Ends the drag and drops on the drop target, if any.
    void Drop();
    // The target the dragged item may be dropped on, or none.
    CPageTreeItem* CanDropOn(CPageTreeItem* target) const;
    void MoveSubform(CPageTreeItem* item, bool up);
    bool CanMoveSubform(CPageTreeItem* item, bool up) const;

private:
    CPageTreeItem* insertSubform(CPageTreeItem* parent, const CItem* group, int* pageCounter);
    void buildGroup(CPageTreeItem* parent, const CItem* group, int (*repeat)(const CItem*), int* pageCounter);
    void build(const CPageGroupTree& tree, int (*repeat)(const CItem*), int* pageCounter);
    CPageTreeItem* insertPage(CPageTreeItem* item, const NObj::CUnicodeString& name, int* pageCounter);
    // Inserts at position under parent and gives the item its parent.
    CPageTreeItem* insertAt(CPageTreeItem* parent, int position, std::unique_ptr<CPageTreeItem> item);
    std::unique_ptr<CPageTreeItem> take(CPageTreeItem* item);
    static std::unique_ptr<CPageTreeItem> copyOf(const CPageTreeItem* item);
    // Moves the item with its subtree to position under parent, selected.
    void moveTo(CPageTreeItem* item, CPageTreeItem* parent, int position);
    CPageTreeItem* parentOrRoot(CPageTreeItem* item) { return item ? item : &m_root; }
    const CPageTreeItem* parentOrRoot(const CPageTreeItem* item) const { return item ? item : &m_root; }
    int countNamedChildren(const CPageTreeItem* parent, const NObj::CUnicodeString& name) const;
    CPageTreeItem* dropTarget(CPageTreeItem* target, const CPageTreeItem* dragged) const;
    CPageTreeItem* moveTarget(CPageTreeItem* item, bool up) const;
    void notifyTreeChanged();
    void exportItem(CPageTreeItem* item, CItem* group);

    // The control's root: its children are the top-level items.
    CPageTreeItem m_root;
    int m_mode = modeGroupEditor;
    bool m_modified = false;
    bool m_readOnly = true;
    CPageTreeItem* m_selected = nullptr;
    CPageTreeItem* m_dropTarget = nullptr;
    CPageTreeItem* m_dragged = nullptr;
    bool m_dragging = false;
    std::function<void()> m_treeChanged;
};
