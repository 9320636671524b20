#include "TiffLzw.h"

#include "TiffImage.h"

#include <algorithm>

CLzwDecoder::CLzwDecoder()
{
    for (int i = 0; i < 256; ++i)
        m_table[i] = {-1, i, 1, i};
    for (int i = 256; i < kTableSize; ++i)
        m_table[i] = {-1, 0, 0, 0};
    Reset();
}

void CLzwDecoder::Reset(bool eoiSeen)
{
    m_nextCode = kFirstFree;
    m_codeWidth = 1;
    m_bitOffset = 0;
    m_eoiSeen = eoiSeen;
    m_pendingLeft = 0;
    m_lastCode = -1;
}

bool CLzwDecoder::GiveBack(int count)
{
    if (m_lastCode < 0 || count < 0 || m_pendingLeft + count > m_table[m_lastCode].length)
        return false;
    m_pendingCode = m_lastCode;
    m_pendingLeft += count;
    return true;
}

void CLzwDecoder::WriteString(int code, int from, int count, uint8_t* out) const
{
    // Walk back from the string's last byte, writing only the wanted ones.
    int at = m_table[code].length - 1;
    const int end = from + count;
    while (at >= from) {
        if (at < end)
            out[at - from] = static_cast<uint8_t>(m_table[code].last);
        code = m_table[code].prefix;
        --at;
    }
}

bool CLzwDecoder::Decode(const uint8_t* in, int inSize, bool atEnd, uint8_t* out, int room, int& taken,
                         int& produced)
{
    int pos = 0;
    produced = 0;
    if (m_pendingLeft > 0) {
        const int length = m_table[m_pendingCode].length;
        const int n = std::min(m_pendingLeft, room);
        WriteString(m_pendingCode, length - m_pendingLeft, n, out);
        m_pendingLeft -= n;
        produced = n;
    }
    while (produced < room && m_pendingLeft == 0) {
        while ((1 << m_codeWidth) <= m_nextCode)
            ++m_codeWidth;
        if (m_codeWidth > kMaxWidth) {
            taken = pos;
            return false;
        }
        // Three bytes hold any code at any bit offset; at the end of the data
        // the missing ones read as zero when the code itself lies before them.
        if (atEnd ? (inSize - pos) * 8 - m_bitOffset < m_codeWidth : inSize - pos < 3)
            break;
        uint32_t window = 0;
        for (int i = 0; i < 3; ++i)
            window = (window << 8) | (pos + i < inSize ? in[pos + i] : 0u);
        const int code = static_cast<int>((window >> (24 - m_bitOffset - m_codeWidth)) & ((1u << m_codeWidth) - 1));
        m_bitOffset += m_codeWidth;
        pos += m_bitOffset / 8;
        m_bitOffset %= 8;
        if (code >= m_nextCode) {
            taken = pos;
            return false;
        }
        if (code == kEndCode) {
            // The rest of a partly read byte is padding.
            if (m_bitOffset > 0)
                ++pos;
            Reset(true);
            break;
        }
        if (code == kClearCode) {
            m_nextCode = kFirstFree;
            m_codeWidth = 1;
            continue;
        }
        // The previous entry gets its last byte one code late, so a code naming
        // the entry still being built decodes without a special case.
        m_table[m_nextCode - 1].last = m_table[code].first;
        if (m_nextCode >= kTableSize) {
            taken = pos;
            return false;
        }
        m_table[m_nextCode] = {code, 0, m_table[code].length + 1, m_table[code].first};
        ++m_nextCode;
        const int length = m_table[code].length;
        const int n = std::min(length, room - produced);
        WriteString(code, 0, n, out + produced);
        m_lastCode = code;
        produced += n;
        if (n < length) {
            m_pendingCode = code;
            m_pendingLeft = length - n;
        }
    }
    taken = pos;
    return true;
}

// ---- CReadLZW ---------------------------------------------------------------

CReadLZW::CReadLZW(CTiffImage* page, int firstRow, int rowCount) : CReadUnpacked(page, firstRow, rowCount)
{
    expansion = 4;
    inputSize[0] = 4;
    outputSize[0] = rowBytes;
}

void CReadLZW::Start()
{
    CReadUnpacked::Start();
    m_decoder.Reset();
}

bool CReadLZW::AtLastRowOfStrip() const
{
    return (firstRow + 1) % rowsPerStrip == 0 || firstRow + 1 == page->height;
}

TPumpStepResult CReadLZW::Step()
{
    PositionReader();
    if (rowsLeft == 0)
        return PSR_Complete;
    const int n = GetInputSize(0);
    const bool ended = InputEnded();
    if (n <= 3 && !ended)
        return PSR_Wait;
    // The row's rest; a last row that is full still reads up to the
    // end-of-information code.
    const int unit = OutputSectionAlignment(0);
    const int rest = rowBytes - rowFill;
    const int room = std::max(rest, unit);
    if (GetOutputSpace(0, room) < room)
        return PSR_Wait;
    int taken = 0;
    int produced = 0;
    if (!m_decoder.Decode(GetInputBuffer(0), n, ended, GetOutputBuffer(0), room, taken, produced))
        Corrupt();
    // 16-bit samples leave in whole.
    const int odd = produced % unit;
    if (odd != 0 && !m_decoder.GiveBack(odd))
        Corrupt();
    produced -= odd;
    if (produced > rest)
        Corrupt();
    if (ended && taken == 0 && produced == 0)
        Corrupt();
    if (!IsSkipping())
        CommitOutput(0, produced);
    rowFill += produced;
    bool rowCompleted = false;
    if (rowFill == rowBytes) {
        const bool lastOfStrip = AtLastRowOfStrip();
        if (!lastOfStrip || m_decoder.EndOfInformation()) {
            rowCompleted = true;
            rowFill = 0;
            if (lastOfStrip)
                m_decoder.Reset();
        }
    }
    return AdvanceInput(taken, rowCompleted);
}
