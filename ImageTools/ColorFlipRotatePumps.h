#pragma once
// Mirrors and quarter turns of images whose pixels are whole bytes: grey
// (one sample per pixel) and colour (three), with the samples of a pixel
// kept in their order. A vertical flip or a quarter turn needs the last
// input line before its first output line: the image is held in memory up
// to a budget from the machine's physical memory and, beyond it, cut into
// horizontal strips kept in intermediate files.
//
// The strip pumps rely on exactly height lines: input whose writer completes
// before that raises ERR_IMGTL_CANT_PREPARE_IMAGE, and nothing unfilled is
// written.

#include "Pump.h"
#include "StripFile.h"

#include <cstdint>
#include <memory>
#include <vector>

// Output pixel x of every line is input pixel width - 1 - x.
class CColorFlipHorizontalPump : public CPump {
public:
    CColorFlipHorizontalPump(int width, int samples);
    TPumpStepResult Step() override;

private:
    int m_width;
    int m_samples;
    std::vector<uint8_t> m_line;
};

// How an image is cut: read once, in the constructor.
struct CStripLayout {
    int linesPerStrip;
    bool stripMode;
};
CStripLayout GetStripLayout(int width, int height, int samples);

// The reading phase that both strip pumps share: whole lines into a buffer
// of one strip, the first strip the short one.
class CColorStripPump : public CPump {
public:
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

    const CStripLayout& GetLayout() const { return m_layout; }

protected:
    CColorStripPump(int width, int height, int samples);

    // The buffer holds the complete strip of `lines` lines.
    virtual void StripComplete(int lines) = 0;
    // Every line has been read.
    virtual void BeginWriting() = 0;
    virtual TPumpStepResult WriteStep() = 0;

    int LineBytes() const { return m_width * m_samples; }
    void ReleaseBuffer() { std::vector<uint8_t>().swap(m_buffer); }

    int m_width;
    int m_height;
    int m_samples;
    CStripLayout m_layout;
    std::vector<uint8_t> m_buffer;
    std::vector<std::unique_ptr<CStripFile>> m_strips;

private:
    TPumpStepResult ReadStep();

    bool m_reading = true;
    int m_linesToRead = 0;
    int m_linesWanted = 0;
    int m_linesHeld = 0;
};

// The lines in reverse order.
class CColorFlipVerticalPump : public CColorStripPump {
public:
    CColorFlipVerticalPump(int width, int height, int samples);

protected:
    void StripComplete(int lines) override;
    void BeginWriting() override;
    TPumpStepResult WriteStep() override;

private:
    int m_writePosition = 0; // without strips: the end of what is left to write
};

// A quarter turn: clockwise the first result line is the left column read
// upwards, counter-clockwise the right column read downwards. A width x
// height image becomes height x width.
class CColorRotateRightLeftStreamPump : public CColorStripPump {
public:
    CColorRotateRightLeftStreamPump(int width, int height, int samples, bool clockwise);

protected:
    void StripComplete(int lines) override;
    void BeginWriting() override;
    TPumpStepResult WriteStep() override;

private:
    bool m_clockwise;
    int m_writePosition = 0;
    int m_linesWritten = 0;
};

class CColorRotateRightStreamPump : public CColorRotateRightLeftStreamPump {
public:
    CColorRotateRightStreamPump(int width, int height, int samples)
        : CColorRotateRightLeftStreamPump(width, height, samples, true)
    {
    }
};

class CColorRotateLeftStreamPump : public CColorRotateRightLeftStreamPump {
public:
    CColorRotateLeftStreamPump(int width, int height, int samples)
        : CColorRotateRightLeftStreamPump(width, height, samples, false)
    {
    }
};

// The half turn: the horizontal flip, then the vertical flip.
class CColorRotateDownStreamPump : public CCompoundPump {
public:
    CColorRotateDownStreamPump(int width, int height, int samples);
};
