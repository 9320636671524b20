// The form view's commands: the handlers it carries out itself and the
// enabling rules of every command it updates, from the facts it gathers.

#include "PaperlyView.h"

#include "DocumentRules.h"
#include "FormDialogs.h"
#include "FormViewRules.h"
#include "PaperlyApp.h"
#include "PaperlyDoc.h"
#include "WindowAdapters.h"

#include "BoxPresentations.h"
#include "FormPresentations.h"
#include "LocalMenu.h"
#include "NimboFrame.h"
#include "RenderSystem.h"

#include "ListFieldEdit.h"
#include "TextFieldEdit.h"

#include "ImageSource.h"
#include "Layout.h"
#include "SubmitAddIn.h"

#include "ERRORS.h"

#include "Wnd/FrameWindow.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>

using NObj::CRect;

namespace {

enum : int {
    ID_CONVERT_TEXT = 40082,
    ID_CONVERT_LIST = 40083,
    ID_CONVERT_DATE = 40084,
    ID_CONVERT_CHECKMARK = 40085,
    ID_CONVERT_NUMBER = 40153,
    ID_CONVERT_RADIO_GROUP = 40157,
    ID_PRINT = 57607,
    ID_PRINT_DIRECT = 57608,
    ID_PRINT_PREVIEW = 57609,
    // The page navigator's own id in its query.
    kNavigatorQuery = 40207,
};

// The kind a conversion command makes; 40083 maps to none.
int ConversionKind(int command)
{
    switch (command) {
    case ID_CONVERT_TEXT:
        return BLOCK_TEXT;
    case ID_CONVERT_DATE:
        return BLOCK_DATE;
    case ID_CONVERT_CHECKMARK:
        return BLOCK_CHECKMARK;
    case ID_CONVERT_NUMBER:
        return BLOCK_NUMBER;
    case ID_CONVERT_RADIO_GROUP:
        return BLOCK_RADIO_GROUP;
    default:
        NOBJ_ASSERT(false);
        // The conversion handler tests for -1 and then leaves the selected blocks as they are.
        return -1;
    }
}

// Singles out the ids whose update OnCmdMsg hands on to CBoxImageView instead of putting them to
// FormViewCommandState.
bool IsToolCommand(int id)
{
    for (int tool : {TOOL_SELECTION, TOOL_TEXT, TOOL_DATE, TOOL_CHECKMARK, TOOL_NUMBER, TOOL_RADIO_GROUP,
                     TOOL_FIELD_EDITOR, TOOL_RENUMBER})
        if (id == tool)
            return true;
    return false;
}

// Listed one by one because the ids have gaps: 40186, which GatherFacts ties to the submit add-in,
// lies inside their span and must not reach GoToPage.
constexpr int kNavigationCommands[] = {40182, 40183, 40184, 40185, 40187, 40198, 40199};
// The zoom combo box of the toolbar, whose target the view answers for.
constexpr int kZoomBox = 40060;

} // namespace

