// The adaptive code tables: the sort's order of ties, the escape, the codes
// both sides must agree on, and the table blocks' serialisation.

#include "LosslessFormat.h"
#include "LosslessTables.h"

#include "ImageMessages.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using NObj::CCheckException;
using NObj::Testing::Caught;

namespace {

// Sorts leaves of the given weights and returns their symbols in order.
std::vector<int> SortedSymbols(const std::vector<int32_t>& weights)
{
    std::vector<std::unique_ptr<CHuffmanTree>> list;
    for (size_t i = 0; i < weights.size(); ++i) {
        list.push_back(std::make_unique<CHuffmanTree>());
        list.back()->symbol = static_cast<int>(i);
        list.back()->weight = weights[i];
    }
    SortHuffmanLeaves(list);
    std::vector<int> symbols;
    for (auto& t : list)
        symbols.push_back(t->symbol);
    return symbols;
}

struct CSortCase {
    const char* name;
    std::vector<int32_t> weights;
    std::vector<int> order;
};

class HuffmanSort : public ::testing::TestWithParam<CSortCase> {};

TEST_P(HuffmanSort, OrdersTiesAsStoredFilesNeed)
{
    EXPECT_EQ(SortedSymbols(GetParam().weights), GetParam().order);
}

// Worked through the partition and selection steps by hand: the pivot taken
// from the middle moves ahead of its equals, and the selection lets the
// later of two equals stay behind.
INSTANTIATE_TEST_SUITE_P(Cases, HuffmanSort,
                         ::testing::Values(CSortCase{"SelectionSwapsOnlyForStrictlyLess", {1, 2, 1}, {1, 0, 2}},
                                           CSortCase{"EqualWeightsPartitioned", {3, 3, 3, 3, 3, 3, 3, 3, 3},
                                                     {4, 1, 2, 3, 0, 5, 6, 7, 8}},
                                           CSortCase{"LargerPivotAmongEquals", {1, 1, 1, 1, 2, 1, 1, 1, 1},
                                                     {4, 1, 2, 3, 0, 5, 6, 7, 8}},
                                           CSortCase{"Ascending", {1, 2, 3, 4, 5, 6, 7, 8, 9},
                                                     {8, 7, 6, 5, 4, 3, 2, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Weights halving from symbol 0 make a chain: symbol k gets the code 2^k of
// k + 1 bits, and the zero-weight rest hangs below the last one as the escape.
TEST(HuffmanTable, ShallowEscapeIsLengthenedToNineBits)
{
    for (int positive : {3, 7}) {
        THuffmanCounts weights{};
        for (int k = 0; k < positive; ++k)
            weights[k] = 1 << (positive - 1 - k);
        CHuffmanEncodeTable table;
        MakeTableFromWeights(weights, table);
        EXPECT_EQ(table.escape, (CHuffmanCode{0, 9})) << positive;
        for (int s = 0; s < kHuffmanSymbols; ++s) {
            const CHuffmanCode expected = s < positive ? CHuffmanCode{uint16_t(1u << s), uint8_t(s + 1)}
                                                       : CHuffmanCode{0, 9};
            EXPECT_EQ(table.codes[s], expected) << positive << " " << s;
            EXPECT_EQ(table.IsEscaped(s), s >= positive);
        }
    }
}

struct CGolden {
    const char* name;
    THuffmanCounts counts;
    CHuffmanCode escape;
    std::array<int, 64> lengths;
    std::array<int, 64> codes;
};

THuffmanCounts With(std::initializer_list<std::pair<int, int>> values)
{
    THuffmanCounts c{};
    for (auto [s, v] : values)
        c[s] = v;
    return c;
}

class HuffmanGolden : public ::testing::TestWithParam<CGolden> {};

TEST_P(HuffmanGolden, CodesFromCounts)
{
    const CGolden& g = GetParam();
    CHuffmanEncodeTable table;
    MakeTableFromCounts(g.counts, table);
    EXPECT_EQ(table.escape, g.escape);
    for (int s = 0; s < kHuffmanSymbols; ++s) {
        EXPECT_EQ(table.codes[s].length, g.lengths[s]) << s;
        EXPECT_EQ(table.codes[s].code, g.codes[s]) << s;
    }
}

// All zero: the largest count is symbol 0, so symbols 0..19 and 45..63 keep
// a weight after smoothing and exactly 20..44 share the escape. A single peak
// at 5 gets the one-bit code. Equal counts at 10 and 50: the first is the
// peak; 49 and 51 tie after smoothing and 49 comes out shorter.
INSTANTIATE_TEST_SUITE_P(
    Cases, HuffmanGolden,
    ::testing::Values(
        CGolden{"AllZero",
                {},
                {113, 10},
                {4,  4,  4,  5,  5,  5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  7,  7,  8,  10, 10, 10,
                 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                 10, 9,  7,  7,  7,  6,  6,  6,  6,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  4},
                {10,  12,  0,   15,  27,  29,  21,  9,   1,   14,  18,  39,  51,  5,   38,  56,
                 83,  49,  241, 625, 113, 113, 113, 113, 113, 113, 113, 113, 113, 113, 113, 113,
                 113, 113, 113, 113, 113, 113, 113, 113, 113, 113, 113, 113, 113, 369, 24,  88,
                 19,  6,   17,  37,  7,   8,   2,   22,  30,  25,  13,  3,   11,  23,  31,  4}},
        CGolden{"SinglePeak",
                With({{5, 1000}}),
                {1003, 13},
                {8,  7,  7,  7,  3,  1,  2,  7,  7,  7,  8,  8,  8,  8,  8,  8,  8,  8,  9,  9,  9,  10,
                 10, 11, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
                 13, 13, 13, 13, 13, 13, 12, 10, 10, 10, 9,  9,  9,  9,  8,  8,  8,  8,  8,  8},
                {123,  67,   19,   51,   7,    0,    1,    83,   99,   3,    187,  59,   155,  107,  43,  11,
                 115,  35,   347,  331,  75,   763,  491,  2027, 5099, 1003, 1003, 1003, 1003, 1003, 1003, 1003,
                 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003, 1003,
                 1003, 1003, 3051, 243,  755,  251,  499,  235,  91,   507,  163,  139,  203,  171,  27,  219}},
        CGolden{"Ties",
                With({{10, 7}, {50, 7}}),
                {501, 12},
                {7,  7,  7,  7,  7,  7,  7,  7,  7,  3,  2,  3,  7,  7,  7,  7,  7,  7,  7,  7,  7,  8,
                 8,  8,  8,  9,  9,  10, 10, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
                 12, 12, 12, 12, 12, 3,  3,  4,  12, 12, 12, 12, 10, 9,  9,  8,  8,  8,  8,  8},
                {5,   21,  85,  77,  29,  61,  67,  19,  83,   1,    2,   4,   51,  99,  3,   93,
                 109, 13,  53,  101, 69,  115, 35,  45,  165,  499,  381, 755, 1013, 1525, 501, 501,
                 501, 501, 501, 501, 501, 501, 501, 501, 501,  501,  501, 501, 501, 501, 501, 501,
                 501, 0,   7,   11,  501, 501, 501, 2549, 243, 245, 125, 37,  117, 173, 253, 163}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the counts: every symbol has a code of at most 16 bits, and the
// codes decode.
TEST(HuffmanTable, RandomCountsStayWithinSixteenBits)
{
    std::mt19937 random(28);
    std::uniform_int_distribution<int> kind(0, 5), any(0, 1 << 20);
    for (int n = 0; n < 10000; ++n) {
        THuffmanCounts counts;
        for (int32_t& c : counts) {
            const int k = kind(random);
            c = k == 0 ? 0 : k == 1 ? 1 : k == 2 ? any(random) % 16 : k == 3 ? any(random) : any(random) % 1000;
        }
        CHuffmanEncodeTable table;
        MakeTableFromCounts(counts, table);
        for (const CHuffmanCode& c : table.codes) {
            ASSERT_GE(c.length, 1) << n;
            ASSERT_LE(c.length, kMaxHuffmanLength) << n;
        }
        CHuffmanDecodeTable decode;
        ASSERT_TRUE(decode.Build(table)) << n;
    }
}

TEST(HuffmanTableSet, DefaultSetsBlockSizes)
{
    const CHuffmanTableSet& plane0 = MakeDefaultTableSet(false);
    const CHuffmanTableSet& plane12 = MakeDefaultTableSet(true);
    EXPECT_EQ(plane0.states, (std::array<uint8_t, 4>{55, 14, 45, 25}));
    EXPECT_EQ(plane12.states, (std::array<uint8_t, 4>{0, 16, 0, 0}));
    for (int t = 0; t < 4; ++t) {
        EXPECT_FALSE(plane0.tables[t].IsEmpty()) << t;
        EXPECT_EQ(plane12.tables[t].IsEmpty(), t != 1) << t;
    }
    EXPECT_EQ(plane12.tables[1], plane0.tables[3]);
    for (const CHuffmanTableSet* set : {&plane0, &plane12}) {
        const std::vector<uint8_t> block = set->Serialize();
        EXPECT_GE(block.size(), size_t(kMinTableBlockLength));
        EXPECT_LE(block.size(), size_t(kMaxTableBlockLength));
        EXPECT_EQ(LoadTableBlock(block.data(), block.size(), u"x.tif"), *set);
    }
}

// The bytes of a table: MSB first, 5-bit lengths, each table byte-aligned.
TEST(HuffmanTableSet, TableBitLayout)
{
    CHuffmanEncodeTable table;
    table.escape = {0b101, 3};
    table.codes[0] = {1, 1};
    std::vector<uint8_t> bytes(64);
    uint8_t* cursor = bytes.data();
    table.Write(cursor);
    // 00011 101 | 00001 1 00 | then 63 lengths of 0: 5 + 3 + 6 + 315 bits.
    ASSERT_EQ(cursor - bytes.data(), (5 + 3 + 6 + 63 * 5 + 7) / 8);
    EXPECT_EQ(bytes[0], 0b00011101);
    EXPECT_EQ(bytes[1], 0b00001100);
    EXPECT_EQ(bytes[2], 0);
    CHuffmanEncodeTable back;
    const uint8_t* read = bytes.data();
    ASSERT_TRUE(back.Read(read, bytes.data() + bytes.size()));
    EXPECT_EQ(back, table);
    EXPECT_EQ(read, cursor);
}

// A default plane-0 block with one thing broken.
struct CCorruptCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
};

void SetLength(std::vector<uint8_t>& b, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(length >> (8 * i));
}

class CorruptTableBlock : public ::testing::TestWithParam<CCorruptCase> {};

TEST_P(CorruptTableBlock, IsACorruptFile)
{
    std::vector<uint8_t> block = MakeDefaultTableSet(false).Serialize();
    GetParam().damage(block);
    auto e = Caught<CCheckException>([&] { LoadTableBlock(block.data(), block.size(), u"page.tif"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
    EXPECT_EQ(e->Param(0), NObj::CUnicodeString(u"page.tif"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptTableBlock,
    ::testing::Values(CCorruptCase{"Length167", [](auto& b) { SetLength(b, 167); }},
                      CCorruptCase{"Length689", [](auto& b) { b.resize(689); SetLength(b, 689); }},
                      CCorruptCase{"LongerThanTheData", [](auto& b) { SetLength(b, uint32_t(b.size() + 1)); }},
                      CCorruptCase{"CutShort", [](auto& b) { b.resize(200); SetLength(b, 200); }},
                      // The escape length field of T0 is the first 5 bits after the states.
                      CCorruptCase{"CodeLength17", [](auto& b) { b[8] = uint8_t((b[8] & 0x07) | (17 << 3)); }},
                      CCorruptCase{"NotPrefixFree",
                                   [](auto& b) {
                                       CHuffmanTableSet set = MakeDefaultTableSet(false);
                                       set.tables[1].codes[5] = set.tables[1].codes[6];
                                       set.tables[1].codes[5].length = 1;
                                       b = set.Serialize();
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
