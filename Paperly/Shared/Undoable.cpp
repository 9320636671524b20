#include "Undo.h"

#include "ERRORS.h"

void CUndoableImpl::SetUndoStack(IUndoStack* stack)
{
    if (m_undoStack && m_undoStack.Get() != stack) {
        m_undoStack->Clear();
        NOBJ_ASSERT(stack == nullptr);
    }
    m_undoStack = stack;
}
