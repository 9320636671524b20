// The bits of short blocks worked out by hand: which table and predictor
// each pixel takes from the side layer, and how codes fill the words.

#include "LosslessFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TBytes = std::vector<uint8_t>;

// Codes lowest bit first into little-endian 16-bit words.
class CExpectedBits {
public:
    void Add(const CHuffmanEncodeTable& table, int symbol)
    {
        Put(table.codes[symbol].code, table.codes[symbol].length);
        if (table.IsEscaped(symbol))
            Put(uint32_t(symbol), 6);
    }
    TBytes Words() const
    {
        std::vector<bool> bits = m_bits;
        bits.resize((bits.size() + 15) / 16 * 16);
        TBytes bytes(bits.size() / 8);
        for (size_t i = 0; i < bits.size(); ++i)
            bytes[i / 8] |= uint8_t(bits[i] << (i % 8));
        return bytes;
    }

private:
    void Put(uint32_t value, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bits.push_back((value >> i) & 1);
    }
    std::vector<bool> m_bits;
};

struct CStep {
    int table;
    int symbol;
};

struct CStreamCase {
    const char* name;
    std::vector<TRLEWord> line;
    TBytes pixels;
    std::vector<CStep> steps;
    TBytes decoded;
};

class LosslessStream : public ::testing::TestWithParam<CStreamCase> {};

TEST_P(LosslessStream, OneRowBlock)
{
    const CStreamCase& c = GetParam();
    const int width = int(c.pixels.size());
    const CLosslessPageData page =
        EncodeLosslessPage(width, 1, 1, c.pixels.data(), {c.line.data(), c.line.size(), 0});
    const CHuffmanTableSet& set = MakeDefaultTableSet(false);
    CExpectedBits expected;
    for (CStep s : c.steps)
        expected.Add(set.tables[s.table], s.symbol);
    ASSERT_EQ(page.strips.size(), 1u);
    EXPECT_EQ(page.strips[0], expected.Words());
    EXPECT_EQ(DecodeLosslessPage(page, 0, 0, false, {c.line.data(), c.line.size(), 0}, u"p.tif"), c.decoded);
}

// All white, 3 pixels: the run's ends are white edge (table 3, slow state
// 128 x 25), the middle is white core (table 1, fast state 4 x 14).
// A stroke (1, 4) of 5: pixel 2 alone is black core (fast state 4 x 55);
// pixels 1 and 3 are black edge, whose slow state also starts from b0
// (128 x 55); the single white pixels are white edge. The last white edge
// pixel, 0 after a prediction of 25, is symbol 39.
INSTANTIATE_TEST_SUITE_P(
    Cases, LosslessStream,
    ::testing::Values(CStreamCase{"White", {kRLETerminator}, {100, 56, 104}, {{3, 0}, {1, 0}, {3, 1}}, {102, 58, 106}},
                      CStreamCase{"Stroke",
                                  {MakeStroke(1, 4), kRLETerminator},
                                  {100, 220, 221, 224, 0},
                                  {{3, 0}, {2, 0}, {0, 0}, {2, 1}, {3, 39}},
                                  {102, 222, 222, 226, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
