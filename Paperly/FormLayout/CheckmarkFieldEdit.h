#pragma once
// The in-place editor of a checkmark field, also of the checkmarks that make
// up a radio group: an owner-drawn button over the field's box with a sunken
// edge and the field's symbol inside it, drawn as the page draws it. A click
// toggles the field, one undoable change; the field's notice repaints.

#include "FieldEdit.h"

#include "FormCheckmarkBlock.h"

#include <QAbstractButton>

class CCheckmarkFieldEdit : public QAbstractButton, public CFieldEdit {
public:
    // The button over rect in the parent's coordinates, with the focus. A
    // field that is not a checkmark is an internal error.
    CCheckmarkFieldEdit(IBlock* block, const NObj::CRect& rect, QWidget* parent, int id, IFieldEditorHost* host);
    ~CCheckmarkFieldEdit() override;

    // 0x00BBGGRR, inside the edges.
    void SetBackColor(uint32_t colour);
    uint32_t GetBackColor() const { return m_backColor; }

    // The field toggled.
    void OnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void OnFieldChanged() override { update(); }
    // A new definition changes nothing the button shows.
    void OnFieldRefreshed() override {}
    IFormCheckmarkBlock* Field() const;

    uint32_t m_backColor;
};
