// The facsimile coders on byte buffers: pages coded by libtiff decode to the
// pages drawn, own pages come back, and damaged data are reported.

#include "CCITTTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace CCITTTesting;

// ---- own T.6 pages ---------------------------------------------------------

struct CRoundTrip {
    int width;
    int height;
    // When the height is no multiple of this, the last strip is shorter: 40 lines at 3 a strip
    // give 13 strips of 3 and one of 1.
    int rowsPerStrip;
};

class CCITT4RoundTrip : public ::testing::TestWithParam<CRoundTrip> {};

// Codes a seeded page strip by strip, decodes each strip and compares the joined lines with the
// page, so a lost or repeated row at a strip border fails as much as a wrong stroke.
TEST_P(CCITT4RoundTrip, PackedLinesDecodeToTheSameLines)
{
    const CRoundTrip c = GetParam();
    // The seed comes from the case itself, so each run draws the same page: width 13 with 3 rows a
    // strip gives 13 * 31 + 3 = 406.
    const CPage page = RandomPage(c.width, c.height, unsigned(c.width * 31 + c.rowsPerStrip));
    const std::vector<TBytes> strips = EncodeG4(page, c.rowsPerStrip);
    // One unpacker serves all strips in turn; a strip whose first row still leaned on the last row
    // of the strip before would decode wrongly here.
    CCCITT4Unpacker unpacker(c.width, true, false);
    std::vector<TLine> lines;
    for (std::size_t s = 0; s < strips.size(); ++s) {
        // The coder stores no row count, so the last strip's is worked out: height 25 at 7 a strip
        // gives 7, 7, 7 and 25 - 21 = 4.
        const int rows = std::min<int>(c.rowsPerStrip, c.height - int(s) * c.rowsPerStrip);
        const CDecoded d = DecodeStrip(unpacker, strips[s], c.width, rows);
        ASSERT_FALSE(d.corrupt || d.cutOff) << "strip " << s;
        lines.insert(lines.end(), d.lines.begin(), d.lines.end());
    }
    EXPECT_EQ(lines, page.lines);
}

INSTANTIATE_TEST_SUITE_P(Pages, CCITT4RoundTrip,
                         ::testing::Values(CRoundTrip{1, 9, 4}, CRoundTrip{2, 17, 17}, CRoundTrip{13, 40, 3},
                                           CRoundTrip{1728, 60, 60}, CRoundTrip{2480, 25, 7},
                                           CRoundTrip{6000, 12, 5}, CRoundTrip{kMaxRLEWidth, 6, 2}));

TEST(CCITT4Packer, EveryStripEndsWithTheEndOfBlockOnAByteBoundary)
{
    const CPage page = RandomPage(100, 7, 5);
    for (const TBytes& strip : EncodeG4(page, 3)) {
        // EOL EOL is 000000000001000000000001, then 0 bits to the byte end.
        ASSERT_GE(strip.size(), 4u);
        // The last four bytes as one big-endian number: the 24 bits of the end of block and at
        // most 7 bits of padding make 31, so they fit into 32.
        const uint32_t tail = uint32_t(strip[strip.size() - 4]) << 24 | strip[strip.size() - 3] << 16 |
                              strip[strip.size() - 2] << 8 | strip.back();
        // The end of block closes with a 1 bit, so the zeros below the lowest set bit are just the
        // padding.
        const int pad = __builtin_ctz(tail);
        EXPECT_EQ((tail >> pad) & 0xFFFFFF, 0x001001u) << "padding " << pad;
        // Eight or more zeros would mean a whole needless byte after the boundary.
        EXPECT_LT(pad, 8);
    }
}

TEST(CCITT4Packer, TheFirstLineOfAStripIsCodedAgainstWhite)
{
    // The same line opening two strips gives the same bytes both times.
    const CPage page{50, {{{3, 20}}, {{3, 20}}, {{3, 20}}}};
    // Three lines at 2 a strip leave the third alone in strips[1]. Coded against the equal line
    // before it, it would be three V0 codes; against white its stroke needs a horizontal code, as
    // in the one-line page below.
    const std::vector<TBytes> strips = EncodeG4(page, 2);
    ASSERT_EQ(strips.size(), 2u);
    const std::vector<TBytes> single = EncodeG4(CPage{50, {{{3, 20}}}}, 1);
    EXPECT_EQ(strips[1], single[0]);
}

