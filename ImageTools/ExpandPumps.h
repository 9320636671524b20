#pragma once
// Blank margins around an image: columns left and right of every line of
// byte pixels, and lines above and below a run-length or byte-pixel image.
// A blank pixel is the fill pixel of the stream's format (1 or 3 bytes,
// repeated: GetBackgroundPixel), a blank run-length line has no strokes.

#include "Pump.h"

#include "PointerArray.h"

#include <cstdint>
#include <vector>

// left and right are margins in bytes, whole pixels of the fill pixel.
class CExpandPump : public CPump {
public:
    CExpandPump(int left, int right, int lineSize, const NObj::CArray<uint8_t>& fillPixel);
    TPumpStepResult Step() override;

private:
    int m_left;
    int m_right;
    int m_lineSize;
    std::vector<uint8_t> m_leftMargin;
    std::vector<uint8_t> m_rightMargin;
};

// The lines of both height pumps: first `above` blank lines, then the
// source's `height` lines, then `below` blank lines; anything after them
// passes unchanged.
class CExpandHeightBase : public CPump {
public:
    void Start() override;
    TPumpStepResult Step() override;

protected:
    CExpandHeightBase(int above, int below, int height);
    // How many blank lines fit at output 0, at most `most`; writes them.
    virtual int WriteBlankLines(int most) = 0;
    // Passes on at most `most` complete source lines; returns how many.
    virtual int CopyLines(int most) = 0;

private:
    // Passes on whatever follows the image.
    bool PassRest();

    int m_above;
    int m_below;
    int m_height;
    int m_counter = 0; // the line to write next, counted from the first source line
};

class CRLEExpandHeightPump : public CExpandHeightBase {
public:
    CRLEExpandHeightPump(int above, int below, int height);

protected:
    int WriteBlankLines(int most) override;
    int CopyLines(int most) override;
};

// The fill pixel has samples bytes.
class CExpandHeightPump : public CExpandHeightBase {
public:
    CExpandHeightPump(int above, int below, int samples, int width, int height,
                      const NObj::CArray<uint8_t>& fillPixel);

protected:
    int WriteBlankLines(int most) override;
    int CopyLines(int most) override;

private:
    int m_lineSize;
    std::vector<uint8_t> m_blankLine;
};
