#include "Lzhuf.h"

#include <algorithm>
#include <cstring>

namespace Sysnote {

using namespace Lzhuf;

namespace {

struct CCrcTable {
    std::array<std::uint16_t, 256> entry{};
    constexpr CCrcTable()
    {
        for (int v = 0; v < 256; ++v) {
            std::uint16_t c = static_cast<std::uint16_t>(v);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : static_cast<std::uint16_t>(c >> 1);
            entry[v] = c;
        }
    }
};
constexpr CCrcTable kCrc;

inline std::uint16_t CrcStep(std::uint16_t crc, std::uint8_t b)
{
    return static_cast<std::uint16_t>(kCrc.entry[(crc ^ b) & 0xFF] ^ (crc >> 8));
}

// The prefix code of a position's upper six bits: lengths 3 to 8, canonical
// in increasing value, codes kept at the top of a byte.
struct CPositionCode {
    std::array<std::uint8_t, 64> code{};
    std::array<std::uint8_t, 64> length{};
    std::array<std::uint8_t, 256> decodeValue{};
    std::array<std::uint8_t, 256> decodeLength{};
    constexpr CPositionCode()
    {
        constexpr int counts[] = {1, 3, 8, 12, 24, 16}; // of lengths 3 to 8
        int u = 0;
        unsigned next = 0;
        int previousLength = 3;
        for (int l = 0; l < 6; ++l) {
            const int bits = 3 + l;
            for (int k = 0; k < counts[l]; ++k, ++u) {
                next <<= bits - previousLength;
                previousLength = bits;
                code[u] = static_cast<std::uint8_t>(next << (8 - bits));
                length[u] = static_cast<std::uint8_t>(bits);
                for (int low = 0; low < (1 << (8 - bits)); ++low) {
                    decodeValue[code[u] | low] = static_cast<std::uint8_t>(u);
                    decodeLength[code[u] | low] = static_cast<std::uint8_t>(bits);
                }
                ++next;
            }
        }
    }
};
constexpr CPositionCode kPosition;

} // namespace

std::uint16_t Lzhuf::Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = CrcStep(crc, data[i]);
    return crc;
}

CLzhufCoder::CLzhufCoder(Mfc::CArchive* input, Mfc::CArchive* output, TProgress progress)
    : m_input(input), m_output(output), m_progress(std::move(progress)), m_tables(std::make_unique<CLzhufTables>()),
      m_inBuffer(kBufferSize), m_outBuffer(kBufferSize)
{
}

void CLzhufCoder::reset()
{
    m_readPos = m_readEnd = m_writePos = 0;
    m_inputEnded = m_overrun = false;
    m_codeSize = m_consumed = 0;
    m_crc = 0;
    m_matchLength = m_matchPosition = 0;
    m_putBuffer = m_getBuffer = 0;
    m_putLength = m_getLength = 0;
    m_progressTotal = m_textSize;
    m_progressStep = m_textSize / 10;
    if (m_progressStep == 0)
        m_progressStep = m_textSize / 2 + 1;
    m_progressNext = 0;
}

void CLzhufCoder::EncodeStream(std::int64_t& textSize, std::int64_t& codeSize, std::uint16_t& crc)
{
    m_textSize = textSize;
    reset();
    encode();
    flushOutput();
    textSize = m_consumed;
    codeSize = m_codeSize;
    crc = m_crc;
}

bool CLzhufCoder::DecodeStream(std::int64_t textSize, std::uint16_t& crc)
{
    m_textSize = textSize;
    reset();
    decode();
    flushOutput();
    crc = m_crc;
    return !m_overrun;
}

// ---- byte streams

int CLzhufCoder::getByte()
{
    if (m_readPos == m_readEnd) {
        if (m_inputEnded)
            return -1;
        m_readEnd = m_input->Read(m_inBuffer.data(), kBufferSize);
        m_readPos = 0;
        if (m_readEnd == 0) {
            m_inputEnded = true;
            return -1;
        }
    }
    return m_inBuffer[m_readPos++];
}

void CLzhufCoder::putByte(std::uint8_t byte)
{
    if (m_writePos == m_outBuffer.size())
        flushOutput();
    m_outBuffer[m_writePos++] = byte;
    ++m_codeSize;
}

