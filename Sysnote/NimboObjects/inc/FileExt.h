// The library's file class: the window library's CFile that also opens the
// files in memory, gives every file error its path, and reads and writes
// length-prefixed strings and text lines.
#pragma once

#include "MemoryFiles.h"
#include "StringExt.h"
#include "UnicodeString.h"

#include "MfcCore/File.h"

namespace NimboObjects {

class CFileExt : public Mfc::CFile {
public:
    CFileExt();
    explicit CFileExt(int descriptor);
    // Opens at once; a failure raises the file exception with the path.
    CFileExt(const char* path, unsigned int mode);
    CFileExt(const CStringExt& path, unsigned int mode);
    ~CFileExt() override;

    // A name the memory-files table knows opens its file in memory. A file
    // already open is an internal error.
    bool Open(std::string_view path, unsigned int mode, Mfc::CFileException* error = nullptr) override;
    virtual void Open(const CStringExt& path, unsigned int mode);

    std::uint64_t GetPosition() const override;
    std::uint64_t Seek(std::int64_t offset, unsigned int from) override;
    void SetLength(std::uint64_t length) override;
    std::uint64_t GetLength() const override;
    unsigned int Read(void* buffer, unsigned int count) override;
    void Write(const void* buffer, unsigned int count) override;
    void LockRange(std::uint64_t position, std::uint64_t count) override;
    void UnlockRange(std::uint64_t position, std::uint64_t count) override;
    void Abort() override;
    void Flush() override;
    void Close() override;
    // A memory file cannot be duplicated; a closed file is an internal error.
    Mfc::CFile* Duplicate() const override;
    virtual CFileExt* DuplicateExt() const;
    // Exactly count bytes, else the end-of-file exception.
    virtual void ReadExact(void* buffer, unsigned int count);

    bool IsOpen() const { return m_hFile != hFileNull || m_memory != nullptr; }
    bool IsMemoryFile() const { return m_memory != nullptr; }
    CStringExt FilePath() const;
    CUnicodeString UnicodeFilePath() const;

    void ReadString(CStringExt& text);
    void WriteString(const CStringExt& text);
    // One line without its line feed; every carriage return dropped.
    CStringExt ReadLine();
    // The text with a carriage return before every lone line feed, then CR LF.
    void WriteLine(const CStringExt& text);

private:
    template <class Body>
    decltype(auto) withPath(Body body) const;

    CMemFileExt* m_memory = nullptr;
};

} // namespace NimboObjects
