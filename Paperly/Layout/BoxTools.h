#pragma once
// Box tools: what the mouse does on the page in the box view. For each
// mouse position a tool makes at most one click and one drag operation,
// shows the cursor they ask for and drives them through button down, drag
// and button up. The view owns one of each tool and feeds the current one.
// Points are page pixels; modifiers are 1 Shift, 2 Ctrl, 4 Alt held.
//
// A call that does not fit the tool's state is an internal error.

#include "EditOperations.h"

#include "Geometry.h"
#include "Messages.h"
#include "UnicodeString.h"

#include "Wnd/Dc.h"

#include <memory>

extern NObj::CMessage MSG_SH_SELECT_PROMT;
extern NObj::CMessage MSG_SH_CREATE_TEXT_PROMT;
extern NObj::CMessage MSG_SH_CREATE_DATE_PROMT;
extern NObj::CMessage MSG_SH_CREATE_CHECKMARK_PROMT;
extern NObj::CMessage MSG_SH_CREATE_RADIOGROUP_PROMT;
extern NObj::CMessage MSG_SH_CREATE_NUMBER_PROMT;
extern NObj::CMessage MSG_SH_MOVE_PROMT;
extern NObj::CMessage MSG_SH_ADD_TO_SELECTION_PROMT;
extern NObj::CMessage MSG_SH_INVERT_SELECTION_PROMT;

class CBoxEditorTool {
public:
    enum TState { stIdle = 0, stClicking = 1, stDragging = 2 };

    explicit CBoxEditorTool(IBoxView* view) : m_view(view) {}
    virtual ~CBoxEditorTool();
    CBoxEditorTool(const CBoxEditorTool&) = delete;
    CBoxEditorTool& operator=(const CBoxEditorTool&) = delete;

    // Whether the view admits the tool.
    virtual bool IsEnabled();
    virtual int GetCursor() const;
    // While dragging, the drag operation's feedback.
    virtual void DrawFeedback(Wnd::Dc& dc);
    // Makes the operations for the point; only while idle.
    virtual void Hover(int x, int y, int modifiers);
    virtual void OnActivate() {}
    // The tool stops being current, or the view cancels while nothing runs.
    virtual int OnReset() { return 0; }
    // Runs the click operation, when there is one.
    virtual bool ButtonDown(int modifiers, int screenX, int screenY);
    virtual void ButtonUp(int modifiers, int screenX, int screenY);
    virtual NObj::CUnicodeString GetStatusText() const { return NObj::CUnicodeString(); }
    // The cursor the operations ask for; 0 for none.
    virtual int PrepareOperations(NObj::CPoint point, int modifiers);
    virtual void CreateOperations(NObj::CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                                  std::unique_ptr<CDragOperation>& drag);
    virtual int GetDefaultCursor() const { return kCursorDefault; }

    void CancelClick();
    // Starts the drag operation when it can start; otherwise drops it.
    bool BeginDrag();
    void DragTo(NObj::CPoint point, int modifiers);
    void EndDrag();
    void CancelDrag();
    bool IsOperationValid() const;

    TState GetState() const { return m_state; }
    const CClickOperation* GetClickOperation() const { return m_click.get(); }
    const CDragOperation* GetDragOperation() const { return m_drag.get(); }
    int GetModifiers() const { return m_modifiers; }

protected:
    // The click operation both tools of the page offer.
    std::unique_ptr<CClickOperation> selectingClick(CBoxPresentation* under, NObj::CPoint point, int modifiers);
    // The prompt for Alt, Shift or Ctrl; none without them.
    const NObj::CMessage* modifierPrompt() const;

    IBoxView* m_view;

private:
    void deleteOperations();
    void endDrag(bool finish);

    TState m_state = stIdle;
    std::unique_ptr<CClickOperation> m_click;
    std::unique_ptr<CDragOperation> m_drag;
    int m_cursor = kCursorDefault;
    int m_modifiers = 0;
};

// A click selects: alone, or toggled with Shift or Ctrl.
class CActivateOperation : public CClickOperation {
public:
    CActivateOperation(IBoxView* view, NObj::CPoint point, bool toggle)
        : CClickOperation(view, point), m_toggle(toggle)
    {
    }
    void Execute() override;
    void Complete() override;

private:
    bool m_toggle;
    // The button down selected it: the release keeps it.
    bool m_justSelected = false;
};

// Selects, moves (Alt) and resizes boxes.
class CBoxMoveTool : public CBoxEditorTool {
public:
    using CBoxEditorTool::CBoxEditorTool;
    // Not on a page without boxes.
    bool IsEnabled() override;
    NObj::CUnicodeString GetStatusText() const override;
    void CreateOperations(NObj::CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                          std::unique_ptr<CDragOperation>& drag) override;
};

// Draws new fields of one kind.
class CBoxBoundChangeTool : public CBoxEditorTool {
public:
    CBoxBoundChangeTool(IBoxView* view, int kind) : CBoxEditorTool(view), m_kind(kind) {}
    NObj::CUnicodeString GetStatusText() const override;
    void CreateOperations(NObj::CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                          std::unique_ptr<CDragOperation>& drag) override;
    int GetKind() const { return m_kind; }

private:
    int m_kind;
};

// Filling: a click opens the field's editor and reaches it, a drag selects.
class CFormEditorTool : public CBoxEditorTool {
public:
    using CBoxEditorTool::CBoxEditorTool;
    void ButtonUp(int modifiers, int screenX, int screenY) override;
    void CreateOperations(NObj::CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                          std::unique_ptr<CDragOperation>& drag) override;
};

// Numbers the boxes in the order they are clicked.
class CBoxRenumberTool : public CBoxEditorTool {
public:
    using CBoxEditorTool::CBoxEditorTool;
    bool IsEnabled() override;
    void Hover(int x, int y, int modifiers) override;
    void OnActivate() override { m_position = 0; }
    int OnReset() override;
    bool ButtonDown(int modifiers, int screenX, int screenY) override;
    void CreateOperations(NObj::CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                          std::unique_ptr<CDragOperation>& drag) override;
    int GetDefaultCursor() const override { return kCursorRenumberTool; }
    // How many boxes were numbered since the numbering began.
    int GetPosition() const { return m_position; }

private:
    int labelled() const;

    int m_position = 0;
};
