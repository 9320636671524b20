#pragma once
// Font metrics fixed by the test: every character the same width, and a
// device that answers every font with them and records what it was asked.

#include "TextMetrics.h"

#include <memory>
#include <vector>

namespace UnsupTesting {

struct CFixedMetrics : ITextMetrics {
    int height = 16;
    int ascent = 13;
    int internalLeading = 3;
    int externalLeading = 0;
    int overhang = 0;
    int italicAngle = 0;
    int charWidth = 5;
    int dpiY = 96;

    int Height() const override { return height; }
    int Ascent() const override { return ascent; }
    int InternalLeading() const override { return internalLeading; }
    int ExternalLeading() const override { return externalLeading; }
    int Overhang() const override { return overhang; }
    int ItalicAngle() const override { return italicAngle; }
    int TextWidth(const NObj::CUnicodeString& text) const override { return text.Length() * charWidth; }
    int DpiY() const override { return dpiY; }
};

struct CFixedDevice : ITextMetricsFactory {
    CFixedMetrics metrics;
    mutable std::vector<CLogFont> asked;

    int DpiY() const override { return metrics.dpiY; }
    std::unique_ptr<ITextMetrics> MetricsOf(const CLogFont& font) const override
    {
        asked.push_back(font);
        return std::make_unique<CFixedMetrics>(metrics);
    }
};

} // namespace UnsupTesting