// Fills m_commands, which OnCmdMsg asks before the base class, so a command registered here hides
// the box view's own handling unless its handler passes it on. The handlers keep the raw view
// pointer and may run only while the view exists.
void CPaperlyView::registerCommands()
{
    Wnd::CommandTarget& c = m_commands;
    c.On(ID_DESIGN_MODE, [this] { SwitchMode(CFormFile::modeDefinition); });
    c.On(ID_FILLING_MODE, [this] { SwitchMode(CFormFile::modeFilling); });

    // Edit commands reach the text editor, the list editor's edit part, or
    // the box view.
    auto inEditor = [this](void (CUnicodeRichEdit::*text)(), std::function<void(QLineEdit*)> list) {
        // The result tells whether an editor took the command. A list editor with no function
        // given for it still counts: Redo passes nullptr, so with a list editor open it does
        // nothing and is not passed to the box view, which would otherwise redo a change to the
        // boxes behind the editor.
        if (IsTextEditorActive())
            (GetTextEditor()->*text)();
        else if (IsListEditorActive() && list)
            list(GetListEditor()->lineEdit());
        else
            return IsListEditorActive();
        return true;
    };
    // The qualified call skips this class's OnCmdMsg. A plain call would find the same handler in
    // m_commands again and recurse without end.
    auto inBoxView = [this](int id) { CBoxImageView::OnCmdMsg(id, Wnd::cmdCommand, nullptr); };
    // The capture by value copies inEditor and inBoxView into the handler; both are locals of this
    // method and are gone by the time a command arrives.
    c.On(kCmdUndo, [=, this] {
        if (!inEditor(&CUnicodeRichEdit::Undo, [](QLineEdit* edit) { edit->undo(); }))
            inBoxView(kCmdUndo);
    });
    c.On(kCmdRedo, [=, this] {
        if (!inEditor(&CUnicodeRichEdit::Redo, nullptr))
            inBoxView(kCmdRedo);
    });
    // Cut, copy and paste drop the result of inEditor: with neither editor open they do nothing,
    // and the box view is not asked.
    c.On(ID_EDIT_CUT, [=, this] { inEditor(&CUnicodeRichEdit::Cut, [](QLineEdit* edit) { edit->cut(); }); });
    c.On(ID_EDIT_COPY, [=, this] { inEditor(&CUnicodeRichEdit::Copy, [](QLineEdit* edit) { edit->copy(); }); });
    c.On(ID_EDIT_PASTE, [=, this] { inEditor(&CUnicodeRichEdit::Paste, [](QLineEdit* edit) { edit->paste(); }); });
    c.On(kCmdDelete, [=, this] {
        if (inEditor(&CUnicodeRichEdit::Clear, [](QLineEdit* edit) { edit->del(); }))
            return;
        // With no editor taking the key, the mode decides: filling keeps the fields and clears
        // their values, while the other case leaves the deletion to the box view.
        if (GetDocumentMode() == CFormFile::modeFilling)
            ClearSelectedValues();
        else
            inBoxView(kCmdDelete);
    });
    c.On(kCmdSelectAll, [=, this] {
        if (!inEditor(&CUnicodeRichEdit::SelectAll, [](QLineEdit* edit) { edit->selectAll(); }))
            inBoxView(kCmdSelectAll);
    });
    c.On(ID_CLEAR_VALUES, [this] { ClearSelectedValues(); });
    // Unlike kCmdDelete, this asks neither an open editor nor the mode before it goes to the box
    // view.
    c.On(ID_DELETE_FIELDS, [=, this] { inBoxView(kCmdDelete); });
    c.On(ID_GOTO_FIELD, [this] { GoToField(); });
    for (int id : {ID_CONVERT_TEXT, ID_CONVERT_LIST, ID_CONVERT_DATE, ID_CONVERT_CHECKMARK, ID_CONVERT_NUMBER,
                   ID_CONVERT_RADIO_GROUP})
        c.On(id, [this, id] {
            // Kind and presentations are looked up when the command runs, not when it is
            // registered, as the presentations may have changed by then. Presentations of another
            // type make the cast null and the command does nothing.
            const int kind = ConversionKind(id);
            auto* boxes = dynamic_cast<CFormPresentations*>(GetPresentations());
            if (kind != -1 && boxes)
                boxes->ChangeSelectedBlocksKind(kind);
        });
    c.OnRange(40040, 40048, [this](int id) { AlignSelectedFields(id); });
    c.OnRange(40100, 40105, [this](int id) { TransformPageImage(id); });
    c.OnRange(40019, 40026, [this](int id) {
        const CScaleEntry choice = ZoomChoiceOf(id);
        SetScale(choice.kind, choice.value);
    });
    c.On(40027, [this] { Zoom(0); });
    c.On(40028, [this] { Zoom(1); });
    c.On(40029, [this] { Zoom(2); });
    c.On(ID_DOCUMENT_PANE, [this] {
        // The flag flips even when there is no container to show or hide the pane.
        SetDocumentPaneFlag(!GetDocumentPaneFlag());
        if (m_container)
            m_container->ShowTreeCtrl(ID_DOCUMENT_PANE);
    });
    for (int id : kNavigationCommands)
        c.On(id, [this, id] {
            if (m_container)
                m_container->GoToPage(id);
        });
    c.On(ID_FIND, [this] { ToggleFindDialog(); });
    c.On(ID_FIELD_PROPERTIES, [this] { OpenFieldPropertiesSheet(); });
    c.On(ID_SAVE_IMAGE_AS, [this] { SaveImageAs(); });
    for (int id : {40066, 40067, 40068, 40069, 40091, 40092, 40093, 40094, 40095, 40096})
        c.On(id, [this, id] {
            // The change is worked out from the current format, and ApplyFormat asserts that this
            // state is valid, so the load has to come first.
            LoadFormatFromSelection();
            const CFormatChange change = FormatCommandChange(id, m_format);
            if (change.apply)
                ApplyFormat(change.mask, change.autoFit);
        });
}

