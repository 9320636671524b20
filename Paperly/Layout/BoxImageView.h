#pragma once
// The scrolling page view: the page picture of the document's render system
// with its boxes, at the zoom of the window-free zoom model, and the box
// tools that the mouse and the keyboard drive. The view holds no page data:
// it reaches page, layout and boxes through the document's render system.

#include "BoxView.h"
#include "ScrollViewExt.h"
#include "ZoomModel.h"

#include "Notify.h"
#include "Pixwell.h"

#include "Geometry.h"
#include "UnicodeString.h"

#include <QCursor>
#include <QPointer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CBoxPresentation;
class IUndoStack;
class CTipWindow;

// What the box view asks of its document.
class IBoxViewDocument {
public:
    virtual ~IBoxViewDocument() = default;
    // None while no page is shown.
    virtual CRenderSystem* GetRenderSystem() const = 0;
    // 0 no form, 1 design, 2 filling.
    virtual int GetDocumentMode() const = 0;
    virtual bool IsBlockLocked(const IBlock* block) const = 0;
    virtual bool IsPublished() const = 0;
    // The current page's index (-1 none) and the number of pages.
    virtual int GetCurrentPageIndex() const = 0;
    virtual int GetPageCount() const = 0;
    // Makes the page current and selects it in the page tree by its index.
    virtual void GoToPage(int index) = 0;
};