void CLzhufCoder::flushOutput()
{
    if (m_writePos > 0)
        m_output->Write(m_outBuffer.data(), static_cast<unsigned int>(m_writePos));
    m_writePos = 0;
}

// count bits (at most 24) from the top of bits, most significant first.
void CLzhufCoder::putBits(int count, std::uint32_t bits)
{
    m_putBuffer |= bits >> m_putLength;
    m_putLength += count;
    while (m_putLength >= 8) {
        putByte(static_cast<std::uint8_t>(m_putBuffer >> 24));
        m_putBuffer <<= 8;
        m_putLength -= 8;
    }
}

void CLzhufCoder::EncodeEnd()
{
    if (m_putLength > 0)
        putByte(static_cast<std::uint8_t>(m_putBuffer >> 24));
    m_putBuffer = 0;
    m_putLength = 0;
    flushOutput();
}

// The coder writes whole bytes and the decoder reads no further than the
// coder wrote: a bit past the end belongs to a damaged stream, whose zeros
// could otherwise be decoded into output without end.
int CLzhufCoder::getBit()
{
    if (m_getLength == 0) {
        const int c = getByte();
        if (c < 0)
            m_overrun = true;
        m_getBuffer = c < 0 ? 0 : static_cast<std::uint32_t>(c);
        m_getLength = 8;
    }
    --m_getLength;
    return (m_getBuffer >> m_getLength) & 1;
}

int CLzhufCoder::get8Bits()
{
    int value = 0;
    for (int k = 0; k < 8; ++k)
        value = (value << 1) | getBit();
    return value;
}

void CLzhufCoder::progress(std::int64_t processed)
{
    if (!m_progress || processed <= m_progressNext)
        return;
    m_progress(static_cast<int>(processed * 100 / m_progressTotal));
    m_progressNext += m_progressStep;
}

// ---- adaptive Huffman tree

void CLzhufCoder::StartHuff()
{
    auto& t = *m_tables;
    for (int i = 0; i < N_CHAR; ++i) {
        t.freq[i] = 1;
        t.son[i] = i + T;
        t.prnt[i + T] = i;
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
        t.freq[j] = t.freq[i] + t.freq[i + 1];
        t.son[j] = i;
        t.prnt[i] = t.prnt[i + 1] = j;
    }
    t.freq[T] = 0xFFFF;
    t.prnt[R] = 0;
    m_putBuffer = m_getBuffer = 0;
    m_putLength = m_getLength = 0;
}

void CLzhufCoder::reconstruct()
{
    auto& t = *m_tables;
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (t.son[i] >= T) {
            t.freq[j] = (t.freq[i] + 1) / 2;
            t.son[j] = t.son[i];
            ++j;
        }
    }
    for (int i = 0, j2 = N_CHAR; j2 < T; i += 2, ++j2) {
        const int f = t.freq[i] + t.freq[i + 1];
        int k = j2 - 1;
        while (f < t.freq[k])
            --k;
        ++k;
        std::memmove(&t.freq[k + 1], &t.freq[k], sizeof(t.freq[0]) * (j2 - k));
        t.freq[k] = f;
        std::memmove(&t.son[k + 1], &t.son[k], sizeof(t.son[0]) * (j2 - k));
        t.son[k] = i;
    }
    for (int i = 0; i < T; ++i) {
        const int k = t.son[i];
        if (k >= T)
            t.prnt[k] = i;
        else
            t.prnt[k] = t.prnt[k + 1] = i;
    }
}

void CLzhufCoder::Update(int symbol)
{
    auto& t = *m_tables;
    if (t.freq[R] == MAX_FREQ)
        reconstruct();
    int c = t.prnt[symbol + T];
    do {
        const int k = ++t.freq[c];
        int l = c + 1;
        if (k > t.freq[l]) {
            while (k > t.freq[++l]) {
            }
            --l;
            t.freq[c] = t.freq[l];
            t.freq[l] = k;
            const int i = t.son[c];
            t.prnt[i] = l;
            if (i < T)
                t.prnt[i + 1] = l;
            const int j = t.son[l];
            t.son[l] = i;
            t.prnt[j] = c;
            if (j < T)
                t.prnt[j + 1] = c;
            t.son[c] = j;
            c = l;
        }
        c = t.prnt[c];
    } while (c != 0);
}

