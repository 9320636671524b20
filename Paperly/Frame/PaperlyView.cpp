#include "PaperlyView.h"
#include "PaperlyViewFind.h"

#include "DocumentRules.h"
#include "FormDialogs.h"
#include "FormViewRules.h"
#include "PaperlyDoc.h"
#include "ShellSettingsEvent.h"

#include "BoxPresentations.h"
#include "BoxTools.h"

#include "CheckmarkFieldEdit.h"
#include "DateFieldEdit.h"
#include "ListFieldEdit.h"
#include "TextFieldEdit.h"

#include "FormattedBlockBase.h"
#include "ShellSettings.h"

#include "ERRORS.h"

#include "WindowAdapters.h"
#include "Wnd/FileDialog.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/RichEdit.h"
#include "Wnd/ToolBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>


using NObj::CRect;

namespace {

bool g_documentPaneShown = true;

} // namespace

bool GetDocumentPaneFlag()
{
    return g_documentPaneShown;
}

void SetDocumentPaneFlag(bool shown)
{
    g_documentPaneShown = shown;
}

// The program's document as the box view asks for it.
class CPaperlyView::CDocumentAdapter : public IBoxViewDocument {
public:
    explicit CDocumentAdapter(const CPaperlyView& view) : m_view(view) {}

    CRenderSystem* GetRenderSystem() const override
    {
        CPaperlyDoc* doc = m_view.GetPaperlyDoc();
        return doc ? doc->GetRenderSystem() : nullptr;
    }
    int GetDocumentMode() const override
    {
        CPaperlyDoc* doc = m_view.GetPaperlyDoc();
        return doc ? doc->GetFormFile().GetMode() : 0;
    }
    bool IsBlockLocked(const IBlock* block) const override
    {
        CPaperlyDoc* doc = m_view.GetPaperlyDoc();
        return doc && ::IsBlockLocked(doc->GetFormFile(), block);
    }
    bool IsPublished() const override
    {
        CPaperlyDoc* doc = m_view.GetPaperlyDoc();
        return doc && doc->GetFormFile().IsPublished();
    }
    int GetCurrentPageIndex() const override
    {
        CPaperlyDoc* doc = m_view.GetPaperlyDoc();
        return doc ? doc->GetFormFile().GetCurrentPage() : -1;
    }
    int GetPageCount() const override
    {
        CPaperlyDoc* doc = m_view.GetPaperlyDoc();
        return doc ? ::GetPageCount(doc->GetFormFile()) : 0;
    }
    void GoToPage(int index) override
    {
        if (CPaperlyDoc* doc = m_view.GetPaperlyDoc())
            doc->SetCurrentPage(index, true);
    }

private:
    const CPaperlyView& m_view;
};

CPaperlyView::CPaperlyView(QWidget* parent)
    : CBoxImageView(parent), m_document(std::make_unique<CDocumentAdapter>(*this))
{
    setObjectName(ClassName());
    AddTool(TOOL_SELECTION, std::make_unique<CBoxMoveTool>(this));
    AddTool(TOOL_TEXT, std::make_unique<CBoxBoundChangeTool>(this, BLOCK_TEXT));
    AddTool(TOOL_DATE, std::make_unique<CBoxBoundChangeTool>(this, BLOCK_DATE));
    AddTool(TOOL_CHECKMARK, std::make_unique<CBoxBoundChangeTool>(this, BLOCK_CHECKMARK));
    AddTool(TOOL_NUMBER, std::make_unique<CBoxBoundChangeTool>(this, BLOCK_NUMBER));
    AddTool(TOOL_RADIO_GROUP, std::make_unique<CBoxBoundChangeTool>(this, BLOCK_RADIO_GROUP));
    AddTool(TOOL_FIELD_EDITOR, std::make_unique<CFormEditorTool>(this));
    AddTool(TOOL_RENUMBER, std::make_unique<CBoxRenumberTool>(this));
    GetZoom().SetZoomMode(GetShellSettings().ScaleType);
    SetSelectionChangedHandler(this, [this] { OnSelectionChanged(); });
    registerCommands();
    createFindDialog();
}

CPaperlyView::~CPaperlyView()
{
    // The dialog's window goes before the host it reports to.
    m_find.reset();
    delete m_editorWindow.data();
}

CPaperlyDoc* CPaperlyView::GetPaperlyDoc() const
{
    return dynamic_cast<CPaperlyDoc*>(GetDocument());
}

IBoxViewDocument* CPaperlyView::GetBoxDocument() const
{
    return GetPaperlyDoc() ? m_document.get() : nullptr;
}

