// The library's hash map: an open table of 32-bit slots with overflow
// groups of four slots behind the main ones.
//
// A slot holds -1 when empty, the index of a node, or 0x80000000 plus a
// slot number: the chain goes on in the group that begins there. A table
// for hash size h has h main slots and h/2, rounded up to a multiple of 4,
// slots for groups. The table grows (to the next size of the prime table)
// only when a chain finds no free slot and no group is left.
#pragma once

#include "Array.h"
#include "StringExt.h"
#include "UnicodeString.h"

#include <cstdint>

namespace NimboObjects {

// The first size of the prime table above n; n not below the last one is an
// internal error, and the answer then 0x7FFFFFFF.
std::uint32_t UpperPrimeNumber(std::uint32_t n);

template <class K>
struct CMapHash;
template <>
struct CMapHash<CStringExt> {
    static std::uint32_t Of(const CStringExt& key) { return HashKey(key.Ptr()); }
};
template <>
struct CMapHash<CUnicodeString> {
    static std::uint32_t Of(const CUnicodeString& key) { return HashKey(key.Ptr()); }
};

template <class K, class V>
class CMap {
public:
    struct CNode {
        K key;
        V value;
    };

    explicit CMap(int initialHashSize = 53) : m_initialHashSize(initialHashSize) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap()
    {
        RemoveAll();
        for (CNode* node : m_nodes)
            delete node;
    }

    int GetCount() const { return m_count; }
    int HashSize() const { return static_cast<int>(m_hashSize); }
    int UsedSlots() const { return static_cast<int>(m_usedSlots); }
    int SlotCount() const { return m_slots.GetSize(); }

    CNode* Lookup(const K& key) const
    {
        if (m_hashSize == 0)
            return nullptr;
        for (std::int64_t s = firstSlot(slotOf(key)); s >= 0; s = nextSlot(static_cast<std::uint32_t>(s))) {
            const std::int32_t v = m_slots[static_cast<int>(s)];
            if (v >= 0 && m_nodes[v]->key == key)
                return m_nodes[v];
        }
        return nullptr;
    }

    // A new node's value is zero (its type's default).
    CNode* GetOrAdd(const K& key)
    {
        if (m_hashSize == 0)
            build(static_cast<std::uint32_t>(m_initialHashSize));
        if (CNode* found = Lookup(key))
            return found;
        std::int32_t index;
        if (m_free.GetSize() > 0) {
            index = m_free[m_free.GetSize() - 1];
            m_free.DeleteAt(m_free.GetSize() - 1);
        } else {
            index = static_cast<std::int32_t>(m_nodes.Add(new CNode{K(), V()}));
        }
        m_nodes[index]->key = key;
        ++m_count;
        while (!insert(index))
            rehash();
        return m_nodes[index];
    }

    void RemoveAll()
    {
        for (std::uint32_t s = 0; s < m_usedSlots; ++s) {
            const std::int32_t v = m_slots[static_cast<int>(s)];
            if (v >= 0) {
                m_nodes[v]->key = K();
                m_nodes[v]->value = V();
                m_free.Add(v);
            }
            m_slots[static_cast<int>(s)] = kEmpty;
        }
        m_count = 0;
    }

    // Every node, in slot order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (std::uint32_t s = 0; s < m_usedSlots; ++s)
            if (m_slots[static_cast<int>(s)] >= 0)
                visit(*m_nodes[m_slots[static_cast<int>(s)]]);
    }

private:
    static constexpr std::int32_t kEmpty = -1;
    static constexpr std::uint32_t kRedirect = 0x80000000u;

    static bool isRedirect(std::int32_t v) { return static_cast<std::uint32_t>(v) >= kRedirect && v != kEmpty; }
    static std::uint32_t target(std::int32_t v) { return static_cast<std::uint32_t>(v) - kRedirect; }

    std::uint32_t slotOf(const K& key) const { return CMapHash<K>::Of(key) % m_hashSize; }

    void build(std::uint32_t hashSize)
    {
        const std::uint32_t groups = (hashSize / 2 + 3) / 4 * 4;
        m_hashSize = hashSize;
        m_usedSlots = hashSize;
        m_slots.SetBufferSize(static_cast<int>(hashSize + groups));
        m_slots.SetSize(static_cast<int>(hashSize + groups));
        for (std::int32_t& s : m_slots)
            s = kEmpty;
    }

    std::int64_t firstSlot(std::uint32_t i) const
    {
        const std::int32_t v = m_slots[static_cast<int>(i)];
        return isRedirect(v) ? target(v) : i;
    }

    std::int64_t nextSlot(std::uint32_t i) const
    {
        if (i < m_hashSize || (i - m_hashSize + 1) % 4 == 0)
            return -1;
        const std::int32_t v = m_slots[static_cast<int>(i + 1)];
        return isRedirect(v) ? target(v) : i + 1;
    }

    bool insert(std::int32_t index)
    {
        std::int64_t last = -1;
        for (std::int64_t s = firstSlot(slotOf(m_nodes[index]->key)); s >= 0; s = nextSlot(static_cast<std::uint32_t>(s))) {
            std::int32_t& v = m_slots[static_cast<int>(s)];
            if (!NIMBO_ASSERT(!isRedirect(v)))
                return false;
            if (v == kEmpty) {
                v = index;
                return true;
            }
            last = s;
        }
        if (m_usedSlots + 4 > static_cast<std::uint32_t>(m_slots.GetSize()))
            return false;
        const std::uint32_t group = m_usedSlots;
        m_usedSlots += 4;
        for (std::uint32_t k = 0; k < 4; ++k)
            m_slots[static_cast<int>(group + k)] = kEmpty;
        m_slots[static_cast<int>(group)] = m_slots[static_cast<int>(last)];
        m_slots[static_cast<int>(group + 1)] = index;
        m_slots[static_cast<int>(last)] = static_cast<std::int32_t>(kRedirect + group);
        return true;
    }

    void rehash()
    {
        CArray<std::int32_t> old;
        m_slots.MoveTo(old);
        const std::uint32_t oldUsed = m_usedSlots;
        std::uint32_t size = m_hashSize;
        for (bool placed = false; !placed;) {
            size = UpperPrimeNumber(size);
            build(size);
            placed = true;
            for (std::uint32_t s = 0; s < oldUsed && placed; ++s)
                if (old[static_cast<int>(s)] >= 0)
                    placed = insert(old[static_cast<int>(s)]);
        }
    }

    CArray<std::int32_t> m_slots;
    std::uint32_t m_usedSlots = 0;
    std::uint32_t m_hashSize = 0;
    int m_count = 0;
    int m_initialHashSize;
    CArray<CNode*> m_nodes;
    CArray<std::int32_t> m_free;
};

} // namespace NimboObjects
