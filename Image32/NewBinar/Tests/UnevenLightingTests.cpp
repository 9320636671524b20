// A text page whose paper darkens from one corner to the other, binarized at
// the default settings against its ground truth.

#include "BinarSettingsScope.h"

#include "BinarPump.h"
#include "PixelFormat.h"
#include "SyntheticPage.h"
#include "TestPumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

using BinarTesting::CBinarSettingsScope;
using PipeTesting::TBytes;

namespace {

// The lines of a page run through the pump, rows arriving in blocks.
TBytes Binarized(const SyntheticPages::CPage& page)
{
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump();
    line.AddPipe(0x80000)
        ->Attach(new PipeTesting::CSourcePump(page.grey, 0x10000))
        ->Attach(new CBinarPump(page.width, CImageResolution(), PF_Gray8, false, 1))
        ->Attach(sink);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    return sink->received;
}

// 1 for every black pixel of the lines.
std::vector<uint8_t> Pixels(const TBytes& lines, int width, int height)
{
    std::vector<uint8_t> black(static_cast<std::size_t>(width) * height, 0);
    int y = 0;
    for (std::size_t i = 0; i + 4 <= lines.size() && y < height; i += 4) {
        TRLEWord w;
        std::memcpy(&w, lines.data() + i, 4);
        if (w == kRLETerminator) {
            ++y;
            continue;
        }
        std::fill(black.begin() + static_cast<std::ptrdiff_t>(y) * width + StrokeStart(w),
                  black.begin() + static_cast<std::ptrdiff_t>(y) * width + StrokeEnd(w), 1);
    }
    EXPECT_EQ(y, height);
    return black;
}

TEST(Binarization, TextOnUnevenlyLitPaper)
{
    const CBinarSettingsScope settings;
    const SyntheticPages::CPage page = SyntheticPages::MakeTextPage(SyntheticPages::UnevenlyLitPage());

    const TBytes lines = Binarized(page);
    EXPECT_EQ(Binarized(page), lines);
    const std::vector<uint8_t> black = Pixels(lines, page.width, page.height);
    int64_t text = 0, textBlack = 0, paper = 0, paperBlack = 0;
    for (std::size_t i = 0; i < black.size(); ++i)
        if (page.ink[i]) {
            ++text;
            textBlack += black[i];
        } else {
            ++paper;
            paperBlack += black[i];
        }
    const double textRate = static_cast<double>(textBlack) / text;
    const double paperRate = static_cast<double>(paperBlack) / paper;
    std::cout << "text pixels black " << textBlack << " of " << text << " (" << 100 * textRate
              << " %), paper pixels black " << paperBlack << " of " << paper << " (" << 100 * paperRate << " %)\n";
    EXPECT_GE(textRate, 0.99);
    EXPECT_LE(paperRate, 0.005);
}

} // namespace
