#pragma once
// The input of the own lossless decoder's fuzz program, shared with the seed
// writer. A page of that coding decodes only with its black-and-white layer,
// so the input's header names one that both sides make alike from two bytes.
//
// Header: flags (bit 0: the rest is a TIFF file, else page data; bit 1: grey
// only; bits 2-3: the layer's kind), the layer's seed, the first row and the
// row count (16 bits each, little-endian, fitted to the page's height).
// Page data: width - 1, height - 1 (16 bits each, taken modulo the largest
// side), planes (bit 0: three, else one), rows per strip (16 bits), then per
// strip and plane, plane-major, its table block (as long as its own length
// says) and its strip (32-bit byte count, then the bytes).

#include "LosslessFormat.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Fuzzing {

using TSideLines = std::vector<TRLEWord>;

enum TSideKind { skWhite, skBlack, skStrokes, skBars };

constexpr int kLosslessHeaderBytes = 6;
constexpr int kLosslessPageHeaderBytes = 7;
constexpr int kLosslessMaxSide = 32511;

struct CLosslessFuzzHeader {
    bool tiff = false;
    bool greyOnly = false;
    int sideKind = skWhite;
    int sideSeed = 0;
    int firstRow = 0;
    int rowCount = 0;
};

inline unsigned Read16(const uint8_t* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

inline uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline CLosslessFuzzHeader ReadLosslessHeader(const uint8_t* p)
{
    CLosslessFuzzHeader h;
    h.tiff = p[0] & 1;
    h.greyOnly = p[0] & 2;
    h.sideKind = (p[0] >> 2) & 3;
    h.sideSeed = p[1];
    h.firstRow = int(Read16(p + 2));
    h.rowCount = int(Read16(p + 4));
    return h;
}

inline std::vector<uint8_t> WriteLosslessHeader(const CLosslessFuzzHeader& h)
{
    std::vector<uint8_t> out{uint8_t((h.tiff ? 1 : 0) | (h.greyOnly ? 2 : 0) | h.sideKind << 2), uint8_t(h.sideSeed)};
    Put16(out, unsigned(h.firstRow));
    Put16(out, unsigned(h.rowCount));
    return out;
}

// The header's rows fitted to a page: first row inside it, count 0 (to the
// end) or within what is left.
inline void FitRows(const CLosslessFuzzHeader& h, int height, int& first, int& count)
{
    first = h.firstRow % height;
    count = h.rowCount % (height - first + 1);
}

// Small and fixed, so that the layer is the same in every build.
class CSideRandom {
public:
    explicit CSideRandom(int seed) : m_state(uint32_t(seed) * 2654435761u + 0x9E3779B9u) {}
    int Next(int below)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return int(m_state % uint32_t(below));
    }

private:
    uint32_t m_state;
};

// Every row's strokes, ended by the terminator: none, the whole row, strokes
// unrelated from row to row (some reaching the row's end), or bars that run
// over eight rows with ragged edges.
inline TSideLines MakeSideLayer(int kind, int seed, int width, int height)
{
    TSideLines lines;
    CSideRandom random(seed);
    for (int y = 0; y < height; ++y) {
        if (kind == skBlack) {
            lines.push_back(MakeStroke(0, width));
        } else if (kind == skStrokes) {
            for (int x = random.Next(12);;) {
                const int end = x + 1 + random.Next(12);
                if (end >= width) {
                    if (x < width && random.Next(2))
                        lines.push_back(MakeStroke(x, width));
                    break;
                }
                lines.push_back(MakeStroke(x, end));
                x = end + 1 + random.Next(12);
            }
        } else if (kind == skBars && (y / 8) % 3 != 2) {
            for (int x = 5; x + 12 < width; x += 17)
                lines.push_back(MakeStroke(x + random.Next(3), x + 9 + random.Next(3)));
        }
        lines.push_back(kRLETerminator);
    }
    return lines;
}

// Page data in the input's layout.
inline std::vector<uint8_t> WriteLosslessPageData(const CLosslessPageData& page)
{
    std::vector<uint8_t> out;
    Put16(out, unsigned(page.width - 1));
    Put16(out, unsigned(page.height - 1));
    out.push_back(page.planes == 3 ? 1 : 0);
    Put16(out, unsigned(page.rowsPerStrip));
    for (size_t i = 0; i < page.strips.size(); ++i) {
        out.insert(out.end(), page.tableBlocks[i].begin(), page.tableBlocks[i].end());
        Put32(out, uint32_t(page.strips[i].size()));
        out.insert(out.end(), page.strips[i].begin(), page.strips[i].end());
    }
    return out;
}

// The page data read back; pieces beyond the input are empty, a piece cut by
// the input's end is short.
inline CLosslessPageData ReadLosslessPageData(const uint8_t* p, size_t size)
{
    CLosslessPageData page;
    if (size < size_t(kLosslessPageHeaderBytes))
        return page;
    page.width = 1 + int(Read16(p) % kLosslessMaxSide);
    page.height = 1 + int(Read16(p + 2) % kLosslessMaxSide);
    page.planes = p[4] & 1 ? 3 : 1;
    page.rowsPerStrip = int(Read16(p + 5));
    const int rows = std::min(page.rowsPerStrip, page.height);
    const size_t pieces = rows > 0 ? size_t(LosslessStripCount(page.height, rows)) * page.planes : 0;
    page.strips.resize(pieces);
    page.tableBlocks.resize(pieces);
    size_t at = kLosslessPageHeaderBytes;
    auto take = [&](std::vector<uint8_t>& piece, size_t length) {
        length = std::min(length, size - at);
        piece.assign(p + at, p + at + length);
        at += length;
    };
    for (size_t i = 0; i < pieces; ++i) {
        take(page.tableBlocks[i], size - at >= 4 ? std::max<size_t>(4, Read32(p + at)) : 4);
        std::vector<uint8_t> count;
        take(count, 4);
        take(page.strips[i], count.size() == 4 ? Read32(count.data()) : 0);
    }
    return page;
}

} // namespace Fuzzing