// Updates and commands take separate paths. An update is answered from the pane texts or from the
// rules over GatherFacts; a command goes to the handlers in m_commands. Whatever neither path
// settles falls through to CBoxImageView, including the box tools and ids the rules report as not
// handled.
bool CPaperlyView::OnCmdMsg(int id, int code, Wnd::CmdUI* ui)
{
    if (code == Wnd::cmdUpdate && ui) {
        // These panes are enabled here without asking the rules. The field and image panes are
        // also resized to their text, while the hint pane keeps its width.
        if (id == ID_HINT_PANE || id == ID_FIELD_PANE || id == ID_IMAGE_PANE) {
            const NObj::CUnicodeString text = GetPaneText(id);
            ui->Enable(true);
            ui->SetText(Unsup::ToQt(text));
            if (id != ID_HINT_PANE)
                fitPane(id, text);
            return true;
        }
        // The box tools keep the box view's rule, which asks IsToolAllowed.
        if (!IsToolCommand(id)) {
            const CCommandState state = FormViewCommandState(id, GatherFacts(id));
            if (state.handled) {
                applyStateTo(state, *ui);
                return true;
            }
        }
    } else if (m_commands.OnCmdMsg(id, code, ui)) {
        return true;
    }
    return CBoxImageView::OnCmdMsg(id, code, ui);
}

void CPaperlyView::fitPane(int id, const NObj::CUnicodeString& text)
{
    Wnd::FrameWindow* frame = GetParentFrame();
    auto* bar = frame ? dynamic_cast<CNimboStatusBar*>(frame->GetStatusBar()) : nullptr;
    // With no frame, or a status bar of another type, the index stays -1. The test below therefore
    // also guards the null bar.
    const int index = bar ? bar->CommandToIndex(id) : -1;
    if (index >= 0)
        bar->SetPaneWidthForText(index, text);
}

// Passes on just the parts the rules have set. A state can be handled and still leave, say, the
// enabled flag or the text of the item as it was.
void CPaperlyView::applyStateTo(const CCommandState& state, Wnd::CmdUI& ui)
{
    if (state.enabled)
        ui.Enable(*state.enabled);
    if (state.check != checkNone)
        ui.SetCheck(state.check);
    // Three values are needed here: radioNone leaves the item alone, whereas any value other than
    // radioOn clears its mark.
    if (state.radio != radioNone)
        ui.SetRadio(state.radio == radioOn);
    if (state.text)
        ui.SetText(Unsup::ToQt(*state.text));
}

