#pragma once
// Scaling a streaming image by exact fractions, one for each axis.
// CStretchPump reduces: every output pixel is the average of its block of
// source pixels, and a black-and-white pixel is black when more than
// BlackShareThreshold of its block is black. CZoomPump enlarges: every source
// pixel is repeated over its block of output pixels. Both take run-length
// lines (1), grey (9), RGB (11) and YCC (12) and may change the format on
// the way. Every boundary is exact: products in 64 bits, floor and ceiling
// of the exact fraction.
//
// Brightness is what is averaged: a white run-length pixel is 255 and a
// black one 0, a grey sample v (a darkness) is 255 - v. Colour is averaged
// as R, G, B when both formats are RGB, else as Y, Cb, Cr.

#include "Pump.h"
#include "RLELines.h"

#include <cstdint>
#include <vector>

// The share c/d of black pixels beyond which a block is black.
struct CBlackShare {
    int c;
    int d;
};
inline constexpr CBlackShare BlackShareThreshold{1, 4};

// ceiling(length x num / den), for a reduction (0 < num <= den) and for an
// enlargement (num >= den); a factor the other way is an internal error.
int GetReducedLength(int length, int num, int den);
int GetEnlargedLength(int length, int num, int den);

// The formats, factors, pipe settings and line counting both pumps share.
// Widths are 1..32766.
class CScalePump : public CPump {
public:
    // Reads and writes in turn while either makes progress.
    TPumpStepResult Step() override;
    int GetOutputWidth() const { return m_outWidth; }

protected:
    CScalePump(int inFormat, int outFormat, int width, int xnum, int xden, int ynum, int yden);
    // One turn of the phase; false when it made no progress.
    virtual bool Read() = 0;
    virtual bool Write() = 0;

    // No whole unit is left at the input and none will come.
    bool InputEnded();
    // The room one output line may take.
    int MaxOutputLineBytes() const;
    int InputSamples() const { return m_inFormat == 9 ? 1 : 3; }
    int OutputSamples() const { return m_outFormat == 9 ? 1 : 3; }
    // Black strokes of one line, ended by the terminator, after the line
    // written so far; returns its end.
    static TRLEWord* PutStrokes(const uint8_t* black, int width, TRLEWord* out);

    int m_inFormat;
    int m_outFormat;
    int m_width;
    int m_outWidth;
    int64_t m_xnum;
    int64_t m_xden;
    int64_t m_ynum;
    int64_t m_yden;
    // 11 when both formats are RGB, else 12.
    int m_space;
    bool m_reading = true;
    // Source lines read (reduction) or output lines written (enlargement).
    int64_t m_lineCounter = 0;
    int64_t m_blockEnd = 0;
};

class CStretchPump : public CScalePump {
public:
    // 0 < xnum <= xden, 0 < ynum <= yden, not both factors 1.
    CStretchPump(int inFormat, int outFormat, int width, int xnum, int xden, int ynum, int yden);
    void Start() override;
    void Close() override;

private:
    bool Read() override;
    bool ReadRunLengthWords();
    void AddByteLines(const uint8_t* in, int lines);
    bool Write() override;
    void Clear();

    // Sums per source column, one array per channel: brightness (or R, or
    // Y), then the second and third channel; width + 1 entries each.
    std::vector<int32_t> m_sums[3];
    // 3 from colour to colour, else 1: the other channels stay 0.
    int m_channels = 1;
    // Output column j averages the source columns m_bounds[j] .. m_bounds[j + 1] - 1.
    std::vector<int32_t> m_bounds;
    // Per output column: 0 narrow, 1 one column wider, 2 the last.
    std::vector<uint8_t> m_kinds;
    // The sums of the blocks of columns, per channel.
    std::vector<int64_t> m_blocks[3];
    std::vector<int64_t> m_running;
    std::vector<uint8_t> m_black;
    int64_t m_rows = 0;
    bool m_empty = true;
    int64_t m_outRow = 0;
};

class CZoomPump : public CScalePump {
public:
    // xnum >= xden, ynum >= yden, not both factors 1.
    CZoomPump(int inFormat, int outFormat, int width, int xnum, int xden, int ynum, int yden);
    void Start() override;
    void Close() override;

private:
    bool Read() override;
    // The source line in the output format: pixels, or black strokes.
    void TakeByteLine(const uint8_t* in);
    // words up to the terminator at end.
    void TakeRunLengthLine(const TRLEWord* words, const TRLEWord* end);
    // The strokes of words up to end in output columns at out, with the
    // terminator, written `copies` times one after another; returns the
    // words of one copy.
    int MapStrokes(const TRLEWord* words, const TRLEWord* end, TRLEWord* out, int copies = 1) const;
    // Run-length to run-length: the whole lines at the input whose rows fit
    // at the output, written at once; false when there was none.
    bool ZoomRunLengthLines();
    // Every stroke inside the line and not empty, mapped to output columns
    // without the column table; false, with out undefined, otherwise.
    bool MapValidStrokes(const TRLEWord* words, const TRLEWord* end, TRLEWord* out, int copies) const;
    bool Write() override;
    // The byte output line of the current block, at out.
    void BuildLine(uint8_t* out);

    // Source column i covers the output columns m_starts[i] .. m_starts[i + 1] - 1.
    std::vector<int32_t> m_starts;
    // The source column of every output column.
    std::vector<int32_t> m_sourceOf;
    // The run-length line being read, which may arrive in pieces.
    std::vector<TRLEWord> m_lineWords;
    // The source line's pixels in the output format, or its strokes in
    // output columns for run-length output.
    std::vector<uint8_t> m_pixels;
    std::vector<TRLEWord> m_strokes;
    // The words of the current line in m_strokes, its terminator included.
    int m_strokeWords = 0;
    std::vector<uint8_t> m_black;
    // The first row of the current block when the block did not fit at once.
    std::vector<uint8_t> m_cache;
    bool m_cached = false;
    int64_t m_sourceLines = 0;
};
