// Seeded mutations of valid strips: every damaged strip decodes to valid
// lines, is reported damaged, or waits for data that never come; nothing reads
// outside the strip or runs away (the sanitizer build checks the first).

#include "CCITTTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace CCITTTesting;

constexpr int kMutations = 4000;

bool ValidLines(const std::vector<TLine>& lines, int width)
{
    for (const TLine& line : lines) {
        int last = -1;
        for (auto [s, e] : line) {
            if (s <= last || e <= s || e > width)
                return false;
            last = e;
        }
    }
    return true;
}

TBytes Mutate(TBytes b, std::mt19937& rnd)
{
    const int edits = 1 + int(rnd() % 4);
    for (int k = 0; k < edits && !b.empty(); ++k) {
        const std::size_t at = rnd() % b.size();
        switch (rnd() % 6) {
        case 0: b[at] ^= uint8_t(1 << (rnd() % 8)); break;
        case 1: b[at] = uint8_t(rnd()); break;
        case 2: b[at] = 0; break;
        case 3: b.resize(at); break;
        case 4: b.insert(b.begin() + at, uint8_t(rnd())); break;
        default: b.erase(b.begin() + at); break;
        }
    }
    return b;
}

// Modified Huffman rows of a page: the runs of each row, padded to a byte.
TBytes EncodeMH(const CPage& page)
{
    TBytes out(page.lines.size() * (4 * page.width + 8));
    CCCITTBitWriter w;
    w.Begin(out.data());
    for (const TLine& line : page.lines) {
        int x = 0;
        for (auto [s, e] : line) {
            w.PutRun(kCCITTWhiteCodes, s - x);
            w.PutRun(kCCITTBlackCodes, e - s);
            x = e;
        }
        if (x < page.width || line.empty())
            w.PutRun(kCCITTWhiteCodes, page.width - x);
        w.Align();
    }
    out.resize(w.Written());
    return out;
}

struct CFuzzCase {
    const char* name;
    bool group4;
    bool twoDimensional;
    bool modifiedHuffman;
};

void PrintTo(const CFuzzCase& c, std::ostream* os)
{
    *os << c.name;
}

class CCITTFuzz : public ::testing::TestWithParam<CFuzzCase> {};

TEST_P(CCITTFuzz, DamagedStripsDecodeOrFail)
{
    const CFuzzCase c = GetParam();
    const int width = 237;
    const int rows = 12;
    const CPage page = RandomPage(width, rows, 77);
    TBytes strip;
    if (c.modifiedHuffman) {
        strip = EncodeMH(page);
    } else if (c.group4) {
        strip = EncodeG4(page, rows)[0];
    } else {
        // Rows of libtiff's T.4 coding of a small page, cut to the width.
        const std::string name = c.twoDimensional ? "scan13_g3_2d_fill_r30.tif" : "scan1001_g3_1d_fill_r40.tif";
        strip = ReadFixture(name).strips[0];
    }
    std::mt19937 rnd(1234);
    int decoded = 0, corrupt = 0, cutOff = 0;
    for (int m = 0; m < kMutations; ++m) {
        const TBytes damaged = Mutate(strip, rnd);
        CDecoded d;
        if (c.modifiedHuffman) {
            d = DecodeMH(damaged, width, rows, 1 + int(rnd() % 9));
        } else {
            const int w = c.group4 ? width : (c.twoDimensional ? 13 : 1001);
            CCCITT4Unpacker unpacker(w, c.group4, c.twoDimensional);
            d = DecodeStrip(unpacker, damaged, w, 30);
            ASSERT_TRUE(ValidLines(d.lines, w)) << "mutation " << m;
        }
        if (c.modifiedHuffman) {
            ASSERT_TRUE(ValidLines(d.lines, width)) << "mutation " << m;
        }
        (d.corrupt ? corrupt : d.cutOff ? cutOff : decoded) += 1;
    }
    // The mutations reach every outcome.
    EXPECT_GT(corrupt, 0);
    EXPECT_GT(decoded + cutOff, 0);
}

INSTANTIATE_TEST_SUITE_P(Strips, CCITTFuzz,
                         ::testing::Values(CFuzzCase{"G4", true, false, false}, CFuzzCase{"G3_1D", false, false, false},
                                           CFuzzCase{"G3_2D", false, true, false},
                                           CFuzzCase{"ModifiedHuffman", false, false, true}));

} // namespace