TEST(CCITT4Unpacker, EndOfBlockBeforeTheLastRowGivesWhiteRows)
{
    const CPage page{40, {{{1, 5}}, {{2, 39}}}};
    const TBytes strip = EncodeG4(page, 2)[0];
    CCCITT4Unpacker unpacker(40, true, false);
    // Five rows are asked of a strip that codes two. The end of block stands where the third row
    // would begin, and the rows from there on come back empty without an error.
    const CDecoded d = DecodeStrip(unpacker, strip, 40, 5);
    ASSERT_FALSE(d.corrupt || d.cutOff);
    EXPECT_EQ(d.lines, (std::vector<TLine>{{{1, 5}}, {{2, 39}}, {}, {}, {}}));
}

TEST(CCITT4Unpacker, ARowCutOffWaitsForItsDataAndIsDecodedAgain)
{
    const CPage page = RandomPage(300, 3, 9);
    const TBytes strip = EncodeG4(page, 3)[0];
    CCCITT4Unpacker unpacker(300, true, false);
    std::vector<TRLEWord> line(RLELineBytes(300) / 4);
    const auto first = unpacker.DecodeRow(strip.data(), int(strip.size()), true, line.data());
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(LineOf(line.data()), page.lines[0]);
    // The second row, handed over a byte at a time until it is there whole.
    const int rest = int(strip.size()) - first.taken;
    bool decoded = false;
    for (int given = 0; given <= rest && !decoded; ++given) {
        // Every try starts at the same byte with a longer piece, so a try that ran out of data
        // must leave the first row intact as the reference line, or the later success would give
        // wrong strokes.
        decoded = unpacker.DecodeRow(strip.data() + first.taken, given, false, line.data()).ok;
        // Both shortage and damage return ok as false; only the failed flag tells them apart, and
        // it must stay clear while data are merely short.
        EXPECT_FALSE(unpacker.failed) << given;
    }
    ASSERT_TRUE(decoded);
    EXPECT_EQ(LineOf(line.data()), page.lines[1]);
}

// ---- pages coded by libtiff ------------------------------------------------

std::vector<TLine> DecodeFixture(const CFixture& x)
{
    std::vector<TLine> lines;
    // Bit 0 of the T4Options field marks two-dimensional T.4 coding. For compression 2 this
    // unpacker stays idle, as DecodeMH makes its own for each strip.
    CCCITT4Unpacker unpacker(x.width, x.compression == 4, (x.t4Options & 1) != 0);
    for (std::size_t s = 0; s < x.strips.size(); ++s) {
        const int rows = std::min(x.rowsPerStrip, x.height - int(s) * x.rowsPerStrip);
        const CDecoded d = x.compression == 2 ? DecodeMH(x.strips[s], x.width, rows)
                                              : DecodeStrip(unpacker, x.strips[s], x.width, rows);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and need a void
        // function. After a failure the joined lines are too few, which the callers' comparisons
        // also show.
        EXPECT_FALSE(d.corrupt || d.cutOff) << "strip " << s;
        lines.insert(lines.end(), d.lines.begin(), d.lines.end());
    }
    return lines;
}

class CCITTLibtiffPages : public ::testing::TestWithParam<CLibtiffCase> {};

TEST_P(CCITTLibtiffPages, DecodeToThePageDrawn)
{
    const CLibtiffCase c = GetParam();
    const CFixture x = ReadFixture(c.fixture);
    // The fixture's own fields are held against the table first, so a mixed-up file is told from a
    // decoding error.
    ASSERT_EQ(x.compression, c.compression);
    ASSERT_EQ(x.fillOrder, c.fillOrder);
    const CPage expected = ExpectedPage(c);
    ASSERT_EQ(x.width, expected.width);
    ASSERT_EQ(x.height, int(expected.lines.size()));
    const std::vector<TLine> lines = DecodeFixture(x);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same row.
    ASSERT_EQ(lines.size(), expected.lines.size());
    for (std::size_t y = 0; y < lines.size(); ++y)
        ASSERT_EQ(lines[y], expected.lines[y]) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CCITTLibtiffPages, ::testing::ValuesIn(kLibtiffCases));

