// A page's one picture written straight into a TIFF page: JPEG data in
// colour or grey, CCITT data as black-and-white run-length lines, and raw
// one-component samples as grey of their depth.

#include "PDFImage.h"

#include "PDFCCITTPumps.h"
#include "PDFMessages.h"
#include "PDFStreamObject.h"
#include "PDFTextExtractor.h"

#include "FilePumps.h"
#include "GreyPumps.h"
#include "ImageFile.h"
#include "JpegFile.h"
#include "PipeLine.h"
#include "RLEPumps.h"
#include "StandardPumps.h"

#include "Exceptions.h"

#include <memory>
#include <vector>

using NObj::CString;

namespace {

constexpr int kPipeSize = 65536;

// A chain's pumps in order, ours until the pipeline takes them.
using CPumps = std::vector<std::unique_ptr<CPump>>;

// The parameters of the picture that decide its chain.
struct CPictureParams {
    int width = 0;
    int height = 0;
    int bits = 0;
    bool invert = false;
    CString colorSpace;
};

int RequiredInteger(const CPDFByteBuffer& object, const CPDFDictionary& dictionary, const char* key)
{
    const CPDFValueSpan* span = dictionary.Find(CString(key));
    PDF_REQUIRE(span != nullptr);
    int pos = span->first;
    int value = 0;
    PDF_REQUIRE(ReadInteger(object, pos, value));
    return value;
}

// Blanks, "[", two non-negative integers, blanks, "]"; false for anything
// else. invert is set for exactly [1 0].
bool ReadDecode(const CPDFByteBuffer& object, const CPDFValueSpan& span, bool& invert)
{
    int pos = span.first;
    SkipBlanks(object, pos);
    if (pos > span.last || object[pos] != '[')
        return false;
    ++pos;
    int values[2];
    for (int& value : values) {
        SkipBlanks(object, pos);
        if (!ReadInteger(object, pos, value) || value < 0)
            return false;
    }
    SkipBlanks(object, pos);
    if (pos > span.last || object[pos] != ']')
        return false;
    invert = values[0] == 1 && values[1] == 0;
    return true;
}

// The family name of the colour space, "Indexed" of [/Indexed ...]; empty
// when the value does not read.
CString ReadColorSpaceName(CPDFTextExtractor& reader, const CPDFByteBuffer& object, const CPDFValueSpan& span)
{
    CPDFByteBuffer value;
    if (!reader.ReadValue(object, value, span))
        return CString();
    int pos = 0;
    SkipBlanks(value, pos);
    if (pos < value.Size() && value[pos] == '[') {
        ++pos;
        SkipBlanks(value, pos);
    }
    if (pos >= value.Size() || value[pos] != '/')
        return CString();
    return ReadWord(value, pos, DelimiterChars, true);
}

bool Contains(const CString& text, const char* part)
{
    return text.Find(part) >= 0;
}

// Whether the decoding parameters of a raw image ask for a predictor,
// whose differences would be written as samples.
bool HasPredictor(CPDFTextExtractor& reader, const CPDFByteBuffer& object, const CPDFDictionary& dictionary)
{
    const CPDFValueSpan* span = dictionary.Find(CString("DecodeParms"));
    if (!span)
        return false;
    CPDFByteBuffer value;
    if (!reader.ReadValue(object, value, *span))
        return true;
    for (int pos = FindString(value, CString("/Predictor"), 0); pos >= 0;
         pos = FindString(value, CString("/Predictor"), pos)) {
        int predictor = 0;
        int at = pos;
        SkipBlanks(value, at);
        if (!ReadInteger(value, at, predictor) || predictor > 1)
            return true;
    }
    return false;
}

bool InPageRange(int side)
{
    return side >= 1 && side <= kMaxPageSide;
}

// Runs the chain into a TIFF page of the file; true when it completed.
class CPictureWriter {
public:
    CPictureWriter(const NObj::CUnicodeString& path, const CPictureParams& params, int dpi)
        : m_path(path), m_params(params), m_dpi(dpi)
    {
    }

