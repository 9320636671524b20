#pragma once
// A text field with the marking and alignment a layout test asks for: cells
// 0 is free text, rows 0 is one row without the multiple-rows flag.

#include "FormTextBlock.h"

inline NObj::CPtr<CFormTextBlock> TextField(int cells, int rows, int16_t h = ALIGN_LEFT, int16_t v = ALIGN_BASELINE)
{
    NObj::CPtr<CFormTextBlock> field = new CFormTextBlock;
    field->SetHasCellsMarking(cells ? 1 : 0);
    if (cells)
        field->SetCellsInRowCount(cells);
    field->SetHasMultipleRows(rows ? 1 : 0);
    if (rows)
        field->SetRowsCount(rows);
    field->SetHorizontalAlignment(h);
    field->SetVerticalAlignment(v);
    return field;
}
