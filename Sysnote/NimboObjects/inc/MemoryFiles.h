// Files in memory: a name "?" and a number that the table knows is opened,
// copied, moved and removed by the file functions like a file on disk.
#pragma once

#include "List.h"
#include "StringExt.h"

#include "MfcCore/MemFile.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace NimboObjects {

// One file's bytes: the first 1024 lie inside the entry; growth moves them
// to the heap.
class CTempFileInMemory : public CListNode {
public:
    static constexpr std::size_t kInnerSize = 1024;

    explicit CTempFileInMemory(const CStringExt& name);
    ~CTempFileInMemory() override;

    const CStringExt& Name() const { return m_name; }
    std::uint8_t* Data() { return m_data; }
    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    void SetSize(std::size_t size) { m_size = size; }
    // Room for size bytes: the capacity grows by the largest of half of it,
    // 1024 and what is missing.
    void Grow(std::size_t size);
    void Assign(const std::uint8_t* bytes, std::size_t size);

    void AddRef() { m_refs.fetch_add(1); }
    // Deletes the entry at 0.
    void Release();
    int RefCount() const { return m_refs.load(); }

private:
    CStringExt m_name;
    std::uint8_t m_inner[kInnerSize];
    std::uint8_t* m_data = m_inner;
    std::size_t m_size = 0;
    std::size_t m_capacity = kInnerSize;
    std::atomic<int> m_refs{1};
};

// An open view of one entry, growing in steps of 1024 bytes into the
// entry's buffer.
class CMemFileExt : public Mfc::CMemFile {
public:
    explicit CMemFileExt(CTempFileInMemory* entry);
    // Leaves the length as the entry's size and lets go of the entry.
    ~CMemFileExt() override;

protected:
    std::uint8_t* Alloc(std::size_t bytes) override;
    std::uint8_t* Realloc(std::uint8_t* block, std::size_t bytes) override;
    void Free(std::uint8_t* block) override;

private:
    CTempFileInMemory* m_entry;
};

class CMemoryFilesTable : public CList {
public:
    static CMemoryFilesTable& Instance();

    // "?" and the next number, from 0.
    CStringExt CreateFile();
    bool Exists(const CStringExt& name);
    // A new view; a name the table does not know is an internal error.
    CMemFileExt* OpenFile(const CStringExt& name);
    // An open entry raises the file exception "access denied".
    void CheckNotOpen(const CStringExt& name);
    bool Remove(const CStringExt& name);
    // True when either side is a memory file; two disk paths do nothing.
    bool Copy(const CStringExt& source, const CStringExt& destination);
    bool Move(const CStringExt& source, const CStringExt& destination);
    // Traces the entries still there when "DumpMemoryFiles" is on.
    void ListOpenFiles();
    ~CMemoryFilesTable() override;

private:
    CMemoryFilesTable() = default;
    CTempFileInMemory* find(const CStringExt& name);
    void deleteEntry(CTempFileInMemory* entry);

    std::recursive_mutex m_lock;
    int m_counter = 0;
};

} // namespace NimboObjects
