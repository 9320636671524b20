// The window library's memory file: bytes in a buffer that grows in steps
// of growBytes. A derived class may keep the bytes elsewhere by replacing
// Alloc, Realloc and Free.
#pragma once

#include "MfcCore/File.h"

#include <cstddef>
#include <cstdint>

namespace Mfc {

class CMemFile : public CFile {
    MFC_DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(unsigned int growBytes = 1024);
    // Over the caller's buffer, which stays the caller's; with growBytes 0 it
    // cannot grow and its length is its size.
    CMemFile(std::uint8_t* buffer, unsigned int size, unsigned int growBytes = 0);
    ~CMemFile() override;

    void Attach(std::uint8_t* buffer, unsigned int size, unsigned int growBytes = 0);
    // Hands the buffer to the caller and leaves the file empty.
    std::uint8_t* Detach();

    std::uint64_t GetPosition() const override;
    std::uint64_t Seek(std::int64_t offset, unsigned int from) override;
    void SetLength(std::uint64_t length) override;
    std::uint64_t GetLength() const override;
    unsigned int Read(void* buffer, unsigned int count) override;
    void Write(const void* buffer, unsigned int count) override;
    // A memory file has no second descriptor and no range locks.
    CFile* Duplicate() const override;
    void LockRange(std::uint64_t position, std::uint64_t count) override;
    void UnlockRange(std::uint64_t position, std::uint64_t count) override;
    void Abort() override;
    void Flush() override;
    void Close() override;
    unsigned int GetBufferPtr(unsigned int command, unsigned int count = 0, void** start = nullptr,
                              void** max = nullptr) override;

    std::size_t BufferSize() const { return m_nBufferSize; }

protected:
    virtual std::uint8_t* Alloc(std::size_t bytes);
    virtual std::uint8_t* Realloc(std::uint8_t* block, std::size_t bytes);
    virtual void Free(std::uint8_t* block);
    // Makes room for newLength bytes: the buffer grows to the next multiple
    // of the growth step; a buffer that cannot grow raises the memory exception.
    virtual void GrowFile(std::size_t newLength);

    std::size_t m_nGrowBytes;
    std::size_t m_nPosition = 0;
    std::size_t m_nBufferSize = 0;
    std::size_t m_nFileSize = 0;
    std::uint8_t* m_lpBuffer = nullptr;
    bool m_bAutoDelete = true;
};

} // namespace Mfc
