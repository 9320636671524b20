#include "PDFDocumentFile.h"

#include "PDFMessages.h"

#include "Map.h"

#include <algorithm>

using NObj::CString;
using NObj::CUnicodeString;

namespace {

const CString kStartXref("startxref");
const CString kXref("xref");
const CString kTrailer("trailer");
const CString kEndObj("endobj");
const CString kStream("stream");

// The keywords an object copy ends at are this long.
constexpr int kEndKeywordLength = 6;

} // namespace

CPDFDocumentFile::CPDFDocumentFile(const CUnicodeString& path) : m_path(path) {}

CPDFDocumentFile::~CPDFDocumentFile() = default;

int CPDFDocumentFile::Load()
{
    try {
        m_file = std::make_unique<CPDFInputFile>(m_path);
        m_fileLength = m_file->GetLength();
        m_windowSize = static_cast<int>(std::min<int64_t>(m_fileLength, kWindowSize));
        if (m_windowSize > 0)
            loadWindow(m_xrefWindow, m_fileLength - m_windowSize, m_windowSize);
        readChain(findStartXref());
        return m_root;
    } catch (...) {
        m_root = -1;
        throw;
    }
}

void CPDFDocumentFile::loadWindow(CWindow& window, int64_t offset, int length)
{
    PDF_REQUIRE(offset >= 0);
    if (window.start >= 0 && offset >= window.start &&
        window.start + m_windowSize >= std::min(offset + length, m_fileLength))
        return;
    const int64_t start = std::min(offset, m_fileLength - m_windowSize);
    window.start = -1;
    window.bytes.SetSize(m_windowSize);
    // The file became shorter than it was when opened.
    if (!m_file->ReadAt(start, window.bytes.Data(), m_windowSize))
        ThrowInvalidPDFFile(m_path);
    window.start = start;
}

int64_t CPDFDocumentFile::findStartXref()
{
    PDF_REQUIRE(m_xrefWindow.bytes.Size() == m_windowSize);
    const int keyword = kStartXref.Length();
    int64_t end = m_fileLength;
    for (;;) {
        if (end <= 0)
            ThrowInvalidPDFFile(m_path);
        loadWindow(m_xrefWindow, std::max<int64_t>(end - m_windowSize, 0), m_windowSize);
        const int found =
            FindStringBackward(m_xrefWindow.bytes, kStartXref, static_cast<int>(end - 1 - m_xrefWindow.start), 0);
        if (found >= 0) {
            // The number may lie beyond this window when the keyword ends it.
            const int64_t after = m_xrefWindow.start + found;
            loadWindow(m_xrefWindow, after, 32);
            int pos = static_cast<int>(after - m_xrefWindow.start);
            int64_t offset = 0;
            if (!ReadInteger(m_xrefWindow.bytes, pos, offset) || offset <= 0 || offset >= m_fileLength)
                ThrowInvalidPDFFile(m_path);
            return offset;
        }
        if (m_xrefWindow.start == 0)
            ThrowInvalidPDFFile(m_path);
        // The next window overlaps this one by the keyword's length, so that
        // a keyword across the step is found.
        end -= m_windowSize - keyword;
    }
}

void CPDFDocumentFile::readChain(int64_t pos)
{
    // Offsets already read: a chain that comes back to one never ends.
    NObj::CMap<int64_t, bool> visited;
    int trailers = 0;
    while (pos >= 0) {
        if (visited.Find(pos))
            ThrowInvalidPDFFile(CUnicodeString());
        visited.Add(pos, true);
        loadWindow(m_xrefWindow, pos, 50);
        const CPDFByteBuffer& bytes = m_xrefWindow.bytes;
        int p = static_cast<int>(pos - m_xrefWindow.start);
        MatchString(bytes, kXref, p);
        int first = 0;
        if (ReadInteger(bytes, p, first)) {
            if (first < 0)
                break;
            int count = 0;
            if (!ReadInteger(bytes, p, count) || count <= 0)
                ThrowInvalidPDFFile(CUnicodeString());
            SkipBlanks(bytes, p);
            const int64_t entries = m_xrefWindow.start + p;
            // An untrusted count must neither run past the file nor past the
            // object numbers.
            if (entries + 20 * static_cast<int64_t>(count) > m_fileLength ||
                static_cast<int64_t>(first) + count - 1 > INT32_MAX || m_sections.Size() >= kMaxSections)
                ThrowInvalidPDFFile(CUnicodeString());
            m_sections.Add(CSection{first, count, entries});
            pos = entries + 20 * static_cast<int64_t>(count);
        } else {
            if (++trailers > kMaxTrailers)
                ThrowInvalidPDFFile(CUnicodeString());
            pos = readTrailer(m_xrefWindow.start + p);
        }
    }
}

