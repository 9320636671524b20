#include "PDFImage.h"

#include "PDFGeometry.h"
#include "PDFMessages.h"
#include "PDFTextExtractor.h"

#include "Exceptions.h"
#include "TempFile.h"

#include <cstdlib>

using NObj::CString;

CPDFImage::CPDFImage() : m_fileName(NObj::TempFile::New(u"PDF")) {}

CPDFImage::~CPDFImage()
{
    try {
        NObj::TempFile::Delete(m_fileName);
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
    }
}

CPDFFileImage::CPDFFileImage(CPDFTextExtractor* reader, int imageObject, double width, double height)
    : m_reader(reader), m_imageObject(imageObject), m_width(width), m_height(height)
{
}

bool CPDFFileImage::readDictionary(CPDFByteBuffer& object, CPDFDictionary& dictionary)
{
    return m_reader->ReadObject(object, m_imageObject, true) && ReadDictionary(object, dictionary, 0) >= 0;
}

bool CPDFFileImage::GetResolution(double& dpi)
{
    CPDFByteBuffer object;
    CPDFDictionary dictionary;
    if (!readDictionary(object, dictionary))
        return false;
    if (const CPDFValueSpan* type = dictionary.Find(CString("Type"))) {
        int pos = type->first;
        PDF_REQUIRE(ReadWord(object, pos, DelimiterChars, true) == "XObject");
    }
    const CPDFValueSpan* subtype = dictionary.Find(CString("Subtype"));
    PDF_REQUIRE(subtype != nullptr);
    int pos = subtype->first;
    if (ReadWord(object, pos, DelimiterChars, true) != "Image")
        return false;
    if (const CPDFValueSpan* mask = dictionary.Find(CString("ImageMask"))) {
        pos = mask->first;
        if (ReadWord(object, pos, DelimiterChars, true) == "true")
            return false;
    }
    int samples[2] = {0, 0};
    const char* const keys[2] = {"Width", "Height"};
    for (int i = 0; i < 2; ++i) {
        const CPDFValueSpan* span = dictionary.Find(CString(keys[i]));
        PDF_REQUIRE(span != nullptr);
        pos = span->first;
        PDF_REQUIRE(ReadInteger(object, pos, samples[i]));
    }
    const double x = samples[0] * 72.0 / m_width;
    const double y = samples[1] * 72.0 / m_height;
    if (std::abs(static_cast<long long>(TruncateToInt(x)) - TruncateToInt(y)) > 20)
        return false;
    dpi = x > y ? x : y;
    return true;
}
