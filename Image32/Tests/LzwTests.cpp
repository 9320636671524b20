// LZW strips: libtiff's strips decode to libtiff's pixels, and broken code
// streams are refused.

#include "LzwDeflateFixtures.h"

#include "TiffLzw.h"

#include <gtest/gtest.h>

#include <memory>

using ImageTesting::TBytes;
using namespace LzwDeflateFixtures;

namespace {

struct CFixtureCase {
    const char* file;
    const char* raw;
};

class LzwFixture : public ::testing::TestWithParam<CFixtureCase> {};

// Small rooms split strings across calls; small chunks stop codes at the
// 3-byte window.
TEST_P(LzwFixture, DecodesWhatLibtiffWrote)
{
    const CFixtureStrips f = ReadStrips(GetParam().file);
    const TBytes raw = ImageTesting::DataFile(GetParam().raw);
    ASSERT_GT(f.strips.size(), 0u);
    // The first pair passes a strip in one call. A chunk may not be smaller than 3: the decoder
    // takes nothing from fewer bytes until the data end, and DecodeStrip would repeat the same
    // call forever.
    for (auto [chunk, room] : {std::pair{1 << 20, 1 << 20}, {4, 7}, {5, 1}}) {
        TBytes all;
        for (const TBytes& strip : f.strips) {
            // A strip is a code stream of its own, so it gets a decoder with a fresh table.
            CLzwDecoder decoder;
            const CDecoded d = DecodeStrip(decoder, strip, chunk, room);
            ASSERT_TRUE(d.ok);
            // The end code lies in the last byte of the strip, so no input may be left over.
            EXPECT_EQ(d.taken, int(strip.size()));
            all.insert(all.end(), d.bytes.begin(), d.bytes.end());
        }
        EXPECT_EQ(all, raw) << chunk << " " << room;
    }
}

INSTANTIATE_TEST_SUITE_P(Tiffcp, LzwFixture,
                         ::testing::Values(CFixtureCase{"grey8_lzw.tif", "grey8.raw"},
                                           CFixtureCase{"rgb8_lzw.tif", "rgb8.raw"},
                                           CFixtureCase{"noise_lzw.tif", "noise.raw"}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

// Codes packed most significant bit first, each as wide as the decoder reads
// it: 9 bits from a clear, one more at 512, 1024 and 2048 table entries.
TBytes Codes(const std::vector<int>& codes)
{
    TBytes b;
    uint64_t acc = 0;
    // 258 is the first free code, after 256 for clear and 257 for the end.
    int bits = 0, next = 258, width = 9;
    for (int code : codes) {
        // 254 codes after a clear bring next to 512, so the following code is the first of 10
        // bits. After 3838 codes next is 4096 and the width would be 13.
        while ((1 << width) <= next)
            ++width;
        // At most 7 bits wait here between codes. Bits already written stay above them and are cut
        // off by the cast to a byte.
        acc = acc << width | unsigned(code);
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            b.push_back(uint8_t(acc >> bits));
        }
        // The clear code itself is still written in the old width; the reset applies from the next
        // code on.
        if (code == 256) {
            next = 258;
            width = 9;
        } else if (code != 257) {
            ++next;
        }
    }
    // The last byte is filled with zero bits: 27 bits give three bytes and a fourth with 3 bits at
    // its top.
    if (bits > 0)
        b.push_back(uint8_t(acc << (8 - bits)));
    return b;
}

// The expected bytes are compared when ok is true; what a broken stream yields before its fault is
// left open.
struct CCodeCase {
    const char* name;
    std::vector<int> codes;
    bool ok;
    std::vector<int> expected;
};

class LzwCodes : public ::testing::TestWithParam<CCodeCase> {};

TEST_P(LzwCodes, Decode)
{
    const CCodeCase& c = GetParam();
    CLzwDecoder decoder;
    // The room of 65536 bytes is far above the longest output, 3838 bytes, so no string is split
    // here.
    const CDecoded d = DecodeStrip(decoder, Codes(c.codes), 1 << 20, 1 << 16);
    EXPECT_EQ(d.ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(d.bytes, TBytes(c.expected.begin(), c.expected.end()));
    }
}

std::vector<int> Repeated(std::vector<int> head, int code, int count, std::vector<int> tail)
{
    head.insert(head.end(), count, code);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// In EntriesFromEarlierCodes 258 is "ab" and 259 is "b" plus the first byte of 258, so "ba". In
// CodeBeyondTheTable only 258 is being built when 260 arrives. In TableFullThenCleared the 3837
// codes bring the count to 4095, so the clear still fits into 12 bits.
const CCodeCase kCodeCases[] = {
    {"Literals", {256, 'a', 'b', 257}, true, {'a', 'b'}},
    // 258 is "a" plus the first byte of the next string: itself.
    {"EntryStillBeingBuilt", {256, 'a', 258, 257}, true, {'a', 'a', 'a'}},
    {"EntriesFromEarlierCodes", {256, 'a', 'b', 258, 259, 257}, true, {'a', 'b', 'a', 'b', 'b', 'a'}},
    {"ClearInTheMiddle", {256, 'a', 'b', 256, 'c', 258, 257}, true, {'a', 'b', 'c', 'c', 'c'}},
    {"CodeBeyondTheTable", {256, 'a', 260, 257}, false, {}},
    {"CodeOfAClearedEntry", {256, 'a', 'b', 256, 259, 257}, false, {}},
    // 3838 codes fill the table; the next code would need 13 bits.
    {"TableFullWithoutAClear", Repeated({256}, 'a', 3838, {257}), false, {}},
    {"TableFullThenCleared", Repeated({256}, 'a', 3837, {256, 'b', 257}), true, Repeated({}, 'a', 3837, {'b'})},
};

INSTANTIATE_TEST_SUITE_P(Streams, LzwCodes, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LzwDecoder, EndOfInformationInsideAByteSkipsToTheNextByte)
{
    // 27 bits of codes, then bytes that belong to what follows the strip.
    TBytes data = Codes({256, 'a', 257});
    ASSERT_EQ(data.size(), 4u);
    data.insert(data.end(), {0xAA, 0xBB, 0xCC});
    CLzwDecoder decoder;
    uint8_t out[8];
    int taken = 0, produced = 0;
    // The codes end after 3 bits of the fourth byte. Its other 5 bits count as taken, and 0xAA
    // must stay for the next reader.
    ASSERT_TRUE(decoder.Decode(data.data(), int(data.size()), false, out, 8, taken, produced));
    EXPECT_TRUE(decoder.EndOfInformation());
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(produced, 1);
}

TEST(LzwDecoder, WaitsForThreeBytesUnlessTheDataEnd)
{
    const TBytes data = Codes({256, 'a', 257});
    CLzwDecoder decoder;
    uint8_t out[8];
    int taken = 0, produced = 0;
    // Too little input is not an error: the call succeeds and takes nothing, and the caller offers
    // the same bytes again with more behind them.
    ASSERT_TRUE(decoder.Decode(data.data(), 2, false, out, 8, taken, produced));
    EXPECT_EQ(taken, 0);
    // The end code starts in the third byte, where just two bytes are left, so it can be read only
    // because the call says that the data end here.
    ASSERT_TRUE(decoder.Decode(data.data(), 4, true, out, 8, taken, produced));
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(produced, 1);
    EXPECT_TRUE(decoder.EndOfInformation());
}

// A byte given back comes again, from the middle of its string too.
TEST(LzwDecoder, GivesBackTheLastBytes)
{
    const TBytes data = Codes({256, 'a', 'b', 258});
    CLzwDecoder decoder;
    uint8_t out[8];
    int taken = 0, produced = 0;
    // Room for 3 bytes stops the decoder inside 258, which stands for "ab": its "b" is still owed
    // when the byte before it is given back.
    ASSERT_TRUE(decoder.Decode(data.data(), int(data.size()), true, out, 3, taken, produced));
    EXPECT_EQ(TBytes(out, out + produced), TBytes({'a', 'b', 'a'}));
    ASSERT_TRUE(decoder.GiveBack(1));
    // The pointer and the length are computed from taken before the call overwrites it.
    ASSERT_TRUE(decoder.Decode(data.data() + taken, int(data.size()) - taken, true, out, 8, taken, produced));
    EXPECT_EQ(TBytes(out, out + produced), TBytes({'a', 'b'}));
    // The last call delivered two bytes; asking for three back is refused.
    EXPECT_FALSE(decoder.GiveBack(3));
}

} // namespace