int CLzhufCoder::CodeLength(int symbol) const
{
    const auto& t = *m_tables;
    int length = 0;
    for (int k = t.prnt[symbol + T]; k != R; k = t.prnt[k])
        ++length;
    return length;
}

void CLzhufCoder::EncodeChar(int symbol)
{
    const auto& t = *m_tables;
    // Bits from the leaf upwards, each pushed in at the top, so the bit
    // nearest the root ends up first.
    std::uint32_t code = 0;
    int length = 0;
    int k = t.prnt[symbol + T];
    do {
        code >>= 1;
        if (k & 1)
            code |= 0x80000000u;
        ++length;
        k = t.prnt[k];
    } while (k != R);
    if (length <= 16) {
        putBits(length, code);
    } else {
        putBits(16, code & 0xFFFF0000u);
        putBits(length - 16, code << 16);
    }
    Update(symbol);
}

int CLzhufCoder::DecodeChar()
{
    const auto& t = *m_tables;
    int c = t.son[R];
    while (c < T)
        c = t.son[c + getBit()];
    c -= T;
    Update(c);
    return c;
}

void CLzhufCoder::encodePosition(int position)
{
    const int u = position >> 6;
    putBits(kPosition.length[u], static_cast<std::uint32_t>(kPosition.code[u]) << 24);
    putBits(6, static_cast<std::uint32_t>(position & 0x3F) << 26);
}

int CLzhufCoder::decodePosition()
{
    int i = get8Bits();
    const int upper = kPosition.decodeValue[i];
    for (int j = kPosition.decodeLength[i] - 2; j > 0; --j)
        i = (i << 1) | getBit();
    return (upper << 6) | (i & 0x3F);
}

// ---- the binary trees of the window

void CLzhufCoder::initTree()
{
    auto& t = *m_tables;
    std::fill(t.rson.begin() + N + 1, t.rson.end(), NIL);
    std::fill(t.dad.begin(), t.dad.begin() + N, NIL);
}

// len[b] anew against a new parent a, the first k bytes known to agree.
void CLzhufCoder::prefixFrom(int b, int a, int k)
{
    auto& t = *m_tables;
    if (a >= N) {
        t.len[b] = 1;
        return;
    }
    int i = k;
    while (i < F && t.text[a + i] == t.text[b + i])
        ++i;
    t.len[b] = static_cast<std::uint8_t>(i);
}

// Child c of the removed node moves up to the removed node's parent.
void CLzhufCoder::childMovesUp(int c, int removed, int parent)
{
    auto& t = *m_tables;
    if (t.len[removed] == t.len[c])
        prefixFrom(c, parent, t.len[removed]);
    else if (t.len[removed] < t.len[c])
        t.len[c] = t.len[removed];
}

void CLzhufCoder::replaceChild(int parent, int from, int to)
{
    auto& t = *m_tables;
    if (t.rson[parent] == from)
        t.rson[parent] = to;
    else
        t.lson[parent] = to;
}

void CLzhufCoder::insertNode(int r)
{
    auto& t = *m_tables;
    const std::uint8_t* key = &t.text[r];
    const int x = key[1] ^ key[2];
    int p = N + 1 + 256 * ((x >> 4) ^ (x & 15)) + key[0];
    t.lson[r] = t.rson[r] = NIL;
    m_matchLength = 0;
    int cmp = 1;
    int i = 1;
    for (;;) {
        const int q = cmp >= 0 ? t.rson[p] : t.lson[p];
        if (q == NIL) {
            if (cmp >= 0)
                t.rson[p] = r;
            else
                t.lson[p] = r;
            t.dad[r] = p;
            t.len[r] = static_cast<std::uint8_t>(i);
            return;
        }
        p = q;
        const int known = t.len[p];
        if (i > known) {
            cmp = key[known] - t.text[p + known];
            i = known;
        } else if (i == known && i < F) {
            for (; i < F; ++i)
                if ((cmp = key[i] - t.text[p + i]) != 0)
                    break;
        }
        if (i > THRESHOLD) {
            const int position = ((r - p) & (N - 1)) - 1;
            if (i > m_matchLength) {
                m_matchPosition = position;
                m_matchLength = i;
                if (i >= F)
                    break;
            } else if (i == m_matchLength && position < m_matchPosition) {
                m_matchPosition = position;
            }
        }
    }
    // r takes the place of p, which it equals in every byte.
    t.len[r] = t.len[p];
    t.dad[r] = t.dad[p];
    t.lson[r] = t.lson[p];
    t.rson[r] = t.rson[p];
    t.dad[t.lson[p]] = r;
    t.dad[t.rson[p]] = r;
    replaceChild(t.dad[p], p, r);
    t.dad[p] = NIL;
}

