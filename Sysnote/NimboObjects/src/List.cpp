/*
 * Keeps a doubly linked list whose links sit inside the nodes, so linking a node allocates nothing
 * and a node is in one list at most. InsertBefore and Detach do the relinking for the other
 * methods and keep m_list, the neighbours and the two ends in step. A node that is destroyed takes
 * itself out of its list, and a list that is destroyed deletes the nodes it still holds. Both
 * sorts order the nodes by changing links, never by copying their contents.
 */
#include "List.h"

#include "Array.h"

#include <utility>

namespace NimboObjects {

CListNode::~CListNode()
{
    if (m_list)
        m_list->Detach(this);
}

CList::~CList()
{
    // Ends only because ~CListNode calls Detach, which moves m_first on to the next node.
    while (m_first)
        delete m_first; // each node leaves the list as it goes
}

int CList::Count() const
{
    int n = 0;
    for (const CListNode* node = m_first; node; node = node->m_next)
        ++n;
    return n;
}

void CList::Append(CListNode* node)
{
    InsertBefore(node, nullptr);
}

// A null before means the end of the list. The node must be in no list, and before must belong to
// this one; otherwise nothing changes.
void CList::InsertBefore(CListNode* node, CListNode* before)
{
    if (!NIMBO_ASSERT(node && !node->m_list) || !NIMBO_ASSERT(!before || before->m_list == this))
        return;
    node->m_list = this;
    node->m_next = before;
    // Has to be set before the links below, which use the node's m_prev and then overwrite the old
    // one in before or m_last.
    node->m_prev = before ? before->m_prev : m_last;
    (node->m_prev ? node->m_prev->m_next : m_first) = node;
    (before ? before->m_prev : m_last) = node;
}

void CList::Detach(CListNode* node)
{
    if (!NIMBO_ASSERT(node && node->m_list == this))
        return;
    (node->m_prev ? node->m_prev->m_next : m_first) = node->m_next;
    (node->m_next ? node->m_next->m_prev : m_last) = node->m_prev;
    node->m_list = nullptr;
    node->m_prev = node->m_next = nullptr;
}

// Runs until other is empty, so other must be a different list. Detach comes first because
// InsertBefore refuses a node that still has a list.
void CList::AppendAll(CList& other)
{
    while (CListNode* node = other.m_first) {
        other.Detach(node);
        Append(node);
    }
}

void CList::PrependAll(CList& other)
{
    // Fixed at the old first node, which keeps the order of the moved nodes: A, B put ahead of C,
    // D gives A, B, C, D.
    CListNode* before = m_first;
    while (CListNode* node = other.m_first) {
        other.Detach(node);
        InsertBefore(node, before);
    }
}

// Insertion sort in place. Only a result above 0 moves a node, so equal nodes keep their order.
// With 1, 3, 2 the walk for 2 stops at 3, as 1 is not greater, and 2 goes in before 3.
void CList::Sort(TCompare compare)
{
    CListNode* node = m_first ? m_first->m_next : nullptr;
    while (node) {
        // Taken now, because moving the node changes its m_next.
        CListNode* next = node->m_next;
        if (compare(node->m_prev, node) > 0) {
            CListNode* place = node->m_prev;
            while (place->m_prev && compare(place->m_prev, node) > 0)
                place = place->m_prev;
            Detach(node);
            InsertBefore(node, place);
        }
        node = next;
    }
}

// Quicksort over an array of node pointers, after which the list is relinked in array order.
// Unlike Sort, it may change the order of equal nodes.
void CList::SortByArray(TCompare compare)
{
    CArray<CListNode*> nodes;
    nodes.SetBufferSize(256);
    for (CListNode* node = m_first; node; node = node->m_next)
        nodes.Add(node);
    CListNode** items = nodes.GetData();
    auto before = [&](int a, int b) { return compare(items[a], items[b]) < 0; };
    // Parts still to sort, kept on a stack of our own instead of recursion.
    CArray<std::pair<int, int>> pending;
    if (nodes.GetSize() > 1)
        pending.Add({0, nodes.GetSize() - 1});
    while (pending.GetSize() > 0) {
        // Copies the pair, since the next line deletes the element it came from.
        const auto [low, high] = pending[pending.GetSize() - 1];
        pending.DeleteAt(pending.GetSize() - 1);
        // Parts of up to 8 nodes are finished by selection sort.
        if (high - low < 8) {
            for (int i = low; i < high; ++i) {
                int least = i;
                for (int j = i + 1; j <= high; ++j)
                    if (before(j, least))
                        least = j;
                std::swap(items[i], items[least]);
            }
            continue;
        }
        // The middle node becomes the pivot and waits at low. The loop gathers smaller nodes in
        // low + 1 to last, so the pivot stays put while it is compared against. The swap after the
        // loop then drops it at last, its final place.
        std::swap(items[low], items[low + (high - low) / 2]);
        int last = low;
        for (int i = low + 1; i <= high; ++i)
            if (before(i, low))
                std::swap(items[++last], items[i]);
        std::swap(items[low], items[last]);
        if (last - 1 > low)
            pending.Add({low, last - 1});
        if (high > last + 1)
            pending.Add({last + 1, high});
    }
    for (CListNode* node : nodes)
        Detach(node);
    for (CListNode* node : nodes)
        Append(node);
}

} // namespace NimboObjects
