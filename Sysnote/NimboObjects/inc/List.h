// An intrusive doubly linked list: a node removes itself from its list when
// it is destroyed; destroying a list destroys every node still in it.
#pragma once

namespace NimboObjects {

class CList;

class CListNode {
public:
    CListNode() = default;
    virtual ~CListNode();
    CListNode(const CListNode&) = delete;
    CListNode& operator=(const CListNode&) = delete;

    CList* List() const { return m_list; }
    CListNode* Prev() const { return m_prev; }
    CListNode* Next() const { return m_next; }

private:
    friend class CList;
    CList* m_list = nullptr;
    CListNode* m_prev = nullptr;
    CListNode* m_next = nullptr;
};

class CList {
public:
    // <0, 0 or >0, as a before b.
    using TCompare = int (*)(const CListNode* a, const CListNode* b);

    CList() = default;
    virtual ~CList();
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    CListNode* First() const { return m_first; }
    CListNode* Last() const { return m_last; }
    int Count() const;

    void Append(CListNode* node);
    void InsertBefore(CListNode* node, CListNode* before);
    void Detach(CListNode* node);
    // Moves every node of other here; other ends empty.
    void AppendAll(CList& other);
    void PrependAll(CList& other);
    // In place: each node out of order moves back to its place.
    void Sort(TCompare compare);
    // Through an array: a quicksort, parts of up to 8 by selection.
    void SortByArray(TCompare compare);

private:
    CListNode* m_first = nullptr;
    CListNode* m_last = nullptr;
};

} // namespace NimboObjects
