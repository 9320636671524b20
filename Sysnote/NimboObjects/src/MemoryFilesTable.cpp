// Files in memory: their entries, the views that open them, and the table.

#include "MemoryFiles.h"

#include "Errors.h"
#include "LibraryState.h"
#include "Mbcs.h"
#include "alloc.h"

#include <algorithm>
#include <cstring>

namespace NimboObjects {

// ---- entries

CTempFileInMemory::CTempFileInMemory(const CStringExt& name) : m_name(name) {}

CTempFileInMemory::~CTempFileInMemory()
{
    // m_inner is part of the object itself, so only a buffer that Grow put in its place is freed.
    if (m_data != m_inner)
        ::operator delete(m_data);
}

// Enlarges the capacity and leaves m_size alone; it never shrinks. Any pointer from Data() taken
// before a growth is stale afterwards.
void CTempFileInMemory::Grow(std::size_t size)
{
    if (size <= m_capacity)
        return;
    // Grows by the largest of half the capacity, kInnerSize and the shortfall, so many small
    // writes cause few copies. From 4000, a request for 5000 gives 6000 if kInnerSize is at most
    // 2000.
    const std::size_t capacity = m_capacity + std::max({m_capacity / 2, kInnerSize, size - m_capacity});
    auto* data = static_cast<std::uint8_t*>(::operator new(capacity));
    // A view may have written past the recorded size: all of the old buffer moves.
    std::memcpy(data, m_data, m_capacity);
    if (m_data != m_inner)
        ::operator delete(m_data);
    m_data = data;
    m_capacity = capacity;
}

void CTempFileInMemory::Assign(const std::uint8_t* bytes, std::size_t size)
{
    Grow(size);
    // memmove, because copying a memory file onto itself passes this very buffer as the source.
    if (size > 0)
        std::memmove(m_data, bytes, size);
    m_size = size;
}

// May delete the object, so a caller must not touch the entry after this call.
void CTempFileInMemory::Release()
{
    // The table's reference goes last but one: at 0 the entry has left it.
    if (m_refs.fetch_sub(1) == 1)
        delete this;
}

// ---- views

CMemFileExt::CMemFileExt(CTempFileInMemory* entry) : Mfc::CMemFile(1024), m_entry(entry)
{
    m_entry->AddRef();
    m_strFileName = std::string(entry->Name().View());
    if (m_entry->Size() > 0) {
        // The view works directly in the entry's buffer. Attaching with a grow size makes CMemFile
        // start at length 0, so SetLength then restores the recorded size. An empty entry skips
        // this and gets its buffer through Alloc at the first write.
        Attach(m_entry->Data(), static_cast<unsigned int>(m_entry->Capacity()), 1024);
        SetLength(m_entry->Size());
    }
}

// The order matters: the length is read while the file is still open, and Release comes last
// because it may delete the entry that Free looks at. Close is called here, as in the base
// destructor the overrides of this class no longer apply.
CMemFileExt::~CMemFileExt()
{
    CMemoryManagerSwitcher byDefault(nullptr);
    m_entry->SetSize(static_cast<std::size_t>(GetLength()));
    Close();
    m_entry->Release();
}

// Hands out the entry's own buffer, so what is written through the view is already in the entry.
// Only the size has to be passed on at closing.
std::uint8_t* CMemFileExt::Alloc(std::size_t bytes)
{
    CMemoryManagerSwitcher byDefault(nullptr);
    m_entry->Grow(bytes);
    return m_entry->Data();
}

// The block must be the entry's present buffer. Grow carries the old bytes over, so no copy is
// needed here.
std::uint8_t* CMemFileExt::Realloc(std::uint8_t* block, std::size_t bytes)
{
    if (!NIMBO_ASSERT(block == m_entry->Data()))
        return nullptr;
    return Alloc(bytes);
}

void CMemFileExt::Free(std::uint8_t* block)
{
    NIMBO_ASSERT(block == m_entry->Data()); // the bytes are the entry's; nothing is released
}

// ---- the table

CMemoryFilesTable& CMemoryFilesTable::Instance()
{
    static CMemoryFilesTable table;
    return table;
}

// Names leftover files before dropping them. The table must be emptied here, because ~CList would
// delete the nodes outright without regard to references that views still hold.
CMemoryFilesTable::~CMemoryFilesTable()
{
    ListOpenFiles();
    while (auto* entry = static_cast<CTempFileInMemory*>(First()))
        deleteEntry(entry);
}

// A leading '?' marks a memory file, and other names return at once; Copy relies on this to tell
// disk paths apart. Callers hold m_lock, as the entry is not protected by anything else.
CTempFileInMemory* CMemoryFilesTable::find(const CStringExt& name)
{
    if (name.IsEmpty() || name[0] != '?')
        return nullptr;
    for (CListNode* node = First(); node; node = node->Next()) {
        auto* entry = static_cast<CTempFileInMemory*>(node);
        if (entry->Name() == name)
            return entry;
    }
    return nullptr;
}

// Drops only the table's reference. An entry that a view still uses loses its name in the table
// but lives until that view releases it.
void CMemoryFilesTable::deleteEntry(CTempFileInMemory* entry)
{
    Detach(entry);
    entry->Release();
}

CStringExt CMemoryFilesTable::CreateFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    // The counter goes up with each file, so the name of a removed file is not handed out again:
    // after "?7" comes "?8".
    const CStringExt name = "?" + CStringExt::Str(m_counter++);
    Append(new CTempFileInMemory(name));
    return name;
}

