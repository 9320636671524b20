#include "UndoStack.h"

#include "alloc.h"

using namespace NObj;

namespace {
CObjectClassRegistration<CUndoStack> registerUndoStack(u"UndoStack");
}

void* CUndoEntryAllocator::Alloc(std::size_t bytes)
{
    CMemoryManagerSwitcher defaultManager(nullptr);
    return ::operator new(bytes);
}

void CUndoEntryAllocator::Free(void* p)
{
    CMemoryManagerSwitcher defaultManager(nullptr);
    ::operator delete(p);
}

int32_t CUndoStack::position() const
{
    return m_undo.Size() ? m_undo[m_undo.Size() - 1].serial : 1;
}

int32_t CUndoStack::redoMark() const
{
    return m_redo.Size() ? m_redo[m_redo.Size() - 1].serial : 2;
}

// A step that ends in the saved state is never extended, and a new step does
// not merge into the tail of a finished group.
bool CUndoStack::hasMergeableLast(const TEntries& list) const
{
    if (list.Size() == 0)
        return false;
    const CUndoStackEntry& last = list[list.Size() - 1];
    if (last.serial == m_savedMark)
        return false;
    return !(m_stepStart && !last.stepStart);
}

bool CUndoStack::GetLastEvent(IUndoEvent*& event, bool& continuesGroup)
{
    TEntries& list = listInUse();
    if (!hasMergeableLast(list)) {
        event = nullptr;
        continuesGroup = false;
        return false;
    }
    event = list[list.Size() - 1].event;
    continuesGroup = !m_stepStart;
    return true;
}

CUndoStackEntry CUndoStack::takeLast(TEntries& list)
{
    CUndoStackEntry entry = list[list.Size() - 1];
    list.DeleteAt(list.Size() - 1);
    return entry;
}

void CUndoStack::push(TEntries& list, IUndoEvent* newEvent)
{
    CPtr<IUndoEvent> event = newEvent;
    while (hasMergeableLast(list)) {
        IUndoEvent* merged = nullptr;
        if (!list[list.Size() - 1].event->Merge(event, !m_stepStart, merged))
            break;
        // The merged event keeps the older state and the older step boundary.
        CUndoStackEntry older = takeLast(list);
        m_stepStart = older.stepStart;
        event = merged;
        if (!event)
            return;
    }
    list.Add(CUndoStackEntry{event, m_nextSerial++, m_stepStart});
    if (m_groupDepth > 0)
        m_stepStart = 0;
}

void CUndoStack::AddEvent(IUndoEvent* newEvent)
{
    NOBJ_ASSERT(newEvent != nullptr);
    CPtr<IUndoEvent> event = newEvent; // releases a dropped event
    if (m_dropping)
        return;
    switch (m_state) {
    case idle:
        m_redo.DeleteAll();
        push(m_undo, event);
        break;
    case undoing:
        push(m_redo, event);
        if (redoMark() == m_savedMark)
            m_savedMark = position();
        break;
    case redoing:
        push(m_undo, event);
        break;
    default:
        NOBJ_ASSERT(!"undo stack in an unknown state");
    }
}

// Runs the steps of an undo or redo as one group, so that the events the
// applied changes record form one step on the other list.
template <class F>
void CUndoStack::replay(int32_t state, const TEntries& from, F&& steps)
{
    NOBJ_ASSERT(m_state == idle);
    NOBJ_ASSERT(from.Size() > 0);
    NOBJ_ASSERT(m_groupDepth == 0);
    BeginGroup();
    m_state = state;
    try {
        steps();
    } catch (...) {
        m_state = idle;
        EndGroup();
        throw;
    }
    m_state = idle;
    EndGroup();
}

void CUndoStack::Undo()
{
    replay(undoing, m_undo, [this] {
        while (m_undo.Size()) {
            CUndoStackEntry entry = takeLast(m_undo);
            if (entry.serial == m_savedMark)
                m_savedMark = redoMark();
            entry.event->Apply();
            if (entry.stepStart)
                break;
        }
        if (redoMark() == m_savedMark)
            m_savedMark = position();
    });
}

void CUndoStack::Redo()
{
    replay(redoing, m_redo, [this] {
        while (m_redo.Size()) {
            CUndoStackEntry entry = takeLast(m_redo);
            NOBJ_ASSERT(entry.serial != m_savedMark);
            entry.event->Apply();
            if (redoMark() == m_savedMark)
                m_savedMark = position();
            if (entry.stepStart)
                break;
        }
    });
}

int CUndoStack::EndGroup()
{
    NOBJ_ASSERT(m_groupDepth > 0);
    if (m_groupDepth > 0 && --m_groupDepth == 0) {
        m_stepStart = 1;
        m_dropping = 0;
    }
    return m_groupDepth;
}

void CUndoStack::Clear()
{
    NOBJ_ASSERT(m_state == idle);
    if (m_groupDepth > 0)
        m_dropping = 1;
    m_savedMark = IsModified() ? 0 : 1;
    m_undo.DeleteAll();
    m_redo.DeleteAll();
    m_nextSerial = 3;
}

void CUndoStack::MarkSaved()
{
    NOBJ_ASSERT(m_groupDepth == 0);
    m_savedMark = position();
}
