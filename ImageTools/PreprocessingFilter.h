#pragma once
// Smoothing a grey or YCC image only where a black-and-white mask of the same
// page is uniform: deep inside white background and deep inside black
// strokes, at least two pixels from every edge of the mask. Edges stay sharp
// while the noise of flat areas is averaged away by a 3 x 5 kernel whose
// weights sum to 32:
//
//   0 1 4 1 0
//   2 4 8 4 2
//   0 1 4 1 0
//
// Grey and Y are unsigned bytes; Cb and Cr are signed and shift arithmetically.

#include "Pump.h"
#include "RLELines.h"

#include <cstdint>
#include <vector>

class CPreprocessingFilter {
public:
    // samples: 1 grey, 3 YCC.
    CPreprocessingFilter(int width, int samples);
    virtual ~CPreprocessingFilter() = default;

    // The pixels of line y to smooth, from the mask lines around it.
    void BuildMask(const TRLEWord* above, const TRLEWord* line, const TRLEWord* below);
    const TRLEWord* Mask() const { return m_mask.data(); }

    // Filters one line: above or below null (the first and last line)
    // copies it; otherwise the masked pixels are smoothed.
    void FilterLine(const uint8_t* above, const uint8_t* line, const uint8_t* below, const TRLEWord* maskAbove,
                    const TRLEWord* maskLine, const TRLEWord* maskBelow, uint8_t* out);

private:
    int m_width;
    int m_samples;
    std::vector<TRLEWord> m_mask;
    std::vector<TRLEWord> m_work1;
    std::vector<TRLEWord> m_work2;
    std::vector<TRLEWord> m_work3;
};

// Image lines on input 0 (width x samples bytes); the mask as run-length
// lines of the same width on input 1, or from memory with SetMaskImage;
// the filtered lines on output 0. Each line is written once the line after
// it has arrived, or at the end of the input.
class CPreprocessFilterPump : public CPump {
public:
    CPreprocessFilterPump(int width, int samples);

    // The lines of a run-length image in memory, read in order and never
    // written; they must stay valid while the pump runs.
    void SetMaskImage(const TRLEWord* words, int wordCount);

    void Start() override;
    TPumpStepResult Step() override;

private:
    // The mask words available now and whether no more will come.
    const TRLEWord* MaskWords(int& count, bool& complete);
    void ConsumeMask(int words);

    CPreprocessingFilter m_filter;
    int m_width;
    int m_samples;
    int m_lineSize;
    bool m_firstStep = true;
    const TRLEWord* m_memoryMaskBegin = nullptr;
    const TRLEWord* m_memoryMask = nullptr;
    const TRLEWord* m_memoryMaskEnd = nullptr;
    std::vector<int> m_maskOffsets;
};