bool CMemoryFilesTable::Exists(const CStringExt& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return find(name) != nullptr;
}

// The caller owns the returned view. Its constructor adds a reference while the lock is held, so
// the entry can't be removed between find and the opening.
CMemFileExt* CMemoryFilesTable::OpenFile(const CStringExt& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    CTempFileInMemory* entry = find(name);
    if (!NIMBO_ASSERT(entry))
        return nullptr;
    return new CMemFileExt(entry);
}

// A count of 1 is the table's own reference; more means open views. Names not in the table pass
// without error, which lets Move call this for a disk path. The lock is recursive because Move and
// Remove already hold it here.
void CMemoryFilesTable::CheckNotOpen(const CStringExt& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (CTempFileInMemory* entry = find(name); entry && entry->RefCount() != 1)
        ThrowFileException(CFileException::accessDenied, name);
}

bool CMemoryFilesTable::Remove(const CStringExt& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    CTempFileInMemory* entry = find(name);
    if (!entry)
        return false;
    CheckNotOpen(name);
    deleteEntry(entry);
    return true;
}

// At least one side must be a memory file: the cases are memory to memory, memory to disk and disk
// to memory. With neither in the table it copies nothing and returns false.
bool CMemoryFilesTable::Copy(const CStringExt& source, const CStringExt& destination)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CMemoryManagerSwitcher byDefault(nullptr);
    CTempFileInMemory* from = find(source);
    CTempFileInMemory* to = find(destination);
    if (from && to) {
        to->Assign(from->Data(), from->Size());
    } else if (from) {
        WithFilePath(destination, [&] {
            Mfc::CFile file(destination.View(), Mfc::CFile::modeCreate | Mfc::CFile::modeWrite);
            file.Write(from->Data(), static_cast<unsigned int>(from->Size()));
            file.Close();
        });
    } else if (to) {
        WithFilePath(source, [&] {
            Mfc::CFile file(source.View(), Mfc::CFile::modeRead | Mfc::CFile::shareDenyWrite);
            const std::uint64_t length = file.GetLength();
            // Room has to be made first, as Read writes straight into the buffer; the size is then
            // set to the bytes really read.
            to->Grow(static_cast<std::size_t>(length));
            to->SetSize(file.Read(to->Data(), static_cast<unsigned int>(length)));
            file.Close();
        });
    } else {
        return false;
    }
    return true;
}

bool CMemoryFilesTable::Move(const CStringExt& source, const CStringExt& destination)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Checked before the copy, so an open source fails while the destination is still untouched.
    CheckNotOpen(source);
    if (!Copy(source, destination))
        return false;
    // Remove gives false for a name that isn't in the table; after a successful copy that means
    // the source is a disk file, to be deleted there.
    if (!Remove(source))
        WithFilePath(source, [&] { Mfc::CFile::Remove(source.View()); });
    return true;
}

void CMemoryFilesTable::ListOpenFiles()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An empty table is tested first, which saves the registry read.
    if (!First() || !ReadLibraryBool("DumpMemoryFiles", false))
        return;
    Trace("Detected not closed memory files:\n");
    for (CListNode* node = First(); node; node = node->Next())
        Trace("%s\n", static_cast<CTempFileInMemory*>(node)->Name().Ptr());
}

} // namespace NimboObjects
