#include "PDFStreamObject.h"

#include "PDFFilters.h"
#include "PDFMessages.h"
#include "PDFTextExtractor.h"

#include <algorithm>

using NObj::CString;

namespace {

bool isImageFilter(int filter)
{
    return filter == PF_DCT || filter == PF_CCITTFax;
}

bool decodeWith(int filter, const CPDFByteBuffer& source, CPDFByteBuffer& target, int from, int to)
{
    switch (filter) {
    case PF_ASCII85:
        return DecodeASCII85(source, target, from, to);
    case PF_LZW:
        return DecodeLZW(source, target, from, to);
    default:
        return DecodeFlate(source, target, from, to);
    }
}

} // namespace

TPDFFilter PDFFilterOfName(const CString& name)
{
    static const char* const names[] = {"ASCIIHexDecode", "ASCII85Decode",  "LZWDecode", "RunLengthDecode",
                                        "CCITTFaxDecode", "DCTDecode",      "FlateDecode"};
    for (int code = 0; code < PF_Unknown; ++code)
        if (name == names[code])
            return static_cast<TPDFFilter>(code);
    return PF_Unknown;
}

CPDFStreamObject::CPDFStreamObject(CPDFTextExtractor* document, int objectNumber)
    : CPDFStreamObject(document, objectNumber, nullptr)
{
}

CPDFStreamObject::CPDFStreamObject(CPDFTextExtractor* document, int objectNumber, const CPath* path)
    : m_document(document), m_objectNumber(objectNumber), m_path(path)
{
}

void CPDFStreamObject::GetData(CPDFByteBuffer& output, bool stopAtImageFilter)
{
    CPDFByteBuffer bytes;
    if (!m_document->ReadObject(bytes, m_objectNumber, false))
        return;
    CPDFDictionary dictionary;
    const int end = ReadDictionary(bytes, dictionary, 0);
    if (end < 0) {
        readArray(bytes, output);
        return;
    }
    int pos = end;
    const CString keyword = ReadWord(bytes, pos, CString(" \r\n"), false);
    PDF_REQUIRE(keyword == "stream" && bytes.Size() - pos >= 3);
    // The end of line after the keyword: CR LF, CR, LF, or none.
    if (bytes[pos] == '\r')
        ++pos;
    if (bytes[pos] == '\n')
        ++pos;
    const int64_t length = readLength(bytes, dictionary);
    readFilters(bytes, dictionary);
    m_document->ReportDamage(pos + length <= bytes.Size());
    decode(bytes, pos, static_cast<int>(pos + length), output, stopAtImageFilter);
}

void CPDFStreamObject::readArray(const CPDFByteBuffer& bytes, CPDFByteBuffer& output)
{
    int pos = FindString(bytes, CString("obj"), 0);
    PDF_REQUIRE(pos >= 0);
    NObj::CArray<int> numbers;
    ReadReferenceArray(bytes, numbers, pos);
    const CPath here{m_objectNumber, m_path, m_path ? m_path->depth + 1 : 1};
    m_document->ReportDamage(here.depth <= kMaxArrayDepth);
    for (int i = 0; i < numbers.Size(); ++i) {
        // An array that reaches itself would be read for ever.
        for (const CPath* p = &here; p; p = p->parent)
            m_document->ReportDamage(p->objectNumber != numbers[i]);
        // A token at the end of one stream must not run into the next.
        if (i > 0) {
            const uint8_t lineFeed = '\n';
            AppendData(output, &lineFeed, 1);
        }
        CPDFStreamObject(m_document, numbers[i], &here).GetData(output, false);
    }
}

int64_t CPDFStreamObject::readLength(const CPDFByteBuffer& bytes, const CPDFDictionary& dictionary)
{
    const CPDFValueSpan* span = dictionary.Find("Length");
    if (!span)
        return 0;
    int pos = span->first;
    int number = 0;
    // Read wide, so that a length beyond any object is refused as one.
    int64_t value = 0;
    if (ReadReference(bytes, pos, number) && number > 0) {
        CPDFByteBuffer object;
        if (!m_document->ReadObject(object, number, true))
            return 0;
        // The number must stand there itself: a reference on to another
        // object may lead round in a circle.
        int p = FindString(object, CString("obj"), 0);
        int q = p;
        m_document->ReportDamage(p >= 0 && !ReadReference(object, q, number) && ReadInteger(object, p, value));
        return std::max<int64_t>(value, 0);
    }
    pos = span->first;
    return ReadInteger(bytes, pos, value) ? std::max<int64_t>(value, 0) : 0;
}

void CPDFStreamObject::readFilters(const CPDFByteBuffer& bytes, const CPDFDictionary& dictionary)
{
    const CPDFValueSpan* span = dictionary.Find("Filter");
    if (!span)
        return;
    int pos = span->first;
    const bool array = bytes[pos] == '[';
    if (array)
        ++pos;
    for (;;) {
        SkipBlanks(bytes, pos);
        if (pos > span->last || bytes[pos] != '/')
            return;
        m_filters.Add(PDFFilterOfName(ReadWord(bytes, pos, DelimiterChars, true)));
        if (!array)
            return;
    }
}

void CPDFStreamObject::decode(const CPDFByteBuffer& bytes, int from, int to, CPDFByteBuffer& output,
                              bool stopAtImageFilter)
{
    PDF_REQUIRE(from >= 0 && from <= bytes.Size() && to >= from && to <= bytes.Size());
    if (from == to)
        return;
    // Decoded data take the place of the object's bytes between filters.
    const CPDFByteBuffer* current = &bytes;
    CPDFByteBuffer decoded[2];
    int spare = 0;
    while (m_filters.Size() > 0) {
        const int filter = m_filters[0];
        if (filter == PF_ASCII85 || filter == PF_LZW || filter == PF_Flate) {
            // The last decoder writes straight into the output.
            const bool last =
                m_filters.Size() == 1 || (stopAtImageFilter && isImageFilter(m_filters[1]));
            CPDFByteBuffer& target = last ? output : decoded[spare];
            if (!last)
                target.SetSize(0);
            const int before = output.Size();
            if (!decodeWith(filter, *current, target, from, to)) {
                output.SetSize(before);
                m_document->ReportDamage(false);
            }
            m_filters.DeleteAt(0);
            if (last)
                return;
            current = &target;
            from = 0;
            to = target.Size();
            spare ^= 1;
            continue;
        }
        if (isImageFilter(filter) && stopAtImageFilter)
            break;
        // Not supported: empty data.
        return;
    }
    m_document->ReportDamage(int64_t(output.Size()) + (to - from) <= kMaxDecodedSize);
    AppendBytes(*current, output, from, to);
}
