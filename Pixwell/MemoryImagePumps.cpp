#include "MemoryImagePumps.h"

#include "ImageHeap.h"
#include "PixelFormat.h"
#include "PixwellMessages.h"
#include "RLELines.h"
#include "StandardPumps.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool AcceptedFormat(int format)
{
    return format == PF_RLE || format == PF_BlackWhite || format == PF_Gray8 || format == PF_RGB ||
           format == PF_YCC;
}

[[noreturn]] void InvalidImage()
{
    NObj::GenerateCheck(ERR_IMG_INVALID_MEMORY_IMAGE);
    NObj::AbortProgram(); // not reached
}

const TRLEWord* Words(const uint8_t* bytes)
{
    return reinterpret_cast<const TRLEWord*>(bytes);
}

int ClampedRequest(int64_t bytes, int unit)
{
    const int64_t most = INT_MAX / unit * unit;
    return static_cast<int>(std::min(bytes, most));
}

} // namespace

int MemoryImageLineSize(int pixelFormat, int width)
{
    switch (pixelFormat) {
    case PF_RLE: return -1;
    case PF_BlackWhite: return (width + 7) / 8;
    case PF_Gray8: return width;
    case PF_RGB:
    case PF_YCC: return 3 * width;
    default:
        NOBJ_ASSERT(!"no memory image has this pixel format");
        return -1;
    }
}

// ---- CReadMemoryImageBufferPump --------------------------------------------

CReadMemoryImageBufferPump::CReadMemoryImageBufferPump(const void* data, int pixelFormat, int width, int height,
                                                       int lineStride)
    : m_format(pixelFormat), m_width(width), m_height(height), m_lineStride(lineStride),
      m_lineSize(-1), m_data(static_cast<const uint8_t*>(data))
{
    NOBJ_ASSERT(AcceptedFormat(pixelFormat));
    if (pixelFormat == PF_RLE) {
        outputAlignment[0] = 4;
        outputSize[0] = RLELineBytes(width);
    } else {
        m_lineSize = MemoryImageLineSize(pixelFormat, width);
        outputSize[0] = std::max(m_lineSize, 1);
        NOBJ_ASSERT(lineStride >= m_lineSize);
    }
}

void CReadMemoryImageBufferPump::Start()
{
    m_position = m_data;
    m_delivered = 0;
    m_reported = false;
}

TPumpStepResult CReadMemoryImageBufferPump::Step()
{
    if (m_delivered >= m_height)
        return PSR_Complete;
    const int linesLeft = m_height - m_delivered;
    return m_format == PF_RLE ? stepRunLength(linesLeft) : stepPacked(linesLeft);
}

TPumpStepResult CReadMemoryImageBufferPump::stepRunLength(int linesLeft)
{
    const int room = GetOutputSpace(0, ClampedRequest(int64_t(RLELineBytes(m_width)) * linesLeft, 4), 4);
    if (room == 0)
        return PSR_Wait;
    // Line by line, so that nothing past the picture's last line is read.
    const TRLEWord* start = Words(m_position);
    const TRLEWord* limit = start + room / 4;
    const TRLEWord* end = start;
    int lines = 0;
    while (lines < linesLeft) {
        const TRLEWord* next = SkipRLELines(end, limit, 1);
        if (!next)
            break;
        end = next;
        ++lines;
    }
    if (lines == 0)
        return PSR_Wait;
    if (!CheckRLEImage(start, m_width, lines, end - start))
        InvalidImage();
    const int bytes = static_cast<int>((end - start) * 4);
    std::memcpy(GetOutputBuffer(0), m_position, static_cast<std::size_t>(bytes));
    CommitOutput(0, bytes);
    m_position += bytes;
    m_delivered += lines;
    return PSR_Continue;
}

TPumpStepResult CReadMemoryImageBufferPump::stepPacked(int linesLeft)
{
    const int room = GetOutputSpace(0, ClampedRequest(int64_t(m_lineSize) * linesLeft, m_lineSize), m_lineSize);
    const int lines = std::min(room / m_lineSize, linesLeft);
    if (lines < 1)
        return PSR_Wait;
    uint8_t* out = GetOutputBuffer(0);
    for (int i = 0; i < lines; ++i) {
        std::memcpy(out + i * m_lineSize, m_position, static_cast<std::size_t>(m_lineSize));
        m_position += m_lineStride;
    }
    CommitOutput(0, lines * m_lineSize);
    m_delivered += lines;
    return PSR_Continue;
}

void CReadMemoryImageBufferPump::checkCount()
{
    if (m_reported || m_delivered == m_height)
        return;
    m_reported = true; // once, however often the pipeline closes the pump
    InvalidImage();
}

void CReadMemoryImageBufferPump::OnComplete()
{
    checkCount();
}

void CReadMemoryImageBufferPump::Close()
{
    checkCount();
}

// ---- CMemoryImageTransferCallbackPump --------------------------------------

