#pragma once
// The in-place editor of a text or number field without a list: a rich edit
// that shows the field's text in the field's face, size (at the view's
// scale), effects and alignment, so typing looks like writing on the form.
// Each change goes to the field at once as the whole text; a text the field
// refuses never stays: the previous one comes back with the caret where the
// refused change was made, and the view is asked for its sound. Undo and
// Redo act on the page's undo stack, a whole field change at a time; the
// control keeps no undo of its own.
//
// The object is freed when its window goes. Closing a number field's
// editor makes the field's text its editing text.

#include "FieldEdit.h"
#include "UnicodeRichEdit.h"

#include "FormatInfo.h"
#include "Undo.h"

#include <memory>

class QObject;

// ES_MULTILINE | ES_AUTOVSCROLL for a field of several rows, ES_AUTOHSCROLL
// for one row.
uint32_t GetTextFieldStyle(const IFormatInfo* format);

class CTextFieldEdit : public CFieldEdit, public CUnicodeRichEdit {
public:
    // The window over rect in the parent's coordinates, with the focus and
    // the field's text. A field without a text format, or of a kind other
    // than text and number, is an internal error.
    CTextFieldEdit(IBlock* block, const NObj::CRect& rect, QWidget* parent, int id, IFieldEditorHost* host);
    ~CTextFieldEdit() override;

    // The editor of a window; null for a window of another control.
    static CTextFieldEdit* FromHandle(const QWidget* window);

    // 0x00BBGGRR.
    void SetBackColor(uint32_t colour);
    // Nothing when the ratio is the one in use.
    void SetScale(int num, int den);

    // The window's text to the field; a refusal puts the previous one back.
    void OnTextChanged();
    // The window in line with the field: while the editor hands a text over,
    // only the placement, unless keepTextWhileBusy is false.
    void Refresh(bool keepTextWhileBusy);
    // As Refresh, with the text given instead of the field's.
    void ShowText(const NObj::CUnicodeString& text);

    // The undo stack of the field's page; null when it has none. A field
    // whose owner keeps no undo is an internal error.
    IUndoStack* GetUndoStack() const;
    bool CanUndo() const override;
    bool CanRedo() const override;
    void Undo() override;
    void Redo() override;

protected:
    bool OnWindowMessage(QEvent* event) override;
    void OnDetached() override;

private:
    void OnFieldChanged() override { Refresh(true); }
    void show(const NObj::CUnicodeString& text);
    void rememberText();

    // The previous text: what the window held after the last accepted change.
    NObj::CUnicodeString m_previous;
    int m_previousLength = 0;
    // Set while the editor writes the window's text itself.
    bool m_showing = false;
    // Ends the window's change signal with the object.
    std::unique_ptr<QObject> m_signals;
};
