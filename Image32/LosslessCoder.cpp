#include "LosslessCoder.h"

#include "ERRORS.h"

#include <algorithm>

namespace {

void LineToPixels(const TRLEWord* line, std::vector<uint8_t>& pixels)
{
    std::fill(pixels.begin(), pixels.end(), 0);
    const int width = static_cast<int>(pixels.size());
    for (; *line != kRLETerminator; ++line)
        std::fill(pixels.begin() + std::clamp(StrokeStart(*line), 0, width),
                  pixels.begin() + std::clamp(StrokeEnd(*line), 0, width), 1);
}

// LSB-first bits packed into little-endian 16-bit words.
class CWordWriter {
public:
    explicit CWordWriter(uint8_t* out) : m_out(out), m_cursor(out) {}
    void Put(uint32_t value, int bits)
    {
        m_bits |= (value & ((1u << bits) - 1)) << m_used;
        m_used += bits;
        while (m_used >= 16) {
            *m_cursor++ = static_cast<uint8_t>(m_bits);
            *m_cursor++ = static_cast<uint8_t>(m_bits >> 8);
            m_bits >>= 16;
            m_used -= 16;
        }
    }
    int Finish()
    {
        if (m_used > 0)
            Put(0, 16 - m_used);
        return static_cast<int>(m_cursor - m_out);
    }

private:
    uint8_t* m_out;
    uint8_t* m_cursor;
    uint32_t m_bits = 0;
    int m_used = 0;
};

class CWordReader {
public:
    CWordReader(const uint8_t* in, int size) : m_in(in), m_bitSize(int64_t(size) * 8) {}
    // The next 16 bits, zero beyond the data.
    uint32_t Peek() const
    {
        uint32_t v = 0;
        const int64_t byte = m_pos / 8;
        for (int i = 0; i < 3; ++i)
            if ((byte + i) * 8 < m_bitSize)
                v |= uint32_t(m_in[byte + i]) << (8 * i);
        return (v >> (m_pos % 8)) & 0xFFFF;
    }
    bool Skip(int bits)
    {
        m_pos += bits;
        return m_pos <= m_bitSize;
    }
    // Bytes used, rounded up to whole words.
    int Used() const { return static_cast<int>((m_pos + 15) / 16 * 2); }

private:
    const uint8_t* m_in;
    int64_t m_bitSize;
    int64_t m_pos = 0;
};

} // namespace

CHuffmanCoderBase::CHuffmanCoderBase(int width, bool withClasses)
    : m_width(width), m_withClasses(withClasses), m_classes(width, 1), m_black(width), m_previous(width),
      m_next(width)
{
    NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth);
}

void CHuffmanCoderBase::SetTables(const CHuffmanTableSet& set)
{
    m_set = set;
}

void CHuffmanCoderBase::GetTables(CHuffmanTableSet& set) const
{
    set = CHuffmanTableSet();
    for (int t = 0; t < 4; ++t)
        if (m_withClasses || t == 1)
            MakeTableFromCounts(m_counts[t], set.tables[t]);
    set.states = {static_cast<uint8_t>(m_states[0] / 4), static_cast<uint8_t>(m_states[1] / 4),
                  static_cast<uint8_t>(m_states[2] / 128), static_cast<uint8_t>(m_states[3] / 128)};
}

void CHuffmanCoderBase::StartBlock(const CLosslessSideLines* side)
{
    m_side = side;
    if (side) {
        m_line = side->lines;
        m_previousLine = side->previous;
    }
    for (auto& c : m_counts)
        c.fill(0);
    // The black-edge state starts from b0: stored files depend on it.
    m_states = {4u * m_set.states[0], 4u * m_set.states[1], 128u * m_set.states[0], 128u * m_set.states[3]};
}

void CHuffmanCoderBase::Update(int table, int q, int symbol)
{
    uint32_t& s = m_states[table];
    s = s + q - (table < 2 ? s / 4 : s / 128);
    ++m_counts[table][symbol];
}

void CHuffmanCoderBase::StartRow(bool lastOfBlock)
{
    if (!m_side)
        return;
    const TRLEWord* after = SkipRLELines(m_line, m_line + (m_width + 3) / 2, 1);
    NOBJ_ASSERT(after != nullptr);
    ClassifyRow(m_line, m_previousLine, lastOfBlock ? m_side->next : after);
    m_previousLine = m_line;
    m_line = after;
}

