#pragma once
// The form view: the current page of the open form in the box view, with
// what depends on the document's mode. Design mode selects, moves and makes
// fields with the box tools; filling mode edits the field selected alone in
// place, with the editor of its kind. It is the first receiver of the form's
// commands, fills the status panes and exports the page as an image.

#include "BoxImageView.h"
#include "DocumentViews.h"
#include "FormDialogs.h"
#include "FormViewCommands.h"
#include "Toolbars.h"
#include "ToolbarInput.h"

#include "FieldEdit.h"
#include "FormatContext.h"
#include "ScaleComboBox.h"

#include "Messages.h"

#include <QPointer>

#include <memory>
#include <vector>

class CDibBitmap;
class CListFieldEdit;
class IImage;
class IImageModification;
class CPaperlyDoc;
class CTextFieldEdit;

extern NObj::CMessage MSG_QW_SAVING_IMAGE;

// What the view asks of the container view around it (its parent window).
class IFormViewContainer {
public:
    virtual ~IFormViewContainer() = default;
    // "WM_QW_GOTOPAGE_UPDATE", "WM_QW_GROUP_UPDATE": whether the command is enabled.
    virtual bool GoToPageUpdate(int id) = 0;
    virtual bool GroupUpdate(int id) = 0;
    // "WM_QW_GOTOPAGE": carries the navigation out.
    virtual void GoToPage(int id) = 0;
    // "WM_QW_SHOW_TREE_CTRL": the page tree pane by the document-pane flag.
    virtual void ShowTreeCtrl(int id) = 0;
    // "NIMBO_WM_TREECTRL_SET_PAGE": the page tree selects the current page.
    virtual void SelectCurrentPageInTree() = 0;
    // "WM_QW_PAGE_NAVIGATOR_QUERY".
    virtual void PageNavigatorQuery(int id, CPageNavigatorQuery& query) = 0;
};

// What the toolbar controls ask of their target view: the zoom box, the
// font boxes and the page navigator.
class IFormViewTarget : public IScaleTarget, public IComboTarget, public IFontTarget, public IPageNavigatorTarget {};

// The image's save operation with one request.
void SaveImageToFile(IImage* image, const NObj::CUnicodeString& path, int saveType, IImageModification* modification,
                     NObj::IObject* parameters);
// A black-and-white bitmap of the page, all white.
std::unique_ptr<CDibBitmap> CreateWhitePageBitmap(NObj::CSize size, int resolution);

// The document-pane flag: whether the container shows the page tree.
bool GetDocumentPaneFlag();
void SetDocumentPaneFlag(bool shown);

class CPaperlyView : public CBoxImageView, public IFormView, public IFormViewTarget, public IFieldEditorHost {
public:
    enum : int {
        ID_DESIGN_MODE = 40010,
        ID_FILLING_MODE = 40011,
        ID_FILE_OPEN = 57601,
        ID_SAVE_IMAGE_AS = 40090,
        ID_CLEAR_VALUES = 40112,
        ID_DELETE_FIELDS = 40111,
        ID_GOTO_FIELD = 40013,
        ID_DOCUMENT_PANE = 40213,
        ID_FIND = 40223,
        ID_FIELD_PROPERTIES = 40170,
        ID_EDIT_CUT = 57635,
        ID_EDIT_COPY = 57634,
        ID_EDIT_PASTE = 57637,
        // Pane ids of the main frame's status bar.
        ID_HINT_PANE = 59401,
        ID_FIELD_PANE = 57645,
        ID_IMAGE_PANE = 57646,
        // The local menus of a selection and of the page.
        IDM_FIELD_MENU = 145,
        IDM_SUBFORM_MENU = 142,
        // The editors' control id.
        kEditorId = 0xFFFF,
    };

    explicit CPaperlyView(QWidget* parent = nullptr);
    ~CPaperlyView() override;

    // The window class's name, kept as the view's object name.
    static const char* ClassName() { return "$PaperlyViewClass$"; }

    CPaperlyDoc* GetPaperlyDoc() const;
    // None: the container's answers are "disabled" and its actions nothing.
    void SetContainer(IFormViewContainer* container) { m_container = container; }
    IBoxViewDocument* GetBoxDocument() const override;

    // ---- editors
    void ActivateEditor(CBoxPresentation* presentation) override;
    void DestroyActiveEditor() override;
    bool HasActiveEditor() const override;
    QWidget* GetActiveEditorWindow() const override;
    IBlock* GetEditedBlock() const override;
    bool IsTextEditorActive() const;
    bool IsListEditorActive() const;
    bool IsDateEditorActive() const;
    // Internal error when the open editor is not of that kind.
    CTextFieldEdit* GetTextEditor() const;
    CListFieldEdit* GetListEditor() const;
    void RepositionEditor() override;

    // ---- selection order
    CBoxPresentation* GetAnchorPresentation() const;
    IBlock* GetAnchorBlock() const;
    const std::vector<CBoxPresentation*>& GetSelectionOrder() const { return m_order; }
    void PruneSelectionOrder();
    bool IsAnchor(const CBoxPresentation* presentation) const override;