int64_t CPDFDocumentFile::readTrailer(int64_t pos)
{
    loadWindow(m_xrefWindow, pos, 500);
    // A copy, its comments blanked: the window keeps the file's bytes.
    CPDFByteBuffer bytes;
    AppendBytes(m_xrefWindow.bytes, bytes, static_cast<int>(pos - m_xrefWindow.start), m_xrefWindow.bytes.Size());
    BlankComments(bytes, 0, TPDFSyntax::Object);
    int p = 0;
    if (!MatchString(bytes, kTrailer, p))
        return -1;
    CPDFDictionary trailer;
    PDF_REQUIRE(ReadDictionary(bytes, trailer, p) >= 0);
    if (trailer.Find("Encrypt"))
        m_encrypted = true;
    if (const CPDFValueSpan* size = trailer.Find("Size")) {
        int q = size->first;
        int value = 0;
        PDF_REQUIRE(ReadInteger(bytes, q, value) && value >= 0);
    }
    // The newest trailer with a catalog wins.
    if (m_root == -1) {
        const CPDFValueSpan* root = trailer.Find("Root");
        PDF_REQUIRE(root != nullptr);
        int q = root->first;
        int number = 0;
        PDF_REQUIRE(ReadReference(bytes, q, number) && number > 0);
        m_root = number;
    }
    const CPDFValueSpan* prev = trailer.Find("Prev");
    if (!prev)
        return -1;
    int q = prev->first;
    int64_t offset = 0;
    PDF_REQUIRE(ReadInteger(bytes, q, offset) && offset >= 0 && offset < m_fileLength);
    return offset;
}

bool CPDFDocumentFile::ReadObject(CPDFByteBuffer& buffer, int objectNumber, bool stopAtStream)
{
    for (const CSection& section : m_sections) {
        if (objectNumber < section.first || objectNumber - section.first >= section.count)
            continue;
        const int64_t entry = section.offset + 20 * static_cast<int64_t>(objectNumber - section.first);
        loadWindow(m_xrefWindow, entry, 20);
        const CPDFByteBuffer& bytes = m_xrefWindow.bytes;
        int p = static_cast<int>(entry - m_xrefWindow.start);
        int64_t offset = 0;
        int generation = 0;
        if (!ReadInteger(bytes, p, offset) || !ReadInteger(bytes, p, generation) || generation < 0)
            continue;
        SkipBlanks(bytes, p);
        // The newest section that lists the object decides: an update that
        // frees it ends it, whatever older sections hold.
        if (p < bytes.Size() && bytes[p] == 'f')
            return false;
        if (p >= bytes.Size() || bytes[p] != 'n' || generation >= 65535)
            continue;
        if (offset < 0 || offset >= m_fileLength)
            return false;
        return readObjectAt(buffer, offset, objectNumber, stopAtStream);
    }
    return false;
}

bool CPDFDocumentFile::readObjectAt(CPDFByteBuffer& buffer, int64_t offset, int objectNumber, bool stopAtStream)
{
    CWindow& window = m_objectWindow;
    loadWindow(window, offset, 20);
    int p = static_cast<int>(offset - window.start);
    int copyFrom = p;
    int number = 0;
    if (!ReadInteger(window.bytes, p, number) || number != objectNumber)
        return false;
    const int sizeBefore = buffer.Size();
    int searchFrom = p;
    for (;;) {
        int end = FindString(window.bytes, kEndObj, searchFrom);
        if (end < 0 && stopAtStream)
            end = FindString(window.bytes, kStream, searchFrom);
        if (end >= 0) {
            AppendBytes(window.bytes, buffer, copyFrom, end);
            BlankComments(buffer, sizeBefore, TPDFSyntax::Object);
            return true;
        }
        AppendBytes(window.bytes, buffer, copyFrom, window.bytes.Size());
        const int64_t next = window.start + m_windowSize;
        if (next >= m_fileLength) {
            buffer.SetSize(sizeBefore);
            return false;
        }
        if (buffer.Size() - sizeBefore > kMaxObjectSize) {
            buffer.SetSize(sizeBefore);
            ThrowInvalidPDFFile(m_path);
        }
        // The next window overlaps this one by a keyword's length less one,
        // so that a keyword across the step is found; its bytes are not
        // copied twice.
        loadWindow(window, next - (kEndKeywordLength - 1), m_windowSize);
        copyFrom = static_cast<int>(next - window.start);
        searchFrom = copyFrom - (kEndKeywordLength - 1);
    }
}
