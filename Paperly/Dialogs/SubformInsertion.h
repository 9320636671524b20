#pragma once
// Adding a copy of a subform while filling in: which subforms may be added
// under the page tree's selection, how many are there already, and the
// insertion itself into the tree and the document's pages.

#include "PageGroupTree.h"

#include "UnicodeString.h"

class CFormFile;
class CPageTreeItem;
class CPageTreeModel;

class CSubformInsertion {
public:
    CSubformInsertion(CFormFile& form, CPageTreeModel& tree);

    // The selected subform, or the subform of the selected page; none when
    // nothing is selected.
    CPageTreeItem* Target() const { return m_target; }
    // The target's direct child groups, in definition order.
    const CItemList& Subforms() const { return m_subforms; }
    // Instances of subform i below the target, subforms searched recursively.
    int Existing(int i) const;
    bool CanInsert(int i) const;
    // "Subform '%0'. ... You can add: %2."
    NObj::CUnicodeString InfoText(int i) const;
    // Inserts subform i below the target, with each child as often as its
    // default occurrence; appends its pages to the document, runs
    // "OnAddPage" for each and puts the pages into tree order. A target
    // counted more often than its maxima allow is an internal error and
    // nothing is inserted.
    void Insert(int i);

private:
    CFormFile& m_form;
    CPageTreeModel& m_tree;
    CPageTreeItem* m_target = nullptr;
    CItemList m_subforms;
};
