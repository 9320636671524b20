#include "TiffJpeg.h"

#include "ImageMessages.h"
#include "JpegLibrary.h"

#include "Exceptions.h"

#include <algorithm>

using NObj::CBaseFile;

namespace {

constexpr int kRowsPerJpegStrip = 64;

} // namespace

// ------------------------------------------------------------- writing

CTiffJpegWritePump::CTiffJpegWritePump(CTiffImage& page, int quality, bool rgbRows)
    : m_page(page), m_file(page.file), m_quality(quality), m_rgbRows(rgbRows)
{
    NOBJ_ASSERT(m_file != nullptr);
    inputSize[0] = page.samplesPerPixel * page.width * 16;
}

CTiffJpegWritePump::~CTiffJpegWritePump() = default;

void CTiffJpegWritePump::Start()
{
    m_rowsWritten = 0;
    m_compressor = std::make_unique<CJpegCompressor>();
    m_compressor->SetDestination(m_file);
    const int rows = GetRowsPerStrip();
    NOBJ_ASSERT(rows > 0 && rows <= m_page.height);
    m_page.rowsPerStrip = rows;
    NOBJ_ASSERT(m_page.samplesPerPixel == 1 || m_page.samplesPerPixel == 3);
    NOBJ_ASSERT(m_page.samplesPerPixel == 1 || m_page.bitsPerSample == 8);
    m_compressor->SetParameters(m_page.width, rows, m_page.samplesPerPixel, WholeDpi(m_page.xResolution),
                                WholeDpi(m_page.yResolution), m_quality, m_rgbRows);
    m_page.stripOffsets.clear();
    m_page.stripByteCounts.clear();
    BeginStrip(0);
}

TPumpStepResult CTiffJpegWritePump::Step()
{
    const int rowBytes = m_page.samplesPerPixel * m_page.width;
    if (GetInputSize(0, rowBytes) < rowBytes)
        return PSR_Wait;
    if (m_rowsWritten > 0 && m_rowsWritten % m_page.rowsPerStrip == 0) {
        EndStrip(false);
        BeginStrip(m_rowsWritten / m_page.rowsPerStrip);
    }
    if (!m_compressor->WriteRow(GetInputBuffer(0)))
        return PSR_Wait;
    ++m_rowsWritten;
    ConsumeInput(0, rowBytes);
    return PSR_Continue;
}

void CTiffJpegWritePump::OnComplete()
{
    EndStrip(true);
    m_page.WriteDirectory();
}

void CTiffJpegWritePump::Close()
{
    m_compressor.reset();
}

void CTiffJpegWritePump::AddStrip()
{
    const int end = m_file->GetPosition();
    m_page.stripOffsets.push_back(uint32_t(m_stripStart));
    m_page.stripByteCounts.push_back(uint32_t(end - m_stripStart));
}

CTiffJpeg6WritePump::CTiffJpeg6WritePump(CTiffImage& page, int quality) : CTiffJpegWritePump(page, quality, false)
{
}

int CTiffJpeg6WritePump::GetRowsPerStrip()
{
    return m_page.height;
}

void CTiffJpeg6WritePump::BeginStrip(int index)
{
    NOBJ_ASSERT(index == 0);
    m_compressor->info.image_height = JDIMENSION(m_page.rowsPerStrip);
    const int blockStart = m_file->Seek(0, CBaseFile::end);
    m_compressor->Start();
    m_compressor->WriteHeadersAndFlush();
    const int blockEnd = m_file->GetPosition();
    m_page.jpegInterchangeOffset = blockStart;
    m_page.jpegInterchangeLength = blockEnd - blockStart;
    m_stripStart = blockEnd;
}

void CTiffJpeg6WritePump::EndStrip(bool last)
{
    NOBJ_ASSERT(last);
    m_compressor->Finish();
    AddStrip();
}

CTiffJpeg7WritePump::CTiffJpeg7WritePump(CTiffImage& page, int quality, bool rgbRows)
    : CTiffJpegWritePump(page, quality, rgbRows)
{
}

int CTiffJpeg7WritePump::GetRowsPerStrip()
{
    return std::min(m_page.height, kRowsPerJpegStrip);
}

void CTiffJpeg7WritePump::BeginStrip(int)
{
    m_compressor->info.image_height = JDIMENSION(std::min(m_page.rowsPerStrip, m_page.height - m_rowsWritten));
    m_stripStart = m_file->Seek(0, CBaseFile::end);
    m_compressor->Start();
}

void CTiffJpeg7WritePump::EndStrip(bool)
{
    m_compressor->Finish();
    AddStrip();
}

// ------------------------------------------------------------- reading

CTiffJpegReadPump::CTiffJpegReadPump(const CTiffImage& page, CBaseFile* stream, int firstRow, int rowCount)
    : m_page(page), m_file(stream), m_fileName(stream->GetFileName()), m_firstRow(firstRow),
      m_lastRow(rowCount != 0 ? firstRow + rowCount : page.height),
      m_rowBytes(page.samplesPerPixel * page.width)
{
    NOBJ_ASSERT(firstRow >= 0 && rowCount >= 0 && m_lastRow <= page.height);
    outputSize[0] = m_rowBytes;
    expansion = 4;
}

