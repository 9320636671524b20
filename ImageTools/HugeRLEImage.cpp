/*
 * Keeps a page of run-length lines in a block that grows in place, shares it among counted owners,
 * and exchanges its lines and columns. The count, extraOwners, leaves out the first owner, so 0
 * means a single one. TransposeHugeRLEImage goes over the source twice, first to find how long
 * each column's line becomes, then to write the strokes; it needs the source's lineCount, width
 * and terminated lines, but not its index.
 */
#include "HugeRLEImage.h"

#include "ImageToolsMessages.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <algorithm>

namespace {

// The leading terminator.
constexpr int kSentinelBytes = 4;

// The line after the last one reads as empty too.
const TRLEWord kEmptyLine[1] = {kRLETerminator};

} // namespace

CHugeRLEImage::CHugeRLEImage(int initialSize, int maximumSize)
    : m_block((NOBJ_ASSERT(initialSize > 0 && maximumSize >= initialSize && maximumSize <= INT32_MAX - kSentinelBytes),
               std::max(maximumSize, 0) + kSentinelBytes)),
      m_data(static_cast<TRLEWord*>(m_block.Block())), m_maximumSize(maximumSize + kSentinelBytes),
      m_size(initialSize + kSentinelBytes)
{
    NOBJ_ASSERT(m_data != nullptr);
    m_block.Commit(m_size);
    m_data[0] = kRLETerminator;
}

void CHugeRLEImage::Grow(int newSize)
{
    if (newSize > m_maximumSize - kSentinelBytes)
        NObj::GenerateCheck(ERR_IMGTL_HUGERLEIMAGE_OVERFLOW);
    const TRLEWord* before = m_data;
    m_size = std::max(m_size, newSize + kSentinelBytes);
    m_block.Commit(m_size);
    NOBJ_ASSERT(m_block.Block() == before);
}

// Finds the line starts by scanning for lineCount terminators, so lineCount must be set and each
// line ended before the call. Rewriting lines afterwards makes the index stale.
void CHugeRLEImage::BuildLineIndex()
{
    m_lineIndex.resize(static_cast<std::size_t>(lineCount) + 1);
    const TRLEWord* p = Lines();
    for (int i = 0; i < lineCount; ++i) {
        m_lineIndex[static_cast<std::size_t>(i)] = p;
        while (*p++ != kRLETerminator) {
        }
    }
    m_lineIndex[static_cast<std::size_t>(lineCount)] = p;
}

CHugeRLEImagePtr& CHugeRLEImagePtr::operator=(const CHugeRLEImagePtr& other)
{
    if (other.m_image)
        ++other.m_image->extraOwners;
    Release();
    m_image = other.m_image;
    return *this;
}

void CHugeRLEImagePtr::Attach(CHugeRLEImage* image)
{
    // extraOwners is 0 for an unowned image and for one with a single owner alike, so the caller
    // must see to it that no other pointer holds the image.
    if (!NOBJ_ASSERT(image && image->extraOwners == 0))
        return;
    Release();
    m_image = image;
}

void CHugeRLEImagePtr::Release()
{
    CHugeRLEImage* image = m_image;
    m_image = nullptr;
    if (!image)
        return;
    // With three owners extraOwners is 2: two releases bring it to 0 and the third deletes the
    // image.
    if (image->extraOwners > 0)
        --image->extraOwners;
    else
        delete image;
}

CHugeRLEImage* CHugeRLEImagePtr::operator->() const
{
    NOBJ_ASSERT(m_image != nullptr);
    return m_image;
}

CHugeRLEImagePtr TransposeHugeRLEImage(const CHugeRLEImagePtr& source)
{
    const CHugeRLEImage& image = *source.operator->();
    const int height = image.lineCount;
    const int width = image.width;
    NOBJ_ASSERT(width >= 1 && width <= kMaxRLEWidth && height >= 0 && height <= kMaxRLEWidth);

    // Each pair of neighbouring lines, from (empty, line 0) to (last line,
    // empty), with the columns whose colour changes between them as strokes.
    std::vector<TRLEWord> changes(static_cast<std::size_t>(RLELineBytes(width) / 4));
    const auto forEachChange = [&](auto&& visit) {
        const TRLEWord* previous = kEmptyLine;
        const TRLEWord* line = image.Lines();
        // The extra round at row == height ends the strokes that reach the last line, so each
        // column changes an even number of times.
        for (int row = 0; row <= height; ++row) {
            const TRLEWord* current = row < height ? line : kEmptyLine;
            XorRLELines(previous, current, changes.data());
            for (const TRLEWord* w = changes.data(); *w != kRLETerminator; ++w)
                visit(row, StrokeStart(*w), StrokeEnd(*w));
            if (row < height) {
                previous = line;
                while (*line++ != kRLETerminator) {
                }
            }
        }
    };

    // Changes per column, as differences first.
    std::vector<int> difference(static_cast<std::size_t>(width) + 1, 0);
    forEachChange([&](int, int start, int end) {
        // A stroke with start 3 and end 6 adds 1 at 3 and takes 1 off at 6, so the running sum
        // below counts it in columns 3, 4 and 5. An end can equal width, hence the extra entry.
        ++difference[static_cast<std::size_t>(start)];
        --difference[static_cast<std::size_t>(end)];
    });
    // offset[x]: the end of column line x in 16-bit units, each line its
    // changes and the two halves of its terminator.
    std::vector<long long> offset(static_cast<std::size_t>(width));
    // Columns with 0, 2 and 4 changes give running 2, 4 and 6 and offsets 2, 6 and 12, which is 6
    // words in all; their lines start at words 0, 1 and 3.
    long long running = 2;
    long long total = 0;
    for (int x = 0; x < width; ++x) {
        running += difference[static_cast<std::size_t>(x)];
        total += running;
        offset[static_cast<std::size_t>(x)] = total;
    }
    NOBJ_ASSERT(running + difference[static_cast<std::size_t>(width)] == 2);

    const long long words = total / 2;
    NOBJ_ASSERT(8 * words <= INT32_MAX - kSentinelBytes);
    CHugeRLEImagePtr result(new CHugeRLEImage(static_cast<int>(4 * words),
                                              static_cast<int>(std::max(20000000LL, 8 * words))));
    TRLEWord* lines = result->Lines();

    // A cursor in words per column, and the start of the stroke it has open
    // (-1 while white).
    std::vector<long long> cursor(static_cast<std::size_t>(width));
    // The differences are no longer needed once offset is filled, so their memory is used again.
    std::vector<int>& open = difference;
    for (int x = 0; x < width; ++x) {
        cursor[static_cast<std::size_t>(x)] = x == 0 ? 0 : offset[static_cast<std::size_t>(x) - 1] / 2;
        open[static_cast<std::size_t>(x)] = -1;
    }
    forEachChange([&](int row, int start, int end) {
        for (int x = start; x < end; ++x) {
            int& from = open[static_cast<std::size_t>(x)];
            // A column's first change opens a stroke and the next closes it: black in rows 2 to 4
            // changes at rows 2 and 5 and gives MakeStroke(2, 5).
            if (from < 0) {
                from = row;
            } else {
                lines[cursor[static_cast<std::size_t>(x)]++] = MakeStroke(from, row);
                from = -1;
            }
        }
    });
    // Each cursor now stands on the last word of its column's share, the one counted for the
    // terminator.
    for (int x = 0; x < width; ++x)
        lines[cursor[static_cast<std::size_t>(x)]] = kRLETerminator;

    result->width = height;
    result->lineCount = width;
    result->BuildLineIndex();
    return result;
}