class CBoxImageView : public CScrollViewExt,
                      public IBoxView,
                      public IZoomModelHost,
                      public IImageDocumentNotification {
public:
    // Mouse states.
    enum TMouseState { msIdle = 0, msDragging = 1, msClickPending = 2 };
    static constexpr int kRefitTimer = 10231;
    static constexpr int kRefitPeriod = 200;
    // Edit commands.
    enum : int { kCmdUndo = 57643, kCmdRedo = 57644, kCmdDelete = 57632, kCmdSelectAll = 57642 };

    explicit CBoxImageView(QWidget* parent = nullptr);
    ~CBoxImageView() override;

    // Access.
    // The view's document as the box view needs it; a view whose document
    // is not one answers an adapter of its own.
    virtual IBoxViewDocument* GetBoxDocument() const;
    CRenderSystem* GetRenderSystem() const override;
    ILayout* GetLayout() const override;
    CBoxPresentations* GetPresentations() const override;
    bool IsReady() const;
    // The render system's page image document; none for a metafile page.
    IImageDocument* GetImageDocument() const;
    // The image the screen shows; none without one.
    NObj::CPtr<IImage> GetDisplayImage() const;
    bool HasLayout() const { return GetLayout() != nullptr; }
    bool HasImageDocument() const { return GetImageDocument() != nullptr; }
    CZoomModel& GetZoom() { return m_zoom; }
    const CZoomModel& GetZoom() const { return m_zoom; }

    // Geometry (IRenderView, IBoxView).
    NObj::CRect GetClientDocRect() const override;
    NObj::rational GetScale() const override { return m_zoom.GetEffectiveScale(); }
    NObj::rational GetBaseFactor() const override { return m_zoom.GetBaseFactor(); }
    NObj::CRect GetPageRect() const override { return m_zoom.GetPageRect(); }
    NObj::CPoint ImageToView(NObj::CPoint p) const override { return m_zoom.ImageToView(p); }
    NObj::CRect ImageToView(const NObj::CRect& r) const override { return m_zoom.ImageToView(r); }
    NObj::CPoint ViewToImage(NObj::CPoint p) const override { return m_zoom.ViewToImage(p); }
    NObj::CRect ViewToImage(const NObj::CRect& r) const override { return m_zoom.ViewToImage(r); }
    NObj::CPoint GetScrollPosition() const override;
    void InvalidateClientRect(const NObj::CRect& rect) override;
    // The client point in page pixels.
    NObj::CPoint ClientToImage(QPoint client) const;

    // Scale.
    void SetScale(int mode, int percent);
    void Zoom(int step);
    virtual void UpdateZoom();
    void Relayout(bool redraw);

    // Selection.
    CBoxPresentation* FindPresentationAt(NObj::CPoint point) override;
    void SelectOnly(CBoxPresentation* presentation) override;
    void ClearSelection() override;
    int GetSelectedCount() const;
    bool HasSelection() const { return GetSelectedCount() > 0; }
    bool HasPresentations() const;
    // Page pixels; empty when none.
    NObj::CRect GetSelectionBoundRect() const;
    NObj::CRect GetPresentationsBoundRect() const;
    // Some selected box may be edited now; some may not.
    bool IsAnySelectedEditable() const;
    bool IsAnySelectedLocked() const;
    void GetSelectedPresentations(std::vector<CBoxPresentation*>& list) const;
    // Internal error without boxes or without a selection.
    CBoxPresentation* GetFirstSelected() const;
    CBoxPresentation* FindPresentation(const IBlock* block) const;
    // -1 when absent.
    int IndexOf(const CBoxPresentation* presentation) const;
    int CountLabelled() const;
    void SelectNextInOrder();
    void SelectPreviousInOrder();
    virtual void EnsureVisible(CBoxPresentation* presentation);

    // Tools.
    void AddTool(int id, std::unique_ptr<CBoxEditorTool> tool);
    virtual void SelectTool(int id);
    virtual void SelectDefaultTool();
    void ValidateTool();
    CBoxEditorTool* GetCurrentTool() const override;
    int GetCurrentToolId() const { return m_currentTool; }
    NObj::CUnicodeString GetStatusPrompt() const;
    TMouseState GetMouseState() const { return m_mouseState; }
    bool OnCmdMsg(int id, int code, Wnd::CmdUI* ui) override;
    void CancelMouseAction() override;

    // The box view's own hooks; the form view overrides them.
    void OnBlockChanged() override {}
    void OnPageReset() override
    {
        removeTooltip();
        ValidateTool();
    }
    virtual void OnPageRefreshed() {}
    void OnPresentationSelected(CBoxPresentation*) override {}
    void OnPresentationDeselected(CBoxPresentation*) override {}
    bool IsAnchor(const CBoxPresentation* presentation) const override;
    NObj::IObject* GetCreateTarget() override { return nullptr; }
    bool IsToolAllowed(const CBoxEditorTool*) const override { return GetLayout() != nullptr; }
    void ActivateEditor(CBoxPresentation*) override {}
    QWidget* GetActiveEditorWindow() const override { return nullptr; }
    int GetDocumentMode() const override;
    bool IsBlockLocked(const IBlock* block) const override;
    bool IsPublished() const override;
    virtual bool OnArrowDown(int) { return false; }
    virtual bool OnArrowUp(int) { return false; }
    virtual bool OnArrowRight(int) { return false; }
    virtual bool OnArrowLeft(int) { return false; }
    virtual void SelectNextField() {}
    virtual void SelectPreviousField() {}
    virtual void ShowContextMenu(int, int) {}
    virtual void SetDefaultCursor() { viewport()->unsetCursor(); }

    // IRenderView
    void DrawToolFeedback(Wnd::Dc& dc) override;
    void DestroyActiveEditor() override {}
    IBlock* GetEditedBlock() const override { return nullptr; }
    IImageDocumentNotification* GetImageDocumentSink() override { return this; }
    int GetShownPageTab() const override { return -1; }

    // The page through the render system; the button face without one.
    virtual void OnDraw(Wnd::Dc& dc);
    // The print dialog's flags: no selection, no page numbers, copies and
    // collation from the printer settings. The program prints through the
    // container view, so this never narrows its range.
    virtual void OnPreparePrinting(int& dialogFlags) { dialogFlags |= 0x4000C; }

    void AutoScrollHorizontally(int direction) override;
    void AutoScrollVertically(int direction) override;
    // One tick of the refit timer; the timer calls it, and so may a test.
    void OnRefitTick();
    // The tooltip window of the comment under the mouse; none when none.
    QWidget* GetTooltipWindow() const;
    // The cursor of a resource, loaded once.
    const QCursor& CursorOf(int id);
    void UpdateCursor();
    // Drops the cached cursors and repaints everything.
    void RefreshAll();

    // IImageDocumentNotification: the page image changed under the view.
    void OnBeforeResolutionChange(IImageDocument*) override {}
    void OnResolutionChanged(IImageDocument* document) override { imageChanged(document); }
    void OnBeforeTransform(IImageDocument*, int, int) override {}
    void OnTransformed(IImageDocument* document, int, int) override { imageChanged(document); }
    void OnBeforeModify(IImageDocument*) override {}
    void OnModified(IImageDocument* document) override { imageChanged(document); }

    // IZoomModelHost
    void Invalidate(bool erase) override;
    void SetScrollSizes(NObj::CSize total, NObj::CSize page, NObj::CSize line) override;
    void ScrollTo(NObj::CPoint position) override;
    void StartRefitTimer() override;
    void StopRefitTimer() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The page, the screen and the window as the zoom model needs them.
    void syncZoomInputs();

private:
    int modifiersOf(const QMouseEvent& event) const;
    void leftButtonDown(QPoint client, QPoint screen, int modifiers);
    void mouseMoved(QPoint client, int modifiers);
    void leftButtonUp(QPoint client, QPoint screen, int modifiers);
    void rightButtonDown(QPoint client);
    void refreshHover();
    bool moveArea(int key, int modifiers);
    // The page key turns the page when the area could not move further that way.
    void turnPage(int key, int modifiers, const NObj::CRect& areaBefore);
    // The area at the page's top or end; with the corner, at its left or right edge too.
    void showPageEdge(bool end, bool corner);
    void updateTooltip(NObj::CPoint point);
    void removeTooltip();
    void deleteSelected();
    void undoOrRedo(bool undo);
    IUndoStack* undoStack() const;
    void imageChanged(IImageDocument* document);
    void selectInOrder(bool next);
    // One fifth of the client toward the direction, within the page.
    void autoScroll(bool vertical, int direction);

    CZoomModel m_zoom;
    std::vector<std::pair<int, std::unique_ptr<CBoxEditorTool>>> m_tools;
    int m_currentTool = 0;
    std::map<int, QCursor> m_cursors;
    TMouseState m_mouseState = msIdle;
    // Page pixels; none while no button is held.
    bool m_hasPress = false;
    NObj::CPoint m_press;
    bool m_painting = false;
    QPointer<CTipWindow> m_tooltip;
    NObj::CUnicodeString m_tooltipText;
};
