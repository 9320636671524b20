// The page and subform commands of the document, and the user profile's
// values put into fields.

#include "FormDialogs.h"
#include "PaperlyDoc.h"

#include "DocumentPageTree.h"
#include "DocumentRules.h"
#include "LongOperation.h"
#include "PageTreeModel.h"
#include "RenderSystem.h"
#include "ViewMessages.h"

#include "FormBlockBase.h"
#include "FormatInfo.h"
#include "ScriptRunner.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "MessageHandlers.h"

#include "Wnd/FileDialog.h"

using NObj::CArray;
using NObj::CUnicodeString;

NObj::CMessage MSG_QW_BY_APPLYING_PROFILE(u"MSG_QW_BY_APPLYING_PROFILE", 0);
NObj::CMessage MSG_QW_DELETE_PAGE_PROMPT(u"MSG_QW_DELETE_PAGE_PROMPT", 0);
NObj::CMessage MSG_QW_DELETE_SUBFORM_PROMPT(u"MSG_QW_DELETE_SUBFORM_PROMPT", 0);
NObj::CMessage MSG_QW_REPLACING_FILE(u"MSG_QW_REPLACING_FILE", 0);
NObj::CMessage MSG_QW_INSERTING_FILE(u"MSG_QW_INSERTING_FILE", 0);
NObj::CError ERR_QW_ERROR_ACCESSING_FILE(u"ERR_QW_ERROR_ACCESSING_FILE", 0);

