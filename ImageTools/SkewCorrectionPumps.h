#pragma once
// One shear of a skew correction on a stream of lines. A horizontal shear
// moves each line right or left by the shift of its run of lines; a vertical
// shear moves each column down by the shift of its run of columns. Growing
// corrections have shifts 0 or above and add the spread to the output, with
// the background of the pixel format (GetBackgroundPixel) in the uncovered
// corners; cropping corrections have shifts 0 or below and keep only what
// every line or column still covers. Every pump copies the runs it is given.
//
// Byte pumps take the pixel formats 9 (one byte a pixel), 11 and 12 (three).

#include "PipeBuffers.h"
#include "RLEPumps.h"
#include "SkewGeometry.h"

#include <cstdint>
#include <vector>

// A position of a ring of `size` places reached from below 2 x size.
inline std::size_t Wrapped(std::size_t position, std::size_t size)
{
    return position >= size ? position - size : position;
}

// Lines of outWidth pixels: each input line moved by its run's shift and
// clipped, the rest filled.
class CColorHorizontalCorrector : public CPump {
public:
    CColorHorizontalCorrector(int inWidth, int outWidth, int format, const CShiftRuns& runs);
    void Start() override;
    TPumpStepResult Step() override;

private:
    void PrepareRun();
    void ShearLine(const uint8_t* in, uint8_t* out);
    void Fill(uint8_t* out, int bytes) const;

    std::size_t m_run = 0;
    int m_line = 0;
    int m_inSize;
    int m_outSize;
    std::vector<CShiftRun> m_runs; // shifts in bytes
    int m_leftFill = 0;
    int m_rightFill = 0;
    int m_sourceOffset = 0;
    int m_copyLength = 0;
    std::vector<uint8_t> m_fillPixel;
};

// Each run's columns come out `shift` lines further down: the output has
// the input's lines plus the spread, the last of them written once the
// input has ended.
class CColorVerticalCorrector : public CPump {
public:
    CColorVerticalCorrector(int width, int spread, int format, const CShiftRuns& runs);
    TPumpStepResult Step() override;

private:
    // Shifts are 0 .. spread, so the ring needs no division.
    uint8_t* Queued(int shift) { return m_queue[Wrapped(m_head + shift, m_queue.size())].data(); }
    void Advance();

    int m_lineSize;
    int m_spread;
    std::vector<CShiftRun> m_runs; // starts and ends in bytes
    std::vector<std::vector<uint8_t>> m_queue;
    std::vector<uint8_t> m_blank;
    std::size_t m_head = 0;
    int m_line = 0;
    int m_flushed = 0;
};

// Run-length lines moved by their run's shift and clipped to outWidth.
class CRLEHorizontalCorrector : public CRLELinePump {
public:
    CRLEHorizontalCorrector(int inWidth, int outWidth, const CShiftRuns& runs);
    void Start() override;

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    void PrepareRun();

    std::vector<CShiftRun> m_runs;
    std::size_t m_run = 0;
    int m_line = 0;
    int m_shift = 0;
    std::vector<TRLEWord> m_scratch;
    TRLEWord m_window[2] = {kRLETerminator, kRLETerminator};
    // The window cuts strokes off: false when every line fits as it is.
    bool m_clips = true;
    int m_outWidth;
};

// The run-length vertical shear: every stroke cut at the run boundaries, each
// piece placed in the output line `shift` lines further down. A line receives
// its pieces over spread + 1 input lines, from the run with the largest shift
// first: with shifts rising to the right it is built from its right end
// (prepend), otherwise from its left end. A piece that meets a stroke already
// there joins it, so no two strokes of a line touch.
class CRLEVerticalCorrector : public CPump {
public:
    CRLEVerticalCorrector(int width, int spread, const CShiftRuns& runs, bool prepend);
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

private:
    // The queued line `shift` lines below the head.
    std::size_t Queued(int shift) const { return Wrapped(m_head + shift, m_lines); }
    // A line's strokes lie in its own stretch of m_words: in prepend mode
    // from its write position to the stretch's end, otherwise from its start
    // to the write position.
    TRLEWord* SlotStart(std::size_t line) const { return m_words + line * static_cast<std::size_t>(m_capacity); }
    TRLEWord* EmptyPosition(std::size_t line) const { return m_prepend ? SlotStart(line) + m_capacity : SlotStart(line); }
    // The strokes of the line, whose terminator lies before complete;
    // returns the position after it.
    const TRLEWord* Distribute(const TRLEWord* line, const TRLEWord* complete);
    // One stroke cut at the run boundaries from run r on; returns the run of
    // its last piece.
    std::size_t AppendPieces(int a, int b, std::size_t r);
    std::size_t PrependPieces(int a, int b, std::size_t r);
    // Writes the head of the queue at out and puts an empty line at its
    // end; returns the end of what was written.
    TRLEWord* WriteHead(TRLEWord* out);

    int m_width;
    int m_spread;
    bool m_prepend;
    std::vector<CShiftRun> m_runs;
    // By column: its run; and, up to the width itself, twice its shift plus
    // 1 where a band of equal shifts starts and at the width.
    std::vector<int> m_runOf;
    std::vector<int32_t> m_band;
    std::size_t m_lines = 0;
    int m_capacity = 0; // words of one queued line
    // The queued lines, held from Start to Close.
    CPooledBuffer m_buffer;
    TRLEWord* m_words = nullptr;
    // Where each queued line takes its next stroke, and where it is full.
    std::vector<TRLEWord*> m_write;
    std::vector<TRLEWord*> m_bound;
    std::size_t m_head = 0;
    int m_line = 0;
    int m_flushed = 0;
};

// The compound pumps that the builders create: an identity transfer when the
// sizes are equal, else the working pump; a cropping vertical shear grows by
// the spread and then keeps the lines spread .. inHeight.
class CColorSkewHorizontalCorrector : public CCompoundPump {
public:
    CColorSkewHorizontalCorrector(int inWidth, int outWidth, int format, const CShiftRuns& runs);
};

class CRLESkewHorizontalCorrector : public CCompoundPump {
public:
    CRLESkewHorizontalCorrector(int inWidth, int outWidth, const CShiftRuns& runs);
};

class CColorSkewVerticalCorrector : public CCompoundPump {
public:
    CColorSkewVerticalCorrector(int width, int inHeight, int outHeight, int format, const CShiftRuns& runs);
};

class CRLESkewVerticalCorrector : public CCompoundPump {
public:
    CRLESkewVerticalCorrector(int width, int inHeight, int outHeight, const CShiftRuns& runs);
};
