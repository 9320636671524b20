#pragma once
// One font of the open document, known by the object number of its
// dictionary; the reader keeps each font from its first use until Close.
// Loaded once, it turns the bytes of every string shown with it into
// characters: per character code a UTF-16 text, the code and a width.

#include "PDFCodeMap.h"
#include "PDFScanners.h"
#include "PDFToUnicodeCMap.h"

#include "PointerArray.h"
#include "String.h"
#include "UnicodeString.h"

#include <memory>

class CPDFTextExtractor;
class CStandardFontWidths;

// Encoding kinds.
enum TPDFEncoding {
    PE_Standard = 0,
    PE_MacRoman = 1,
    PE_MacExpert = 2,
    PE_WinAnsi = 3,
    PE_PDFDoc = 4,
    PE_CompactExpert = 5,
    // None known: the font program's own encoding, else StandardEncoding.
    PE_None = 6,
};

// Text flags of a decoded string, and item flags (2 only).
enum : int {
    kTextApproximate = 0x02,
    kTextTrueType = 0x04,
    kTextFellBack = 0x08,
    kTextReplacement = 0x10,
};

// The kind of an encoding named after a slash; PE_None for any other name.
int PDFEncodingOfName(const NObj::CString& name);

// A font's encoding dictionary: a base encoding and its Differences.
class CPDFFontEncoding {
public:
    // A dictionary that is an object of its own.
    CPDFFontEncoding(CPDFTextExtractor* extractor, int objectNumber);
    // One written inside the font dictionary; the extractor, when given,
    // follows a Differences value that is a reference.
    explicit CPDFFontEncoding(CPDFTextExtractor* extractor = nullptr);

    // The object's dictionary; PE_None and no differences when the object
    // cannot be read.
    int Load();
    // The kind of the base encoding, PE_None without one.
    int ParseDictionary(const CPDFByteBuffer& buffer, int position);
    // The Differences value for the low byte of the code; 0 when none.
    char16_t Lookup(int code) const;

private:
    void readDifferences(const CPDFByteBuffer& buffer, int first, int last);

    CPDFTextExtractor* m_extractor;
    int m_objectNumber;
    CPDFCodeMap m_differences;
};

// One character code of a shown string.
struct CPDFDecodedChar {
    NObj::CUnicodeString text;
    int code = 0;
    // Thousandths of the text-space unit; -1 when unknown.
    int width = -1;
    // 2 when no mapping was found and StandardEncoding stood in.
    int flags = 0;
};

class CPDFFileFont {
public:
    CPDFFileFont(CPDFTextExtractor* extractor, int objectNumber);
    ~CPDFFileFont();
    CPDFFileFont(const CPDFFileFont&) = delete;
    CPDFFileFont& operator=(const CPDFFileFont&) = delete;

    CPDFTextExtractor* GetExtractor() const { return m_extractor; }
    int GetObjectNumber() const { return m_objectNumber; }

    // Reads the font dictionary, its encoding, widths and descriptor; an
    // object that cannot be read leaves the defaults.
    void Load();
    // Appends one character per code of the bytes to items (given empty)
    // and sets the text flags. fromHexString does not change the decoding.
    void DecodeText(const uint8_t* bytes, int count, NObj::CArray<CPDFDecodedChar>& items, int& textFlags,
                    bool fromHexString) const;
    // The value of a one-byte code through the encoding.
    char16_t GetUnicode(int code, int& itemFlags, int& textFlags) const;
    int GetWidth(int code, char16_t value) const;
    // Bit 0 a TrueType program, bit 1 two-byte codes, bit 2 a ToUnicode map.
    int GetFlags() const;
    // "Type0" 0, "Type1" 1, "MMType1" 2, "Type3" 3, "TrueType" 4,
    // "CIDFontType0" 5, "CIDFontType2" 6, anything else 7.
    int GetKind() const;
    int GetEncoding() const { return m_encodingKind; }
    const NObj::CString& GetBaseFont() const { return m_baseFont; }

private:
    void readWidths(const CPDFByteBuffer& font, const CPDFDictionary& dictionary);
    void readDescriptor(const CPDFByteBuffer& font, const CPDFValueSpan& span);
    void readType1Encoding(int objectNumber);
    void readCompactEncoding(int objectNumber);

    CPDFTextExtractor* m_extractor;
    int m_objectNumber;
    std::unique_ptr<CPDFToUnicodeCMap> m_cmap;
    std::unique_ptr<CPDFFontEncoding> m_encoding;
    int m_encodingKind = PE_None;
    NObj::CString m_baseFont;
    NObj::CString m_subtype;
    // From an embedded font program.
    CPDFCodeMap m_ownEncoding;
    bool m_trueType = false;
    bool m_twoByte = false;
    const CStandardFontWidths* m_standardWidths = nullptr;
    int m_firstChar = 0;
    NObj::CArray<int> m_widths;
    int m_missingWidth = -1;
};