// Takes one snapshot of the document, the editors, the selection and the picture, so that the
// rules need not reach into the view. It is not a pure read, since it may reload the format state.
// The result also points into m_format and holds callbacks on this view, so use it at once and do
// not store it.
CFormViewFacts CPaperlyView::GatherFacts(int id)
{
    CFormViewFacts facts;
    CPaperlyDoc* doc = GetPaperlyDoc();
    // Without a document these facts keep the defaults of CFormViewFacts.
    if (doc) {
        CFormFile& form = doc->GetFormFile();
        facts.mode = form.GetMode();
        facts.published = form.IsPublished();
        facts.signedData = doc->IsSignedData();
        facts.pageCount = GetPageCount(form);
        // A current page of -1 means there is none, and it must not be passed to GetPageDef as an
        // index.
        if (facts.mode == CFormFile::modeDefinition && form.GetCurrentPage() != -1)
            facts.currentPageHasSourcePath = !form.GetPageDef(form.GetCurrentPage()).GetSourcePath().IsEmpty();
        // Noted as filling began: the idle passes parse no script.
        facts.hasOnExportToExcel = !form.StoredExportInstructionsUsed();
    }
    facts.signatureState = m_signatureState;
    facts.image = HasImageDocument();
    // A page drawn from its metafile prints and previews as a scanned one does.
    if (id == ID_PRINT || id == ID_PRINT_DIRECT || id == ID_PRINT_PREVIEW)
        facts.image = facts.image || IsReady();
    facts.hasPresentations = HasPresentations();

    facts.editorOpen = HasActiveEditor();
    facts.textEditor = IsTextEditorActive();
    facts.listEditor = IsListEditorActive();
    if (facts.textEditor) {
        CTextFieldEdit* editor = GetTextEditor();
        facts.textEditorAnswers = {editor->CanUndo(), editor->CanRedo(), editor->CanCut(),
                                   editor->CanCopy(), editor->CanPaste(), editor->CanSelectAll()};
    } else if (facts.listEditor) {
        CListFieldEdit* editor = GetListEditor();
        // The second answer needs the line edit and is false when there is none.
        facts.comboAnswers = {editor->CanUndo(), editor->lineEdit() && editor->lineEdit()->hasSelectedText(),
                              editor->CanPaste(), editor->CanSelectAll()};
    }
    // With no presentations or no stack, both undo answers below come out false.
    IUndoStack* stack = GetPresentations() ? GetPresentations()->GetUndoStack() : nullptr;
    facts.boxView.canUndo = stack && stack->CanUndo();
    facts.boxView.canRedo = stack && stack->CanRedo();
    facts.boxView.canSelectAll = HasPresentations();
    facts.boxView.scaleBelowMaximum = GetZoom().GetScale() < GetZoom().GetMaxScale();
    facts.boxView.scaleAboveMinimum = GetZoom().GetScale() > GetZoom().GetMinScale();

    std::vector<CBoxPresentation*> selected;
    GetSelectedPresentations(selected);
    facts.selectedCount = int(selected.size());
    // Starts true only for a non-empty selection; otherwise the loop would never run and an empty
    // selection would count as wholly editable. With one editable and one locked field selected,
    // the loop ends with anySelectedEditable true and allSelectedEditable false.
    facts.allSelectedEditable = !selected.empty();
    for (CBoxPresentation* presentation : selected) {
        const bool editable = presentation->MayEditNow();
        facts.anySelectedEditable |= editable;
        facts.allSelectedEditable &= editable;
        facts.anySelectedNotEmpty |= !presentation->GetBlock()->IsEmpty();
    }
    // Has to precede the pointer taken below, which would otherwise show the rules a stale format.
    // It returns at once while the state is still valid.
    LoadFormatFromSelection();
    facts.format = &m_format;

    facts.zoomMode = GetZoom().GetZoomMode();
    facts.percent = GetZoom().GetZoomPercent();
    CRenderSystem* render = GetRenderSystem();
    facts.renderSystem = render != nullptr;
    facts.pictureCached = render && render->IsCacheValid();
    facts.pictureIsMetafile =
        render && render->GetImageSource() && render->GetImageSource()->GetKind() == IImageSource::kindMetafile;
    // A page drawn from its metafile zooms as a scanned one does.
    if ((id >= 40019 && id <= 40028) || id == kZoomBox)
        facts.image = facts.image || facts.pictureIsMetafile;

    if (CPaperlyApp* app = GetPaperlyApp()) {
        facts.signingAvailable = app->GetSigningComponent().IsCreated();
        facts.updateCheckRunning = app->IsUpdateCheckRunning();
    }
    // The configuration is asked for this one command alone, so for any other id the fact is false
    // even if an add-in is configured.
    facts.submitAddInConfigured = id == 40186 && CSubmitAddIn::IsConfigured();
    facts.documentPaneFlag = GetDocumentPaneFlag();
    facts.propertiesSheetOpen = IsFieldPropertiesSheetOpen();
    const QWidget* focus = QApplication::focusWidget();
    // Focus counts when it is on the view, on a widget inside it, or exactly on its parent or
    // grandparent. Focus on a sibling of the view does not count.
    facts.focusInView = focus && (focus == this || isAncestorOf(focus) || focus == parentWidget() ||
                                  (parentWidget() && focus == parentWidget()->parentWidget()));
    // Passed as callbacks so that the container is asked just when a rule needs it; without a
    // container the answer is false.
    facts.goToPageUpdate = [this](int command) { return m_container && m_container->GoToPageUpdate(command); };
    facts.groupUpdate = [this](int command) { return m_container && m_container->GroupUpdate(command); };
    return facts;
}