void CLzhufCoder::deleteNode(int p)
{
    auto& t = *m_tables;
    if (t.dad[p] == NIL)
        return;
    int q;
    if (t.rson[p] == NIL) {
        q = t.lson[p];
        if (q != NIL)
            childMovesUp(q, p, t.dad[p]);
    } else if (t.lson[p] == NIL) {
        q = t.rson[p];
        childMovesUp(q, p, t.dad[p]);
    } else {
        q = t.lson[p];
        if (t.rson[q] != NIL) {
            do
                q = t.rson[q];
            while (t.rson[q] != NIL);
            if (t.lson[q] != NIL)
                childMovesUp(t.lson[q], q, t.dad[q]);
            prefixFrom(t.lson[p], q, 1);
            t.rson[t.dad[q]] = t.lson[q];
            t.dad[t.lson[q]] = t.dad[q];
            t.lson[q] = t.lson[p];
            t.dad[t.lson[p]] = q;
        }
        prefixFrom(q, t.dad[p], 1);
        prefixFrom(t.rson[p], q, 1);
        t.rson[q] = t.rson[p];
        t.dad[t.rson[p]] = q;
    }
    t.dad[q] = t.dad[p];
    replaceChild(t.dad[p], p, q);
    t.dad[p] = NIL;
}

// ---- the loops

void CLzhufCoder::encode()
{
    if (m_textSize == 0)
        return;
    auto& t = *m_tables;
    StartHuff();
    initTree();
    std::fill(t.text.begin(), t.text.begin() + (N - F), ' ');
    int r = N - F;
    int s = 0;
    int len = 0;
    for (int c; len < F && (c = getByte()) >= 0; ++len) {
        t.text[r + len] = static_cast<std::uint8_t>(c);
        m_crc = CrcStep(m_crc, static_cast<std::uint8_t>(c));
        ++m_consumed;
    }
    for (int i = 1; i <= F; ++i)
        insertNode(r - i);
    insertNode(r);
    std::int64_t processed = 0;
    while (len > 0) {
        if (m_matchLength > len)
            m_matchLength = len;
        if (m_matchLength <= THRESHOLD) {
            m_matchLength = 1;
            EncodeChar(t.text[r]);
        } else {
            EncodeChar(255 - THRESHOLD + m_matchLength);
            encodePosition(m_matchPosition);
        }
        const int last = m_matchLength;
        int i = 0;
        for (int c; i < last && (c = getByte()) >= 0; ++i) {
            m_crc = CrcStep(m_crc, static_cast<std::uint8_t>(c));
            ++m_consumed;
            deleteNode(s);
            t.text[s] = static_cast<std::uint8_t>(c);
            if (s < F - 1)
                t.text[s + N] = static_cast<std::uint8_t>(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            insertNode(r);
        }
        processed += i;
        progress(processed);
        for (; i < last; ++i) {
            deleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len > 0)
                insertNode(r);
        }
    }
    EncodeEnd();
}

void CLzhufCoder::decode()
{
    auto& t = *m_tables;
    StartHuff();
    std::fill(t.text.begin(), t.text.begin() + (N - F), ' ');
    int r = N - F;
    std::int64_t count = 0;
    auto produce = [&](std::uint8_t c) {
        putByte(c);
        m_crc = CrcStep(m_crc, c);
        t.text[r] = c;
        r = (r + 1) & (N - 1);
        ++count;
    };
    // Output is bounded by the input: decoding stops where the input ends.
    while (count < m_textSize) {
        const int c = DecodeChar();
        if (m_overrun)
            break;
        if (c < 256) {
            produce(static_cast<std::uint8_t>(c));
        } else {
            const int from = (r - decodePosition() - 1) & (N - 1);
            if (m_overrun)
                break;
            const int length = c - 255 + THRESHOLD;
            // A damaged stream's last match may reach past the stored length.
            for (int k = 0; k < length && count < m_textSize; ++k)
                produce(t.text[(from + k) & (N - 1)]);
        }
        progress(count);
    }
}

} // namespace Sysnote
