#pragma once
// The file-level half of the own reader: it finds "startxref" from the end,
// reads the chain of classic cross-reference sections and trailers, and
// copies an indirect object, found by its number, into a byte buffer. The
// file is read through two windows of at most 4096 bytes, one for
// cross-reference data and one for objects. Cross-reference streams are not
// read: such a file is refused as damaged. Encryption is only noted.

#include "PDFInputFile.h"
#include "PDFScanners.h"

#include "PointerArray.h"
#include "UnicodeString.h"

#include <cstdint>
#include <memory>

class CPDFDocumentFile {
public:
    explicit CPDFDocumentFile(const NObj::CUnicodeString& path);
    ~CPDFDocumentFile();
    CPDFDocumentFile(const CPDFDocumentFile&) = delete;
    CPDFDocumentFile& operator=(const CPDFDocumentFile&) = delete;

    // Opens the file and reads its cross-reference chain; the object number
    // of the document catalog, -1 when no trailer names one. A file that
    // cannot be opened raises the foundation's file exception, a damaged one
    // ERR_PDF_INVALID_PDF_FILE.
    int Load();
    // Appends the object's bytes from its number through "endobj". With
    // stopAtStream, a stream object whose "endobj" is not in the same window
    // ends after its "stream" keyword: its dictionary without the data.
    // False, with the buffer as it was, when the number is in no section,
    // its newest entry is free, or the object is not at its offset.
    bool ReadObject(CPDFByteBuffer& buffer, int objectNumber, bool stopAtStream);

    const NObj::CUnicodeString& GetFilePath() const { return m_path; }
    bool IsEncrypted() const { return m_encrypted; }
    int GetRoot() const { return m_root; }

    static constexpr int kWindowSize = 4096;
    // Beyond these the chain is taken as one that never ends.
    static constexpr int kMaxSections = 4096;
    static constexpr int kMaxTrailers = 4096;
    // The bytes of one object stay well inside a buffer's int positions.
    static constexpr int kMaxObjectSize = 1 << 30;

private:
    struct CWindow {
        CPDFByteBuffer bytes;
        int64_t start = -1;
    };
    // A cross-reference subsection: its entries are 20 bytes each.
    struct CSection {
        int first;
        int count;
        int64_t offset;
    };

    void loadWindow(CWindow& window, int64_t offset, int length);
    int64_t findStartXref();
    void readChain(int64_t pos);
    int64_t readTrailer(int64_t pos);
    bool readObjectAt(CPDFByteBuffer& buffer, int64_t offset, int objectNumber, bool stopAtStream);

    NObj::CUnicodeString m_path;
    std::unique_ptr<CPDFInputFile> m_file;
    CWindow m_objectWindow;
    CWindow m_xrefWindow;
    int64_t m_fileLength = 0;
    int m_windowSize = 0;
    bool m_encrypted = false;
    int m_root = -1;
    NObj::CArray<CSection> m_sections;
};
