// Opening a document: the page-tree walk with what pages inherit, the
// image-page record of every page, and the resources of the page being read.

#include "PDFImage.h"
#include "PDFMessages.h"
#include "PDFPageContent.h"
#include "PDFPageText.h"
#include "PDFTextExtractor.h"

#include <algorithm>

using NObj::CString;
using NObj::CUnicodeString;

// The nodes met so far: a Kids entry naming one of them again would walk
// it twice, or for ever.
struct CPDFTextExtractor::CWalk {
    NObj::CMap<int, bool> visited{NObj::UpperPrimeNumber(30)};
    // Set when the tree meets a node twice, or is too deep or too large:
    // the document is damaged whatever its counts say.
    bool refused = false;
};

namespace {

int readInteger(const CPDFByteBuffer& value)
{
    int pos = 0;
    int number = 0;
    PDF_REQUIRE(ReadInteger(value, pos, number));
    return number;
}

CString readName(const CPDFByteBuffer& bytes, const CPDFValueSpan& span)
{
    int pos = span.first;
    SkipBlanks(bytes, pos);
    PDF_REQUIRE(pos < bytes.Size() && bytes[pos] == '/');
    return ReadWord(bytes, pos, DelimiterChars, true);
}

// Values of "Rotate" modulo 360 to quarter turns.
int quarterTurns(int degrees)
{
    switch (degrees % 360) {
    case 0:
        return 0;
    case 90:
    case -270:
        return 1;
    case 180:
    case -180:
        return 2;
    case 270:
    case -90:
        return 3;
    default:
        PDF_STRUCTURE_ERROR();
    }
}

} // namespace

void CPDFTextExtractor::Open(const CUnicodeString& path, IPDFPasswordCallback*)
{
    try {
        LoadDocument(path);
        CPDFPageInfo page;
        page.resolution = m_resolution;
        CWalk walked;
        try {
            walk(m_document->GetRoot(), page, 0, 0, walked);
        } catch (NObj::CException*) {
            if (walked.refused)
                m_pageCount = 0;
            throw;
        }
        PDF_REQUIRE(m_pageInfos.Size() == m_pageCount);
    } catch (NObj::CException* e) {
        e->Delete();
    }
    bool anyReadable = false;
    for (int page = 0; page < m_imagePages.Size(); ++page)
        anyReadable = anyReadable || !m_imagePages[page].damaged;
    if (m_pageCount > 0 && m_pageCount == m_pageInfos.Size() && anyReadable)
        return;
    const CUnicodeString filePath = GetFilePath().IsEmpty() ? path : GetFilePath();
    Close();
    ThrowInvalidPDFFile(filePath);
}

void CPDFTextExtractor::readRotateAndBox(const CPDFByteBuffer& node, const CPDFDictionary& dictionary,
                                         CPDFPageInfo& info)
{
    CPDFByteBuffer value;
    if (const CPDFValueSpan* rotate = dictionary.Find(CString("Rotate")); rotate && ReadValue(node, value, *rotate))
        info.rotation = quarterTurns(readInteger(value));
    if (const CPDFValueSpan* box = dictionary.Find(CString("MediaBox")); box && ReadValue(node, value, *box)) {
        int pos = 0;
        SkipBlanks(value, pos);
        PDF_REQUIRE(pos < value.Size() && value[pos] == '[');
        ++pos;
        double corners[4];
        for (double& corner : corners)
            PDF_REQUIRE(ReadNumber(ReadWord(value, pos, DelimiterChars, false), corner));
        // Corners in either order give the same box.
        info.x1 = std::min(corners[0], corners[2]);
        info.y1 = std::min(corners[1], corners[3]);
        info.x2 = std::max(corners[0], corners[2]);
        info.y2 = std::max(corners[1], corners[3]);
    }
}

