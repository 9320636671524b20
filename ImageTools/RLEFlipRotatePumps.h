#pragma once
// Flips and quarter turns of black-and-white images as run-length lines,
// and the pump that sets run-length images side by side. Memory is bounded
// by a work limit in bytes (the builders pass 250,000): what does not fit
// goes to intermediate files.
//
// The vertical flip and the transposition rely on exactly height lines:
// input whose writer completes before that raises
// ERR_IMGTL_CANT_PREPARE_IMAGE, and nothing more is written.

#include "HugeRLEImage.h"
#include "Pump.h"
#include "RLELines.h"
#include "StripFile.h"

#include <memory>
#include <vector>

// The lines in reverse order. Every chunk of about limit bytes is spilled to
// a file; writing begins after the last line.
class CRLEFlipVerticalPump : public CPump {
public:
    CRLEFlipVerticalPump(int width, int height, int limit);
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

    int GetSpillCount() const { return m_spillsMade; }

private:
    TPumpStepResult ReadStep();
    TPumpStepResult WriteStep();
    void Spill();

    int m_width;
    int m_height;
    int m_limit;
    std::vector<TRLEWord> m_buffer;
    int m_held = 0; // words
    int m_linesToRead = 0;
    bool m_reading = true;
    int m_spillsMade = 0;
    std::vector<std::unique_ptr<CStripFile>> m_spills;
};

// Pixel (x, y) moves to (y, x): a width x height image becomes height x
// width. The input is cut into at most 8 strips of lines, each transposed
// in a huge run-length store and kept in a file; the transposed strips are
// then glued side by side.
class CRLETransposePump : public CPump {
public:
    CRLETransposePump(int width, int height, int limit);
    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

    int GetStripCount() const { return m_stripCount; }
    int GetLinesPerStrip() const { return m_linesPerStrip; }
    // Whether the last run glued strips in a pipeline of its own.
    bool UsedGluePipeline() const { return m_glued; }

private:
    TPumpStepResult ReadStep();
    TPumpStepResult WriteStep();
    void BeginStrip();
    void EndStrip();
    void Finish();

    int m_width;
    int m_height;
    int m_limit;
    int m_stripCount;
    int m_linesPerStrip;
    bool m_reading = true;
    bool m_glued = false;
    int m_linesToRead = 0;
    CHugeRLEImagePtr m_store;
    int m_fillWords = 0;
    int m_stripLines = 0;
    int m_linesWanted = 0;
    std::vector<std::unique_ptr<CStripFile>> m_strips;
    std::unique_ptr<CStripFile> m_final;
};

// Joins the lines of 2 to 8 inputs of the given widths into lines of their
// total width, input 0 on the left; a stroke that reaches the right edge of
// one input joins one that starts at the left edge of the next.
class CGlueImagesPump : public CPump {
public:
    CGlueImagesPump(const std::vector<int>& widths, int height);
    TPumpStepResult Step() override;

private:
    std::vector<int> m_widths;
    int m_totalWidth = 0;
};

// The clockwise quarter turn: the transposition, then the horizontal flip.
class CRLERotateRightPump : public CCompoundPump {
public:
    CRLERotateRightPump(int width, int height, int limit);
};

// The counter-clockwise quarter turn: the horizontal flip, then the transposition.
class CRLERotateLeftPump : public CCompoundPump {
public:
    CRLERotateLeftPump(int width, int height, int limit);
};

// The half turn: the horizontal flip, then the vertical flip.
class CRLERotateDownPump : public CCompoundPump {
public:
    CRLERotateDownPump(int width, int height, int limit);
};