// ---------------------------------------------------------------- modes

void CPaperlyView::SwitchMode(int mode)
{
    CPaperlyDoc* doc = GetPaperlyDoc();
    if (!doc)
        return;
    // The sheet is closed before the document changes mode. Choosing the mode already in force
    // leaves the sheet open, though SetMode is still called.
    if (doc->GetFormFile().GetMode() != mode)
        CloseFieldPropertiesSheet();
    doc->SetMode(mode);
    if (mode == CFormFile::modeDefinition && m_findShown)
        CloseFindDialog();
}

// ---------------------------------------------------------------- values, fields and the page image

IUndoStack* CPaperlyView::layoutUndoStack() const
{
    // A null layout also gives a null cast, so the result is null both without a layout and for a
    // layout that keeps no undo. Callers must test it before BeginGroup.
    auto* undoable = dynamic_cast<IUndoable*>(GetLayout());
    return undoable ? undoable->GetUndoStack() : nullptr;
}

void CPaperlyView::ClearSelectedValues()
{
    std::vector<CBoxPresentation*> selected;
    GetSelectedPresentations(selected);
    // The selection is already copied when a date editor is destroyed, and the editor goes before
    // any value is cleared. Editors of other kinds are not touched here.
    if (IsDateEditorActive())
        DestroyActiveEditor();
    IUndoStack* stack = layoutUndoStack();
    if (stack)
        stack->BeginGroup();
    // The guard lives to the end of the method, so the clearing of all the selected fields falls
    // into one undo group.
    CUndoGroupGuard group(stack);
    for (CBoxPresentation* presentation : selected)
        presentation->GetBlock()->ClearValue();
}

namespace {

// Gives the bounding box of a block's regions: (10, 10, 30, 20) and (40, 15, 60, 25) yield (10,
// 10, 60, 25). While the bound is empty, the next region replaces it instead of being joined to
// it. A block without regions gives the default rectangle.
CRect UnionOfRegions(const IBlock* block)
{
    CRegions regions;
    block->GetRegions(regions);
    CRect bound;
    for (int i = 0; i < regions.Size(); ++i)
        if (bound.IsRectEmpty())
            bound = regions[i];
        else
            bound.UnionRect(CRect(bound), regions[i]);
    return bound;
}

} // namespace

// Lines the selected fields up with the anchor, which itself stays in place. Both sides are
// measured by their bounding boxes, and a moved block gets the aligned box as its single region,
// even if it had several before.
void CPaperlyView::AlignSelectedFields(int command)
{
    CBoxPresentation* anchor = GetAnchorPresentation();
    ILayout* layout = GetLayout();
    if (!NOBJ_ASSERT(anchor != nullptr) || !layout)
        return;
    const CRect reference = UnionOfRegions(anchor->GetBlock());
    std::vector<CBoxPresentation*> selected;
    GetSelectedPresentations(selected);
    IUndoStack* stack = layoutUndoStack();
    if (stack)
        stack->BeginGroup();
    CUndoGroupGuard group(stack);
    for (CBoxPresentation* presentation : selected) {
        if (presentation == anchor)
            continue;
        IBlock* block = presentation->GetBlock();
        CRegions regions;
        regions.Add(AlignRect(command, reference, UnionOfRegions(block), layout->GetPageSize()));
        block->SetRegions(regions);
    }
}

