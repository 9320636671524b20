#pragma once
// Pictures for the image-tools pump tests: pixels by rows, made by hand or at
// random, turned into run-length lines through the landed pumps and back,
// and run through chains of pumps.

#include "PixelFormats.h"
#include "PumpRun.h"

#include "PipeLine.h"
#include "Region.h"
#include "RLEPumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <random>
#include <vector>

namespace PictureTesting {

using PumpRun::TBytes;

// Pixels by rows, `samples` bytes each; a run-length picture has one byte
// per pixel, 1 for black.
struct CPicture {
    int width;
    int height;
    int samples;
    TBytes bytes;

    const uint8_t* At(int x, int y) const { return &bytes[(static_cast<std::size_t>(y) * width + x) * samples]; }
};

template <class F>
CPicture Make(int width, int height, int samples, F source)
{
    CPicture p{width, height, samples, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = source(x, y);
            p.bytes.insert(p.bytes.end(), s, s + samples);
        }
    return p;
}

inline Rgn::CRegion Region(std::initializer_list<NObj::CRect> rects)
{
    Rgn::CRegion r;
    r.SetRects(std::vector<NObj::CRect>(rects));
    return r;
}

// White in the byte formats.
inline NObj::CArray<uint8_t> Background(int format)
{
    NObj::CArray<uint8_t> pixel;
    GetBackgroundPixel(format, pixel);
    return pixel;
}

enum TTurn { turnFlipH, turnFlipV, turnRight, turnLeft, turnDown };

// By hand: the first result line of a right turn is the left column read
// upwards, of a left turn the right column read downwards.
inline CPicture Turned(TTurn turn, const CPicture& p)
{
    const int w = p.width, h = p.height;
    switch (turn) {
    case turnFlipH:
        return Make(w, h, p.samples, [&](int x, int y) { return p.At(w - 1 - x, y); });
    case turnFlipV:
        return Make(w, h, p.samples, [&](int x, int y) { return p.At(x, h - 1 - y); });
    case turnRight:
        return Make(h, w, p.samples, [&](int x, int y) { return p.At(y, h - 1 - x); });
    case turnLeft:
        return Make(h, w, p.samples, [&](int x, int y) { return p.At(w - 1 - y, x); });
    case turnDown:
        return Turned(turnFlipV, Turned(turnFlipH, p));
    }
    return p;
}

inline CPicture RandomPicture(std::mt19937& random, int width, int height, int samples, bool runLength)
{
    CPicture p{width, height, samples, TBytes(static_cast<std::size_t>(width) * height * samples)};
    // Run-length pictures in runs, so that strokes of every length appear.
    int run = 0;
    uint8_t colour = 0;
    for (uint8_t& b : p.bytes) {
        if (runLength) {
            if (run-- <= 0) {
                run = std::uniform_int_distribution<int>(0, 6)(random);
                colour = static_cast<uint8_t>(random() & 1);
            }
            b = colour;
        } else {
            b = static_cast<uint8_t>(random());
        }
    }
    return p;
}

// 1-bit rows without padding, first pixel in the top bit, set bits black.
inline TBytes BitmapRows(const CPicture& p)
{
    const int rowBytes = BitmapRowBytes(p.width);
    TBytes rows(static_cast<std::size_t>(rowBytes) * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (*p.At(x, y))
                rows[static_cast<std::size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return rows;
}

struct CRun {
    int result;
    TBytes output;
};

// Source, the pumps and a slow sink: one pipe for the whole chain, or a
// pipe for every pump. inspect runs while the pumps still exist.
inline CRun RunChain(const std::vector<CPump*>& pumps, const TBytes& input, int pipeSize, int chunk, bool chained,
              CPump* sink = nullptr, const std::function<void()>& inspect = {})
{
    CPipeLine line;
    auto* collector = new PipeTesting::CSinkPump(7);
    CPipe* pipe = line.AddPipe(pipeSize);
    pipe->Attach(new PipeTesting::CSourcePump(input, chunk));
    for (CPump* pump : pumps) {
        pipe->Attach(pump);
        if (!chained)
            pipe = line.AddPipe(pipeSize)->Attach(pump);
    }
    if (sink)
        pipe->Attach(sink);
    pipe->Attach(collector);
    const int result = line.Run();
    if (inspect)
        inspect();
    return {result, collector->received};
}

// A run-length image of the picture through the landed bitmap pump.
inline TBytes RunLengthLines(const CPicture& p)
{
    return RunChain({new CBitmapToRLEPump(p.width, false)}, BitmapRows(p), 4096, 64, false).output;
}

// The picture of run-length lines: one byte per pixel, 1 for black.
inline CPicture PictureOfLines(const TBytes& lines, int width, int height)
{
    CPicture p{width, height, 1, TBytes(static_cast<std::size_t>(width) * height, 0)};
    const auto* w = reinterpret_cast<const TRLEWord*>(lines.data());
    const TRLEWord* end = w + lines.size() / 4;
    for (int y = 0; y < height && w < end; ++y, ++w)
        for (; w < end && *w != kRLETerminator; ++w)
            for (int x = StrokeStart(*w); x < StrokeEnd(*w) && x < width; ++x)
                p.bytes[static_cast<std::size_t>(y) * width + x] = 1;
    return p;
}

// The names of the files in a folder: intermediate files left behind.
inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

inline int SamplesOf(int format)
{
    return format == 11 || format == 12 ? 3 : 1;
}

// A picture through pumps, in the stream form of each format: run-length
// pictures as lines, checked to be valid lines of the output's size.
inline CPicture RunPicture(const std::vector<CPump*>& pumps, int from, int to, const CPicture& in, int width,
                           int height, int pipeSize = 0x80000, int chunk = 13, bool chained = false)
{
    const CRun r = RunChain(pumps, from == 1 ? RunLengthLines(in) : in.bytes, pipeSize, chunk, chained);
    EXPECT_EQ(r.result, CPipeLine::rrFinished);
    if (to != 1)
        return CPicture{width, height, SamplesOf(to), r.output};
    EXPECT_TRUE(CheckRLEImage(reinterpret_cast<const TRLEWord*>(r.output.data()), width, height,
                              static_cast<long long>(r.output.size() / 4)));
    return PictureOfLines(r.output, width, height);
}

} // namespace PictureTesting