    const NObj::CUnicodeString& Path() const { return m_path; }

    bool Write(int pixelFormat, int compression, int bits, int samples, CPumps& pumps)
    {
        // The pipeline goes before the image file whose stream its writing
        // pump uses.
        const NObj::CPtr<CFileObject> file = CreateDiskFileObject(m_path);
        const CImageResolution resolution{NObj::rational(m_dpi), NObj::rational(m_dpi)};
        std::unique_ptr<CImageFile> image(CreateImageFileForWriting(
            file, pixelFormat, IFF_TIFF, compression, m_params.width, m_params.height, resolution, bits, samples));
        NOBJ_ASSERT(image != nullptr);
        CPipeLine line;
        CPipe* pipe = line.AddPipe(kPipeSize);
        for (auto& pump : pumps)
            pipe->Attach(pump.release());
        pipe->Attach(image->CreateWritePump());
        if (line.Run() != CPipeLine::rrFinished)
            return false;
        image->stream->Close();
        return true;
    }

private:
    NObj::CUnicodeString m_path;
    const CPictureParams& m_params;
    int m_dpi;
};

// YCbCr data as the library's colour, grey data complemented to its grey
// unless "Decode" already turned them; other spaces and depths are not
// written.
bool SaveJpeg(CPictureWriter& writer, const CPictureParams& params, const CPDFByteBuffer& data)
{
    if (params.bits != 8)
        return false;
    const bool colour = Contains(params.colorSpace, "RGB");
    if (!colour && !Contains(params.colorSpace, "Gray"))
        return false;
    std::vector<uint8_t> bytes(data.Data(), data.Data() + data.Size());
    const NObj::CPtr<CFileObject> memory = CreateMemoryFileObjectFromData(bytes);
    const NObj::CUnicodeString& path = writer.Path();
    CPumps pumps;
    pumps.emplace_back(new CJpegReadPump(memory->Open(fomRead), 0, 0, false));
    if (colour) {
        pumps.emplace_back(new CJpegToYCCPump());
        pumps.emplace_back(new CCheckImageDataSizePump(PF_YCC, params.width, params.height, path));
        return writer.Write(PF_YCC, IC_None, 8, 3, pumps);
    }
    if (!params.invert)
        pumps.emplace_back(new CInvertPump(1));
    pumps.emplace_back(new CCheckImageDataSizePump(PF_Gray8, params.width, params.height, path));
    return writer.Write(PF_Gray8, IC_None, 8, 1, pumps);
}

// Group 4 (K < 0) or one-dimensional (K = 0) data as run-length lines of a
// Group 4 page; mixed coding is not written.
bool SaveCCITT(CPictureWriter& writer, CPictureParams& params, CPDFTextExtractor& reader,
               const CPDFByteBuffer& object, const CPDFDictionary& dictionary, const CPDFByteBuffer& data)
{
    int k = 0;
    int columns = 1728;
    if (const CPDFValueSpan* span = dictionary.Find(CString("DecodeParms"))) {
        CPDFByteBuffer value;
        PDF_REQUIRE(reader.ReadValue(object, value, *span));
        CPDFDictionary parms;
        PDF_REQUIRE(ReadDictionary(value, parms, 0) >= 0);
        if (const CPDFValueSpan* kSpan = parms.Find(CString("K"))) {
            int pos = kSpan->first;
            PDF_REQUIRE(ReadInteger(value, pos, k));
        }
        if (const CPDFValueSpan* columnsSpan = parms.Find(CString("Columns"))) {
            int pos = columnsSpan->first;
            PDF_REQUIRE(ReadInteger(value, pos, columns) && columns >= 1);
        }
        if (const CPDFValueSpan* blackIs1 = parms.Find(CString("BlackIs1"))) {
            int pos = blackIs1->first;
            if (ReadWord(value, pos, DelimiterChars, true) == "true")
                params.invert = !params.invert;
        }
    }
    // The decoders' buffers are sized from the columns.
    if (k > 0 || !InPageRange(columns))
        return false;
    const int width = params.width;
    CPumps pumps;
    pumps.emplace_back(new CFromBufPump(data.Data(), data.Size()));
    if (k < 0) {
        pumps.emplace_back(new CCCITT4ToRLEPump(columns, params.height, true, true));
    } else {
        pumps.emplace_back(new CCCITT3ToRLEiPump(columns, params.height, false));
        pumps.emplace_back(new CRLEiToRLE(width));
    }
    pumps.emplace_back(new CRLENormalizePump(width));
    pumps.emplace_back(new CRLECheckPump(width, CString()));
    pumps.emplace_back(new CCheckImageDataSizePump(PF_RLE, width, params.height, writer.Path()));
    if (params.invert)
        pumps.emplace_back(new CRLEInvertPump(width));
    return writer.Write(PF_RLE, IC_CCITTFax4, params.bits, 1, pumps);
}

// One-component samples as grey of their depth, complemented to the
// library's grey unless "Decode" already turned them. Samples of other
// spaces would be written as grey of the wrong width.
bool SaveRaw(CPictureWriter& writer, const CPictureParams& params, const CPDFByteBuffer& data)
{
    if (!(params.colorSpace == "DeviceGray" || params.colorSpace == "CalGray"))
        return false;
    int pixelFormat = 0;
    switch (params.bits) {
    case 1:
        pixelFormat = PF_BlackWhite;
        break;
    case 2:
        pixelFormat = PF_Gray2;
        break;
    case 4:
        pixelFormat = PF_Gray4;
        break;
    case 8:
        pixelFormat = PF_Gray8;
        break;
    default:
        PDF_STRUCTURE_ERROR();
    }
    CPumps pumps;
    pumps.emplace_back(new CFromBufPump(data.Data(), data.Size()));
    if (!params.invert)
        pumps.emplace_back(new CInvertPump(1));
    pumps.emplace_back(new CCheckImageDataSizePump(pixelFormat, params.width, params.height, writer.Path()));
    return writer.Write(pixelFormat, IC_None, params.bits, 1, pumps);
}

} // namespace