void CPaperlyView::TransformPageImage(int command)
{
    CRenderSystem* render = GetRenderSystem();
    IImageSource* source = render ? render->GetImageSource() : nullptr;
    // Only a scanned image can be turned. The kind is checked before GetImageDocument, so a page
    // drawn from a metafile stops here.
    if (!NOBJ_ASSERT(source && source->GetKind() == IImageSource::kindImageDocument))
        return;
    // A page image read only now may turn out unreadable: nothing to turn.
    IImageDocument* document = source->GetImageDocument();
    if (!document)
        return;
    const std::vector<std::pair<int, int>> steps = TransformSteps(command);
    {
        IUndoStack* stack = layoutUndoStack();
        if (stack)
            stack->BeginGroup();
        CUndoGroupGuard group(stack);
        // One command may need several steps; they run in the order TransformSteps gives and share
        // the undo group opened above.
        for (const auto& [rotation, flags] : steps)
            document->Transform(rotation, flags);
    }
    // Runs after the block above has ended, and with it the life of the undo guard.
    if (CPaperlyDoc* doc = GetPaperlyDoc())
        doc->UpdateModifiedFlag();
}

void CPaperlyView::GoToField()
{
    ILayout* layout = GetLayout();
    if (!layout)
        return;
    IBlock* chosen = nullptr;
    if (!GetFormViewDialogs().GotoField(layout, GetAnchorBlock(), chosen) || !chosen)
        return;
    CBoxPresentation* presentation = FindPresentation(chosen);
    if (!presentation)
        return;
    // The order matters: the scrolling below works from the bounds of the selection, so the chosen
    // field must be selected first, and the editor opens once the field is in view.
    SelectOnly(presentation);
    GetZoom().EnsureSelectionVisible(GetSelectionBoundRect());
    if (GetDocumentMode() == CFormFile::modeFilling)
        ActivateEditor(presentation);
}

// ---------------------------------------------------------------- the context menus

void CPaperlyView::ShowContextMenu(int x, int y)
{
    // Menu commands go to the frame when there is one and to the view otherwise. The casts give
    // both branches of the conditional one common type.
    Wnd::CommandTarget* owner = GetParentFrame() ? static_cast<Wnd::CommandTarget*>(GetParentFrame())
                                                 : static_cast<Wnd::CommandTarget*>(this);
    if (HasSelection()) {
        CLocalMenu(IDM_FIELD_MENU, 0).Track(x, y, owner, false);
        return;
    }
    CPaperlyDoc* doc = GetPaperlyDoc();
    // With nothing selected the menu is for the page, so there must be a current one.
    if (!doc || doc->GetFormFile().GetCurrentPage() == -1)
        return;
    if (m_container)
        m_container->SelectCurrentPageInTree();
    CLocalMenu(IDM_SUBFORM_MENU, 0).Track(x, y, owner, false);
}

// ---------------------------------------------------------------- toolbar targets

void CPaperlyView::GetScaleList(NObj::CArray<CScaleEntry>& entries)
{
    AppendScaleList(entries);
}

void CPaperlyView::ScaleChanged(const CScaleEntry& entry)
{
    SetScale(entry.kind, entry.value);
}

void CPaperlyView::QueryComboTarget(int controlId, bool& enable)
{
    // An empty answer means the rules have nothing to say about this control, and the caller's
    // value stays.
    if (const std::optional<bool> answer = QueryTargetAnswer(controlId, GatherFacts(controlId)))
        enable = *answer;
}

void CPaperlyView::QueryPageNavigator(CPageNavigatorQuery& query)
{
    LoadFormatFromSelection();
    // Without a container the query goes back as it came.
    if (m_container)
        m_container->PageNavigatorQuery(kNavigatorQuery, query);
}
