#pragma once
// A font's ToUnicode CMap: character codes of one or two bytes to UTF-16
// text, read once from the program's bfchar and bfrange sections. The parse
// also tells whether the font's strings hold one or two bytes per code.

#include "PDFScanners.h"

#include "Map.h"
#include "UnicodeString.h"

#include <cstdint>

class CPDFTextExtractor;

class CPDFToUnicodeCMap {
public:
    CPDFToUnicodeCMap(CPDFTextExtractor* extractor, int objectNumber);
    CPDFToUnicodeCMap(const CPDFToUnicodeCMap&) = delete;
    CPDFToUnicodeCMap& operator=(const CPDFToUnicodeCMap&) = delete;

    // Reads the program: true when its codes are two bytes long. A program
    // without any mapping maps nothing (HasMap false), and its codespace
    // tells the length of its codes; an empty stream gives false.
    bool Parse();
    bool HasMap() const { return m_entries.Size() > 0; }
    // The text of the first entry for the code; empty when there is none.
    NObj::CUnicodeString Lookup(int code) const;

    // Beyond this many codes over all ranges the remaining ones are not read:
    // sixteen times every code there is.
    static constexpr int kMaxRangeCodes = 16 << 16;

private:
    void parseSection(const CPDFByteBuffer& bytes, int from, int to);
    void parseChars(const CPDFByteBuffer& bytes, int& pos, int to, int count);
    void parseRanges(const CPDFByteBuffer& bytes, int& pos, int to, int count);
    void parseCodespace(const CPDFByteBuffer& bytes, int& pos, int to, int count);
    void add(int code, const NObj::CUnicodeString& text);

    CPDFTextExtractor* m_extractor;
    int m_objectNumber;
    // The longest source code of the mappings, in bytes.
    int m_maxSourceLength = 0;
    // The longest code of the codespace ranges.
    int m_codespaceLength = 0;
    // Codes the ranges went through: a program may not make the parse
    // take for ever.
    int m_rangeCodes = 0;
    // Adding never replaces: a look-up finds the first entry for a code.
    NObj::CMap<uint16_t, NObj::CUnicodeString> m_entries;
};