// Own T.6 coding of libtiff's pages is libtiff's coding, byte for byte.
TEST(CCITT4Packer, CodesAPageAsLibtiffDoes)
{
    for (const char* name : {"scan1728_g4.tif", "scan1001_g4_r3.tif", "scan13_g4_r4.tif"}) {
        const CFixture x = ReadFixture(name);
        // The page is the decoded fixture, not the PBM; that the decoded lines are right is
        // checked by CCITTLibtiffPages.
        const CPage page{x.width, DecodeFixture(x)};
        // Strips compare whole, so the mode choices, the end of block and the padding must all
        // agree, as must the division into strips.
        EXPECT_EQ(EncodeG4(page, x.rowsPerStrip), x.strips) << name;
    }
}

// ---- damaged data ----------------------------------------------------------

// Bits written as text, for hand-made rows.
TBytes Bits(const std::string& text)
{
    TBytes b;
    int n = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            continue;
        // A new zero byte starts at every eighth digit, so the last byte is padded with 0 bits;
        // spaces don't count.
        if (n % 8 == 0)
            b.push_back(0);
        // The first digit goes to the highest bit: "001 00111" becomes the single byte 0x27.
        if (c == '1')
            b.back() |= uint8_t(0x80 >> (n % 8));
        ++n;
    }
    return b;
}

