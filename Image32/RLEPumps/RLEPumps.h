#pragma once
// Pumps of black-and-white images as run-length lines: to and from rows of
// 1-bit pixels, line transforms, cleaning, checking and collecting into an
// image in memory. Run-length data move in whole lines, counted in 4-byte words.

#include "Pump.h"
#include "RLELines.h"

#include "String.h"

#include <vector>

// Run-length lines to 1-bit rows without padding; with blackIsZero a black
// pixel is a clear bit.
class CRLEToBitmapPump : public CPump {
public:
    CRLEToBitmapPump(int width, bool blackIsZero);
    TPumpStepResult Step() override;

private:
    int m_width;
    bool m_blackIsZero;
};

// 1-bit rows without padding to run-length lines.
class CBitmapToRLEPump : public CPump {
public:
    CBitmapToRLEPump(int width, bool blackIsZero);
    TPumpStepResult Step() override;

private:
    int m_width;
    bool m_blackIsZero;
};

// The base of the pumps that transform run-length lines one line at a time.
class CRLELinePump : public CPump {
public:
    explicit CRLELinePump(int width);
    TPumpStepResult Step() override;

    // The output line is never longer than its input line: the pump works in
    // place over its input.
    bool inPlace = false;

protected:
    // Returns the end of the output.
    virtual TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) = 0;
    // The most output bytes so many input bytes can give.
    virtual int GetOutputLimit(int inputBytes) const { return inputBytes; }

    int width;
    // The end of the lines TransformLines is given.
    const TRLEWord* linesEnd = nullptr;

private:
    TPumpStepResult StepInPlace();
};

// Each line's complement within [0, width).
class CRLEInvertPump : public CRLELinePump {
public:
    explicit CRLEInvertPump(int width);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;
    int GetOutputLimit(int inputBytes) const override { return 2 * inputBytes; }
};

// Keeps the columns [left, right), moved to start at 0.
class CRLEGuillotinePump : public CRLELinePump {
public:
    CRLEGuillotinePump(int width, int left, int right, bool inPlace = false);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    int m_left;
    int m_right;
};

// The horizontal mirror.
class CRLEFlipHorizontalPump : public CRLELinePump {
public:
    explicit CRLEFlipHorizontalPump(int width, bool inPlace = false);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;
};

// Adds left white columns before and right after every line.
class CRLEExpandPump : public CRLELinePump {
public:
    CRLEExpandPump(int width, int left, int right);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    int m_left;
    int m_right;
};

// Drops the strokes of minLength pixels or fewer.
class CRLEBlackFilter : public CRLELinePump {
public:
    CRLEBlackFilter(int width, int minLength, bool inPlace = true);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    int m_minLength;
};

// Fills the white gaps of maxGap pixels or fewer.
class CRLEWhiteFilter : public CRLELinePump {
public:
    CRLEWhiteFilter(int width, int maxGap, bool inPlace = true);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    int m_maxGap;
};

// Makes any stream of words valid lines: strokes that are empty, reach
// beyond the width, or touch or overlap the stroke before are dropped.
class CRLENormalizePump : public CPump {
public:
    explicit CRLENormalizePump(int width);
    void Start() override;
    TPumpStepResult Step() override;

private:
    int m_width;
    int m_lastEnd = -1;
};

// Collects its input into a new image, stored in *result when the run ends.
class CToRLEImage : public CPump {
public:
    CToRLEImage(CRLEImage* result, int width, int reserveWords = 1000);
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

private:
    CRLEImage* m_result;
    int m_width;
    int m_lines = 0;
    bool m_closed = false;
    std::vector<TRLEWord> m_words;
};

// Passes valid lines on and aborts the run at the first invalid one.
class CRLECheckPump : public CPump {
public:
    CRLECheckPump(int width, const NObj::CString& name);
    void Start() override;
    TPumpStepResult Step() override;

    int GetLinesPassed() const { return m_lines; }

private:
    int m_width;
    NObj::CString m_name;
    int m_lines = 0;
};