int CPaperlyView::GetShownPageTab() const
{
    CPaperlyDoc* doc = GetPaperlyDoc();
    return doc ? doc->GetFormFile().GetCurrentPage() : -1;
}

// ---------------------------------------------------------------- editors

bool CPaperlyView::HasActiveEditor() const
{
    return !m_editorWindow.isNull();
}

QWidget* CPaperlyView::GetActiveEditorWindow() const
{
    return m_editorWindow.data();
}

IBlock* CPaperlyView::GetEditedBlock() const
{
    return HasActiveEditor() ? m_editorField : nullptr;
}

void CPaperlyView::DestroyActiveEditor()
{
    if (!HasActiveEditor())
        return;
    QWidget* window = m_editorWindow.data();
    m_editorField = nullptr;
    m_editorWindow = nullptr;
    // The focus stays in the form: a hidden focus would go on to the next
    // window of the frame, the page box of the toolbar.
    if (window->isAncestorOf(QApplication::focusWidget()) || window->hasFocus())
        setFocus(Qt::OtherFocusReason);
    delete window;
}

bool CPaperlyView::IsTextEditorActive() const
{
    return HasActiveEditor() && ::IsTextEditorActive(m_editorField);
}

bool CPaperlyView::IsListEditorActive() const
{
    return HasActiveEditor() && ::IsListEditorActive(m_editorField);
}

bool CPaperlyView::IsDateEditorActive() const
{
    return HasActiveEditor() && ::IsDateEditorActive(m_editorField);
}

CTextFieldEdit* CPaperlyView::GetTextEditor() const
{
    CTextFieldEdit* editor = CTextFieldEdit::FromHandle(m_editorWindow.data());
    NOBJ_ASSERT(editor != nullptr);
    return editor;
}

CListFieldEdit* CPaperlyView::GetListEditor() const
{
    auto* editor = dynamic_cast<CListFieldEdit*>(m_editorWindow.data());
    NOBJ_ASSERT(editor != nullptr);
    return editor;
}

void CPaperlyView::zoomFactor(int& num, int& den) const
{
    // A zero base factor raises the division-by-zero check.
    const NObj::rational scale = GetScale();
    const NObj::rational base = GetBaseFactor();
    const NObj::rational factor =
        NObj::rational::make(scale.Numerator() * base.Denominator(), scale.Denominator() * base.Numerator());
    num = factor.Numerator32();
    den = factor.Denominator32();
}

CRect CPaperlyView::editorRect(const CBoxPresentation* presentation) const
{
    CRect rect = ImageToView(presentation->GetOutline().GetBoundRect());
    const NObj::CPoint scroll = GetScrollPosition();
    rect.OffsetRect(-scroll.x, -scroll.y);
    return rect;
}

template <class Editor>
void CPaperlyView::createEditor(IBlock* block, const CRect& rect)
{
    if (!NOBJ_ASSERT(!HasActiveEditor()))
        return;
    auto* editor = new Editor(block, rect, viewport(), kEditorId, this);
    editor->SetBackColor(GetShellSettings().EditBkColor);
    QWidget* window = nullptr;
    if constexpr (std::is_same_v<Editor, CTextFieldEdit>)
        window = editor->GetSafeHwnd();
    else
        window = editor;
    m_editorField = block;
    m_editorWindow = window;
    // A screen reader follows the focus into the editor: it reads the field
    // by its name (its comment when it has none) and the editor's value.
    const QString name = Unsup::ToQt(block->GetName()), comment = Unsup::ToQt(block->GetComment());
    Wnd::SetAccessibleTexts(window, name.isEmpty() ? comment : name, comment);
    if constexpr (!std::is_same_v<Editor, CCheckmarkFieldEdit>) {
        int num = 1, den = 1;
        zoomFactor(num, den);
        editor->SetScale(num, den);
    }
}

void CPaperlyView::ActivateEditor(CBoxPresentation* presentation)
{
    if (!NOBJ_ASSERT(GetDocumentMode() == CFormFile::modeFilling) || !NOBJ_ASSERT(presentation != nullptr))
        return;
    SelectOnly(presentation);
    if (!NOBJ_ASSERT(presentation->GetOutline().IsRectangle()))
        return;
    CPaperlyDoc* doc = GetPaperlyDoc();
    if (doc && doc->IsSignedData())
        return;
    const CRect rect = editorRect(presentation);
    IBlock* block = presentation->GetBlock();
    if ((HasActiveEditor() && m_editorField == block) || block->IsReadOnly())
        return;
    DestroyActiveEditor();
    switch (ChooseEditor(block, false)) {
    case editorText:
        createEditor<CTextFieldEdit>(block, rect);
        break;
    case editorList:
        createEditor<CListFieldEdit>(block, rect);
        break;
    case editorDate:
        createEditor<CDateFieldEdit>(block, rect);
        break;
    case editorCheckmark:
        createEditor<CCheckmarkFieldEdit>(block, rect);
        break;
    case editorNone:
        break;
    }
}

