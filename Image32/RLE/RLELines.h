#pragma once
// Run-length lines: the black strokes of one image row as 32-bit words, start
// in the low half and end (the pixel after the stroke) in the high half, in
// increasing order and never touching, ended by the terminator word. The
// functions here work on whole lines and write into buffers the caller sized:
// the longest line of width w takes RLELineBytes(w) bytes.

#include "Object.h"

#include <cstdint>
#include <vector>

using TRLEWord = uint32_t;

// The pair (0x7FFF, 0xFFFF) that ends every line.
constexpr TRLEWord kRLETerminator = 0xFFFF7FFFu;
// The widths a run-length line can describe.
constexpr int kMaxRLEWidth = 32766;

constexpr TRLEWord MakeStroke(int start, int end)
{
    return static_cast<TRLEWord>(static_cast<uint16_t>(start)) | static_cast<TRLEWord>(static_cast<uint16_t>(end)) << 16;
}
// Starts read as signed and ends as unsigned, so the terminator lies beyond
// every real coordinate on both sides.
constexpr int StrokeStart(TRLEWord w)
{
    return static_cast<int16_t>(w & 0xFFFF);
}
constexpr int StrokeEnd(TRLEWord w)
{
    return static_cast<int>(w >> 16);
}
// Bytes of the longest line of the width: (width + 1) / 2 strokes and the terminator.
constexpr int RLELineBytes(int width)
{
    return 4 * ((width + 3) / 2);
}
// Bytes of one row of 1-bit pixels.
constexpr int BitmapRowBytes(int width)
{
    return (width + 7) / 8;
}

// The position after the count-th terminator from start; start for a count of
// 0 or less; null when end comes first.
const TRLEWord* SkipRLELines(const TRLEWord* start, const TRLEWord* end, int count);
// The position after the last terminator in [first, last), with the number of
// complete lines before it; first and 0 when there is none.
const TRLEWord* CountRLELines(const TRLEWord* first, const TRLEWord* last, int& count);

// Each of these handles count lines and returns the end of its output. The
// one-to-one transforms may write over their own input (dst at or below src).
TRLEWord* CopyRLELines(const TRLEWord* src, TRLEWord* dst, int count);
TRLEWord* ShiftRLELines(const TRLEWord* src, TRLEWord* dst, int dx, int count);
// The same for lines known to end by end, many words at a time.
TRLEWord* ShiftRLELines(const TRLEWord* src, const TRLEWord* end, TRLEWord* dst, int dx, int count);
// The white runs within [0, width) as strokes; a line may grow by one stroke.
TRLEWord* InvertRLELines(const TRLEWord* src, TRLEWord* dst, int width, int count);
// The parts within [x0, x1), moved by dx.
TRLEWord* ClipRLELines(const TRLEWord* src, int x0, int x1, TRLEWord* dst, int dx, int count);
// Keeps the strokes longer than minLength pixels.
TRLEWord* FilterRLEStrokes(const TRLEWord* src, TRLEWord* dst, int minLength, int count);
// Joins neighbouring strokes whose white gap is at most maxGap pixels.
TRLEWord* FillRLEGaps(const TRLEWord* src, TRLEWord* dst, int maxGap, int count);
// Each value x becomes width - x, the strokes in reverse order.
TRLEWord* MirrorRLELines(const TRLEWord* src, TRLEWord* dst, int width, int count);

// One line each: the pixels black in both lines, in either, or in exactly one.
// Each returns the end of the output, after its terminator.
TRLEWord* IntersectRLELines(const TRLEWord* a, const TRLEWord* b, TRLEWord* out);
TRLEWord* UniteRLELines(const TRLEWord* a, const TRLEWord* b, TRLEWord* out);
TRLEWord* XorRLELines(const TRLEWord* a, const TRLEWord* b, TRLEWord* out);

// False unless width and height lie in 1..32766 and each of the height lines
// is valid for the width. Reads at most wordCount words when that is not negative.
bool CheckRLEImage(const TRLEWord* data, int width, int height, long long wordCount = -1);

// Rows of 1-bit pixels, most significant bit first, with rows of
// BitmapRowBytes(width) rounded up to rowAlignment bytes. With blackIsOne a
// set bit is black. Both return the end of the run-length data.
TRLEWord* BitmapToRLELines(const uint8_t* bits, int width, TRLEWord* dst, bool blackIsOne, int rowAlignment,
                           int rowCount);
const TRLEWord* RLELinesToBitmap(const TRLEWord* src, uint8_t* bits, int width, bool blackIsOne, int rowAlignment,
                                 int rowCount);

// A run-length image in memory: height lines of the width, one after another.
class CRLEImageData : public NObj::IObject {
public:
    int wordCount = 0;
    int height = 0;
    int width = 0;

    // Right after a terminator, so that the line above the first reads as empty.
    TRLEWord* Data() { return m_words.data() + 1; }
    const TRLEWord* Data() const { return m_words.data() + 1; }

private:
    friend CRLEImageData* CreateRLEImageData(int wordCount);
    explicit CRLEImageData(int words);
    std::vector<TRLEWord> m_words;
};

// A new image of the word count, without a reference; height, width and the
// data are the creator's to fill.
CRLEImageData* CreateRLEImageData(int wordCount);

class CRLEImage : public NObj::CPtr<CRLEImageData> {
public:
    using NObj::CPtr<CRLEImageData>::CPtr;
    using NObj::CPtr<CRLEImageData>::operator=;
    // Words from the first data word up to and including the height-th terminator.
    int GetDataLength() const;
};

// The image is valid for its own width and height within its words.
bool CheckRLEImage(const CRLEImageData& image);
