#include "PDFTextExtractor.h"

#include "PDFMessages.h"

using NObj::CString;
using NObj::CUnicodeString;

CPDFTextExtractor::CPDFTextExtractor()
    : m_fontNames(NObj::UpperPrimeNumber(30)), m_xobjectNames(NObj::UpperPrimeNumber(30))
{
}

CPDFTextExtractor::~CPDFTextExtractor() = default;

void CPDFTextExtractor::LoadDocument(const CUnicodeString& path)
{
    CloseDocument();
    m_document = std::make_unique<CPDFDocumentFile>(path);
    const int root = m_document->Load();
    ReportDamage(root > 0);
}

void CPDFTextExtractor::CloseDocument()
{
    m_document.reset();
    m_currentFontName = CString();
    m_currentFontSize = 0;
    m_pageInfos.FreeBuffer();
    m_fonts.DeleteAll();
    m_imagePages.FreeBuffer();
    forgetPageResources();
    NObj::CArray<int> pages;
    m_inheritedResources.ForEach([&](int page, int) { pages.Add(page); });
    for (int page : pages)
        m_inheritedResources.Remove(page);
    m_pageCount = 0;
}

bool CPDFTextExtractor::ReadObject(CPDFByteBuffer& buffer, int objectNumber, bool stopAtStream)
{
    if (!NOBJ_ASSERT(m_document != nullptr))
        return false;
    return m_document->ReadObject(buffer, objectNumber, stopAtStream);
}

void CPDFTextExtractor::ReportDamage(bool ok) const
{
    if (!ok)
        ThrowInvalidPDFFile(GetFilePath());
}

CUnicodeString CPDFTextExtractor::GetFilePath() const
{
    return m_document ? m_document->GetFilePath() : CUnicodeString();
}

bool CPDFTextExtractor::ReadValue(const CPDFByteBuffer& object, CPDFByteBuffer& value, const CPDFValueSpan& span)
{
    PDF_REQUIRE(span.first >= 0 && span.first <= span.last + 1 && span.last < object.Size());
    CPDFByteBuffer result;
    int pos = span.first;
    int number = 0;
    if (ReadReference(object, pos, number)) {
        CPDFByteBuffer referenced;
        if (!ReadObject(referenced, number, true))
            return false;
        const int start = FindString(referenced, CString("obj"), 0);
        PDF_REQUIRE(start >= 0);
        const CString endObj("endobj");
        int end = referenced.Size();
        if (end > 0) {
            const int found = FindStringBackward(referenced, endObj, end - 1, 0);
            if (found >= 0)
                end = found - endObj.Length();
        }
        PDF_REQUIRE(end >= start);
        AppendBytes(referenced, result, start, end);
    } else {
        AppendBytes(object, result, span.first, span.last + 1);
    }
    value = result;
    return true;
}

CPDFFileFont* CPDFTextExtractor::FindFont(const CString& name) const
{
    const int* index = m_fontNames.Find(name);
    return index && *index >= 0 && *index < m_fonts.Size() ? m_fonts[*index] : nullptr;
}

bool CPDFTextExtractor::ReadXObject(CPDFByteBuffer& buffer, const CString& name)
{
    const int* number = m_xobjectNames.Find(name);
    return number && ReadObject(buffer, *number, true);
}

int CPDFTextExtractor::FindImageObject(int pageObject, const CString& name)
{
    CPDFByteBuffer resourceBytes;
    if (!readResources(pageObject, resourceBytes))
        return 0;
    CPDFDictionary resourceDictionary;
    if (ReadDictionary(resourceBytes, resourceDictionary, 0) < 0)
        return 0;
    const CPDFValueSpan* xobjects = resourceDictionary.Find("XObject");
    CPDFByteBuffer xobjectBytes;
    if (!xobjects || !ReadValue(resourceBytes, xobjectBytes, *xobjects))
        return 0;
    CPDFDictionary xobjectDictionary;
    if (ReadDictionary(xobjectBytes, xobjectDictionary, 0) < 0)
        return 0;
    const CPDFValueSpan* entry = xobjectDictionary.Find(name);
    if (!entry)
        return 0;
    int pos = entry->first;
    int number = 0;
    return ReadInteger(xobjectBytes, pos, number) ? number : 0;
}