void CPaperlyView::setEditorScale()
{
    int num = 1, den = 1;
    zoomFactor(num, den);
    if (IsTextEditorActive())
        GetTextEditor()->SetScale(num, den);
    else if (auto* list = dynamic_cast<CListFieldEdit*>(m_editorWindow.data()))
        list->SetScale(num, den);
    else if (auto* date = dynamic_cast<CDateFieldEdit*>(m_editorWindow.data()))
        date->SetScale(num, den);
}

void CPaperlyView::RepositionEditor()
{
    if (!HasActiveEditor() || !HasSelection())
        return;
    const CRect rect = editorRect(GetFirstSelected());
    m_editorWindow->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    m_editorWindow->update();
    auto* shellBlock = dynamic_cast<CShellBlock*>(m_editorField);
    if (NOBJ_ASSERT(shellBlock != nullptr))
        shellBlock->NotifyAfterDefinitionChange();
    setEditorScale();
}

// ---------------------------------------------------------------- selection order

bool CPaperlyView::isPagePresentation(const CBoxPresentation* presentation) const
{
    return presentation && IndexOf(presentation) != -1;
}

CBoxPresentation* CPaperlyView::GetAnchorPresentation() const
{
    return m_order.empty() ? nullptr : m_order.back();
}

IBlock* CPaperlyView::GetAnchorBlock() const
{
    CBoxPresentation* anchor = GetAnchorPresentation();
    return anchor ? anchor->GetBlock() : nullptr;
}

bool CPaperlyView::IsAnchor(const CBoxPresentation* presentation) const
{
    return presentation && presentation == GetAnchorPresentation();
}

void CPaperlyView::updateSelectionOrder(CBoxPresentation* presentation)
{
    CBoxPresentation* before = GetAnchorPresentation();
    std::erase(m_order, presentation);
    if (presentation->IsSelected())
        m_order.push_back(presentation);
    CBoxPresentation* after = GetAnchorPresentation();
    if (before != after) {
        if (isPagePresentation(before))
            before->Invalidate();
        if (isPagePresentation(after))
            after->Invalidate();
    }
    InvalidateFormat();
}

void CPaperlyView::OnPresentationSelected(CBoxPresentation* presentation)
{
    updateSelectionOrder(presentation);
    if (GetSelectedCount() != 1)
        DestroyActiveEditor();
}

void CPaperlyView::OnPresentationDeselected(CBoxPresentation* presentation)
{
    updateSelectionOrder(presentation);
    if (HasActiveEditor() && m_editorField == presentation->GetBlock())
        DestroyActiveEditor();
}

void CPaperlyView::PruneSelectionOrder()
{
    if (!HasLayout()) {
        m_order.clear();
        return;
    }
    for (int i = int(m_order.size()) - 1; i >= 0; --i)
        if (!isPagePresentation(m_order[std::size_t(i)]))
            m_order.erase(m_order.begin() + i);
}

void CPaperlyView::SelectNextField()
{
    SelectNextInOrder();
    if (GetDocumentMode() == CFormFile::modeFilling && GetSelectedCount() == 1)
        ActivateEditor(GetFirstSelected());
}

void CPaperlyView::SelectPreviousField()
{
    SelectPreviousInOrder();
    if (GetDocumentMode() == CFormFile::modeFilling && GetSelectedCount() == 1)
        ActivateEditor(GetFirstSelected());
}

void CPaperlyView::SelectNextField(bool previous)
{
    previous ? SelectPreviousField() : SelectNextField();
}

// ---------------------------------------------------------------- box view hooks

void CPaperlyView::OnUpdate(Wnd::View* sender, long hint, void* hintObject)
{
    CBoxImageView::OnUpdate(sender, hint, hintObject);
    InvalidateFormat();
    LoadFormatFromSelection();
}

void CPaperlyView::OnBlockChanged()
{
    if (CPaperlyDoc* doc = GetPaperlyDoc())
        doc->UpdateModifiedFlag();
    // A fitted font is a field change too: fit once. Only the form's design
    // fits fonts: a value typed in filling mode is drawn in the field's own
    // size, as one loaded or set by a script is.
    if (!m_autoFitting && GetDocumentMode() == CFormFile::modeDefinition) {
        CBusyGuard fitting(m_autoFitting);
        std::vector<CBoxPresentation*> selected;
        GetSelectedPresentations(selected);
        for (CBoxPresentation* presentation : selected)
            AutoFitFont(presentation->GetBlock());
    }
    InvalidateFormat();
}

