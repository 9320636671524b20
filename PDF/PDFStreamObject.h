#pragma once
// The data of one indirect object decoded through its filters: content
// streams, image data and font programs. An object that is an array of
// stream references stands for their streams one after another, a line feed
// between two. The image filters are not decoded here: on request the data
// stay encoded for the image writer, with the filters still to apply.

#include "PDFScanners.h"

#include "PointerArray.h"

#include <cstdint>

class CPDFTextExtractor;

// Filter codes, in the order their names are tried.
enum TPDFFilter {
    PF_ASCIIHex = 0,  // "ASCIIHexDecode": not supported
    PF_ASCII85 = 1,   // "ASCII85Decode"
    PF_LZW = 2,       // "LZWDecode"
    PF_RunLength = 3, // "RunLengthDecode": not supported
    PF_CCITTFax = 4,  // "CCITTFaxDecode": left to the image writer
    PF_DCT = 5,       // "DCTDecode": left to the image writer
    PF_Flate = 6,     // "FlateDecode"
    PF_Unknown = 7,   // any other name, the abbreviations of inline images among them
};

TPDFFilter PDFFilterOfName(const NObj::CString& name);

class CPDFStreamObject {
public:
    CPDFStreamObject(CPDFTextExtractor* document, int objectNumber);

    // Appends the object's decoded data to the output. With
    // stopAtImageFilter, decoding stops before the first DCT or CCITT filter,
    // which stays in the filter list with any after it. An unsupported filter
    // gives empty data; a missing object leaves the output as it was.
    // Damaged data raise ERR_PDF_INVALID_PDF_FILE.
    void GetData(CPDFByteBuffer& output, bool stopAtImageFilter);
    // The filters not yet applied.
    const NObj::CArray<int>& GetFilters() const { return m_filters; }

    // Arrays of references nest no deeper than this.
    static constexpr int kMaxArrayDepth = 32;

private:
    // The array objects that lead to this one, innermost first.
    struct CPath {
        int objectNumber;
        const CPath* parent;
        int depth;
    };
    CPDFStreamObject(CPDFTextExtractor* document, int objectNumber, const CPath* path);

    void readArray(const CPDFByteBuffer& bytes, CPDFByteBuffer& output);
    int64_t readLength(const CPDFByteBuffer& bytes, const CPDFDictionary& dictionary);
    void readFilters(const CPDFByteBuffer& bytes, const CPDFDictionary& dictionary);
    void decode(const CPDFByteBuffer& bytes, int from, int to, CPDFByteBuffer& output, bool stopAtImageFilter);

    CPDFTextExtractor* m_document;
    int m_objectNumber;
    const CPath* m_path;
    NObj::CArray<int> m_filters;
};
