// The huge run-length store: growth within its reservation and transposition.

#include "HugeRLEImage.h"
#include "ImageToolsMessages.h"

#include "Reports.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

using NObj::CCheckException;
using NObj::CInternalError;
using NObj::Testing::Caught;

namespace {

using TStrokes = std::vector<std::pair<int, int>>;

// A store holding the lines, with its index built.
CHugeRLEImagePtr Store(int width, const std::vector<TStrokes>& lines)
{
    // A line takes one word per stroke and one for its terminator, so an empty line still takes a
    // word. The lines {2, 3} and {} need 2 + 1 = 3 words, 12 bytes. At least one line is needed,
    // because the store refuses a size of 0.
    int words = 0;
    for (const TStrokes& line : lines)
        words += static_cast<int>(line.size()) + 1;
    // Sizes are in bytes, hence the factor 4. Initial and maximum size are equal, so the store is
    // exactly full once the lines are written.
    CHugeRLEImagePtr image(new CHugeRLEImage(4 * words, 4 * words));
    TRLEWord* p = image->Lines();
    for (const TStrokes& line : lines) {
        for (auto [s, e] : line)
            *p++ = MakeStroke(s, e);
        *p++ = kRLETerminator;
    }
    image->width = width;
    image->lineCount = static_cast<int>(lines.size());
    // The index comes last, when the words and the line count it depends on are in place.
    image->BuildLineIndex();
    return image;
}

std::vector<TStrokes> LinesOf(const CHugeRLEImage& image)
{
    std::vector<TStrokes> lines;
    for (int i = 0; i < image.lineCount; ++i) {
        TStrokes line;
        for (const TRLEWord* w = image.GetLine(i); *w != kRLETerminator; ++w)
            line.push_back({StrokeStart(*w), StrokeEnd(*w)});
        lines.push_back(line);
        // For the last line this asks for GetLine(lineCount), the position just behind the image,
        // so the index must have one entry more than there are lines. The distance is the strokes
        // plus the terminator: the lines follow each other without gaps.
        EXPECT_EQ(image.GetLine(i + 1), image.GetLine(i) + line.size() + 1);
    }
    return lines;
}

TEST(HugeRLEImage, GrowsWithinItsReservation)
{
    // An initial size above the maximum is refused, and so is an initial size of zero.
    EXPECT_TRUE(Caught<CInternalError>([] { CHugeRLEImage(100, 50); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CHugeRLEImage(0, 50); }));

    CHugeRLEImage image(8, 1000);
    // The address is taken while the store has 8 bytes and compared again after it has grown, so
    // growth must not move the lines. Pointers into them stay valid.
    const TRLEWord* data = image.Lines();
    // A terminator stands in front of the first line, so index -1 may be read.
    EXPECT_EQ(data[-1], kRLETerminator);
    image.Grow(1000);
    EXPECT_EQ(image.Size(), 1000);
    // 250 words of 4 bytes fill all 1000 bytes, which shows that the grown part can be written up
    // to its end.
    for (int i = 0; i < 250; ++i)
        image.Lines()[i] = static_cast<TRLEWord>(i * 7919);
    // One byte beyond the reservation is enough to be refused. The failed call must leave size,
    // address and contents as they were.
    const auto overflow = Caught<CCheckException>([&] { image.Grow(1001); });
    ASSERT_TRUE(overflow);
    EXPECT_EQ(&overflow->Error(), &ERR_IMGTL_HUGERLEIMAGE_OVERFLOW);
    EXPECT_EQ(image.Size(), 1000);
    EXPECT_EQ(image.Lines(), data);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(image.Lines()[i], static_cast<TRLEWord>(i * 7919)) << i;
}

TEST(HugeRLEImage, HoldersShareOneImage)
{
    CHugeRLEImagePtr first(new CHugeRLEImage(4, 4));
    CHugeRLEImage* image = first.Get();
    {
        CHugeRLEImagePtr second;
        second = first;
        EXPECT_EQ(second.Get(), image);
        // extraOwners counts the holders beyond the first, so it is 0 for a single holder and 1
        // for two.
        EXPECT_EQ(image->extraOwners, 1);
    }
    EXPECT_EQ(image->extraOwners, 0);
    CHugeRLEImagePtr other;
    other = first;
    // A further holder has to be copied from an existing one. Making it from the raw pointer of an
    // image that already has an extra owner is refused, since that holder would not be counted.
    EXPECT_TRUE(Caught<CInternalError>([&] { CHugeRLEImagePtr third(image); }));
    // The image outlives the holder that created it, as long as another one is left.
    first.Release();
    EXPECT_EQ(other.Get(), image);
    EXPECT_EQ(image->extraOwners, 0);
}

TEST(HugeRLEImage, TransposesTheExamples)
{
    const CHugeRLEImagePtr one = TransposeHugeRLEImage(Store(4, {{{1, 3}}}));
    EXPECT_EQ(one->width, 1);
    EXPECT_EQ(LinesOf(*one.Get()), (std::vector<TStrokes>{{}, {{0, 1}}, {{0, 1}}, {}}));

    const CHugeRLEImagePtr white = TransposeHugeRLEImage(Store(5, {{}, {}, {}}));
    EXPECT_EQ(white->width, 3);
    EXPECT_EQ(LinesOf(*white.Get()), std::vector<TStrokes>(5));
    // The result has a limit of its own. The source was limited to its three terminators, 12
    // bytes.
    EXPECT_EQ(white->MaximumSize(), 20000000);

    // The only black pixel (2, 0) of a 3 x 2 image moves to (0, 2).
    const CHugeRLEImagePtr pixel = TransposeHugeRLEImage(Store(3, {{{2, 3}}, {}}));
    EXPECT_EQ(LinesOf(*pixel.Get()), (std::vector<TStrokes>{{}, {}, {{0, 1}}}));
}

TEST(HugeRLEImage, RandomImagesTransposeLikeTheirBitmaps)
{
    std::mt19937 random(43);
    for (int round = 0; round < 40; ++round) {
        const int width = std::uniform_int_distribution<int>(1, 300)(random);
        const int height = std::uniform_int_distribution<int>(1, 120)(random);
        // A run is black when a number from 0 to 99 lies below density, so 0 gives a white image
        // and 100 a black one, and both extremes can occur.
        const int density = std::uniform_int_distribution<int>(0, 100)(random);
        std::vector<std::vector<bool>> black(static_cast<std::size_t>(height), std::vector<bool>(width));
        std::vector<TStrokes> lines;
        for (int y = 0; y < height; ++y) {
            TStrokes line;
            // Runs of random length, so that strokes of every size appear.
            for (int x = 0; x < width;) {
                const int length = std::uniform_int_distribution<int>(1, 9)(random);
                const bool on = std::uniform_int_distribution<int>(0, 99)(random) < density;
                const int end = std::min(width, x + length);
                for (int i = x; i < end; ++i)
                    black[y][i] = on;
                if (on) {
                    // Black runs that touch are merged, since one stroke has to cover them. Runs 0
                    // to 4 and 4 to 6 become {0, 6}.
                    if (!line.empty() && line.back().second == x)
                        line.back().second = end;
                    else
                        line.push_back({x, end});
                }
                x = end;
            }
            lines.push_back(line);
        }
        const CHugeRLEImagePtr turned = TransposeHugeRLEImage(Store(width, lines));
        ASSERT_EQ(turned->lineCount, width);
        ASSERT_EQ(turned->width, height);
        // GetLine(width) is the end of the result, which has width lines, so the difference is its
        // length in words.
        ASSERT_TRUE(CheckRLEImage(turned->Lines(), height, width, turned->GetLine(width) - turned->Lines()));
        const std::vector<TStrokes> columns = LinesOf(*turned.Get());
        for (int x = 0; x < width; ++x) {
            std::vector<bool> column(static_cast<std::size_t>(height));
            for (auto [s, e] : columns[x])
                for (int y = s; y < e; ++y)
                    column[y] = true;
            // Line x of the result must equal column x of the bitmap, which was filled
            // independently of the strokes.
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(column[y], black[y][x]) << "round " << round << " at (" << x << ", " << y << ")";
        }
    }
}

} // namespace
