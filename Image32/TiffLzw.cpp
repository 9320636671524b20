#include "TiffLzw.h"

#include "TiffImage.h"

#include <algorithm>
#include <cstring>

CLzwDecoder::CLzwDecoder() : m_window(16384)
{
    for (int i = 0; i < kTableSize; ++i) {
        m_start[i] = 0;
        m_length[i] = i < 256 ? 1 : 0;
    }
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
    m_end = 0;
}

bool CLzwDecoder::GiveBack(int count)
{
    if (m_lastCode < 0 || count < 0 || m_pendingLeft + count > m_length[m_lastCode])
        return false;
    m_pendingLeft += count;
    return true;
}

namespace {

// Copies count bytes; with room for 16 beyond the end at the target the short
// strings most codes have go in two wide moves.
inline void CopyString(uint8_t* to, const uint8_t* from, size_t count, size_t room)
{
    if (count <= 8 && room >= 8) {
        uint64_t a;
        std::memcpy(&a, from, 8);
        std::memcpy(to, &a, 8);
    } else if (count <= 16 && room >= 16) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + 8, &b, 8);
    } else {
        std::memcpy(to, from, count);
    }
}

} // namespace

inline void CLzwDecoder::AppendString(int code)
{
    const uint32_t length = m_length[code];
    // Room for the string and for the wide copies' overrun.
    if (m_end + length + 16 > m_window.size())
        m_window.resize(std::max<size_t>(m_window.size() * 2, m_end + length + 16));
    uint8_t* window = m_window.data();
    uint8_t* to = window + m_end;
    if (code < 256) {
        *to = uint8_t(code);
    } else {
        const uint8_t* from = window + m_start[code];
        if (m_start[code] + length > m_end) {
            // The entry still being built: its string runs on into itself.
            for (uint32_t i = 0; i < length; ++i)
                to[i] = from[i];
        } else {
            CopyString(to, from, length, 16);
        }
    }
    m_end += length;
}

bool CLzwDecoder::Decode(const uint8_t* in, int inSize, bool atEnd, uint8_t* out, int room, int& taken,
                         int& produced)
{
    int pos = 0;
    int made = 0;
    if (m_pendingLeft > 0) {
        const int n = std::min(m_pendingLeft, room);
        std::memcpy(out, m_window.data() + m_end - uint32_t(m_pendingLeft), size_t(n));
        m_pendingLeft -= n;
        made = n;
    }
    // The state lives in locals while the bytes are written: the compiler
    // cannot tell the output from the members.
    int nextCode = m_nextCode;
    int width = m_codeWidth;
    int bitOffset = m_bitOffset;
    int lastCode = m_lastCode;
    bool good = true;
    bool ended = false;
    while (made < room && m_pendingLeft == 0) {
        while ((1 << width) <= nextCode)
            ++width;
        if (width > kMaxWidth) {
            good = false;
            break;
        }
        // Three bytes hold any code at any bit offset; at the end of the data
        // the missing ones read as zero when the code itself lies before them.
        if (atEnd ? (inSize - pos) * 8 - bitOffset < width : inSize - pos < 3)
            break;
        uint32_t window;
        if (pos + 3 <= inSize) {
            window = uint32_t(in[pos]) << 16 | uint32_t(in[pos + 1]) << 8 | in[pos + 2];
        } else {
            window = 0;
            for (int i = 0; i < 3; ++i)
                window = (window << 8) | (pos + i < inSize ? in[pos + i] : 0u);
        }
        const int code = static_cast<int>((window >> (24 - bitOffset - width)) & ((1u << width) - 1));
        bitOffset += width;
        pos += bitOffset / 8;
        bitOffset %= 8;
        if (code >= nextCode) {
            good = false;
            break;
        }
        if (code == kEndCode) {
            // The rest of a partly read byte is padding.
            if (bitOffset > 0)
                ++pos;
            ended = true;
            break;
        }
        if (code == kClearCode) {
            nextCode = kFirstFree;
            width = 1;
            // No string made before the clear is used after it.
            m_end = 0;
            continue;
        }
        if (nextCode >= kTableSize) {
            good = false;
            break;
        }
        // The new entry is the code's string and the next string's first
        // byte: it starts where the code's string is written now, and its
        // last byte is written with the next code.
        const int length = m_length[code];
        m_start[nextCode] = m_end;
        m_length[nextCode] = uint16_t(length + 1);
        ++nextCode;
        AppendString(code);
        const int n = std::min(length, room - made);
        CopyString(out + made, m_window.data() + m_end - uint32_t(length), size_t(n), size_t(room - made));
        lastCode = code;
        made += n;
        m_pendingLeft = length - n;
    }
    if (ended) {
        Reset(true);
    } else {
        m_nextCode = nextCode;
        m_codeWidth = width;
        m_bitOffset = bitOffset;
        m_lastCode = lastCode;
    }
    produced = made;
    taken = pos;
    return good;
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
