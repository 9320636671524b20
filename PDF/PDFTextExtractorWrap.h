#pragma once
// The object the image library creates as "PDFExtractor": it chooses the own
// reader or the converter-library path once, when it is made, and forwards
// every operation to its choice.

#include "PDFExtractor.h"

#include "Object.h"

// "UsePdf2BmpDLL" of section "PDF" in "RBEngine.ini", else in "Nimbo.ini",
// both in the library's folder; missing or unparsable gives true.
bool ReadUsePdf2BmpDLL();

class CPDFTextExtractorWrap : public IPDFExtractor {
public:
    CPDFTextExtractorWrap();
    // Unloads the converter library when nothing of its path lives and it
    // agrees.
    ~CPDFTextExtractorWrap() override;
    CPDFTextExtractorWrap(const CPDFTextExtractorWrap&) = delete;
    CPDFTextExtractorWrap& operator=(const CPDFTextExtractorWrap&) = delete;

    // False without an inner reader: no file is taken for a PDF file then.
    bool IsPDFFile(const NObj::CUnicodeString& path) override;
    // The rest are internal errors without an inner reader.
    void Open(const NObj::CUnicodeString& path, IPDFPasswordCallback* callback) override;
    void Close() override;
    int GetPageCount() override;
    IPDFPageInfo* GetPageInfo(int page, bool grey) override;
    IPDFPageText* GetPageText(int page, bool grey, NObj::CPtr<IPDFAuxInfo>* auxInfo) override;
    IPDFImage* GetPageImage(int page, bool grey) override;

    IPDFExtractor* Inner() const { return m_inner; }

private:
    IPDFExtractor& inner();

    NObj::CPtr<IPDFExtractor> m_inner;
};