CMemoryImageTransferCallbackPump::CMemoryImageTransferCallbackPump(IMemoryImageCallback* callback)
    : m_callback(callback)
{
    NOBJ_ASSERT(callback != nullptr);
    outputAlignment[0] = 0;
}

void CMemoryImageTransferCallbackPump::Start()
{
    m_block = nullptr;
    m_left = 0;
    m_carried = 0;
}

bool CMemoryImageTransferCallbackPump::nextBlock()
{
    const void* data = nullptr;
    int count = 0;
    {
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        m_callback->GetNextData(data, count);
    }
    NOBJ_ASSERT(count >= 0);
    m_block = static_cast<const uint8_t*>(data);
    m_left = std::max(count, 0);
    return m_left > 0;
}

TPumpStepResult CMemoryImageTransferCallbackPump::Step()
{
    // An unfinished unit at the end is dropped: the check after this pump
    // finds the picture short.
    if (m_left == 0 && !nextBlock())
        return PSR_Complete;
    const int unit = OutputSectionAlignment(0);
    if (m_carried > 0 || m_left < unit) {
        // A unit split between blocks is gathered before it goes on.
        while (m_carried < unit && m_left > 0) {
            m_carry[m_carried++] = *m_block++;
            --m_left;
        }
        if (m_carried < unit)
            return PSR_Continue;
        if (GetOutputSpace(0, unit, unit) < unit)
            return PSR_Wait;
        std::memcpy(GetOutputBuffer(0), m_carry, static_cast<std::size_t>(unit));
        CommitOutput(0, unit);
        m_carried = 0;
        return PSR_Continue;
    }
    const int n = GetOutputSpace(0, m_left - m_left % unit, unit);
    if (n == 0)
        return PSR_Wait;
    std::memcpy(GetOutputBuffer(0), m_block, static_cast<std::size_t>(n));
    CommitOutput(0, n);
    m_block += n;
    m_left -= n;
    return PSR_Continue;
}

// ---- CCheckMemoryImagePump -------------------------------------------------

CCheckMemoryImagePump::CCheckMemoryImagePump(int pixelFormat, int width, int height)
    : m_format(pixelFormat), m_width(width), m_height(height), m_lineSize(-1)
{
    NOBJ_ASSERT(AcceptedFormat(pixelFormat));
    sharesBuffer = true;
    if (pixelFormat == PF_RLE) {
        inputAlignment[0] = outputAlignment[0] = 4;
        inputSize[0] = outputSize[0] = RLELineBytes(width);
    } else {
        m_lineSize = MemoryImageLineSize(pixelFormat, width);
        inputAlignment[0] = outputAlignment[0] = 0;
        inputSize[0] = outputSize[0] = std::max(m_lineSize, 1);
    }
}

void CCheckMemoryImagePump::Start()
{
    m_passed = 0;
    m_reported = false;
}

TPumpStepResult CCheckMemoryImagePump::Step()
{
    const int unit = m_format == PF_RLE ? 4 : InputSectionAlignment(0);
    const int available = GetAvailableOutputSpace(GetInputSize(0, unit), unit);
    if (available == 0)
        return PSR_Wait;
    int lines = 0;
    int bytes = 0;
    if (m_format == PF_RLE) {
        const TRLEWord* start = Words(GetInputBuffer(0));
        const TRLEWord* end = CountRLELines(start, start + available / 4, lines);
        bytes = static_cast<int>((end - start) * 4);
        if (lines > 0 && !CheckRLEImage(start, m_width, lines, end - start))
            InvalidImage();
    } else {
        lines = available / m_lineSize;
        bytes = lines * m_lineSize;
    }
    if (lines == 0)
        return PSR_Wait;
    if (lines > m_height - m_passed)
        InvalidImage();
    m_passed += lines;
    PassInputToOutput(bytes);
    return PSR_Continue;
}

void CCheckMemoryImagePump::checkCount()
{
    if (m_reported || m_passed == m_height)
        return;
    m_reported = true;
    InvalidImage();
}

void CCheckMemoryImagePump::OnComplete()
{
    checkCount();
}

void CCheckMemoryImagePump::Close()
{
    checkCount();
}

// ---- CReadMemoryImageCallbackPump ------------------------------------------

CReadMemoryImageCallbackPump::CReadMemoryImageCallbackPump(IMemoryImageCallback* callback, int pixelFormat,
                                                           int width, int height, int lineStride)
{
    AddPump(new CMemoryImageTransferCallbackPump(callback));
    if (pixelFormat != PF_RLE) {
        NOBJ_ASSERT(pixelFormat == PF_BlackWhite || pixelFormat == PF_Gray8 || pixelFormat == PF_RGB);
        const int lineSize = MemoryImageLineSize(pixelFormat, width);
        NOBJ_ASSERT(lineStride >= lineSize);
        if (lineStride != lineSize)
            AddPump(new CGuillotinePump(0, lineSize, lineStride));
    }
    AddPump(new CCheckMemoryImagePump(pixelFormat, width, height));
}
