#include "PDFTextExtractorAPDFL.h"

#include "PDFAuxInfoImpl.h"
#include "PDFDebugOptions.h"
#include "PDFGeometry.h"
#include "PDFImageAPDFL.h"
#include "PDFMessages.h"
#include "PDFPasswordCallback.h"
#include "PDFTextExtractor.h"

#include "Exceptions.h"

#include <algorithm>
#include <cmath>

using NObj::CPtr;
using NObj::CUnicodeString;

namespace {

// Truncated, then rounded to a multiple of ten, halves away from zero.
int RoundToTens(double dpi)
{
    const int r = TruncateToInt(dpi);
    return r > 0 ? (r + 5) / 10 * 10 : (r - 5) / 10 * 10;
}

// Text is kept only for pages the converter measures at 300 dpi.
bool AtTextResolution(double dpi)
{
    return std::round(dpi * 10) == 3000;
}

} // namespace

CPDFTextExtractorAPDFL::CPDFTextExtractorAPDFL()
{
    CPtr<NObj::IObject> object = NObj::DoCreateObject(kConverterClassName);
    m_converter = dynamic_cast<IPDFToBmpAConverter*>(object.Get());
    PDF_REQUIRE(m_converter);
}

CPDFTextExtractorAPDFL::~CPDFTextExtractorAPDFL()
{
    m_pages.DeleteAll();
    m_document.Release();
    m_converter.Release();
}

bool CPDFTextExtractorAPDFL::IsPDFFile(const CUnicodeString& path)
{
    return m_converter->IsPDFFile(path);
}

void CPDFTextExtractorAPDFL::Open(const CUnicodeString& path, IPDFPasswordCallback* callback)
{
    Close();
    CPDFPasswordCallback password(callback);
    m_document = m_converter->OpenDocument(path, &password);
}

void CPDFTextExtractorAPDFL::Close()
{
    m_pages.DeleteAll();
    m_document.Release();
}

int CPDFTextExtractorAPDFL::GetPageCount()
{
    PDF_REQUIRE(m_document);
    return m_document->GetPageCount();
}

CPDFTextExtractorAPDFL::CPageRecord& CPDFTextExtractorAPDFL::record(int page)
{
    PDF_REQUIRE(m_document);
    if (m_pages.Size() == 0)
        m_pages.SetSize(std::max(m_document->GetPageCount(), 0));
    PDF_REQUIRE(page >= 0 && page < m_pages.Size());
    if (m_pages[page])
        return *m_pages[page];

    auto made = std::make_unique<CPageRecord>();
    const bool degradation = PDFDebugOptions::TextDegradation.Get();
    m_document->GetPageResolution(page, !degradation, &made->xResolution, &made->yResolution);
    for (bool toFile : {false, true}) {
        made->colour.page = m_document->GetPage(page, made->xResolution, made->yResolution, pmColour, toFile);
        made->grey.page = m_document->GetPage(page, made->xResolution, made->yResolution, pmGrey, toFile);
        PDF_REQUIRE(made->colour.page && made->grey.page);
        made->colour.toFile = made->grey.toFile = toFile;
        // Both renderings stay in memory only when each fits one chunk.
        if (toFile || (made->colour.page->GetChunkSize() >= made->colour.page->GetTotalSize() &&
                       made->grey.page->GetChunkSize() >= made->grey.page->GetTotalSize()))
            break;
    }
    PDF_REQUIRE(made->colour.page->GetSize().cy == made->grey.page->GetSize().cy);
    m_pages[page] = made.release();
    return *m_pages[page];
}

IPDFPageInfo* CPDFTextExtractorAPDFL::GetPageInfo(int page, bool grey)
{
    CRendering& rendering = record(page).Of(grey);
    if (!rendering.info) {
        CPtr<CPDFPageInfoAPDFL> info = new CPDFPageInfoAPDFL;
        const NObj::CSize size = rendering.page->GetSize();
        info->width = size.cx;
        info->height = size.cy;
        double x = 0;
        double y = 0;
        rendering.page->GetResolution(&x, &y);
        info->xResolution = RoundToTens(x);
        info->yResolution = RoundToTens(y);
        rendering.info = info;
    }
    return rendering.info;
}

void CPDFTextExtractorAPDFL::findText(int page, bool grey, CPageRecord& record, CRendering& rendering)
{
    const double resolution = std::max(record.xResolution, record.yResolution);
    try {
        CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        reader->SetResolution(resolution);
        const CUnicodeString fileName = m_document->GetFileName();
        if (reader->IsPDFFile(fileName)) {
            reader->Open(fileName, nullptr);
            rendering.text = reader->GetPageText(page, grey, &rendering.aux);
        }
    } catch (NObj::CException* e) {
        e->Delete();
        rendering.text.Release();
        rendering.aux.Release();
    }
    if (auto* aux = dynamic_cast<CPDFAuxInfoImpl*>(rendering.aux.Get())) {
        const NObj::CSize size = rendering.page->GetSize();
        aux->SetPageSize(size.cx, size.cy);
        try {
            CPDFDocumentStrings strings;
            m_document->GetDocumentStrings(strings);
            aux->SetDocumentStrings(strings);
        } catch (NObj::CException* e) {
            e->Delete();
        }
    }
    rendering.textDone = true;
    if (PDFDebugOptions::TextDegradation.Get() &&
        (!AtTextResolution(record.xResolution) || !AtTextResolution(record.yResolution))) {
        rendering.text.Release();
        rendering.aux.Release();
    }
}

IPDFPageText* CPDFTextExtractorAPDFL::GetPageText(int page, bool grey, CPtr<IPDFAuxInfo>* auxInfo)
{
    CPageRecord& pageRecord = record(page);
    CRendering& rendering = pageRecord.Of(grey);
    if (!rendering.textDone)
        findText(page, grey, pageRecord, rendering);
    if (auxInfo)
        *auxInfo = rendering.aux;
    return rendering.text;
}

IPDFImage* CPDFTextExtractorAPDFL::GetPageImage(int page, bool grey)
{
    CRendering& rendering = record(page).Of(grey);
    if (rendering.toFile)
        return new CPDFImageAPDFLFile(rendering.page);
    return new CPDFImageAPDFL(rendering.page);
}
