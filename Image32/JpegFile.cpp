#include "JpegFile.h"

#include "FormatConvertPump.h"
#include "ImageMessages.h"
#include "JpegLibrary.h"

#include "StandardPumps.h"

#include "Exceptions.h"

#include <algorithm>
#include <vector>

using NObj::CBaseFile;
using NObj::CUnicodeString;
using NObj::rational;

namespace {

// Grey, YCbCr or RGB as coded; other spaces and component counts are refused.
void CheckSupported(const jpeg_decompress_struct& info, const CUnicodeString& fileName)
{
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    const bool colour =
        info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        RaiseUnsupportedFeature(fileName, MSG_IMG32_FEATURE_CMYK);
    if (!grey && !colour)
        NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, fileName.Ptr());
}

} // namespace

// ------------------------------------------------------------- the file

void CJpegFile::ReadFirstPage()
{
    const CUnicodeString name = GetFileName();
    TranslatingJpegError(name, [&] {
        CJpegDecompressor decompressor;
        decompressor.SetSource(stream);
        stream->Seek(0, CBaseFile::begin);
        if (!decompressor.ReadHeader(true))
            RaiseCorruptFile(name);
        const jpeg_decompress_struct& info = decompressor.info;
        width = int(info.image_width);
        height = int(info.image_height);
        samplesPerPixel = info.num_components;
        CheckSupported(info, name);
        rgbCoded = info.jpeg_color_space == JCS_RGB;
        bitsPerSample = info.data_precision;
        resolution = JfifResolution(info.density_unit, info.X_density, info.Y_density);
        formatCode = IFF_JPEG;
        compression = IC_JPEG;
        colorClass = samplesPerPixel == 1 ? ccGrey : ccColor;
    });
}

void CJpegFile::Create()
{
    NOBJ_ASSERT(compression == IC_Default || compression == IC_JPEG);
    NOBJ_ASSERT(!(samplesPerPixel == 1 && bitsPerSample == 1));
    compression = IC_JPEG;
    colorClass = samplesPerPixel != 1 ? ccColor : ccGrey;
}

CPump* CJpegFile::CreateFormatReadPump(CBaseFile* pumpStream, int firstRow, int rowCount, int format)
{
    NOBJ_ASSERT(isReading);
    // Colour wanted as R, G, B is converted as libjpeg puts the planes
    // together, the chroma shift and the library's conversion in one.
    const bool toRgb = samplesPerPixel == 3 && !rgbCoded && format == PF_RGB && !invert;
    auto* reader = new CJpegReadPump(pumpStream, firstRow, firstRow + (rowCount != 0 ? rowCount : height - firstRow),
                                     rgbCoded, toRgb);
    auto pump = std::make_unique<CCompoundPump>();
    pump->AddPump(reader);
    if (!toRgb)
        pump->AddPump(new CReadJpeg(format, samplesPerPixel, rgbCoded, width, resolution, invert));
    return pump.release();
}

CPump* CJpegFile::CreateWritePump()
{
    NOBJ_ASSERT(isWriting);
    auto pump = std::make_unique<CCompoundPump>();
    pump->AddPump(new CWriteJpeg(pixelFormat, samplesPerPixel, width, resolution));
    pump->AddPump(new CJpegWritePump(width, height, samplesPerPixel, resolution, stream,
                                     samplesPerPixel == 1 ? greyQuality : colourQuality, true,
                                     samplesPerPixel == 3 && pixelFormat == PF_RGB));
    return pump.release();
}

// ------------------------------------------------------------- chroma shift

CJpegToYCCPump::CJpegToYCCPump() : CPixelPump(3, 3)
{
    inputAlignment[0] = outputAlignment[0] = 3;
}

void CJpegToYCCPump::Convert(const uint8_t* in, uint8_t* out, int pixels)
{
    for (int i = 0; i < pixels; ++i, in += 3, out += 3) {
        out[0] = in[0];
        out[1] = uint8_t(in[1] ^ 0x80);
        out[2] = uint8_t(in[2] ^ 0x80);
    }
}

// ------------------------------------------------------------- reading

uint8_t* CJpegRowsPump::RowTarget(int row, int firstRow, int rowBytes)
{
    if (row < firstRow) {
        m_dropped.resize(size_t(rowBytes));
        return m_dropped.data();
    }
    return GetOutputSpace(0, rowBytes, rowBytes) < rowBytes ? nullptr : GetOutputBuffer(0);
}

CJpegReadPump::CJpegReadPump(CBaseFile* stream, int firstRow, int endRow, bool rgbCoded, bool toRgb)
    : m_file(stream), m_fileName(stream->GetFileName()), m_firstRow(firstRow), m_rowsWanted(endRow),
      m_rgbCoded(rgbCoded), m_toRgb(toRgb)
{
    NOBJ_ASSERT(!(toRgb && rgbCoded));
    NOBJ_ASSERT(firstRow >= 0 && (endRow == 0 || endRow >= firstRow));
    outputSize[0] = (kMaxPageSide + 1) * 3;
    expansion = 4;
}

CJpegReadPump::~CJpegReadPump()
{
    delete m_file;
}

