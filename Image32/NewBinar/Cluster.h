#pragma once
// A cluster: one hump of a strip's histogram of pixels in flat surroundings,
// typically paper, ink or a grey background.

#include <array>

// Label values; a neighbour's labels are combined with bitwise or, so 3 means
// both.
enum TClusterLabel : int {
    clUndecided = 0,
    clPaper = 1, // on the white side of the strip's threshold
    clInk = 2,   // on the black side
};

class CCluster {
public:
    // The labelling passes, 0 to 4.
    static constexpr int kPasses = 5;

    // Stands for a missing match: absent, every other field 0.
    static const CCluster& Absent();

    bool IsAbsent = false;
    // Where the hump rises above and falls back below a quarter of its height.
    int Left = 0;
    int Right = 0;
    // The lowest bins between the hump and the neighbouring minima.
    int LeftValley = 0;
    int RightValley = 0;
    // The histogram summed over [Left, Right].
    int Weight = 0;
    // The mean bin over [Left, Right], rounded half away from zero.
    int Mean = 0;
    int PeakBin = 0;
    int PeakValue = 0;

    // A pass outside 0..4 is an internal error (reading gives 0).
    int Label(int pass) const
    {
        if (pass >= 0 && pass < kPasses)
            return m_labels[pass];
        return BadPass(pass);
    }
    void SetLabel(int pass, int value)
    {
        if (pass >= 0 && pass < kPasses)
            m_labels[pass] = value;
        else
            BadPass(pass);
    }

private:
    static int BadPass(int pass);

    std::array<int, kPasses> m_labels{};
};
