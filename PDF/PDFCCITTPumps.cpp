#include "PDFCCITTPumps.h"

#include "ImageMessages.h"
#include "RLELines.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void Corrupt()
{
    NObj::GenerateCheck(ERR_IMG32_INVALID_IMAGE_FILE);
}

bool SourceEnded(const CPump& pump)
{
    const CPump* source = pump.GetInputSourcePump(0);
    return source && source->IsComplete();
}

} // namespace

CCCITT4ToRLEPump::CCCITT4ToRLEPump(int columns, int height, bool twoDimensional, bool /*keepReferenceLine*/)
    : m_columns(columns), m_height(height), m_twoDimensional(twoDimensional), m_window(columns * 4 + 256),
      m_maxLine(RLELineBytes(columns))
{
    NOBJ_ASSERT(columns >= 1 && columns <= kMaxRLEWidth && height >= 1);
    inputAlignment[0] = 0;
    outputAlignment[0] = 4;
    inputSize[0] = m_window;
    outputSize[0] = m_maxLine;
}

void CCCITT4ToRLEPump::Start()
{
    m_lines = 0;
    m_decoder = std::make_unique<CCCITT4Unpacker>(m_columns, true, m_twoDimensional);
    m_tail.clear();
}

TPumpStepResult CCCITT4ToRLEPump::Step()
{
    if (m_lines >= m_height)
        return PSR_Complete;
    const int available = GetInputSize(0, 1);
    const bool ended = SourceEnded(*this);
    if (available == 0 && !ended)
        return PSR_Wait;
    if (GetOutputSpace(0, m_maxLine) < m_maxLine)
        return PSR_Wait;
    const uint8_t* data = GetInputBuffer(0);
    int length = available;
    // At the end a whole window is read, the data followed by zeros.
    if (ended && available < m_window) {
        m_tail.assign(m_window, 0);
        if (available > 0)
            std::memcpy(m_tail.data(), data, available);
        data = m_tail.data();
        length = m_window;
    }
    auto* out = reinterpret_cast<TRLEWord*>(GetOutputBuffer(0));
    const CCCITT4Unpacker::TResult r = m_decoder->DecodeRow(data, length, m_lines == 0, out);
    if (!r.ok) {
        // Damaged, or lines missing when nothing more comes.
        if (m_decoder->failed || ended)
            Corrupt();
        return PSR_Wait;
    }
    NOBJ_ASSERT(!m_decoder->failed);
    ++m_lines;
    CommitOutput(0, r.produced);
    ConsumeInput(0, std::min(r.taken, available));
    return m_lines == m_height ? PSR_Complete : PSR_Continue;
}

CCCITT3ToRLEiPump::CCCITT3ToRLEiPump(int columns, int height, bool alignRows)
    : m_columns(columns), m_height(height), m_alignRows(alignRows),
      m_lineSize(std::max(10, (columns + 1) / 2 * 2 + 2))
{
    NOBJ_ASSERT(columns >= 1 && columns <= kMaxRLEWidth && height >= 1);
    inputAlignment[0] = 0;
    outputAlignment[0] = 2;
    inputSize[0] = 4;
    outputSize[0] = m_lineSize;
}

void CCCITT3ToRLEiPump::Start()
{
    m_lines = 0;
    m_decoder = std::make_unique<CCCITT3Unpacker>(m_columns, m_alignRows);
}

TPumpStepResult CCCITT3ToRLEiPump::Step()
{
    if (m_lines >= m_height)
        return PSR_Complete;
    const int available = GetInputSize(0, 1);
    const bool ended = SourceEnded(*this);
    if (available == 0 && ended)
        Corrupt();
    if (available == 0 || (available < 4 && !ended))
        return PSR_Wait;
    const int room = GetOutputSpace(0, m_lineSize, 2);
    if (room < m_lineSize)
        return PSR_Wait;
    const uint8_t* data = GetInputBuffer(0);
    uint8_t tail[4] = {};
    int length = available;
    if (available < 4) {
        std::memcpy(tail, data, available);
        data = tail;
        length = 4;
    }
    const CCCITT3Unpacker::TResult r = m_decoder->Decode(data, length, GetOutputBuffer(0), room);
    if (!r.ok || m_decoder->failed)
        Corrupt();
    // A row the end of the data cuts off.
    if (!m_decoder->rowDone && r.taken == 0 && r.produced == 0 && ended)
        Corrupt();
    if (m_decoder->rowDone)
        ++m_lines;
    CommitOutput(0, r.produced);
    ConsumeInput(0, std::min(r.taken, available));
    return m_lines == m_height ? PSR_Complete : PSR_Continue;
}
