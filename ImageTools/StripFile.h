#pragma once
// An intermediate file of the image operations: a temporary file of the
// user alone, named with the image-tools prefix, written once and read back
// once, and deleted with its object, so an aborted run leaves none behind.

#include "File.h"
#include "UnicodeString.h"

#include <cstdint>
#include <memory>

class CStripFile {
public:
    explicit CStripFile(int lines = 0);
    ~CStripFile();
    CStripFile(const CStripFile&) = delete;
    CStripFile& operator=(const CStripFile&) = delete;

    // Writes the whole file.
    void Write(const void* data, int bytes);
    // A stream for a writer that the caller owns and closes.
    NObj::CFile* OpenForWriting();
    NObj::CFile* OpenForReading();

    // The file's own reading stream, opened on first use.
    int Read(void* data, int bytes);
    // Exactly so many bytes, else the end-of-file exception naming the file.
    void ReadRecord(void* data, int bytes);
    int Length();

    const NObj::CUnicodeString& GetName() const { return m_name; }
    // What the strip holds, in lines of its source.
    int lines;

private:
    NObj::CUnicodeString m_name;
    std::unique_ptr<NObj::CFile> m_reader;
};
