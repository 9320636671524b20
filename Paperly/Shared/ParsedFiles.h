#pragma once
// Opening a form with its data has several readers look at each file (is it
// data or a form, which form, then the reading itself). Within an opening,
// a reader hands its parse on when it is done, and the next reader of the
// same unchanged file takes it instead of reading the file again. Readers
// only read what they are handed. Outside an opening nothing is kept.

#include "XmlDocument.h"

#include "UnicodeString.h"

// While one lives, parses are handed on; the outermost drops what is kept.
class CParsedFilesScope {
public:
    CParsedFilesScope();
    ~CParsedFilesScope();
    CParsedFilesScope(const CParsedFilesScope&) = delete;
    CParsedFilesScope& operator=(const CParsedFilesScope&) = delete;
};

// The file's parse handed on, if its file is unchanged since, else the file
// read now; false with the document empty when it cannot be read as XML.
bool LoadParsedFile(Xml::CXmlDocument& document, const NObj::CUnicodeString& path);
// Hands document, the parse of path, on to the next reader; kept only
// inside a scope.
void HandOnParsedFile(Xml::CXmlDocument&& document, const NObj::CUnicodeString& path);

// Whether the file is still as it was when its check was noted within the
// same opening: an opening asks of one file several times whether it is
// signed, and the answer of a file unchanged since holds. Nothing is noted
// outside an opening.
class CFileCheckMemo {
public:
    void Note(const NObj::CUnicodeString& path);
    bool Holds(const NObj::CUnicodeString& path) const;

private:
    NObj::CUnicodeString m_path;
    long long m_opening = 0;
    unsigned long long m_device = 0, m_inode = 0;
    long long m_size = -1, m_seconds = 0, m_nanoseconds = 0;
};
