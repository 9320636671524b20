// Run-length line functions: the line transforms, merges, checks and the
// conversions from and to rows of 1-bit pixels.

#include "RLELines.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

using NObj::CInternalError;
using NObj::Testing::Caught;

namespace {

using TStrokes = std::vector<std::pair<int, int>>;
using TWords = std::vector<TRLEWord>;

// Turns {start, end} pairs into one encoded line, with the terminator appended here. Neither order
// nor range is checked, so that the RLECheck cases can also build lines that must be refused.
TWords Line(const TStrokes& strokes)
{
    TWords w;
    for (auto [s, e] : strokes)
        w.push_back(MakeStroke(s, e));
    w.push_back(kRLETerminator);
    return w;
}

// Joins several encoded lines into one buffer. An inner {} is a line without strokes and still
// costs one word, its terminator: Lines({{}, {}}) is two words.
TWords Lines(std::initializer_list<TStrokes> lines)
{
    TWords w;
    for (const TStrokes& l : lines) {
        const TWords one = Line(l);
        w.insert(w.end(), one.begin(), one.end());
    }
    return w;
}

// Cuts a result buffer at the end pointer a function returned, so one comparison covers both the
// words written and the returned pointer. The pointer must lie within this same buffer.
TWords Upto(const TWords& buffer, const TRLEWord* end)
{
    return TWords(static_cast<const TRLEWord*>(buffer.data()), end);
}

struct TransformCase {
    const char* name;
    TWords input;
    // A plain function pointer, so the case lambdas must capture nothing. Each fixes its own
    // width, limit or shift and leaves open the two pointers and the line count.
    TRLEWord* (*apply)(const TRLEWord* src, TRLEWord* dst, int count);
    TWords expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping the bytes of the struct.
void PrintTo(const TransformCase& c, std::ostream* os)
{
    *os << c.name;
}

class RLETransform : public ::testing::TestWithParam<TransformCase> {};

TEST_P(RLETransform, GivesTheExpectedLines)
{
    const TransformCase& c = GetParam();
    // The line count is taken from the input's terminators, so a case does not have to state it.
    int count = 0;
    CountRLELines(c.input.data(), c.input.data() + c.input.size(), count);
    // Inverting can add one stroke per line, so a line of k + 1 words may become k + 2. Twice the
    // input covers that even for an empty line, which goes from one word to two. The filler makes
    // words left unwritten stand out in a failure.
    TWords out(c.input.size() * 2 + 4, 0xDEADBEEF);
    EXPECT_EQ(Upto(out, c.apply(c.input.data(), out.data(), count)), c.expected);
}

TEST_P(RLETransform, WorksOverItsOwnInputWhenItDoesNotGrow)
{
    const TransformCase& c = GetParam();
    // Compares total sizes, not line by line. InvertInner goes from 5 words to 6 and is skipped,
    // while InvertFull goes from 2 to 1 and runs. A new case whose first line grows while a later
    // one shrinks would still run in place.
    if (c.expected.size() > c.input.size())
        GTEST_SKIP() << "grows";
    int count = 0;
    CountRLELines(c.input.data(), c.input.data() + c.input.size(), count);
    // The transform overwrites its source, so it works on a copy and the shared case stays intact
    // for the other test.
    TWords buffer = c.input;
    EXPECT_EQ(Upto(buffer, c.apply(buffer.data(), buffer.data(), count)), c.expected);
}

// Strokes are half open. ClipSkipsAndCuts keeps columns 2 to 10 and moves them by -2: {0, 2} ends
// where the window starts and goes, {8, 12} is cut to {8, 10} and becomes {6, 8}. The filter limit
// is exclusive, so with 2 a stroke of length 2 goes and one of 3 stays. The gap limit is
// inclusive: with 2, the gap from 2 to 4 closes and that from 5 to 8 stays. Mirroring maps {s, e}
// to {width - e, width - s} and reverses the order, so an odd count has a middle stroke without a
// partner.
const TransformCase kTransforms[] = {
    {"InvertEmpty", Lines({{}}), [](auto s, auto d, int n) { return InvertRLELines(s, d, 10, n); }, Lines({{{0, 10}}})},
    {"InvertFull", Lines({{{0, 10}}}), [](auto s, auto d, int n) { return InvertRLELines(s, d, 10, n); }, Lines({{}})},
    {"InvertInner", Lines({{{2, 4}, {6, 7}}, {{0, 3}}}),
     [](auto s, auto d, int n) { return InvertRLELines(s, d, 10, n); }, Lines({{{0, 2}, {4, 6}, {7, 10}}, {{3, 10}}})},
    {"Clip", Lines({{{2, 9}}}), [](auto s, auto d, int n) { return ClipRLELines(s, 4, 6, d, -4, n); },
     Lines({{{0, 2}}})},
    {"ClipSkipsAndCuts", Lines({{{0, 2}, {3, 5}, {6, 7}, {8, 12}, {13, 14}}}),
     [](auto s, auto d, int n) { return ClipRLELines(s, 2, 10, d, -2, n); }, Lines({{{1, 3}, {4, 5}, {6, 8}}})},
    {"ClipToNothing", Lines({{{0, 5}}, {}}), [](auto s, auto d, int n) { return ClipRLELines(s, 3, 3, d, 0, n); },
     Lines({{}, {}})},
    {"Shift", Lines({{{0, 2}, {5, 9}}, {}}), [](auto s, auto d, int n) { return ShiftRLELines(s, d, 3, n); },
     Lines({{{3, 5}, {8, 12}}, {}})},
    {"ShiftBack", Lines({{{4, 6}}}), [](auto s, auto d, int n) { return ShiftRLELines(s, d, -4, n); },
     Lines({{{0, 2}}})},
    {"Copy", Lines({{{1, 2}}, {}, {{0, 3}}}), [](auto s, auto d, int n) { return CopyRLELines(s, d, n); },
     Lines({{{1, 2}}, {}, {{0, 3}}})},
    {"FilterKeepsLongerOnly", Lines({{{0, 2}, {4, 7}, {9, 10}}}),
     [](auto s, auto d, int n) { return FilterRLEStrokes(s, d, 2, n); }, Lines({{{4, 7}}})},
    {"FillGaps", Lines({{{0, 2}, {4, 5}, {8, 9}}}), [](auto s, auto d, int n) { return FillRLEGaps(s, d, 2, n); },
     Lines({{{0, 5}, {8, 9}}})},
    {"FillGapsJoinsAll", Lines({{{0, 1}, {2, 3}, {4, 5}}, {}}),
     [](auto s, auto d, int n) { return FillRLEGaps(s, d, 1, n); }, Lines({{{0, 5}}, {}})},
    {"Mirror", Lines({{{0, 2}, {5, 9}}, {{3, 4}}, {}}), [](auto s, auto d, int n) { return MirrorRLELines(s, d, 10, n); },
     Lines({{{1, 5}, {8, 10}}, {{6, 7}}, {}})},
    {"MirrorOddStrokeCount", Lines({{{0, 1}, {2, 3}, {4, 5}}}),
     [](auto s, auto d, int n) { return MirrorRLELines(s, d, 6, n); }, Lines({{{1, 2}, {3, 4}, {5, 6}}})},
};

// The case name becomes the suffix of the test name, so it must be unique in the table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(RLE, RLETransform, ::testing::ValuesIn(kTransforms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RLETransformOverlap, MirrorWritesBelowItsInput)
{
    // The output starts one word below the input, as in a pipe's chain.
    TWords buffer = {0};
    // The first line is read from words 1 to 3 and written to words 0 to 2, so source and result
    // overlap within a single line while its strokes are being reversed. The result is five words
    // long; the sixth word of the buffer is left over and Upto drops it.
    const TWords line = Lines({{{0, 2}, {5, 9}}, {{3, 4}}});
    buffer.insert(buffer.end(), line.begin(), line.end());
    TRLEWord* end = MirrorRLELines(buffer.data() + 1, buffer.data(), 10, 2);
    EXPECT_EQ(Upto(buffer, end), Lines({{{1, 5}, {8, 10}}, {{6, 7}}}));
}

struct MergeCase {
    const char* name;
    TStrokes a, b;
    // Expected intersection, union and exclusive or of a and b, in that order.
    TStrokes both, either, one;
};

class RLEMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(RLEMerge, IntersectUniteAndXor)
{
    const MergeCase& c = GetParam();
    const TWords a = Line(c.a), b = Line(c.b);
    // A merge of m and n strokes has at most m + n strokes and a terminator, and the two inputs
    // already hold m + n + 2 words. The buffer is reused by each operation, so a result must be
    // compared before the next call. In the loop below the merge runs while the arguments are
    // evaluated, hence before the check reads the buffer.
    TWords out(a.size() + b.size() + 2);
    EXPECT_EQ(Upto(out, IntersectRLELines(a.data(), b.data(), out.data())), Line(c.both));
    EXPECT_EQ(Upto(out, UniteRLELines(a.data(), b.data(), out.data())), Line(c.either));
    EXPECT_EQ(Upto(out, XorRLELines(a.data(), b.data(), out.data())), Line(c.one));
    // Every result is a valid line.
    for (auto f : {IntersectRLELines, UniteRLELines, XorRLELines})
        EXPECT_TRUE(CheckRLEImage(out.data(), 100, 1, f(a.data(), b.data(), out.data()) - out.data()));
}

// Touching shares no pixel, as column 5 belongs to the second stroke alone, so the intersection is
// empty. Union and exclusive or must still join the pair into {0, 8}, because two strokes that
// meet are not a valid line. Bridged does the same at both ends of a stroke: {3, 6} exactly fills
// the gap and three strokes become one.
INSTANTIATE_TEST_SUITE_P(
    RLE, RLEMerge,
    ::testing::Values(MergeCase{"Touching", {{0, 5}}, {{5, 8}}, {}, {{0, 8}}, {{0, 8}}},
                      MergeCase{"Overlapping", {{0, 6}}, {{4, 9}}, {{4, 6}}, {{0, 9}}, {{0, 4}, {6, 9}}},
                      MergeCase{"Equal", {{2, 4}, {6, 8}}, {{2, 4}, {6, 8}}, {{2, 4}, {6, 8}}, {{2, 4}, {6, 8}}, {}},
                      MergeCase{"Inside", {{0, 10}}, {{3, 4}}, {{3, 4}}, {{0, 10}}, {{0, 3}, {4, 10}}},
                      MergeCase{"OneEmpty", {}, {{1, 2}, {4, 5}}, {}, {{1, 2}, {4, 5}}, {{1, 2}, {4, 5}}},
                      MergeCase{"BothEmpty", {}, {}, {}, {}, {}},
                      MergeCase{"Bridged", {{0, 3}, {6, 9}}, {{3, 6}}, {}, {{0, 9}}, {{0, 9}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    TWords data;
    int width, height;
    bool valid;
};

class RLECheck : public ::testing::TestWithParam<CheckCase> {};

// The size passed is the number of words, not bytes, and bounds the search for terminators.
TEST_P(RLECheck, AcceptsOnlyValidImages)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(CheckRLEImage(c.data.data(), c.width, c.height, static_cast<long long>(c.data.size())), c.valid);
}

// Valid marks the limits: a gap of one pixel between strokes is enough, and a stroke may end at
// the width itself. TouchingStrokes has no gap, and EndBeyondWidth ends at 9 in a width of 8.
// Width32767 carries a well-formed line, so the width alone causes the refusal.
// FewerLinesThanHeight has one terminator where two rows are claimed.
INSTANTIATE_TEST_SUITE_P(
    RLE, RLECheck,
    ::testing::Values(CheckCase{"Valid", Lines({{{0, 2}, {3, 8}}, {}}), 8, 2, true},
                      CheckCase{"Width32766", Lines({{{0, 32766}}}), 32766, 1, true},
                      CheckCase{"Width32767", Lines({{{0, 2}}}), 32767, 1, false},
                      CheckCase{"WidthZero", Lines({{}}), 0, 1, false},
                      CheckCase{"HeightZero", Lines({{}}), 8, 0, false},
                      CheckCase{"EmptyStroke", Lines({{{3, 3}}}), 8, 1, false},
                      CheckCase{"TouchingStrokes", Lines({{{0, 2}, {2, 4}}}), 8, 1, false},
                      CheckCase{"Decreasing", Lines({{{4, 6}, {0, 2}}}), 8, 1, false},
                      CheckCase{"EndBeyondWidth", Lines({{{0, 9}}}), 8, 1, false},
                      CheckCase{"BadTerminator", TWords{MakeStroke(0x7FFF, 0xFFFE)}, 8, 1, false},
                      CheckCase{"FewerLinesThanHeight", Lines({{{0, 2}}}), 8, 2, false},
                      CheckCase{"NoTerminatorInTheData", TWords{MakeStroke(0, 2), MakeStroke(3, 4)}, 8, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RLELines, SkipAndCount)
{
    // Six words: a stroke and its terminator, a lone terminator, then two strokes and a
    // terminator. The third line therefore starts at word 3.
    const TWords w = Lines({{{0, 2}}, {}, {{1, 3}, {5, 6}}});
    const TRLEWord* begin = w.data();
    const TRLEWord* end = begin + w.size();
    // Skipping zero or fewer lines stays in place. Skipping exactly the lines present gives the
    // end, and one more gives null, so callers can tell the end of the data from a shortage.
    EXPECT_EQ(SkipRLELines(begin, end, 0), begin);
    EXPECT_EQ(SkipRLELines(begin, end, -1), begin);
    EXPECT_EQ(SkipRLELines(begin, end, 2), begin + 3);
    EXPECT_EQ(SkipRLELines(begin, end, 3), end);
    EXPECT_EQ(SkipRLELines(begin, end, 4), nullptr);

    // Counting returns the position after the last complete line. With the final word cut off, the
    // third line has no terminator and is not counted. A range without a terminator, or with its
    // end before its start, gives zero and the start. The -1 shows whether count was written.
    int count = -1;
    EXPECT_EQ(CountRLELines(begin, end - 1, count), begin + 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CountRLELines(begin, begin + 1, count), begin);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(CountRLELines(end, begin, count), end);
    EXPECT_EQ(count, 0);
}

// The many-words-at-a-time forms against one word at a time: counts of
// every prefix, and shifts of every number of lines, apart and over their
// own input a few words further on.
TEST(RLELines, BlockCountAndShiftAgreeWithPlainLoops)
{
    // The fixed seed gives the same lines on each run, so a reported size or line number can be
    // reproduced.
    std::mt19937 rng(11);
    TWords w;
    for (int y = 0; y < 40; ++y) {
        TStrokes strokes;
        // Starts lie 5 columns apart and strokes are 1 to 3 long, so at least 2 columns stay free
        // between them. A count of zero gives a line with just a terminator.
        for (int x = static_cast<int>(rng() % 3), n = static_cast<int>(rng() % 7); n > 0 && x + 3 < 200; --n, x += 5)
            strokes.push_back({x, x + 1 + static_cast<int>(rng() % 3)});
        const TWords one = Line(strokes);
        w.insert(w.end(), one.begin(), one.end());
    }
    // Prefixes from zero words up end at each possible remainder of a block, and often in the
    // middle of a line, where the unfinished line must not count.
    for (std::size_t size = 0; size <= w.size(); ++size) {
        int count = -1, plain = 0;
        for (std::size_t i = 0; i < size; ++i)
            plain += w[i] == kRLETerminator;
        CountRLELines(w.data(), w.data() + size, count);
        ASSERT_EQ(count, plain) << size;
    }
    int lines = 0;
    CountRLELines(w.data(), w.data() + w.size(), lines);
    for (int n = 0; n <= lines; ++n) {
        TWords expected(w.size() + 8, 0xDEADBEEF);
        const TRLEWord* end = SkipRLELines(w.data(), w.data() + w.size(), n);
        // The overload without an end pointer supplies the reference. The call is evaluated before
        // resize, which then trims the buffer to the words written.
        expected.resize(static_cast<std::size_t>(ShiftRLELines(w.data(), expected.data(), 7, n) - expected.data()));
        TWords apart(w.size() + 8, 0xDEADBEEF);
        ASSERT_EQ(Upto(apart, ShiftRLELines(w.data(), end, apart.data(), 7, n)), expected) << n;
        // Output word i lands on input word i - gap, which a forward pass has already read. Small
        // gaps make a block's output overlap the block just loaded, and gap 0 writes exactly over
        // its source.
        for (int gap : {0, 1, 3, 5}) {
            TWords buffer(static_cast<std::size_t>(gap), 0);
            buffer.insert(buffer.end(), w.begin(), w.end());
            // The end pointer found in w is carried over to the shifted copy as an offset.
            const TRLEWord* after = ShiftRLELines(buffer.data() + gap, buffer.data() + gap + (end - w.data()),
                                                  buffer.data(), 7, n);
            ASSERT_EQ(Upto(buffer, after), expected) << n << " " << gap;
        }
    }
}

struct BitsCase {
    const char* name;
    int width;
    // True when a set bit is a black pixel. The strokes describe black pixels in either case.
    bool blackIsOne;
    // Rows start at multiples of this many bytes.
    int rowAlignment;
    std::vector<uint8_t> bits;
    TWords lines;
};

// The plain tests below use this suite name too. They stay separate because the parameterised
// suite is registered with its prefix, as RLE/RLEBits.
class RLEBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(RLEBits, ToLines)
{
    const BitsCase& c = GetParam();
    // The row count follows from the data: a width of 10 needs 2 bytes, alignment 4 rounds that up
    // to 4, and 8 bytes make 2 rows.
    const int rows = static_cast<int>(c.bits.size()) / ((BitmapRowBytes(c.width) + c.rowAlignment - 1) / c.rowAlignment * c.rowAlignment);
    // RLELineBytes counts bytes and a word has 4, hence the division.
    TWords out(rows * RLELineBytes(c.width) / 4);
    EXPECT_EQ(Upto(out, BitmapToRLELines(c.bits.data(), c.width, out.data(), c.blackIsOne, c.rowAlignment, rows)),
              c.lines);
}

// The highest bit is the leftmost pixel. At width 9 the second byte holds one pixel in its top bit
// and seven padding bits: 0x80 is a stroke {8, 9}, while 0x7F is padding and gives none. With
// black as zero, a clear second byte still ends the stroke at 9. In RowsOfFourBytes the 0xFF bytes
// lie beyond the row's pixels and must leave no strokes.
INSTANTIATE_TEST_SUITE_P(
    RLE, RLEBits,
    ::testing::Values(
        BitsCase{"LastPixelOfNine", 9, true, 1, {0x00, 0x80}, Lines({{{8, 9}}})},
        BitsCase{"LastPixelOfNinePaddingSet", 9, true, 1, {0x00, 0xFF}, Lines({{{8, 9}}})},
        BitsCase{"PaddingOnlySet", 9, true, 1, {0x00, 0x7F}, Lines({{}})},
        BitsCase{"BlackIsZero", 9, false, 1, {0x7F, 0xFF}, Lines({{{0, 1}}})},
        BitsCase{"BlackIsZeroPaddingClear", 9, false, 1, {0xFF, 0x00}, Lines({{{8, 9}}})},
        BitsCase{"Alternating", 8, true, 1, {0xAA}, Lines({{{0, 1}, {2, 3}, {4, 5}, {6, 7}}})},
        BitsCase{"AcrossBytes", 16, true, 1, {0x0F, 0xF0}, Lines({{{4, 12}}})},
        BitsCase{"FullRow", 12, true, 1, {0xFF, 0xFF}, Lines({{{0, 12}}})},
        BitsCase{"RowsOfFourBytes", 10, true, 4, {0x80, 0x40, 0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF},
                 Lines({{{0, 1}, {9, 10}}, {{7, 8}}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RLEBits, LinesToBitsFillPaddingAndStrideWithWhite)
{
    const TWords lines = Lines({{{1, 3}, {8, 9}}, {}});
    // The pattern differs from both white bytes, so a byte the function fails to write is noticed.
    std::vector<uint8_t> bits(8, 0x55);
    EXPECT_EQ(RLELinesToBitmap(lines.data(), bits.data(), 9, true, 4, 2), lines.data() + lines.size());
    // Pixels 1 and 2 give 0x60 and pixel 8 gives 0x80. The other six bytes are alignment and an
    // empty row.
    EXPECT_EQ(bits, (std::vector<uint8_t>{0x60, 0x80, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(RLELinesToBitmap(lines.data(), bits.data(), 9, false, 1, 2), lines.data() + lines.size());
    // With alignment 1 a row takes 2 bytes, so just the first 4 are compared. They are the
    // complements of the pixel bytes above, with padding set because white is now one.
    EXPECT_EQ(std::vector<uint8_t>(bits.begin(), bits.begin() + 4), (std::vector<uint8_t>{0x9F, 0x7F, 0xFF, 0xFF}));
}

// Random rows with random padding survive the round trip, the padding coming
// back white, and every line made is valid.
TEST(RLEBits, RandomBitmapsRoundTrip)
{
    // The seed differs on each run and is put in the failure trace, so a failing run can be
    // repeated by setting it here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int width = 1; width <= 130; ++width) {
        for (int alignment : {1, 4}) {
            const bool blackIsOne = (random() & 1) != 0;
            const int rows = 1 + static_cast<int>(random() % 6);
            const int rowBytes = BitmapRowBytes(width);
            const int stride = (rowBytes + alignment - 1) / alignment * alignment;
            std::vector<uint8_t> bits(rows * stride);
            // Zero gives evenly mixed bits, one gives whole bytes of a single colour and so long
            // runs, and the other two values set about a quarter of the bits.
            const int density = static_cast<int>(random() % 4); // runs long and short
            for (uint8_t& b : bits)
                b = static_cast<uint8_t>(density == 0 ? random() : density == 1 ? (random() & 1 ? 0xFF : 0x00)
                                                                                 : random() & random());
            TWords lines(rows * RLELineBytes(width) / 4);
            TRLEWord* end = BitmapToRLELines(bits.data(), width, lines.data(), blackIsOne, alignment, rows);
            // Checks that RLELineBytes promised enough room for the lines actually written.
            ASSERT_LE(end - lines.data(), static_cast<long>(lines.size()));
            ASSERT_TRUE(CheckRLEImage(lines.data(), width, rows, end - lines.data())) << "width " << width;

            std::vector<uint8_t> back(bits.size(), 0x5A);
            EXPECT_EQ(RLELinesToBitmap(lines.data(), back.data(), width, blackIsOne, alignment, rows), end);
            const uint8_t white = blackIsOne ? 0x00 : 0xFF;
            for (int r = 0; r < rows; ++r)
                for (int i = 0; i < stride; ++i) {
                    // Pixels beyond the width come back white.
                    const int pixels = std::clamp(width - i * 8, 0, 8);
                    // Masks the bits of this byte that are pixels. At width 9, byte 1 has one
                    // pixel and 0xFF00 >> 1 leaves 0x80 in the low byte. Eight pixels give 0xFF,
                    // and a byte wholly beyond the width gives 0.
                    const uint8_t keep = static_cast<uint8_t>(0xFF00 >> pixels);
                    const uint8_t expected = static_cast<uint8_t>((bits[r * stride + i] & keep) | (white & ~keep));
                    ASSERT_EQ(back[r * stride + i], expected) << "width " << width << " row " << r << " byte " << i;
                }
        }
    }
}

TEST(RLEImageData, HoldsItsLinesAfterATerminator)
{
    CRLEImage image = CreateRLEImageData(5);
    EXPECT_EQ(image->RefCount(), 1);
    EXPECT_EQ(image->wordCount, 5);
    // The word before the first line is a terminator too, so a backward scan for the start of a
    // line also stops at the first one.
    EXPECT_EQ(image->Data()[-1], kRLETerminator);
    // Five words, exactly the size requested: a stroke and terminator, a lone terminator, a stroke
    // and terminator.
    const TWords w = Lines({{{0, 2}}, {}, {{1, 3}}});
    std::copy(w.begin(), w.end(), image->Data());
    image->width = 4;
    image->height = 2;
    // The length follows from the height, not from the allocation: two lines take 3 words, three
    // take 5. Words left after the last line do not make the image invalid.
    EXPECT_EQ(image.GetDataLength(), 3);
    EXPECT_TRUE(CheckRLEImage(*image));
    image->height = 3;
    EXPECT_EQ(image.GetDataLength(), 5);
    image->height = 4; // more lines than the data hold
    EXPECT_FALSE(CheckRLEImage(*image));
    EXPECT_TRUE(Caught<CInternalError>([&] { image.GetDataLength(); }));
}

TEST(RLEImageData, NullImageLengthIsAnInternalError)
{
    // A default-constructed handle has no image, and asking for its length must throw instead of
    // reading through null.
    CRLEImage image;
    EXPECT_TRUE(Caught<CInternalError>([&] { image.GetDataLength(); }));
}

} // namespace