void CJpegReadPump::Start()
{
    m_rowsRead = 0;
    TranslatingJpegError(m_fileName, [&] {
        m_decompressor = std::make_unique<CJpegDecompressor>();
        m_decompressor->SetSource(m_file);
        m_file->Seek(0, CBaseFile::begin);
        if (!m_decompressor->ReadHeader(true))
            RaiseCorruptFile(m_fileName);
        jpeg_decompress_struct& info = m_decompressor->info;
        CheckSupported(info, m_fileName);
        if (info.image_width > JDIMENSION(kMaxPageSide))
            NObj::GenerateCheck(ERR_IMG32_UNSUPPORTED_IMAGE_FILE, m_fileName.Ptr());
        // The chain behind was built for what the header said.
        if ((info.jpeg_color_space == JCS_RGB) != m_rgbCoded)
            RaiseCorruptFile(m_fileName);
        m_decompressor->SetRawOutput();
        if (m_rowsWanted == 0)
            m_rowsWanted = int(info.image_height);
        if (m_rowsWanted > int(info.image_height))
            RaiseCorruptFile(m_fileName);
        m_rowBytes = int(info.image_width) * info.num_components;
        m_decompressor->Start();
        if (m_toRgb)
            m_decompressor->DeliverLibraryRgb();
    });
}

TPumpStepResult CJpegReadPump::Step()
{
    if (m_rowsRead >= m_rowsWanted)
        return PSR_Complete;
    if (m_rowsRead < m_firstRow) {
        if (!m_decompressor->ReadRow(RowTarget(m_rowsRead, m_firstRow, m_rowBytes)))
            return PSR_Wait;
        ++m_rowsRead;
        return PSR_Continue;
    }
    // As many rows as the output has room for, in as few calls as libjpeg allows.
    const int64_t left = int64_t(m_rowsWanted - m_rowsRead) * m_rowBytes;
    const int granted = GetOutputSpace(0, int(std::min<int64_t>(left, INT32_MAX / 2)), m_rowBytes);
    const int rows = granted / m_rowBytes;
    if (rows == 0)
        return PSR_Wait;
    uint8_t* out = GetOutputBuffer(0);
    const int got = m_decompressor->ReadRows(out, m_rowBytes, rows);
    if (got == 0)
        return PSR_Wait;
    m_rowsRead += got;
    CommitOutput(0, got * m_rowBytes);
    return PSR_Continue;
}

void CJpegReadPump::OnComplete()
{
    TranslatingJpegError(m_fileName, [&] {
        m_decompressor->Finish();
        m_file->Close();
    });
}

void CJpegReadPump::Close()
{
    m_decompressor.reset();
}

CReadJpeg::CReadJpeg(int pixelFormat, int components, bool rgbCoded, int width, const CImageResolution& resolution,
                     bool invert)
{
    TPixelFormat natural = PF_YCC;
    if (components == 1) {
        AddPump(new CInvertPump(1));
        natural = PF_Gray8;
    } else {
        NOBJ_ASSERT(components == 3);
        if (rgbCoded)
            natural = PF_RGB;
        else
            AddPump(new CJpegToYCCPump);
    }
    if (pixelFormat != natural || invert)
        AddPump(new CFormatConvertPump(natural, TPixelFormat(pixelFormat), width, resolution, invert));
    if (IsEmpty())
        AddPump(new CTransferPump);
}

// ------------------------------------------------------------- writing

CWriteJpeg::CWriteJpeg(int pixelFormat, int components, int width, const CImageResolution& resolution)
{
    NOBJ_ASSERT(components == 1 || components == 3);
    if (components == 3 && pixelFormat == PF_RGB) {
        AddPump(new CTransferPump);
        return;
    }
    const TPixelFormat target = components == 1 ? PF_Gray8 : PF_YCC;
    if (pixelFormat != target)
        AddPump(new CFormatConvertPump(TPixelFormat(pixelFormat), target, width, resolution, false));
    if (components == 1)
        AddPump(new CInvertPump(1));
    else
        AddPump(new CYCCToJpegPump);
}

CJpegWritePump::CJpegWritePump(int width, int height, int components, const CImageResolution& resolution,
                               CBaseFile* stream, int quality, bool closeFile, bool rgbRows)
    : m_width(width), m_height(height), m_components(components), m_resolution(resolution), m_file(stream),
      m_quality(quality), m_closeFile(closeFile), m_rgbRows(rgbRows)
{
    NOBJ_ASSERT(components == 1 || components == 3);
    inputSize[0] = width * components;
}

CJpegWritePump::~CJpegWritePump() = default;

void CJpegWritePump::Start()
{
    m_rowsWritten = 0;
    m_compressor = std::make_unique<CJpegCompressor>();
    m_compressor->SetDestination(m_file);
    m_compressor->SetParameters(m_width, m_height, m_components, WholeDpi(m_resolution.x), WholeDpi(m_resolution.y),
                                m_quality, m_rgbRows);
    m_compressor->Start();
}

TPumpStepResult CJpegWritePump::Step()
{
    const int rowBytes = m_width * m_components;
    if (GetInputSize(0, rowBytes) < rowBytes)
        return PSR_Wait;
    if (!m_compressor->WriteRow(GetInputBuffer(0)))
        return PSR_Wait;
    ++m_rowsWritten;
    ConsumeInput(0, rowBytes);
    return PSR_Continue;
}

void CJpegWritePump::OnComplete()
{
    m_compressor->Finish();
    if (m_closeFile)
        m_file->Close();
}

void CJpegWritePump::Close()
{
    m_compressor.reset();
}
