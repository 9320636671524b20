// The window library's files: CFile over a file descriptor, and CStdioFile,
// its text-file form.
//
// Names are 8-bit text in the ANSI code page with "\" or "/" separators;
// they reach the system as UTF-8 with "/".
//
// Sharing: the Windows share numbers become advisory locks (flock): an
// exclusive open (share bits 0x00 or 0x10) holds an exclusive lock, every
// other open a shared one, so an exclusive open fails with a sharing
// violation while anyone else holds the file, and keeps every other open
// out while it lasts.
//
// A file created whole (modeCreate without modeNoTruncate) is written as a
// new file beside its target, which Close renames over it: until then, and
// after Abort or a failure, the old file stays as it was. A CFile destroyed
// while an exception passes aborts; otherwise its destructor closes.
#pragma once

#include "MfcCore/Exceptions.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace Mfc {

struct CFileStatus {
    std::time_t m_ctime = 0; // when the file system records it, else the last status change
    std::time_t m_mtime = 0;
    std::time_t m_atime = 0;
    std::uint64_t m_size = 0;
    std::uint8_t m_attribute = 0; // CFile::Attribute bits
    std::string m_szFullName;
};

class CFile : public CObject {
    MFC_DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : unsigned int {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        shareCompat = 0x0,
        shareExclusive = 0x10,
        shareDenyWrite = 0x20,
        shareDenyRead = 0x30,
        shareDenyNone = 0x40,
        modeNoInherit = 0x80,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : std::uint8_t {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : unsigned int { begin = 0, current = 1, end = 2 };
    enum BufferCommand : unsigned int { bufferRead, bufferWrite, bufferCommit, bufferCheck };
    static constexpr int hFileNull = -1;

    CFile();
    // Takes over an open descriptor; it is not closed on destruction.
    explicit CFile(int descriptor);
    // Opens at once; a failure throws the file exception.
    CFile(std::string_view fileName, unsigned int openFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual std::uint64_t GetPosition() const;
    // The name and extension of the path; the name without extension; the path.
    virtual std::string GetFileName() const;
    virtual std::string GetFileTitle() const;
    virtual std::string GetFilePath() const;
    virtual void SetFilePath(std::string_view path);

    // False on failure, with the cause, OS error and name in error when given.
    virtual bool Open(std::string_view fileName, unsigned int openFlags, CFileException* error = nullptr);
    // A second descriptor of the same open file, sharing its position.
    virtual CFile* Duplicate() const;
    virtual std::uint64_t Seek(std::int64_t offset, unsigned int from);
    virtual void SetLength(std::uint64_t length);
    virtual std::uint64_t GetLength() const;
    // The bytes read: fewer than count at the end, 0 past it.
    virtual unsigned int Read(void* buffer, unsigned int count);
    virtual void Write(const void* buffer, unsigned int count);
    // A byte range locked against every other open of the file.
    virtual void LockRange(std::uint64_t position, std::uint64_t count);
    virtual void UnlockRange(std::uint64_t position, std::uint64_t count);
    // Closes without reporting failures; a file being created whole is dropped.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    // Only memory files have a buffer; 0 here.
    virtual unsigned int GetBufferPtr(unsigned int command, unsigned int count = 0, void** start = nullptr,
                                      void** max = nullptr);

    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }

    bool GetStatus(CFileStatus& status) const;
    // False when the path does not exist.
    static bool GetStatus(std::string_view fileName, CFileStatus& status);
    // Sets the times that are not 0 (the creation time cannot be set) and
    // the read-only attribute; a failure throws.
    static void SetStatus(std::string_view fileName, const CFileStatus& status);
    static void Remove(std::string_view fileName);
    static void Rename(std::string_view oldName, std::string_view newName);

    int m_hFile = hFileNull;
    bool m_bCloseOnDelete = false;
    std::string m_strFileName;

protected:
    [[noreturn]] void ThrowErrno(int error) const;

private:
    bool openDisk(std::string_view fileName, unsigned int openFlags, CFileException* error);
    void closeDisk(bool report);

    std::string m_tempPath;   // the new file while creating whole
    std::string m_targetPath; // what it replaces
    int m_uncaught = 0;       // exceptions in flight when opened
};

// A text file: in text mode (the default; typeBinary turns it off) a line
// feed is written as CR LF and CR LF reads as a line feed.
class CStdioFile : public CFile {
    MFC_DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(std::string_view fileName, unsigned int openFlags);

    bool Open(std::string_view fileName, unsigned int openFlags, CFileException* error = nullptr) override;

    // One line without its line feed; false at the end of the file.
    bool ReadString(std::string& line);
    // At most max - 1 bytes of a line with its line feed, terminated; null at the end.
    char* ReadString(char* buffer, unsigned int max);
    void WriteString(std::string_view text);

    std::uint64_t GetPosition() const override;
    std::uint64_t Seek(std::int64_t offset, unsigned int from) override;
    void SetLength(std::uint64_t length) override;
    unsigned int Read(void* buffer, unsigned int count) override;
    void Write(const void* buffer, unsigned int count) override;
    void Abort() override;
    void Flush() override;
    void Close() override;

private:
    int nextByte();
    int peekByte();
    void dropBuffer();

    bool m_text = true;
    std::string m_buffer; // bytes read ahead
    std::size_t m_next = 0;
};

} // namespace Mfc
