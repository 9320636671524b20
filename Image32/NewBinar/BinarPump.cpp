#include "BinarPump.h"

#include "GreyAnal.h"
#include "ImageMessages.h"
#include "PixelFormat.h"
#include "RLELines.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>
#include <climits>

namespace {

int FitsInt(int64_t value)
{
    NOBJ_ASSERT(value >= 0 && value <= INT_MAX);
    return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
}

} // namespace

CBinarPump::CBinarPump(int width, const CImageResolution& resolution, int pixelFormat, bool passThrough, int alignment)
    : m_passThrough(passThrough), m_lineSlot(passThrough ? 1 : 0), m_pixelFormat(pixelFormat)
{
    NOBJ_ASSERT(alignment == 1 || alignment == 2 || alignment == 4);
    NOBJ_ASSERT(pixelFormat == PF_Gray8 || pixelFormat == PF_RGB || pixelFormat == PF_YCC);
    NOBJ_ASSERT(pixelFormat == PF_Gray8 || alignment == 1);
    // Cells of no pixels, or sizes beyond memory, from a resolution a file
    // may carry: refused before anything is made.
    CheckWorkableResolution(resolution);
    NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth);

    m_geometry = ComputeBinarGeometry(width, resolution, alignment);
    m_bytesPerPixel = pixelFormat == PF_Gray8 ? 1 : 3;
    m_rowBytes = pixelFormat == PF_Gray8 ? m_geometry.PaddedWidth : 3 * width;

    const int64_t band = m_geometry.BandHeight;
    inputSize[0] = FitsInt((band / 4 + 2 * band) * m_rowBytes);
    outputSize[m_lineSlot] = RLELineBytes(width);
    outputAlignment[m_lineSlot] = 4;
    if (passThrough) {
        outputSize[0] = inputSize[0];
        sharesBuffer = true;
    }
}

CBinarPump::~CBinarPump() = default;

void CBinarPump::Start()
{
    NOBJ_ASSERT(sharesBuffer == m_passThrough);
    m_analyser = std::make_unique<CGreyAnalyzer>(m_geometry);
    m_analyser->Reset();
    if (m_pixelFormat != PF_Gray8)
        m_grey.assign(static_cast<std::size_t>(m_geometry.PaddedWidth) * m_geometry.BandHeight, 0);
    m_firstBand = true;
    m_writing = false;
    m_rowsKeptBack = 0;
}

void CBinarPump::Close()
{
    m_analyser.reset();
    std::vector<uint8_t>().swap(m_grey);
}

int CBinarPump::AvailableRows()
{
    int bytes = GetInputSize(0, 1);
    if (m_passThrough && bytes > 0)
        bytes = std::min(bytes, GetAvailableOutputSpace(bytes - bytes % m_rowBytes, 1));
    return bytes / m_rowBytes;
}

const uint8_t* CBinarPump::Grey(const uint8_t* rows, int count)
{
    if (m_pixelFormat == PF_Gray8)
        return rows;
    const int n = std::min(count, m_geometry.BandHeight) * m_geometry.Width;
    uint8_t* grey = m_grey.data();
    if (m_pixelFormat == PF_RGB)
        for (int i = 0; i < n; ++i, rows += 3)
            grey[i] = static_cast<uint8_t>(255 - ((77 * rows[0] + 150 * rows[1] + 29 * rows[2]) >> 8));
    else
        for (int i = 0; i < n; ++i, rows += 3)
            grey[i] = static_cast<uint8_t>(255 - rows[0]);
    return grey;
}

TPumpStepResult CBinarPump::Step()
{
    return m_writing ? WriteRows() : AnalyseNextBand();
}

TPumpStepResult CBinarPump::AnalyseNextBand()
{
    const int rows = AvailableRows();
    if (rows <= 0)
        return PSR_Wait;
    const int band = m_geometry.BandHeight;
    const int fresh = rows - m_rowsKeptBack;
    const uint8_t* data = GetInputBuffer(0) + static_cast<std::ptrdiff_t>(m_rowsKeptBack) * m_rowBytes;
    const auto rowsAt = [&](int first) { return data + static_cast<std::ptrdiff_t>(first) * m_rowBytes; };
    // The band after the current one: whole while two bands are in, else
    // what is left at the end of the data (possibly nothing).
    int current = band;
    int next = band;
    if (fresh < 2 * band) {
        if (!GetInputSourcePump(0)->IsComplete())
            return PSR_Wait;
        current = std::min(band, fresh);
        next = fresh - current;
    }
    if (m_firstBand) {
        m_analyser->AddBand(Grey(rowsAt(0), current), current);
        m_firstBand = false;
    }
    m_analyser->AddBand(Grey(rowsAt(current), next), next);
    m_writing = true;
    return PSR_Continue;
}

TPumpStepResult CBinarPump::WriteRows()
{
    const int rows = AvailableRows();
    CHistoRow& previous = m_analyser->Previous();
    const bool tail = previous.RowsWritten < previous.RowCount;
    const CHistoRow& band = tail ? previous : m_analyser->Current();
    const int remaining = band.RowCount - band.RowsWritten;
    if (rows < remaining)
        return PSR_Wait;
    const int line = RLELineBytes(m_geometry.Width);
    const int granted = GetOutputSpace(m_lineSlot, remaining * line, 4);
    if (granted < line)
        return PSR_Wait;
    // Asked after the output room, which may have moved the input.
    const uint8_t* grey = Grey(GetInputBuffer(0), remaining);
    auto* out = reinterpret_cast<TRLEWord*>(GetOutputBuffer(m_lineSlot));
    CBinarizeResult result;
    if (tail) {
        result = m_analyser->BinarizePreviousTail(grey, out, granted / 4);
    } else {
        result = m_analyser->BinarizeBand(grey, out, granted / 4);
        m_rowsKeptBack = result.RowsKeptBack;
    }
    const int bytes = result.Rows * m_rowBytes;
    if (m_passThrough)
        PassInputToOutput(bytes);
    else
        ConsumeInput(0, bytes);
    CommitOutput(m_lineSlot, result.Words * 4);
    if (!tail && result.BandDone)
        m_writing = false;
    return PSR_Continue;
}
