#pragma once
// How large a speck of dust may be on a black-and-white page: the connected
// black areas are labelled in one pass into a histogram of their sizes, and
// the garbage area is the first valley of that histogram after its peak of
// small areas, in pixels. 0 when there is none.

#include "ConnectedAreas.h"
#include "ImageResolution.h"

#include <vector>

// Area sizes in bins of `scale` pixels; the last bin collects the larger ones.
class CDustHistogram {
public:
    // The bins of a square of 1/30 inch, rounded up to a multiple of 8, plus one:
    // 105 at 300 x 300 dots per inch.
    static int BinCount(const CImageResolution& resolution);

    void Reset(int bins);
    // One area of so many pixels.
    void Add(int pixels);
    // Bins of a factor above 1 summed into one; the rest of the last whole
    // group is dropped.
    void Compress(int factor);

    std::vector<int> bins;
    int scale = 1;
};

// Compresses the histogram for upscaled pages and the resolution, writes it
// to the dust log when that is enabled, and looks for the valley; logs the
// result to the image log.
int CalculateGarbage(CDustHistogram& histogram, int areaCount, const CImageResolution& resolution);

class CCalcDustAreaPump : public CConnectedAreasCalcPump<CCalcDustCA> {
public:
    CCalcDustAreaPump(int width, const CImageResolution& resolution);
    ~CCalcDustAreaPump() override;

    void Start() override;
    // Once, after the pipeline ran; changes the histogram and its scale.
    int CalculateGarbage();

    const CDustHistogram& GetHistogram() const { return m_histogram; }

protected:
    bool OnAreaFinished(CCalcDustCA& area) override;

private:
    CImageResolution m_resolution;
    int m_bins = 1;
    CDustHistogram m_histogram;
};