CTiffJpegReadPump::~CTiffJpegReadPump()
{
    delete m_file;
}

int CTiffJpegReadPump::FirstStrip() const
{
    return m_firstRow / m_page.rowsPerStrip;
}

void CTiffJpegReadPump::RaiseCorrupt()
{
    RaiseCorruptFile(m_fileName);
}

void CTiffJpegReadPump::Reposition(int offset)
{
    m_decompressor->DiscardInput();
    m_file->Seek(offset, CBaseFile::begin);
}

void CTiffJpegReadPump::CheckHeader()
{
    jpeg_decompress_struct& info = m_decompressor->info;
    // Sizes that disagree with the tags are damaged data.
    if (info.num_components != m_page.samplesPerPixel || int(info.image_width) != m_page.width)
        RaiseCorrupt();
    if (m_page.samplesPerPixel == 1) {
        if (info.jpeg_color_space != JCS_GRAYSCALE)
            RaiseCorrupt();
        info.out_color_space = JCS_GRAYSCALE;
        return;
    }
    // The tag says what the three components are, whatever markers the strips
    // carry or lack (without an Adobe marker libjpeg takes RGB for YCbCr);
    // both come as they are coded.
    info.jpeg_color_space = m_page.photometric == TP_RGB ? JCS_RGB : JCS_YCbCr;
    info.out_color_space = info.jpeg_color_space;
}

void CTiffJpegReadPump::Start()
{
    TranslatingJpegError(m_fileName, [&] {
        if (m_page.rowsPerStrip <= 0)
            RaiseCorrupt();
        m_firstStrip = FirstStrip();
        m_rowsRead = m_firstStrip * m_page.rowsPerStrip;
        m_decompressor = std::make_unique<CJpegDecompressor>();
        m_decompressor->SetSource(m_file);
        BeginStrip(m_firstStrip, true);
    });
}

TPumpStepResult CTiffJpegReadPump::Step()
{
    if (m_rowsRead >= m_lastRow)
        return PSR_Complete;
    uint8_t* row = RowTarget(m_rowsRead, m_firstRow, m_rowBytes);
    if (!row)
        return PSR_Wait;
    const int rows = m_page.rowsPerStrip;
    if (m_rowsRead % rows == 0 && m_rowsRead / rows != m_firstStrip) {
        EndStrip(false);
        BeginStrip(m_rowsRead / rows, false);
    }
    // A strip with fewer rows than the tags promise would stall the run.
    const jpeg_decompress_struct& info = m_decompressor->info;
    if (info.output_scanline >= info.output_height || !m_decompressor->ReadRow(row))
        RaiseCorrupt();
    if (m_rowsRead++ >= m_firstRow)
        CommitOutput(0, m_rowBytes);
    return m_rowsRead < m_lastRow ? PSR_Continue : PSR_Complete;
}

void CTiffJpegReadPump::OnComplete()
{
    TranslatingJpegError(m_fileName, [&] { EndStrip(true); });
}

void CTiffJpegReadPump::Close()
{
    m_decompressor.reset();
}

CTiffJpeg6ReadPump::CTiffJpeg6ReadPump(const CTiffImage& page, CBaseFile* stream, int firstRow, int rowCount)
    : CTiffJpegReadPump(page, stream, firstRow, rowCount)
{
}

// The page is one JPEG image: its headers in the interchange block, its
// data in the strips.
void CTiffJpeg6ReadPump::BeginStrip(int index, bool first)
{
    if (first) {
        Reposition(m_page.jpegInterchangeOffset);
        if (!m_decompressor->ReadHeader(true))
            RaiseCorrupt();
        CheckHeader();
        m_decompressor->Start();
    } else if (index > 0) {
        if (size_t(index) >= m_page.stripOffsets.size())
            RaiseCorrupt();
        Reposition(int(m_page.stripOffsets[size_t(index)]));
    }
}

void CTiffJpeg6ReadPump::EndStrip(bool last)
{
    if (last)
        m_decompressor->Finish();
}

CTiffJpeg7ReadPump::CTiffJpeg7ReadPump(const CTiffImage& page, CBaseFile* stream, int firstRow, int rowCount)
    : CTiffJpegReadPump(page, stream, firstRow, rowCount)
{
}

void CTiffJpeg7ReadPump::BeginStrip(int index, bool)
{
    if (m_page.jpegTablesOffset != 0) {
        Reposition(m_page.jpegTablesOffset);
        if (!m_decompressor->ReadHeader(false))
            RaiseCorrupt();
    }
    if (size_t(index) >= m_page.stripOffsets.size())
        RaiseCorrupt();
    Reposition(int(m_page.stripOffsets[size_t(index)]));
    if (!m_decompressor->ReadHeader(true))
        RaiseCorrupt();
    CheckHeader();
    m_decompressor->Start();
}

void CTiffJpeg7ReadPump::EndStrip(bool)
{
    m_decompressor->Finish();
}