void CPaperlyView::OnPageReset()
{
    CBoxImageView::OnPageReset();
    if (CPaperlyDoc* doc = GetPaperlyDoc())
        doc->UpdateModifiedFlag();
    DestroyActiveEditor();
    PruneSelectionOrder();
    InvalidateFormat();
}

void CPaperlyView::OnPageRefreshed()
{
    if (CPaperlyDoc* doc = GetPaperlyDoc())
        doc->UpdateModifiedFlag();
    InvalidateFormat();
}

void CPaperlyView::UpdateZoom()
{
    CBoxImageView::UpdateZoom();
}

bool CPaperlyView::IsToolAllowed(const CBoxEditorTool* tool) const
{
    int id = TOOL_TEXT;
    if (dynamic_cast<const CFormEditorTool*>(tool))
        id = TOOL_FIELD_EDITOR;
    else if (dynamic_cast<const CBoxMoveTool*>(tool))
        id = TOOL_SELECTION;
    return ::IsToolAllowed(id, IsPublished(), GetDocumentMode(), HasLayout());
}

NObj::IObject* CPaperlyView::GetCreateTarget()
{
    ILayout* layout = GetLayout();
    if (!layout)
        return nullptr;
    auto* object = dynamic_cast<NObj::IObject*>(layout);
    NOBJ_ASSERT(object != nullptr);
    return object;
}

void CPaperlyView::LoadZoomSettings()
{
    if (!HasImageDocument())
        return;
    const ShellSettings& settings = GetShellSettings();
    GetZoom().ApplyZoomSettings(settings.ScaleType, std::max(settings.Scale, 1));
}

void CPaperlyView::SaveZoomSettings()
{
    ShellSettings& settings = GetShellSettings();
    settings.ScaleType = GetZoom().GetZoomMode();
    settings.Scale = GetZoom().GetZoomPercent();
}

void CPaperlyView::SetDefaultCursor()
{
    viewport()->setCursor(CursorOf(108));
}

void CPaperlyView::OnBeforeTransform(IImageDocument*, int, int)
{
    if (CPaperlyDoc* doc = GetPaperlyDoc())
        doc->UpdateModifiedFlag();
    InvalidateFormat();
}

void CPaperlyView::OnTransformed(IImageDocument* document, int rotation, int flags)
{
    CBoxImageView::OnTransformed(document, rotation, flags);
    ILayout* layout = GetLayout();
    NObj::CPtr<IImage> image = GetDisplayImage();
    if (layout && image) {
        const NObj::CSize size(image->GetWidth(), image->GetHeight());
        if (layout->GetPageSize() != size)
            layout->SetPageSize(size);
    }
    OnBeforeTransform(document, rotation, flags);
}

void CPaperlyView::OnModified(IImageDocument* document)
{
    CBoxImageView::OnModified(document);
    if (CPaperlyDoc* doc = GetPaperlyDoc())
        doc->UpdateModifiedFlag();
}

// ---------------------------------------------------------------- window events

bool CPaperlyView::event(QEvent* event)
{
    if (event->type() == ShellSettingsEventType()) {
        OnSettingsChanged();
        return true;
    }
    // Tab moves between fields before the focus chain sees it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            (key->modifiers() & Qt::ShiftModifier) || key->key() == Qt::Key_Backtab ? SelectPreviousField()
                                                                                     : SelectNextField();
            return true;
        }
    }
    return CBoxImageView::event(event);
}

void CPaperlyView::focusInEvent(QFocusEvent* event)
{
    CBoxImageView::focusInEvent(event);
    if (HasActiveEditor())
        m_editorWindow->setFocus();
}

void CPaperlyView::mouseMoveEvent(QMouseEvent* event)
{
    if (HasActiveEditor() && GetMouseState() == msClickPending)
        return;
    CBoxImageView::mouseMoveEvent(event);
}

void CPaperlyView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!HasImageDocument() && GetDocumentMode() != CFormFile::modeFilling) {
        SendToFrame(ID_FILE_OPEN);
        return;
    }
    CBoxImageView::mouseDoubleClickEvent(event);
}

void CPaperlyView::SendToFrame(int command)
{
    if (Wnd::FrameWindow* frame = GetParentFrame())
        frame->SendCommand(command);
}

void CPaperlyView::PlayRefusalSound()
{
    Beep();
}

void CPaperlyView::ShowRefusal(const NObj::CUnicodeString& message)
{
    NObj::MessageBoxW(message.Ptr(), NObj::mbOk | NObj::mbIconExclamation);
}

void CPaperlyView::Beep()
{
    Wnd::Beep();
}