void CPDFTextExtractor::walk(int object, const CPDFPageInfo& parent, int resourceOwner, int depth, CWalk& walked)
{
    walked.refused = depth > kMaxTreeDepth || walked.visited.Find(object);
    PDF_REQUIRE(!walked.refused);
    walked.visited.Add(object, true);
    CPDFByteBuffer node;
    if (!ReadObject(node, object, true))
        return;
    CPDFPageInfo info(parent);
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(node, dictionary, 0) >= 0);
    const CPDFValueSpan* typeSpan = dictionary.Find(CString("Type"));
    PDF_REQUIRE(typeSpan != nullptr);
    const CString type = readName(node, *typeSpan);
    CPDFByteBuffer value;
    if (type == "Catalog") {
        const CPDFValueSpan* pages = dictionary.Find(CString("Pages"));
        if (!pages)
            return;
        int pos = pages->first;
        int number = 0;
        PDF_REQUIRE(ReadReference(node, pos, number));
        readRotateAndBox(node, dictionary, info);
        walk(number, info, resourceOwner, depth, walked);
        return;
    }
    if ((type == "Pages" || type == "Page") && dictionary.Find(CString("Resources")))
        resourceOwner = object;
    if (type == "Pages") {
        if (const CPDFValueSpan* count = dictionary.Find(CString("Count")); count && ReadValue(node, value, *count))
            m_pageCount = std::max(m_pageCount, readInteger(value));
        readRotateAndBox(node, dictionary, info);
        if (const CPDFValueSpan* kids = dictionary.Find(CString("Kids")); kids && ReadValue(node, value, *kids)) {
            NObj::CArray<int> children;
            int pos = 0;
            ReadReferenceArray(value, children, pos);
            for (int child : children)
                walk(child, info, resourceOwner, depth + 1, walked);
        }
        return;
    }
    PDF_REQUIRE(type == "Page");
    walked.refused = m_pageInfos.Size() >= kMaxPages;
    PDF_REQUIRE(!walked.refused);
    info.pageObject = object;
    readRotateAndBox(node, dictionary, info);
    if (resourceOwner != 0 && resourceOwner != object)
        m_inheritedResources.Set(object, resourceOwner);
    NObj::CPtr<CPDFPageInfo> page = new CPDFPageInfo(info);
    m_pageInfos.Add(page);
    const CPDFImagePage record = analyseImagePage(info);
    m_imagePages.Add(record);
    if (record.isImagePage) {
        const int r = TruncateToInt(record.imageResolution);
        page->resolution = (r > 0 ? (r + 5) : (r - 5)) / 10 * 10;
    }
}

CPDFImagePage CPDFTextExtractor::analyseImagePage(const CPDFPageInfo& info)
{
    CPDFImagePage record;
    if (IsEncrypted())
        return record;
    try {
        NObj::CPtr<CPDFPageText> scratch = new CPDFPageText(info);
        NObj::CArray<int> contents;
        PreparePage(contents, info.pageObject, false);
        CPDFPageContent content(this, scratch, nullptr, contents, m_currentFontName, m_currentFontSize,
                                m_resolution);
        CString name;
        double width = 0;
        double height = 0;
        if (!content.FindSingleImage(name, width, height))
            return record;
        const int object = FindImageObject(info.pageObject, name);
        NObj::CPtr<CPDFFileImage> image = new CPDFFileImage(this, object, width, height);
        double dpi = 0;
        if (image->GetResolution(dpi))
            record = CPDFImagePage{true, object, width, height, dpi};
    } catch (NObj::CException* e) {
        record = CPDFImagePage();
        record.damaged = IsInvalidPDFFile(e);
        e->Delete();
    }
    return record;
}

bool CPDFTextExtractor::readResources(int pageObject, CPDFByteBuffer& resources)
{
    const int* inherited = m_inheritedResources.Find(pageObject);
    const int owner = inherited ? *inherited : pageObject;
    CPDFByteBuffer node;
    PDF_REQUIRE(ReadObject(node, owner, true));
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(node, dictionary, 0) >= 0);
    const CPDFValueSpan* span = dictionary.Find(CString("Resources"));
    return span && ReadValue(node, resources, *span);
}

int CPDFTextExtractor::fontIndex(int objectNumber)
{
    for (int i = 0; i < m_fonts.Size(); ++i)
        if (m_fonts[i]->GetObjectNumber() == objectNumber)
            return i;
    m_fonts.Add(new CPDFFileFont(this, objectNumber));
    m_fonts[m_fonts.Size() - 1]->Load();
    return m_fonts.Size() - 1;
}

void CPDFTextExtractor::PreparePage(NObj::CArray<int>& contents, int pageObject, bool wantXObjects)
{
    CPDFByteBuffer page;
    PDF_REQUIRE(ReadObject(page, pageObject, true));
    CPDFDictionary dictionary;
    PDF_REQUIRE(ReadDictionary(page, dictionary, 0) >= 0);
    if (const CPDFValueSpan* span = dictionary.Find(CString("Contents"))) {
        int pos = span->first;
        ReadReferenceArray(page, contents, pos);
    }
    CPDFByteBuffer resources;
    if (!readResources(pageObject, resources))
        return;
    CPDFDictionary resourceDictionary;
    PDF_REQUIRE(ReadDictionary(resources, resourceDictionary, 0) >= 0);
    // Every entry of a resource family must be a reference.
    const auto readFamily = [&](const char* key, auto add) {
        const CPDFValueSpan* span = resourceDictionary.Find(CString(key));
        CPDFByteBuffer family;
        if (!span || !ReadValue(resources, family, *span))
            return;
        CPDFDictionary entries;
        PDF_REQUIRE(ReadDictionary(family, entries, 0) >= 0);
        entries.ForEach([&](const CString& name, const CPDFValueSpan& entry) {
            int pos = entry.first;
            int number = 0;
            PDF_REQUIRE(ReadReference(family, pos, number));
            add(name, number);
        });
    };
    if (wantXObjects)
        readFamily("XObject", [&](const CString& name, int number) { m_xobjectNames.Set(name, number); });
    readFamily("Font", [&](const CString& name, int number) { m_fontNames.Set(name, fontIndex(number)); });
}
