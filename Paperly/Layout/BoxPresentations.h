#pragma once
// The field boxes of one page as the page view shows them: each box keeps
// its field's outline, draws its frame, handles and number label over the
// page, answers hit tests and offers the edit operations a mouse action on
// it can start. The set keeps one box per field, in field order, through
// the fields' notifications.
//
// A field's selection lives on the field itself, in a property object under
// "ShellBlockProperties", so every box that shows the field (one per view or
// render) sees the same flag and hears each change.

#include "BoxRegion.h"

#include "Notify.h"

#include "Geometry.h"
#include "Object.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include "Wnd/Dc.h"

#include <functional>
#include <memory>
#include <vector>

class CBoxPresentations;
class CClickOperation;
class CDragOperation;
class CRenderSystem;
class IBlock;
class IBoxView;
class IUndoStack;
class QObject;

class IBlockNotificationSinc {
public:
    virtual ~IBlockNotificationSinc() = default;
    virtual void OnSelectionChanged() = 0;
};

// The view state of one field.
class CShellBlockProperty : public NObj::IObject {
public:
    bool IsSelected() const { return m_selected != 0; }
    // Tells every sink, in the order they were added.
    void SetSelected(bool selected);
    void AddSink(IBlockNotificationSinc* sink);
    void RemoveSink(IBlockNotificationSinc* sink);
    int SinkCount() const { return int(m_sinks.size()); }

private:
    int32_t m_selected = 0;
    std::vector<IBlockNotificationSinc*> m_sinks;
};

// The field's property object; none when it has none.
CShellBlockProperty* FindShellBlockProperty(const IBlock* block);

// A Windows colour value 0x00BBGGRR.
QColor ColorRefToQt(uint32_t colour);

// Where a change of any box's selection is announced: the form view sets
// the receiver and its handler, and every change posts one call to it.
void SetSelectionChangedHandler(QObject* receiver, std::function<void()> handler);

class CBoxPresentation : public IBlockNotification, public IBlockNotificationSinc {
public:
    // Both are required.
    CBoxPresentation(CBoxPresentations* owner, IBlock* block);
    ~CBoxPresentation() override;
    CBoxPresentation(const CBoxPresentation&) = delete;
    CBoxPresentation& operator=(const CBoxPresentation&) = delete;

    void OnRegionsChanged(IBlock* block, const NObj::CArray<NObj::CRect>& regionsBefore) override;
    void OnBeforeDefinitionChange(IBlock*) override {}
    void OnAfterDefinitionChange(IBlock* block) override;
    void OnBeforeChange(IBlock*) override {}
    void OnAfterChange(IBlock* block) override;
    void OnSelectionChanged() override;

    virtual CBoxPresentations* GetChildren() const { return m_children.get(); }
    virtual NObj::CUnicodeString GetText() const { return NObj::CUnicodeString(); }
    virtual bool MayEditNow() const { return false; }
    virtual void Draw(Wnd::Dc& dc);
    virtual void DrawCells(Wnd::Dc&) {}
    // The box and its label are repainted.
    virtual void Invalidate();
    virtual bool KeepsRectangularOutline() const { return true; }
    virtual bool IsVisible() const { return true; }
    // flags: 1 Shift, 2 Ctrl, 4 Alt held.
    virtual std::unique_ptr<CClickOperation> CreateActivateOperation(NObj::CPoint point, int flags);
    virtual std::unique_ptr<CClickOperation> CreateDivideOperation(NObj::CPoint point, int flags);
    virtual std::unique_ptr<CDragOperation> CreateResizeOperation(NObj::CPoint point, int flags);
    virtual std::unique_ptr<CDragOperation> CreateMoveOperation(NObj::CPoint point, int flags);
    virtual void ApplySettings() {}
    // 0x00BBGGRR.
    virtual uint32_t GetColor() const { return m_kindColor; }
    virtual Wnd::Pen CreateFramePen() const = 0;
    virtual void SetBorderThickness(int thickness) { m_borderThickness = thickness; }
    virtual bool HasInvertedLabel() const { return false; }
    virtual bool CanShowHandles() const { return true; }

    bool IsSelected() const;
    void SetSelected(bool selected);
    NObj::CRect GetBoundRect() const { return m_outline.GetBoundRect(); }
    bool HitsBorder(NObj::CPoint point, NObj::CSize tolerance) const;
    bool ContainsPoint(NObj::CPoint point) const;
    // 6 by 6 view pixels in page pixels, halved.
    NObj::CSize GetHandleTolerance() const;
    // The border thickness, wider while selected.
    int GetPenWidth() const;
    NObj::CUnicodeString GetLabelText();
    int GetLabelNumber();
    void SetLabel(int number, const NObj::CUnicodeString& text);
    void InvalidateLabel();
    bool IsLabelValid() const { return m_labelValid; }
    bool InsertCorner(NObj::CPoint point, NObj::CSize tolerance);