struct CRowCase {
    const char* name;
    int width;
    bool group4;
    // With this set, the bit after each EOL tells the row's coding: 1 for one-dimensional, 0 for
    // coded against the row above. There "0 011 011 1" moves both edges of the stroke 0 to 2 right
    // by one, giving 1 to 3.
    bool twoDimensional;
    // Digits for Bits(). In "001 0111 11 001 00110101 10 1" the first pair is white 2, black 2,
    // the second white 0, black 3, so strokes 2 to 4 and 4 to 7 meet and must come out as the
    // single stroke 2 to 7.
    const char* bits;
    int rows;
    // The lines expected; empty with corrupt set.
    std::vector<TLine> lines;
    bool corrupt;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const CRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class CCITTRows : public ::testing::TestWithParam<CRowCase> {};

TEST_P(CCITTRows, DecodeOrAreReportedCorrupt)
{
    const CRowCase& c = GetParam();
    CCCITT4Unpacker unpacker(c.width, c.group4, c.twoDimensional);
    const CDecoded d = DecodeStrip(unpacker, Bits(c.bits), c.width, c.rows);
    EXPECT_EQ(d.corrupt, c.corrupt);
    // Holds for the corrupt rows too: damage must not pass for a lack of data, or a caller would
    // wait for more.
    EXPECT_FALSE(d.cutOff);
    if (!c.corrupt) {
        EXPECT_EQ(d.lines, c.lines);
    }
}

// White 10 is 00111, black 2 is 11, white 8 is 10011, white 0 is 00110101;
// EOL 000000000001; modes V0 1, VR1 011, VL1 010, H 001, P 0001.
INSTANTIATE_TEST_SUITE_P(
    HandMade, CCITTRows,
    ::testing::Values(
        CRowCase{"G3FirstRowWithoutEol", 10, false, false, "00111", 1, {{}}, false},
        CRowCase{"G3RowsWithEols", 10, false, false, "000000000001 00111 000000000001 00110101 11 10011", 2,
                 {{}, {{0, 2}}}, false},
        CRowCase{"G3EolWithFillZeros", 10, false, false,
                 "00111 0000000000000000000000000001 00110101 11 10011", 2, {{}, {{0, 2}}}, false},
        CRowCase{"G3LaterRowWithoutEol", 10, false, false, "00111 0000000001 00111", 2, {}, true},
        CRowCase{"G3TwoDimensionalRowsByTag", 10, false, true,
                 "000000000001 1 00110101 11 10011 000000000001 0 011 011 1", 2, {{{0, 2}}, {{1, 3}}}, false},
        CRowCase{"G3EolInsideARow", 10, false, false, "000000000001 0111 000000000001", 1, {}, true},
        CRowCase{"G3RunBeyondTheRow", 10, false, false, "000000000001 10100 11", 1, {}, true}, // white 9, black 2
        CRowCase{"G3RunLongerThanTheRow", 10, false, false, "000000000001 01000", 1, {}, true}, // white 11
        CRowCase{"G4VerticalBeforeTheRowStart", 10, true, false, "001 00110101 0000100 0000010", 2, {}, true},
        CRowCase{"G4PassToTheEnd", 10, true, false, "0001", 1, {{}}, false},
        CRowCase{"G4ExtensionCode", 10, true, false, "0000001 111", 1, {}, true},
        CRowCase{"G4SevenZerosThatAreNoEndOfBlock", 10, true, false, "0000000 1 000000000000000000000000", 1, {},
                 true},
        CRowCase{"G4HorizontalRunPastTheRow", 10, true, false, "001 00111 0011", 1, {}, true},
        CRowCase{"G4ZeroWhiteRunBetweenBlackRunsJoinsThem", 10, true, false,
                 "001 0111 11 001 00110101 10 1", 1, {{{2, 7}}}, false}));

TEST(CCITTRows, G4DataEndingInsideARowAreCutOffNotDamaged)
{
    CCCITT4Unpacker unpacker(10, true, false);
    // The horizontal code and white 10 fill exactly one byte, so the black run is missing
    // altogether and no padding zeros can be taken for part of its code.
    const CDecoded d = DecodeStrip(unpacker, Bits("001 00111"), 10, 1);
    EXPECT_TRUE(d.cutOff);
    EXPECT_FALSE(d.corrupt);
}

// ---- modified Huffman --------------------------------------------------------

TEST(CCITT3Unpacker, AllWhiteRowOf1728)
{
    // The 9 bits of make-up 1728 and the 8 of terminating 0 leave 7 zeros of padding in the third
    // byte.
    const CDecoded d = DecodeMH({0x4D, 0x9A, 0x80}, 1728, 1);
    ASSERT_FALSE(d.corrupt || d.cutOff);
    EXPECT_EQ(d.lines, (std::vector<TLine>{{}}));
}

TEST(CCITT3Unpacker, RowsStartOnByteBoundaries)
{
    // White 2 (0111) black 8 (000101), padded; white 10 (00111), padded.
    const CDecoded d = DecodeMH(Bits("0111 000101 000000 00111 000"), 10, 2, 1);
    // The data arrive one byte more at a time, so the first row, 10 bits and 6 of padding, is
    // split between calls. Were the padding not skipped, its zeros would be read as the start of
    // the second row.
    ASSERT_FALSE(d.corrupt || d.cutOff);
    EXPECT_EQ(d.lines, (std::vector<TLine>{{{2, 10}}, {}}));
}

TEST(CCITT3Unpacker, RunsBeyondTheRowAreCorrupt)
{
    // White 8 (10011), then black 3 (10) in a row of 10.
    EXPECT_TRUE(DecodeMH(Bits("10011 10 0"), 10, 1).corrupt);
    // An EOL is no code of a row.
    EXPECT_TRUE(DecodeMH(Bits("000000000001 0000"), 10, 1).corrupt);
}

TEST(CCITT3Unpacker, ARowCutOffWaits)
{
    // White 2 is whole, but only four of the six bits of black 8 (000101) are there. DecodeMH
    // calls this cut off once all bytes are given and a call neither takes nor produces anything.
    const CDecoded d = DecodeMH(Bits("0111 0001"), 10, 1);
    EXPECT_TRUE(d.cutOff);
    EXPECT_FALSE(d.corrupt);
}

} // namespace