bool CPDFFileImage::SaveToFile(int dpi)
{
    CPDFByteBuffer object;
    CPDFDictionary dictionary;
    if (!readDictionary(object, dictionary))
        return false;
    CPDFStreamObject stream(m_reader, m_imageObject);
    CPDFByteBuffer data;
    stream.GetData(data, true);
    const NObj::CArray<int>& filters = stream.GetFilters();
    if (filters.Size() > 1 || data.Size() == 0)
        return false;
    const int filter = filters.Size() == 1 ? filters[0] : -1;
    PDF_REQUIRE(filter == -1 || filter == PF_CCITTFax || filter == PF_DCT);

    CPictureParams params;
    params.width = RequiredInteger(object, dictionary, "Width");
    params.height = RequiredInteger(object, dictionary, "Height");
    if (const CPDFValueSpan* decode = dictionary.Find(CString("Decode")))
        if (!ReadDecode(object, *decode, params.invert))
            return false;
    params.bits = RequiredInteger(object, dictionary, "BitsPerComponent");
    PDF_REQUIRE(params.bits >= 1 && params.bits <= 8);
    if (filter != PF_CCITTFax) {
        const CPDFValueSpan* space = dictionary.Find(CString("ColorSpace"));
        PDF_REQUIRE(space != nullptr);
        params.colorSpace = ReadColorSpaceName(*m_reader, object, *space);
        if (params.colorSpace.IsEmpty())
            return false;
    }
    // Sizes beyond a page's are not written: the decoders' buffers follow them.
    if (!InPageRange(params.width) || !InPageRange(params.height))
        return false;

    CPictureWriter writer(GetFileName(), params, dpi);
    try {
        if (filter == PF_DCT)
            return SaveJpeg(writer, params, data);
        if (filter == PF_CCITTFax)
            return SaveCCITT(writer, params, *m_reader, object, dictionary, data);
        if (HasPredictor(*m_reader, object, dictionary))
            return false;
        return SaveRaw(writer, params, data);
    } catch (NObj::CException* e) {
        e->Delete();
        return false;
    }
}
