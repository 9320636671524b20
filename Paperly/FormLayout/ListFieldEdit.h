#pragma once
// The in-place editor of a text or number field that offers a list of
// values: a combo box over the field's box, editable for list-use mode 1
// (type any text or pick a value), pick-only for mode 2. A value may carry a
// description after a ";": the open list shows code and description in two
// columns, the field and the closed box only the code. Every accepted typed
// change and every pick goes to the field at once, and then the change
// handler the form's script registered for the field's page definition and
// name runs. A change the field refuses does not stay: the field's value
// comes back and the view is asked for its sound.

#include "FieldEditRules.h"
#include "FieldEdit.h"

#include "UnicodeString.h"

#include <QComboBox>

class CListFieldEdit : public QComboBox, public CFieldEdit {
public:
    // The box over rect in the parent's coordinates, with the focus and the
    // field's value. A list-use mode other than 1 and 2 is an internal error.
    CListFieldEdit(IBlock* block, const NObj::CRect& rect, QWidget* parent, int id, IFieldEditorHost* host);
    ~CListFieldEdit() override;

    // 0x00BBGGRR; from the next drawing on.
    void SetBackColor(uint32_t colour);
    uint32_t GetBackColor() const { return m_backColor; }
    // Nothing when the ratio is the one in use.
    void SetScale(int num, int den);
    // Items, selection, font and text in line with the field.
    void Refresh();

    // The typed text to the field.
    void OnEditChange();
    // The picked item (none: the empty text) to the field.
    void OnSelChange();

    // The Edit commands' tests of the view.
    bool CanUndo() const;
    bool CanRedo() const { return false; }
    bool CanPaste() const;
    bool CanSelectAll() const;

    // The items as the box holds them (sorted when the field asks for it),
    // and the open list's columns.
    const CStrings& GetItems() const { return m_items; }
    const CListColumns& GetColumns() const { return m_columns; }
    // The text the closed box shows.
    const NObj::CUnicodeString& GetShownText() const { return m_text; }
    // The box less the window edges.
    const NObj::CRect& GetBox() const { return m_box; }

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CRowDelegate;

    void OnFieldChanged() override { Refresh(); }
    // Puts the field's value back after a refusal; the caret where the
    // refused change was made.
    void refused(int caret);
    void setShownText(const NObj::CUnicodeString& text);
    void fireChangeHandler();

    NObj::CRect m_box;
    uint32_t m_backColor;
    CStrings m_source; // the field's list as last taken
    bool m_sorted = false;
    CStrings m_items;
    CListColumns m_columns;
    // The text the box shows, as it went to or came from the field.
    NObj::CUnicodeString m_text;
    // Set while the editor changes the box itself.
    bool m_showing = false;
};

// Runs the change handler registered for the field: the page definition's
// name of the first page of the active document whose layout owns the
// field, and the field's name. Nothing when no page owns it; no application
// or document is an internal error.
void FireFieldChangeHandler(IBlock* block);
