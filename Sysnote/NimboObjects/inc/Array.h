// The growable array, the owning pointer array, and their growth rule.
#pragma once

#include "Errors.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace NimboObjects {

// The capacity that holds needed elements: unchanged when it does already,
// else the old one plus the larger of half of it (at least 8) and the shortfall.
int GrownCapacity(int capacity, int needed);

// Elements move as raw bytes, as they do in the library: a string is one
// pointer to a counted body, so moving it changes no count. The buffer comes
// from operator new, so it belongs to the memory manager current when it grew.
template <class T>
class CArray {
public:
    CArray() = default;
    CArray(const CArray& other) { other.CopyTo(*this); }
    CArray& operator=(const CArray& other)
    {
        if (this != &other)
            other.CopyTo(*this);
        return *this;
    }
    ~CArray() { FreeBuffer(); }

    int GetSize() const { return m_count; }
    int Capacity() const { return m_capacity; }
    T* GetData() { return m_items; }
    const T* GetData() const { return m_items; }
    T& operator[](int i) { return m_items[i]; }
    const T& operator[](int i) const { return m_items[i]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    // Room for n new elements at position; they are left for the caller to build.
    T* InsertAt(int position, int n)
    {
        SetBufferSize(GrownCapacity(m_capacity, m_count + n));
        // An empty array may have no buffer at all, and memmove takes none.
        if (m_count > position)
            std::memmove(static_cast<void*>(m_items + position + n), static_cast<const void*>(m_items + position),
                         sizeof(T) * static_cast<std::size_t>(m_count - position));
        m_count += n;
        return m_items + position;
    }
    void Insert(int position, const T& value)
    {
        T copy(value); // value may lie in this array
        new (InsertAt(position, 1)) T(std::move(copy));
    }
    int Add(const T& value)
    {
        Insert(m_count, value);
        return m_count - 1;
    }
    // Destroys n elements from the last to the first and closes the gap.
    virtual void DeleteAt(int position, int n = 1)
    {
        for (int i = position + n - 1; i >= position; --i)
            destroy(m_items[i]);
        if (m_count > position + n)
            std::memmove(static_cast<void*>(m_items + position), static_cast<const void*>(m_items + position + n),
                         sizeof(T) * static_cast<std::size_t>(m_count - position - n));
        m_count -= n;
    }
    void DeleteAll() { DeleteAt(0, m_count); }
    // Grows with default elements or shrinks; the capacity only grows.
    void SetSize(int n)
    {
        if (n < m_count) {
            DeleteAt(n, m_count - n);
            return;
        }
        const int old = m_count;
        T* added = InsertAt(m_count, n - old);
        for (int i = 0; i < n - old; ++i)
            new (added + i) T();
    }
    // Never shrinks.
    void SetBufferSize(int capacity)
    {
        if (capacity <= m_capacity)
            return;
        T* items = static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(capacity)));
        if (m_items) {
            std::memcpy(static_cast<void*>(items), static_cast<const void*>(m_items), sizeof(T) * static_cast<std::size_t>(m_count));
            ::operator delete(m_items);
        }
        m_items = items;
        m_capacity = capacity;
    }
    void FreeBuffer()
    {
        DeleteAll();
        ::operator delete(m_items);
        m_items = nullptr;
        m_capacity = 0;
    }
    // Hands buffer, count and capacity to target, leaving this array empty.
    void MoveTo(CArray& target)
    {
        if (&target == this)
            return;
        target.FreeBuffer();
        std::swap(target.m_items, m_items);
        std::swap(target.m_count, m_count);
        std::swap(target.m_capacity, m_capacity);
    }
    void CopyTo(CArray& target) const
    {
        if (&target == this)
            return;
        target.DeleteAll();
        target.SetBufferSize(m_count);
        for (const T& item : *this)
            target.Add(item);
    }

protected:
    virtual void destroy(T& item) { item.~T(); }

    T* m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

// An array of pointers that owns what they point to.
template <class T>
class CPointerArray : public CArray<T*> {
public:
    CPointerArray() = default;
    CPointerArray(const CPointerArray&) = delete;
    CPointerArray& operator=(const CPointerArray&) = delete;
    ~CPointerArray() { this->FreeBuffer(); }

    void DeleteAt(int position, int n = 1) override
    {
        if (!NIMBO_ASSERT(position >= 0 && position <= this->m_count) || !NIMBO_ASSERT(n >= 0) ||
            !NIMBO_ASSERT(position + n <= this->m_count) || n == 0)
            return;
        CArray<T*>::DeleteAt(position, n);
    }

protected:
    void destroy(T*& item) override { delete item; }
};

} // namespace NimboObjects
