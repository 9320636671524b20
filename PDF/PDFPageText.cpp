#include "PDFPageText.h"

#include "PDFMessages.h"

using NObj::CArchive;

namespace {

const NObj::CObjectClassRegistration<CPDFPageText> g_registerPageText(u"PDFTextPropertyName");

// Version 2 keeps each string's resolution; version 1 records read as 300 dpi.
const int kPageTextVersion = 2;

} // namespace

IPDFString* CPDFStrings::GetAt(int index) const
{
    PDF_REQUIRE(index >= 0 && index < m_strings.Size());
    return m_strings[index];
}

CPDFPageText::CPDFPageText() : m_strings(new CPDFStrings) {}

CPDFPageText::CPDFPageText(const CPDFPageInfo& page) : CPDFPageInfo(page), m_strings(new CPDFStrings)
{
    // The page's attribute bits are its own.
    m_attributes = 0;
}

void CPDFPageText::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(kPageTextVersion);
    if (archive.IsStoring()) {
        archive << m_reserved;
        archive.WriteSmallValue(rotation);
        archive << x1 << y1 << x2 << y2;
        SerializeStrings(archive, m_strings->Items(), version);
        return;
    }
    if (version > kPageTextVersion)
        archive.ThrowBadVersion();
    int32_t reserved = 0;
    archive >> reserved;
    const int storedRotation = archive.ReadSmallValue();
    double box[4];
    if (version == 0) {
        double unused[2];
        archive >> unused[0] >> unused[1];
    }
    for (double& value : box)
        archive >> value;
    NObj::CPtr<CPDFStrings> strings = new CPDFStrings;
    SerializeStrings(archive, strings->Items(), version);
    m_reserved = reserved;
    rotation = storedRotation;
    x1 = box[0];
    y1 = box[1];
    x2 = box[2];
    y2 = box[3];
    resolution = 0;
    pageObject = 0;
    m_strings = strings;
}

void CPDFPageText::TransformText(int kind, bool mirror)
{
    PDF_REQUIRE(kind >= 0 && kind <= 3);
    const double width = x2 - x1;
    const double height = y2 - y1;
    for (const NObj::CPtr<CPDFFileString>& string : m_strings->Items())
        string->Transform(kind, mirror, width, height);
    if (kind == 1 || kind == 3) {
        x1 = 0;
        y1 = 0;
        x2 = height;
        y2 = width;
    }
}

void CPDFPageText::AddString(const CPDFFileString& string)
{
    // A copy starts without references; its text is shared.
    m_strings->Items().Add(NObj::CPtr<CPDFFileString>(new CPDFFileString(string)));
}

void CPDFPageText::OnTransformed(IImageDocument*, int rotationCode, int flags)
{
    static const int kinds[4] = {0, 1, 3, 2};
    PDF_REQUIRE(rotationCode >= 0 && rotationCode <= 3);
    TransformText(kinds[rotationCode], (flags & 2) != 0);
}
