#pragma once
// The PDF library as the facade reaches it: a reader made by the class name
// "PDFExtractor" and called only with the caller's memory manager current.

#include "PDFExtractor.h"

#include "Object.h"
#include "UnicodeString.h"

#include <memory>

// One opened PDF document for the length of one facade operation.
class CPdfDocumentHolder {
public:
    CPdfDocumentHolder(const NObj::CUnicodeString& path, NObj::CPtr<IPDFExtractor> extractor);

    int GetPageCount();
    IPDFPageInfo* GetPageInfo(int page, bool grey);
    IPDFImage* GetPageImage(int page, bool grey);
    IPDFPageText* GetPageText(int page, bool grey, NObj::CPtr<IPDFAuxInfo>* auxInfo);
    const NObj::CUnicodeString& GetPath() const { return m_path; }

private:
    IPDFExtractor& extractor();

    NObj::CUnicodeString m_path;
    NObj::CPtr<IPDFExtractor> m_extractor;
};

// Null when the file is no PDF document; without a reader of that class an
// internal error. The document is opened.
std::unique_ptr<CPdfDocumentHolder> OpenPdfDocument(const NObj::CUnicodeString& path);