namespace {

// The name profileValue passes to GetUserSetting in the place where the form's service provider
// name goes otherwise.
const char16_t kGeneralSettings[] = u"GeneralSettings";

// Any answer but Yes counts as no, so callers that return on false leave the form as it was.
bool Ask(const NObj::CMessage& question)
{
    return NObj::MessageBoxW(question, NObj::mbYesNo | NObj::mbIconQuestion) == NObj::idYes;
}

// The subform the page tree's selection stands for: the item, or a page's parent.
CPageTreeItem* SelectedSubform(CPageTreeModel& tree)
{
    CPageTreeItem* item = tree.GetSelectedItem();
    // A page item is replaced by its parent once; if that is not a subform either, the result is
    // null, as with no selection.
    if (item && !tree.IsSubformItem(item))
        item = tree.GetParentItem(item);
    return item && tree.IsSubformItem(item) ? item : nullptr;
}

// The first document page titled so; -1 when none.
int PageTitled(const CFormFile& form, const CUnicodeString& title)
{
    for (int i = 0; i < GetPageCount(form); ++i)
        if (GetPageTitle(form, i) == title)
            return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------- profile

CUnicodeString CPaperlyDoc::profileValue(const CUnicodeString& setting, bool generalFirst)
{
    // Two lookups, in an order set by generalFirst; the second runs only when the first one yields
    // nothing usable.
    CFormFile& form = GetFormFile();
    const CUnicodeString general(kGeneralSettings);
    const CUnicodeString& provider = form.GetServiceProvider();
    if (generalFirst) {
        // With the general settings first, a record that exists wins even if its value is empty.
        // An empty Name is what marks a record as missing.
        const KRVSetting record = form.GetUserSetting(general, setting);
        return record.Name.IsEmpty() ? form.GetUserSetting(provider, setting).Value : record.Value;
    }
    const KRVSetting record = form.GetUserSetting(provider, setting);
    if (record.Name.IsEmpty())
        return form.GetUserSetting(general, setting).Value;
    // The provider's value is passed over also when it holds nothing but blanks. The trimmed copy
    // serves this test alone: " 12 " is returned with its spaces, while "  " gives way to the
    // general value.
    CUnicodeString trimmed = record.Value;
    trimmed.Trim();
    return trimmed.IsEmpty() ? form.GetUserSetting(general, setting).Value : record.Value;
}

// Overwrites the text of each block that has a setting name, on each document page, whatever the
// user typed there; that is why it asks first.
void CPaperlyDoc::ApplyProfile()
{
    CFormFile& form = GetFormFile();
    if (!NOBJ_ASSERT(form.GetMode() == CFormFile::modeFilling))
        return;
    if (!Ask(MSG_QW_BY_APPLYING_PROFILE))
        return;
    CLongOperation operation(CUnicodeString(), true);
    for (int p = 0; p < form.GetDocumentPages().Size(); ++p) {
        IBlocks* blocks = form.GetDocumentPage(p).GetLayout()->GetBlocks();
        for (int b = 0; b < blocks->Size(); ++b) {
            IBlock* block = blocks->GetAt(b);
            const CUnicodeString setting = block->GetSettingName();
            if (setting.IsEmpty())
                continue;
            // The result goes to SetText even when no record was found, so the old text is not
            // protected in that case. With 9 cells in a row, a value of 11 characters is cut to
            // its first 9; blocks without IFormatInfo take it whole.
            CUnicodeString value = profileValue(setting, false);
            // A field written in cells takes no more than a row of them.
            if (auto* format = dynamic_cast<IFormatInfo*>(block);
                format && format->GetHasCellsMarking() == 1 && format->GetCellsInRowCount() < value.Length())
                value = value.Left(format->GetCellsInRowCount());
            block->SetText(value, 0);
        }
    }
}

void CPaperlyDoc::EditUserSettings()
{
    GetFormSheets().UserProperties(GetFormFile());
}

// ---------------------------------------------------------------- pages

int CPaperlyDoc::shownPage()
{
    // The view's tab is what the user sees. Without a view the form file's current page stands in,
    // and the callers' comparison with GetCurrentPage then holds by itself. The callers treat -1
    // as no page.
    IFormView* view = GetFormView();
    return view ? view->GetShownPageTab() : GetFormFile().GetCurrentPage();
}

// Last step of a page deletion: dropRenderSystem, the change, then this. The errors are cleared
// before the container refreshes its list, which would otherwise still show those recorded before
// the change.
void CPaperlyDoc::refreshAfterPageChange()
{
    UpdateRenderSystem();
    Wnd::Document::UpdateAllViews(nullptr);
    GetFormFile().ClearErrors();
    if (IContainerView* container = GetContainerView())
        container->RefreshErrorList();
}

// Comes before a change to pages or their images, and each caller must get to UpdateRenderSystem
// afterwards. The view is told only once m_renderSystem is already empty.
void CPaperlyDoc::dropRenderSystem()
{
    m_renderSystem.reset();
    if (IFormView* view = GetFormView())
        view->OnPageReset();
}

// The index must be valid in the list of the current mode, document pages or page definitions; it
// is not checked here. In filling mode a copy of the pages is edited and put back whole.
void CPaperlyDoc::removePage(int index)
{
    CFormFile& form = GetFormFile();
    if (form.GetMode() == CFormFile::modeFilling) {
        CDocumentPages pages = form.GetDocumentPages();
        pages.DeleteAt(index);
        form.ReplaceDocumentPages(pages);
    } else {
        // Its name leaves the group tree with it.
        form.DeletePageDef(index);
    }
    const int count = GetPageCount(form);
    // The page that moved into the gap becomes current, or else the new last one: deleting index 1
    // of 5 gives 1, deleting index 4 gives 3. When no page is left the result is -1.
    form.SetCurrentPage(index < count ? index : count - 1);
}

void CPaperlyDoc::DeletePage()
{
    CFormFile& form = GetFormFile();
    // Only definition mode insists on a remaining page; a document being filled may lose its last
    // one.
    if (form.GetMode() == CFormFile::modeDefinition && form.GetPageDefs().Size() == 1) {
        NObj::MessageBoxW(MSG_QW_FILE_MUST_HAVE_ONE_PAGE_AT_LEAST, NObj::mbOk | NObj::mbIconExclamation);
        return;
    }
    if (!Ask(MSG_QW_DELETE_PAGE_PROMPT))
        return;
    const int page = shownPage();
    // The page is removed by its index in the form file, so the tab on screen must stand for the
    // same page; otherwise one the user does not see would go.
    if (!NOBJ_ASSERT(page != -1 && page == form.GetCurrentPage()))
        return;
    dropRenderSystem();
    removePage(page);
    refreshAfterPageChange();
}

// The same steps as DeletePage after its question, with neither the prompt nor the one-page test.
void CPaperlyDoc::DeleteCurrentPage()
{
    const int page = shownPage();
    if (!NOBJ_ASSERT(page != -1 && page == GetFormFile().GetCurrentPage()))
        return;
    dropRenderSystem();
    removePage(page);
    refreshAfterPageChange();
}

// Removes the selected subform's pages from the form file, then its item from the tree. With no
// container, no selected subform or the top one selected, nothing is deleted, but the closing
// steps still run because the render system has been dropped by then.
void CPaperlyDoc::DeleteSubform()
{
    if (!Ask(MSG_QW_DELETE_SUBFORM_PROMPT))
        return;
    CFormFile& form = GetFormFile();
    if (!NOBJ_ASSERT(shownPage() == form.GetCurrentPage()))
        return;
    dropRenderSystem();
    IContainerView* container = GetContainerView();
    int index = form.GetCurrentPage();
    if (container) {
        CPageTreeModel& tree = container->GetPageTree();
        CPageTreeItem* subform = SelectedSubform(tree);
        // The top subform stays.
        if (subform && tree.GetParentItem(subform)) {
            CPageTreeItems pages;
            tree.CollectPageItems(subform, pages, true);
            // Items and pages are matched by label and title, both scans running from the end. An
            // item removes at most one page: the break leaves the inner scan as soon as the page
            // indices have shifted.
            for (auto item = pages.rbegin(); item != pages.rend(); ++item)
                for (int i = GetPageCount(form) - 1; i >= 0; --i)
                    if (GetPageTitle(form, i) == (*item)->label) {
                        removePage(i);
                        break;
                    }
            // Has to follow the loop above, which reads the labels of the items deleted here;
            // renumbering earlier could change the labels that the titles are compared with.
            tree.DeleteItemTree(subform);
            tree.NumberInstanceLabels();
            index = 0;
        }
    }
    // When no page is left, index and count are both 0 and the index becomes -1, meaning no page.
    if (index == GetPageCount(form))
        --index;
    SetCurrentPage(index, true);
    refreshAfterPageChange();
}

// Edits the definition behind the current page. The dialog receives the definition itself, and the
// steps after it carry a new name to the group tree and a new image to the display.
void CPaperlyDoc::EditPageProperties()
{
    CFormFile& form = GetFormFile();
    const int page = form.GetCurrentPage();
    if (!NOBJ_ASSERT(page != -1 && shownPage() == page))
        return;
    // In filling mode the index counts document pages, several of which can share a definition, so
    // it has to be translated; in definition mode the two indices are the same.
    const int defIndex =
        form.GetMode() == CFormFile::modeDefinition ? page : form.GetDocumentPage(page).GetPageDefIndex();
    CPageDef& pageDef = form.GetPageDef(defIndex);
    CArray<CUnicodeString> otherPages;
    // The page's own name is left out, so the dialog can tell an unchanged name from one that
    // another page holds.
    for (int i = 0; i < form.GetPageDefs().Size(); ++i)
        if (i != defIndex)
            otherPages.Add(form.GetPageDefs()[i].GetName());
    CArray<CUnicodeString> groups;
    CItemList items;
    CPageGroupTree::GetChildItems(form.GetGroupTree().GetRoot(), items, true);
    for (const CItem* item : items)
        groups.Add(item->GetName());
    // A copy, because the dialog may rename pageDef while the group tree still knows the page by
    // its old name.
    const CUnicodeString oldName = pageDef.GetName();
    bool imageChanged = false;
    if (!GetPageDialogs().PageProperties(pageDef, groups, otherPages, IsDefinitionReadOnly(form), imageChanged))
        return;
    if (!(pageDef.GetName() == oldName)) {
        // The group tree refers to pages by name, so a rename must be repeated there. It is made
        // on a copy that is then set back.
        CPageGroupTree tree = form.GetGroupTree();
        NOBJ_ASSERT(tree.GetRoot() && CPageGroupTree::FindGroupOfPage(tree.GetRoot(), oldName));
        tree.RenamePage(oldName, pageDef.GetName());
        form.SetGroupTree(tree);
    }
    if (imageChanged) {
        dropRenderSystem();
        // Only a page bound to its source image reloads it.
        if (NOBJ_ASSERT(pageDef.IsBoundToPtd()))
            pageDef.UpdateFromPtd();
        UpdateRenderSystem();
    }
    Wnd::Document::UpdateAllViews(nullptr);
}

// The titles are listed in the page order of the current mode, so the order the dialog returns
// fits the matching call below, for definitions or for document pages.
void CPaperlyDoc::ChangePageOrder()
{
    CFormFile& form = GetFormFile();
    if (!NOBJ_ASSERT(shownPage() == form.GetCurrentPage()))
        return;
    CArray<CUnicodeString> titles;
    for (int i = 0; i < GetPageCount(form); ++i)
        titles.Add(GetPageTitle(form, i));
    CArray<int> order;
    // A published form's definitions keep their order; filled pages move.
    const bool locked = form.IsPublished() && form.GetMode() == CFormFile::modeDefinition;
    if (!GetPageDialogs().MovePages(titles, form.GetCurrentPage(), locked, order))
        return;
    // The form file moves the current page with its page.
    if (form.GetMode() == CFormFile::modeDefinition)
        form.ReorderPageDefs(order);
    else
        form.ReorderDocumentPages(0, order, 1);
    Wnd::Document::UpdateAllViews(nullptr);
    form.ClearErrors();
    if (IContainerView* container = GetContainerView())
        container->RefreshErrorList();
}

// Checks the whole duplication before any of it is done, by counting the pages each definition
// would gain. With a maximum of 3, 2 pages present and 2 to copy, 2 + 2 > 3 refuses; with 1 to
// copy, 3 > 3 is false and it fits.
bool CPaperlyDoc::duplicateFits(const CPageTreeItems& pages)
{
    CFormFile& form = GetFormFile();
    CArray<int> added;
    for (int d = 0; d < form.GetPageDefs().Size(); ++d)
        added.Add(0);
    for (const CPageTreeItem* item : pages)
        for (int g = 0; g < GetPageCount(form); ++g)
            if (GetPageTitle(form, g) == item->label)
                ++added[form.GetDocumentPages()[g].GetPageDefIndex()];
    // Definitions that gain no page are skipped, so one already past its maximum does not block
    // another subform.
    for (int d = 0; d < added.Size(); ++d)
        if (added[d] && form.CountDocumentPages(d) + added[d] > form.GetPageDefs()[d].GetMaxOccur())
            return false;
    return true;
}

// Works in three stages: the pages are copied in the form file, the tree gets the new instance,
// and the pages are put in the tree's order. Without a selected subform only the refresh at the
// end runs.
void CPaperlyDoc::DuplicateSubform()
{
    CFormFile& form = GetFormFile();
    if (!NOBJ_ASSERT(form.GetMode() == CFormFile::modeFilling))
        return;
    IContainerView* container = GetContainerView();
    CPageTreeModel* tree = container ? &container->GetPageTree() : nullptr;
    CPageTreeItem* subform = tree ? SelectedSubform(*tree) : nullptr;
    if (subform) {
        CPageTreeItems pages;
        tree->CollectPageItems(subform, pages, true);
        // Nothing is added when one page would pass its definition's maximum.
        if (!duplicateFits(pages)) {
            Wnd::Beep();
            return;
        }
        const int before = form.GetDocumentPages().Size();
        for (const CPageTreeItem* item : pages) {
            const int count = form.GetDocumentPages().Size();
            for (int g = 0; g < count; ++g) {
                if (!(GetPageTitle(form, g) == item->label))
                    continue;
                form.InsertDocumentPage(g + 1, g);
                IBlocks* blocks = form.GetDocumentPage(g + 1).GetLayout()->GetBlocks();
                // The copy's profile fields are filled with the general settings first, the
                // reverse of ApplyProfile. This precedes the script call, so the script finds the
                // values in place.
                for (int b = 0; b < blocks->Size(); ++b)
                    if (const CUnicodeString setting = blocks->GetAt(b)->GetSettingName(); !setting.IsEmpty())
                        blocks->GetAt(b)->SetText(profileValue(setting, true), 0);
                const int defIndex = form.GetDocumentPages()[g].GetPageDefIndex();
                // Counts the pages of this definition up to and including the source; the copy
                // right behind it is number n + 1. With definition indices 0, 1, 1 and g = 2, n is
                // 2 and the script is told 3.
                int n = 0;
                for (int i = 0; i <= g; ++i)
                    n += form.GetDocumentPages()[i].GetPageDefIndex() == defIndex;
                CreateScriptRunner(form, form.GetScript())->FireOnAddPage(form.GetPageDefs()[defIndex].GetName(), n + 1);
            }
        }
        // The tree grows only by the pages the document got.
        if (!NOBJ_ASSERT(form.GetDocumentPages().Size() - before == int(pages.size())))
            return;
        // The order matters: the tree grows, its export is stored in the form, and only then are
        // the pages sorted by it. Sorting earlier would follow a tree without the new instance.
        tree->AddInstances(subform);
        CPageGroupTree stored;
        tree->ExportToGroupTree(stored);
        form.SetDocumentPageTree(stored);
        ReorderPagesByTree(form);
        // The sibling after the source is selected and its first page shown. That page is looked
        // up by title because the sorting may have changed the indices.
        if (CPageTreeItem* next = subform->NextSibling()) {
            tree->SelectItem(next);
            if (CPageTreeItem* first = tree->FindFirstPageItem(next, true))
                if (const int page = PageTitled(form, first->label); page >= 0)
                    SetCurrentPage(page, false);
        }
    }
    if (shownPage() != -1)
        UpdateRenderSystem();
    Wnd::Document::UpdateAllViews(nullptr);
    if (form.GetErrors().Size() && container) {
        container->RefreshErrorList();
        container->ShowErrorList(true);
    }
}

void CPaperlyDoc::InsertPages()
{
    CFormFile& form = GetFormFile();
    if (!NOBJ_ASSERT(form.GetMode() == CFormFile::modeFilling))
        return;
    const int shown = shownPage();
    // Brings the form's current page in line with the tab before the dialog receives the form.
    form.SetCurrentPage(shown);
    IContainerView* container = GetContainerView();
    if (!container)
        return;
    const bool confirmed = GetPageDialogs().InsertPages(form, container->GetPageTree());
    // If no page was shown before, the first one becomes current, provided the document has one
    // now. This runs after a cancelled dialog too, where a document still empty keeps -1.
    if (shown == -1)
        form.SetCurrentPage(form.GetDocumentPages().Size() ? 0 : -1);
    if (confirmed && form.GetErrors().Size()) {
        container->RefreshErrorList();
        container->ShowErrorList(true);
    }
    UpdateRenderSystem();
    Wnd::Document::UpdateAllViews(nullptr);
}

// The tree is changed first and is the model for the rest: the form file's pages take its order,
// then the tree itself is stored.
void CPaperlyDoc::moveSubform(bool up)
{
    IContainerView* container = GetContainerView();
    CPageTreeItem* subform = container ? SelectedSubform(container->GetPageTree()) : nullptr;
    if (!subform)
        return;
    CPageTreeModel& tree = container->GetPageTree();
    tree.MoveSubform(subform, up);
    // The pages go in the tree's order, the moved subform's first page shown.
    CFormFile& form = GetFormFile();
    ApplyTreeOrder(form, tree);
    StorePageTree(form, tree);
    // Cleared so that SetCurrentPage starts from no page: the new index may equal the old one
    // although a different page now stands there.
    form.SetCurrentPage(-1);
    SetCurrentPage(SelectedDocumentPage(tree, GetPageCount(form)), false);
    UpdateModifiedFlag();
}

void CPaperlyDoc::MoveSubformUp()
{
    moveSubform(true);
}

void CPaperlyDoc::MoveSubformDown()
{
    moveSubform(false);
}

// Shared by ReplacePageSource and SetPageSource, which do the same. The current page index is used
// directly as a definition index, which fits definition mode.
void CPaperlyDoc::changePageSource(const CUnicodeString& path)
{
    CLongOperation operation(MSG_QW_REPLACING_FILE.UnicodeStr(), true);
    dropRenderSystem();
    CFormFile& form = GetFormFile();
    // The page definition shows its error and keeps its image on failure.
    form.GetPageDef(form.GetCurrentPage()).ReplaceImage(path);
    // Needed after a failed replacement as well, since the render system was dropped before the
    // attempt.
    UpdateRenderSystem();
}

void CPaperlyDoc::ReplacePageSource(const CUnicodeString& path)
{
    changePageSource(path);
}

void CPaperlyDoc::SetPageSource(const CUnicodeString& path)
{
    changePageSource(path);
}

bool CPaperlyDoc::InsertFile(const CUnicodeString& path)
{
    CLongOperation operation(MSG_QW_INSERTING_FILE.UnicodeStr(), true);
    CFormFile& form = GetFormFile();
    try {
        // Checked inside the try, so a missing file is reported by the same handler as errors
        // raised during the insertion.
        if (!NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists))
            NObj::GenerateCheck(ERR_QW_ERROR_ACCESSING_FILE);
        const CItem* root = form.GetGroupTree().GetRoot();
        const CItem* first = root ? root->GetFirstChild() : nullptr;
        // The new pages go behind those of the first group: with 3 page names there the position
        // is 3, and without a root or a group it is 0. The same index is made current after the
        // insertion.
        const int position = first ? first->GetPageNames().Size() : 0;
        if (!form.InsertPagesFromFile(position, path))
            return false;
        form.SetCurrentPage(position);
        UpdateRenderSystem();
        if (IContainerView* container = GetContainerView())
            container->RebuildDocumentPane();
        Wnd::Document::UpdateAllViews(nullptr);
        return true;
    } catch (NObj::CException* e) {
        // The exception arrives by pointer and is this handler's to release: it is shown first,
        // then freed through its own Delete.
        e->Warning();
        e->Delete();
        return false;
    }
}

// Copies by position, block i of the page to block i of its definition, so both layouts must agree
// in the number and kinds of their blocks.
void CPaperlyDoc::CopyPageValuesToTemplate()
{
    CFormFile& form = GetFormFile();
    const int page = form.GetCurrentPage();
    if (!NOBJ_ASSERT(form.GetMode() == CFormFile::modeFilling && page != -1 && shownPage() == page))
        return;
    CDocumentPage& documentPage = form.GetDocumentPage(page);
    CPageDef& pageDef = form.GetPageDef(documentPage.GetPageDefIndex());
    IBlocks* target = pageDef.GetLayout()->GetBlocks();
    IBlocks* source = documentPage.GetLayout()->GetBlocks();
    if (!NOBJ_ASSERT(target->Size() == source->Size()))
        return;
    IUndoStack* undo = pageDef.GetUndoStack();
    // One undo step, closed whatever happens on the way.
    struct CGroup {
        IUndoStack* stack;
        // A null stack is accepted; the values are then copied without an undo group.
        explicit CGroup(IUndoStack* s) : stack(s)
        {
            if (stack)
                stack->BeginGroup();
        }
        ~CGroup()
        {
            if (stack)
                stack->EndGroup();
        }
    } group(undo);
    for (int i = 0; i < target->Size(); ++i) {
        // On a mismatch the blocks before it stay copied, and the group's destructor still closes
        // the undo step around them.
        if (!NOBJ_ASSERT(target->GetAt(i)->GetKind() == source->GetAt(i)->GetKind()))
            return;
        target->GetAt(i)->CopyValue(source->GetAt(i));
    }
}

void CPaperlyDoc::EditFormProperties()
{
    CFormFile& form = GetFormFile();
    GetFormSheets().FormProperties(form, IsDefinitionReadOnly(form));
}
