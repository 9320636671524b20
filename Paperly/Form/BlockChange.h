#pragma once
// The change protocol of a field's own values: nothing when equal; else the
// "before" notification, an undo event of type E with the old state (when
// the field has an undo stack), the store and the "after" notification.

#include "FormBlockBase.h"

template <class E, class T, class F>
void ChangeBlockValue(T* block, bool equal, F&& store)
{
    if (equal)
        return;
    block->NotifyBeforeChange();
    if (IUndoStack* stack = block->GetUndoStack())
        stack->AddEvent(new E(block));
    store();
    block->NotifyAfterChange();
}