    // ---- box view hooks
    void OnBlockChanged() override;
    void OnPageReset() override;
    void OnPageRefreshed() override;
    bool IsToolAllowed(const CBoxEditorTool* tool) const override;
    void OnPresentationSelected(CBoxPresentation* presentation) override;
    void OnPresentationDeselected(CBoxPresentation* presentation) override;
    NObj::IObject* GetCreateTarget() override;
    void LoadZoomSettings() override;
    void SaveZoomSettings() override;
    void SetDefaultCursor() override;
    void ShowContextMenu(int x, int y) override;
    void SelectNextField() override;
    void SelectPreviousField() override;
    void UpdateZoom() override;
    using CBoxImageView::OnUpdate;
    void OnUpdate(Wnd::View* sender, long hint, void* hintObject) override;
    void OnBeforeTransform(IImageDocument* document, int rotation, int flags) override;
    void OnTransformed(IImageDocument* document, int rotation, int flags) override;
    void OnModified(IImageDocument* document) override;

    // ---- IFormView, IRenderView: the box view's answers
    NObj::CRect GetClientDocRect() const override { return CBoxImageView::GetClientDocRect(); }
    NObj::rational GetScale() const override { return CBoxImageView::GetScale(); }
    NObj::rational GetBaseFactor() const override { return CBoxImageView::GetBaseFactor(); }
    void DrawToolFeedback(Wnd::Dc& dc) override { CBoxImageView::DrawToolFeedback(dc); }
    IImageDocumentNotification* GetImageDocumentSink() override { return this; }
    void SetSignatureState(int state) override { m_signatureState = state; }
    int GetSignatureState() const { return m_signatureState; }
    void UpdateFieldPropertiesSheet() override;
    void AfterFormOpen() override;
    int GetShownPageTab() const override;

    // ---- commands
    bool OnCmdMsg(int id, int code, Wnd::CmdUI* ui) override;
    // What the rules read, gathered from the document, the view, its editor
    // and the container.
    // Facts only one command needs are gathered for it alone.
    CFormViewFacts GatherFacts(int id);
    void SwitchMode(int mode);
    void ClearSelectedValues();
    void AlignSelectedFields(int command);
    void TransformPageImage(int command);
    void GoToField();
    // Activates the find dialog's window when it is shown, else opens it
    // over the document's form.
    void ToggleFindDialog();
    void ShowFindDialog(bool show);
    void CloseFindDialog();
    bool IsFindDialogShown() const { return m_findShown; }
    // None while the dialog is not shown.
    QWidget* GetFindDialogWindow() const;
    bool IsFieldPropertiesSheetOpen() const;
    void CloseFieldPropertiesSheet();
    void OpenFieldPropertiesSheet();

    // ---- formatting
    void InvalidateFormat() { m_formatValid = false; }
    void LoadFormatFromSelection();
    void ApplyFormat(const CPropertyMask& mask, bool autoFit);
    void AutoFitFont(IBlock* block);
    CFormatContext& GetFormatState() { return m_format; }
    // "WM_APPLY_PROPERTY": the sheet applied the format state.
    void ApplyFieldProperties();
    // "WM_SELECTION_CHANGED".
    void OnSelectionChanged() { UpdateFieldPropertiesSheet(); }

    // ---- toolbar targets
    void GetScaleList(NObj::CArray<CScaleEntry>& entries) override;
    void ScaleChanged(const CScaleEntry& entry) override;
    void QueryComboTarget(int controlId, bool& enable) override;
    void ChangeFontName(const NObj::CUnicodeString& faceName) override;
    void ChangeFontSize(int twentieths) override;
    void QueryPageNavigator(CPageNavigatorQuery& query) override;

    // ---- panes, image export, sound, settings
    NObj::CUnicodeString GetPaneText(int paneId);
    void SaveImageAs();
    void SaveImage(const NObj::CUnicodeString& path);
    // "WMF_UPDATESHELLSETTINGS".
    void OnSettingsChanged();

    // IFieldEditorHost
    void PlayRefusalSound() override;
    void SelectNextField(bool previous) override;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The refusal sound itself.
    virtual void Beep();
    // The main frame's open command after a double click on an empty view.
    virtual void SendToFrame(int command);

private:
    class CDocumentAdapter;
    class CFindHost;

    void registerCommands();
    void createFindDialog();
    void updateSelectionOrder(CBoxPresentation* presentation);
    bool isPagePresentation(const CBoxPresentation* presentation) const;
    NObj::CRect editorRect(const CBoxPresentation* presentation) const;
    // The view's scale over its base factor, reduced.
    void zoomFactor(int& num, int& den) const;
    template <class Editor>
    void createEditor(IBlock* block, const NObj::CRect& rect);
    void setEditorScale();
    IUndoStack* layoutUndoStack() const;
    bool sheetOrFindGuard();
    IFormatInfo* layoutFormat() const;
    void applyStateTo(const CCommandState& state, Wnd::CmdUI& ui);
    // The main frame's status bar fits the pane to its text.
    void fitPane(int id, const NObj::CUnicodeString& text);

    std::unique_ptr<CDocumentAdapter> m_document;
    IFormViewContainer* m_container = nullptr;
    Wnd::CommandTarget m_commands;
    std::vector<CBoxPresentation*> m_order;
    IBlock* m_editorField = nullptr;
    QPointer<QWidget> m_editorWindow;
    CFormatContext m_format;
    bool m_formatValid = false;
    int m_signatureState = 0;
    bool m_autoFitting = false;
    // The find dialog, made with the view, over the host that answers it.
    std::unique_ptr<CFindHost> m_findHost;
    std::unique_ptr<IFindInBlocks> m_find;
    bool m_findShown = false;
};

// The box an auto-size field's font is fitted to: the box in view pixels
// brought back to 100 percent by the zoom, less the edges and the margin.
NObj::CRect AutoFitBox(const NObj::CRect& viewBox, const NObj::rational& zoom);
