#pragma once
// The document keeps three things in step: the page tree, the form's
// document-page tree and the order of the document pages. Also the container
// view's answers that read the page tree.

#include "PageTreeModel.h"

#include "FormFile.h"

// The form's document-page tree made from the page tree; in design mode the
// page tree is refilled from the group definitions first.
void StorePageTree(CFormFile& form, CPageTreeModel& tree);

// After data came in: the page tree built from the group definitions by
// their minimum occurrences, grown until every document page has its item,
// stored as the document-page tree; groups without document pages get fresh
// ones, and the pages are put into tree order.
void RebuildPageTree(CFormFile& form, CPageTreeModel& tree);

// The first instance of the group's parent subform, below the first
// top-level item, with fewer instances of the group than its maximum; none
// when there is none. The group must have a parent.
CPageTreeItem* FindSubformWithRoom(const CPageTreeModel& tree, const CItem* group);

// The document pages in the order of the document-page tree.
void ReorderPagesByTree(CFormFile& form);

// The page tree from the document-page tree, outside design mode; false (the
// pane is hidden) when there is none.
bool RebuildDocumentPane(CPageTreeModel& tree, const CFormFile& form);

// "WM_QW_GROUP_UPDATE": whether a subform command (40209, 40210, 40211,
// 40220, 40221) may act on the selected subform (a page's subform). Without
// selection the current page is selected first.
bool IsSubformCommandEnabled(int command, CPageTreeModel& tree, const CFormFile& form);

// The page indexes of the page items in tree order.
NObj::CArray<int> PageIndexesInTreeOrder(const CPageTreeModel& tree);

// After a drag: the document pages in the tree's order, the labels and page
// numbers renewed.
void ApplyTreeOrder(CFormFile& form, CPageTreeModel& tree);

// The document page of the selected item (its first page); -1 when none or
// outside the document's pages.
int SelectedDocumentPage(const CPageTreeModel& tree, int pageCount);
