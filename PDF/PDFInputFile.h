#pragma once
// The PDF file as the reader reads it: opened for reading with other readers
// allowed and writers kept out, and read at 64-bit offsets, so that files of
// any size work. A name of the memory-files table opens that memory file.

#include "File.h"
#include "UnicodeString.h"

#include <cstdint>
#include <memory>

class CPDFInputFile {
public:
    // Raises the foundation's file exception when the file cannot be opened.
    explicit CPDFInputFile(const NObj::CUnicodeString& path);
    ~CPDFInputFile();
    CPDFInputFile(const CPDFInputFile&) = delete;
    CPDFInputFile& operator=(const CPDFInputFile&) = delete;

    int64_t GetLength() const { return m_length; }
    // Exactly count bytes at offset; false when the file has fewer there.
    bool ReadAt(int64_t offset, uint8_t* data, int count);

private:
    NObj::CUnicodeString m_path;
    int m_fd = -1;
    std::unique_ptr<NObj::CFile> m_memoryFile;
    int64_t m_length = 0;
};
