#pragma once
// Cutting, painting and inverting the pixels inside or outside regions while
// an image streams through line by line. Each pump counts rows from Start, so
// it serves one image from its first line; region rows are built once per
// band of the region. Run-length pumps change strokes only, byte pumps copy
// each line once and touch only the pixels inside their spans.
//
// Widths outside 1..32766 are internal errors: no image has them, and the
// run-length lines cannot describe more.

#include "RLEPumps.h"
#include "Region.h"

#include "PointerArray.h"

#include <cstdint>
#include <vector>

// One region's row of the current image row, refreshed when the row leaves
// the band of the row built last.
class CRegionRows {
public:
    explicit CRegionRows(const Rgn::CRegion& region) : m_region(region) {}
    void Rewind() { m_bandEnd = INT32_MIN; }
    const TRLEWord* Row(int y);
    const Rgn::CRegion& Region() const { return m_region; }

private:
    Rgn::CRegion m_region;
    const TRLEWord* m_row = nullptr;
    int m_bandStart = 0;
    int m_bandEnd = INT32_MIN;
};

// The run-length pumps: each output line is the input line combined with the
// region rows of its row. The output may outgrow the input by the strokes
// the regions add: four bytes for every row of every rectangle.
class CRLEBoxesPump : public CRLELinePump {
public:
    void Start() override { m_row = 0; }

protected:
    CRLEBoxesPump(int width, int height);
    // Adds the rows of the region's rectangles to the output allowance.
    void AllowFor(const Rgn::CRegion& region);
    int GetOutputLimit(int inputBytes) const override;

    int m_height;
    int m_row = 0;
    long long m_allowance = 0;
};

// Black pixels outside the region become white. The region must cover
// exactly the rectangle (0, 0, width, height) with its bounding rectangle.
class CRLECutBoxesPump : public CRLEBoxesPump {
public:
    CRLECutBoxesPump(int width, int height, const Rgn::CRegion& region);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    CRegionRows m_rows;
};

// Every pixel inside the region changes colour; the part of the region
// outside the image is left out.
class CRLEInvertBoxesPump : public CRLEBoxesPump {
public:
    CRLEInvertBoxesPump(int width, int height, const Rgn::CRegion& region);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    CRegionRows m_rows;
};

// Regions painted white (0xFFFFFF) or black (0); where a white and a black
// region overlap the pixel is black.
class CRLEPaintBoxesPump : public CRLEBoxesPump {
public:
    CRLEPaintBoxesPump(int width, int height, const std::vector<Rgn::CRegion>& regions,
                       const NObj::CArray<uint32_t>& colours);

protected:
    TRLEWord* TransformLines(const TRLEWord* src, TRLEWord* dst, int count) override;

private:
    // The image less the white regions, and the black regions within the image.
    CRegionRows m_keep;
    CRegionRows m_black;
    std::vector<TRLEWord> m_scratch;
};

// The byte pumps' common step: whole lines of width x bytes per pixel, each
// copied to the output and then changed in place there.
class CColorBoxesPump : public CPump {
public:
    void Start() override;
    TPumpStepResult Step() override;

protected:
    CColorBoxesPump(int width, int height, int bytesPerPixel);
    virtual void BeginImage() {}
    virtual void ChangeLine(uint8_t* line, int y) = 0;
    // The pixels [x1, x2) of the line, clipped to the width, set to the pixel.
    void FillSpan(uint8_t* line, int x1, int x2, const uint8_t* pixel) const;

    int m_width;
    int m_height;
    int m_bytesPerPixel;
    int m_lineSize;
    int m_row = 0;
};

// Every pixel outside the region gets the fill pixel; the region's bounding
// rectangle is exactly (0, 0, width, height).
class CColorCutBoxesPump : public CColorBoxesPump {
public:
    CColorCutBoxesPump(int width, int height, int bytesPerPixel, const NObj::CArray<uint8_t>& fillPixel,
                       const Rgn::CRegion& region);

protected:
    void BeginImage() override { m_fill.Rewind(); }
    void ChangeLine(uint8_t* line, int y) override;

private:
    CRegionRows m_fill;
    uint8_t m_pixel[3] = {};
};

// Every byte of every pixel inside the region is complemented.
class CColorInvertBoxesPump : public CColorBoxesPump {
public:
    CColorInvertBoxesPump(int width, int height, int bytesPerPixel, const Rgn::CRegion& region);

protected:
    void BeginImage() override { m_rows.Rewind(); }
    void ChangeLine(uint8_t* line, int y) override;

private:
    CRegionRows m_rows;
};

// The rectangles of every region painted in the region's colour: a darkness
// of 255 minus the colour's low byte for one byte per pixel, the colour's
// bytes from the lowest up for three. Where rectangles overlap, the one
// reaching further down wins; among equal bottoms the later one in the order
// of the regions and of their rectangles.
class CColorPaintBoxesPump : public CColorBoxesPump {
public:
    CColorPaintBoxesPump(int width, int height, int bytesPerPixel, const std::vector<Rgn::CRegion>& regions,
                         const NObj::CArray<uint32_t>& colours);
    void Close() override { m_active.clear(); }

protected:
    void BeginImage() override;
    void ChangeLine(uint8_t* line, int y) override;

private:
    struct CPaintedRect {
        NObj::CRect rect;
        uint8_t pixel[3];
    };
    std::vector<CPaintedRect> m_rects; // by top edge
    std::size_t m_next = 0;
    std::vector<const CPaintedRect*> m_active; // by bottom edge
};