    IBlock* GetBlock() const { return m_block; }
    CBoxPresentations* GetOwner() const { return m_owner; }
    const CBoxRegion& GetOutline() const { return m_outline; }
    // The sum of the areas of the outline's rectangles.
    int64_t GetArea() const;

    // How much wider a selected box's frame is; one value for the process.
    static void SetSelectionWidening(int widening);
    static int GetSelectionWidening();

protected:
    CRenderSystem* render() const;
    IBoxView* view() const;
    int borderThickness() const { return m_borderThickness; }

    uint32_t m_kindColor = 0;

private:
    void rebuildOutline();
    // View pixels.
    NObj::CRect boxArea() const;
    NObj::CRect labelArea() const;
    void invalidateArea(const NObj::CRect& viewArea) const;
    void drawFrameAndHandles(Wnd::Dc& dc);
    void drawLabel(Wnd::Dc& dc);
    CShellBlockProperty& property() const;

    int m_borderThickness = 0;
    CBoxRegion m_outline;
    IBlock* m_block;
    CBoxPresentations* m_owner;
    std::unique_ptr<CBoxPresentations> m_children;
    NObj::CUnicodeString m_label;
    int m_labelNumber = 0;
    bool m_labelValid = false;
};

class CBoxPresentations : public IBlocksNotification {
public:
    using CFilter = std::function<bool(const CBoxPresentation*)>;

    // Both are required.
    CBoxPresentations(CRenderSystem* render, IBlocks* blocks);
    ~CBoxPresentations() override;
    CBoxPresentations(const CBoxPresentations&) = delete;
    CBoxPresentations& operator=(const CBoxPresentations&) = delete;

    void OnBlockInserted(IBlocks* blocks, int index) override;
    void OnBlockDeleted(IBlocks* blocks, int index, IBlock* block) override;
    void OnBlocksRenumbered(IBlocks* blocks, const NObj::CArray<int>& order) override;

    // Gives every box its number label.
    virtual void Relabel() {}
    virtual void ApplySettings();
    virtual bool IsDesignMode() const { return true; }
    // Makes the field's box and inserts it at index.
    virtual void CreatePresentation(IBlock* block, int index) = 0;

    int Size() const { return int(m_items.size()); }
    CBoxPresentation* GetAt(int i) const { return m_items[std::size_t(i)].get(); }
    CRenderSystem* GetRenderSystem() const { return m_render; }
    IBlocks* GetBlocks() const { return m_blocks; }
    // The page's undo stack, which the layout hands to its fields; none
    // without one.
    IUndoStack* GetUndoStack() const;

    // Every box whose border is hit (its handle tolerance) or which holds
    // the point and which the filter (when given) accepts.
    void FindAt(NObj::CPoint point, std::vector<CBoxPresentation*>& found, const CFilter& filter = {}) const;
    // The one of those a click means: the first whose border is hit
    // exactly, else the first whose border is hit, else the smallest that
    // holds the point (the later of equal ones).
    CBoxPresentation* ChooseAt(NObj::CPoint point, const CFilter& filter = {}) const;
    virtual void DrawAll(Wnd::Dc& dc);
    void SetAllSelected(bool selected);
    void SelectOnly(CBoxPresentation* presentation);
    void DeleteSelectedEditable();
    void UniteSelectedBounds(NObj::CRect& rect) const;
    void UniteAllBounds(NObj::CRect& rect) const;
    int CountLabelled();
    // Internal error when none is selected.
    CBoxPresentation* GetFirstSelected() const;
    bool HasSelected() const;
    int CountSelected() const;
    void CollectSelected(std::vector<CBoxPresentation*>& list) const;
    CBoxPresentation* FindByBlock(const IBlock* block) const;
    int IndexOf(const CBoxPresentation* presentation) const;
    bool NeedsRelabel() const;
    int IndexOfLabelNumber(int number);

protected:
    IBoxView* view() const;
    void insert(std::unique_ptr<CBoxPresentation> presentation, int index);
    // Every box, nested sets right after their parent.
    template <class F>
    void forEach(F&& visit) const;

private:
    CRenderSystem* m_render;
    IBlocks* m_blocks;
    std::vector<std::unique_ptr<CBoxPresentation>> m_items;
};
