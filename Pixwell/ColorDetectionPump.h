#pragma once
// Finding the dominant text and background colour of regions of a grey or
// colour page beside its black-and-white copy: per region a histogram of the
// pixels that are black in the copy (the text) and one of the others (the
// background), each counted while the pump passes the region's rows.

#include "Pixwell.h"
#include "Pump.h"
#include "Region.h"

#include <cstdint>
#include <vector>

// Input 0: lines of width × kind bytes (kind 1 grey darkness, 3 colour);
// input 1: the black-and-white lines of the same rows as run-length lines.
// No output. Key bit 0 marks inverse text, bright on dark.
class CTextBackgroundColorPump : public CPump {
public:
    static constexpr TColor kNoColor = 0xFFFFFFFFu;

    CTextBackgroundColorPump(const std::vector<Rgn::CRegion>& regions, const std::vector<int>& keys, int width,
                             int kind);
    ~CTextBackgroundColorPump() override;

    void Start() override;
    TPumpStepResult Step() override;
    void Close() override;

    // The colours found for the region of that input; kNoColor where none.
    void GetColors(int input, TColor& text, TColor& background) const;

    // A grey bin is the darkness byte; a colour bin takes the top four bits
    // of the first byte, then of the third, then of the second.
    static int PixelBin(const uint8_t* pixel, int kind);
    static TColor DecodeBin(int bin, int kind);

private:
    struct CBox {
        Rgn::CRegion region;
        NObj::CRect bounds;
        int key = 0;
        int32_t* text = nullptr;
        int32_t* background = nullptr;
        int textBin = -1;
        int backgroundBin = -1;
    };

    void activate(int box);
    void finish(int box);
    void countRow(const uint8_t* pixels, const TRLEWord* blackWhite);
    int bins() const { return m_kind == 1 ? 256 : 4096; }

    int m_width;
    int m_kind;
    std::vector<CBox> m_boxes;
    // Per input, the first box with the same region and key.
    std::vector<int> m_boxOfInput;
    // Boxes being counted, by bottom.
    std::vector<int> m_active;
    // The next box by top not yet active.
    int m_next = 0;
    int m_row = 0;
    std::vector<int> m_binCache;
    std::vector<uint8_t> m_black;
};