void CHuffmanCoderBase::ClassifyRow(const TRLEWord* line, const TRLEWord* previous, const TRLEWord* next)
{
    LineToPixels(line, m_black);
    if (previous)
        LineToPixels(previous, m_previous);
    if (next)
        LineToPixels(next, m_next);
    for (int x = 0; x < m_width;) {
        const uint8_t colour = m_black[x];
        int end = x;
        while (end < m_width && m_black[end] == colour)
            ++end;
        for (int i = x; i < end; ++i) {
            // Cores leave out the run's first and last pixels and need the
            // present neighbour rows to agree.
            bool core = i > x && i < end - 1;
            if (previous)
                core = core && m_previous[i] == colour;
            if (next)
                core = core && m_next[i] == colour;
            m_classes[i] = static_cast<uint8_t>((colour ? 0 : 1) + (core ? 0 : 2));
        }
        x = end;
    }
}

int CHuffmanEncoder::GetMaxBlockBytes(int samples) const
{
    int64_t bits = 0;
    for (int t = 0; t < 4; ++t) {
        if (!m_withClasses && t != 1)
            continue;
        const int escape = m_set.tables[t].escape.length;
        bits = std::max(bits, int64_t(samples) * (escape == 0 ? 16 : escape + 6));
    }
    const int64_t bytes = (bits + 7) / 8;
    return static_cast<int>((bytes + 1) / 2 * 2);
}

int CHuffmanEncoder::EncodeRows(const uint8_t* pixels, int rows, const CLosslessSideLines& side, uint8_t* out)
{
    NOBJ_ASSERT(m_withClasses && side.lines);
    return Encode(pixels, rows, &side, out);
}

int CHuffmanEncoder::EncodePlaneRows(const uint8_t* pixels, int rows, uint8_t* out)
{
    NOBJ_ASSERT(!m_withClasses);
    return Encode(pixels, rows, nullptr, out);
}

int CHuffmanEncoder::Encode(const uint8_t* pixels, int rows, const CLosslessSideLines* side, uint8_t* out)
{
    StartBlock(side);
    CWordWriter writer(out);
    for (int y = 0; y < rows; ++y) {
        StartRow(y + 1 == rows);
        for (int x = 0; x < m_width; ++x) {
            const int table = m_classes[x];
            const int q = *pixels++ / 4;
            const int symbol = (q - Predict(table)) & 63;
            const CHuffmanEncodeTable& codes = m_set.tables[table];
            const CHuffmanCode c = codes.codes[symbol];
            NOBJ_ASSERT(c.length != 0);
            writer.Put(c.code, c.length);
            if (codes.IsEscaped(symbol))
                writer.Put(static_cast<uint32_t>(symbol), 6);
            Update(table, q, symbol);
        }
    }
    return writer.Finish();
}

bool CHuffmanDecoder::SetTables(const CHuffmanTableSet& set)
{
    CHuffmanCoderBase::SetTables(set);
    for (int t = 0; t < 4; ++t)
        if (!m_decode[t].Build(set.tables[t]))
            return false;
    return true;
}

int CHuffmanDecoder::DecodeRows(const uint8_t* in, int size, int rows, const CLosslessSideLines& side, uint8_t* out)
{
    NOBJ_ASSERT(m_withClasses && side.lines);
    return Decode(in, size, rows, &side, out);
}

int CHuffmanDecoder::DecodePlaneRows(const uint8_t* in, int size, int rows, uint8_t* out)
{
    NOBJ_ASSERT(!m_withClasses);
    return Decode(in, size, rows, nullptr, out);
}

int CHuffmanDecoder::Decode(const uint8_t* in, int size, int rows, const CLosslessSideLines* side, uint8_t* out)
{
    StartBlock(side);
    CWordReader reader(in, size);
    for (int y = 0; y < rows; ++y) {
        StartRow(y + 1 == rows);
        for (int x = 0; x < m_width; ++x) {
            const int table = m_classes[x];
            const CHuffmanDecodeTable::CEntry& e = m_decode[table].Lookup(reader.Peek());
            if (e.length == 0 || !reader.Skip(e.length))
                return -1;
            int symbol = e.symbol;
            if (e.escape) {
                symbol = static_cast<int>(reader.Peek() & 63);
                if (!reader.Skip(6))
                    return -1;
            }
            const int q = (symbol + Predict(table)) & 63;
            *out++ = LosslessSampleValue(q);
            Update(table, q, symbol);
        }
    }
    return reader.Used();
}
