#pragma once
// The extractor over the outside converter library: page sizes, resolutions
// and pictures come from the converter, text and auxiliary information from
// an own reader opened on the same file at the converter's resolution.

#include "PDFConverterLibrary.h"
#include "PDFExtractor.h"
#include "PDFText.h"
#include "PDFToBmpConverter.h"

#include "Object.h"
#include "PointerArray.h"

#include <memory>

// Size as the converter gave it, resolutions rounded to tens.
class CPDFPageInfoAPDFL : public IPDFPageInfo {
public:
    NObj::CSize GetSize() const override { return NObj::CSize(width, height); }
    int GetXResolution() const override { return xResolution; }
    int GetYResolution() const override { return yResolution; }

    int width = 0;
    int height = 0;
    int xResolution = 0;
    int yResolution = 0;
};

class CPDFTextExtractorAPDFL : public IPDFExtractor {
public:
    // Creates the converter by its class name; the library must be loaded.
    CPDFTextExtractorAPDFL();
    ~CPDFTextExtractorAPDFL() override;
    CPDFTextExtractorAPDFL(const CPDFTextExtractorAPDFL&) = delete;
    CPDFTextExtractorAPDFL& operator=(const CPDFTextExtractorAPDFL&) = delete;

    bool IsPDFFile(const NObj::CUnicodeString& path) override;
    // The caller's callback is asked through the converter.
    void Open(const NObj::CUnicodeString& path, IPDFPasswordCallback* callback) override;
    void Close() override;
    int GetPageCount() override;
    IPDFPageInfo* GetPageInfo(int page, bool grey) override;
    // The same text object on every call for a page and rendering; the
    // auxiliary information is always built with it.
    IPDFPageText* GetPageText(int page, bool grey, NObj::CPtr<IPDFAuxInfo>* auxInfo) override;
    // A new picture each time: from memory when the rendering fits one
    // chunk, else through a file.
    IPDFImage* GetPageImage(int page, bool grey) override;

private:
    // One rendering of a page: colour or grey.
    struct CRendering {
        NObj::CPtr<IPDFToBmpAPage> page;
        NObj::CPtr<CPDFPageInfoAPDFL> info;
        NObj::CPtr<IPDFPageText> text;
        NObj::CPtr<IPDFAuxInfo> aux;
        bool textDone = false;
        bool toFile = false;
    };
    struct CPageRecord {
        CRendering colour;
        CRendering grey;
        double xResolution = 0;
        double yResolution = 0;
        CRendering& Of(bool wantGrey) { return wantGrey ? grey : colour; }
    };

    CPageRecord& record(int page);
    void findText(int page, bool grey, CPageRecord& record, CRendering& rendering);

    CConverterObjectCount m_counted;
    NObj::CPtr<IPDFToBmpAConverter> m_converter;
    NObj::CPtr<IPDFToBmpADocument> m_document;
    NObj::CPointerArray<CPageRecord> m_pages;
};
