// The reader's operations on an open document: page count, page infos and
// page text; and the test that a file is a PDF file at all.

#include "PDFAuxInfoCreator.h"
#include "PDFFileHeader.h"
#include "PDFMessages.h"
#include "PDFPageContent.h"
#include "PDFPageText.h"
#include "PDFTextExtractor.h"

#include "File.h"

#include <memory>

using NObj::CString;
using NObj::CUnicodeString;

bool CPDFTextExtractor::IsPDFFile(const CUnicodeString& path)
{
    return HasPDFHeader(path);
}

void CPDFTextExtractor::Close()
{
    try {
        CloseDocument();
    } catch (NObj::CException* e) {
        e->Delete();
    }
}

int CPDFTextExtractor::GetPageCount()
{
    PDF_REQUIRE(m_pageCount > 0);
    return m_pageCount;
}

IPDFPageInfo* CPDFTextExtractor::GetPageInfo(int page, bool)
{
    PDF_REQUIRE(page >= 0 && page < m_pageCount && page < m_pageInfos.Size());
    return m_pageInfos[page];
}

void CPDFTextExtractor::forgetPageResources()
{
    for (NObj::CMap<CString, int>* map : {&m_fontNames, &m_xobjectNames}) {
        NObj::CArray<CString> names;
        map->ForEach([&](const CString& name, int) { names.Add(name); });
        for (const CString& name : names)
            map->Remove(name);
    }
}

IPDFPageText* CPDFTextExtractor::GetPageText(int page, bool, NObj::CPtr<IPDFAuxInfo>* auxInfo)
{
    ReportDamage(page >= 0 && page < m_pageCount && page < m_pageInfos.Size());
    // Found when the file was opened: reading it again would only cost.
    ReportDamage(page >= m_imagePages.Size() || !m_imagePages[page].damaged);
    forgetPageResources();
    if (IsEncrypted())
        return nullptr;
    try {
        const CPDFPageInfo& info = *m_pageInfos[page];
        std::unique_ptr<CPDFPageText> text(new CPDFPageText(info));
        std::unique_ptr<CPDFAuxInfoCreator> builder;
        if (auxInfo)
            builder = std::make_unique<CPDFAuxInfoCreator>();
        NObj::CArray<int> contents;
        PreparePage(contents, info.pageObject, auxInfo != nullptr);
        CPDFPageContent content(this, text.get(), builder.get(), contents, m_currentFontName, m_currentFontSize,
                                m_resolution);
        if (builder)
            for (const CPDFFileFont* font : m_fonts)
                builder->AddFont(font->GetObjectNumber(), font->GetKind(), font->GetEncoding(), font->GetFlags());
        content.ExtractText();
        if (builder) {
            // Quarter turns to the image document's rotation codes.
            static const int codes[4] = {0, 1, 3, 2};
            const NObj::CSize size = info.GetSize();
            *auxInfo = builder->Build(info.x1, info.y1, info.x2, info.y2, m_resolution, codes[info.rotation & 3],
                                      size.cx, size.cy);
        }
        // From the box's top left, y downwards.
        const double boxHeight = text->y2 - text->y1;
        for (const NObj::CPtr<CPDFFileString>& string : static_cast<CPDFStrings*>(text->GetStrings())->Items()) {
            string->x -= text->x1;
            string->y = boxHeight - (string->y - text->y1);
        }
        text->x2 -= text->x1;
        text->y2 -= text->y1;
        text->x1 = 0;
        text->y1 = 0;
        text->TransformText(info.rotation, false);
        return text.release();
    } catch (NObj::CException* e) {
        if (auxInfo)
            auxInfo->Release();
        if (IsInvalidPDFFile(e))
            throw;
        e->Delete();
        return nullptr;
    }
}
