#include "PdfDocuments.h"

#include "ImageHeap.h"

#include "ERRORS.h"

namespace {

// The reader's calls belong to the caller, whose manager is then current.
class CCallerScope {
public:
    CCallerScope() : m_switcher(GetCallerMemoryManager()) {}

private:
    NObj::CMemoryManagerSwitcher m_switcher;
};

} // namespace

CPdfDocumentHolder::CPdfDocumentHolder(const NObj::CUnicodeString& path, NObj::CPtr<IPDFExtractor> extractor)
    : m_path(path), m_extractor(std::move(extractor))
{
}

IPDFExtractor& CPdfDocumentHolder::extractor()
{
    NOBJ_ASSERT(m_extractor != nullptr);
    return *m_extractor;
}

int CPdfDocumentHolder::GetPageCount()
{
    CCallerScope caller;
    return extractor().GetPageCount();
}

IPDFPageInfo* CPdfDocumentHolder::GetPageInfo(int page, bool grey)
{
    CCallerScope caller;
    return extractor().GetPageInfo(page, grey);
}

IPDFImage* CPdfDocumentHolder::GetPageImage(int page, bool grey)
{
    CCallerScope caller;
    return extractor().GetPageImage(page, grey);
}

IPDFPageText* CPdfDocumentHolder::GetPageText(int page, bool grey, NObj::CPtr<IPDFAuxInfo>* auxInfo)
{
    CCallerScope caller;
    return extractor().GetPageText(page, grey, auxInfo);
}

std::unique_ptr<CPdfDocumentHolder> OpenPdfDocument(const NObj::CUnicodeString& path)
{
    CCallerScope caller;
    NObj::CPtr<IPDFExtractor> extractor = NObj::CreateObject<IPDFExtractor>(u"PDFExtractor");
    if (!NOBJ_ASSERT(extractor != nullptr) || !extractor->IsPDFFile(path))
        return nullptr;
    auto holder = std::make_unique<CPdfDocumentHolder>(path, extractor);
    extractor->Open(path, nullptr);
    return holder;
}
