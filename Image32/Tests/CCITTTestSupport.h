#pragma once
// Pages for the facsimile coder tests: the PBM pages of the fixtures as
// run-length lines, seeded scan-like pages, and the run-length line forms.

#include "ImageTestSupport.h"

#include "CCITTCoders.h"
#include "RLELines.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace CCITTTesting {

using ImageTesting::TBytes;
using TLine = std::vector<std::pair<int, int>>;

struct CPage {
    int width = 0;
    std::vector<TLine> lines;
};

inline TLine LineOf(const TRLEWord* words)
{
    TLine line;
    for (; *words != kRLETerminator; ++words)
        line.emplace_back(StrokeStart(*words), StrokeEnd(*words));
    return line;
}

inline std::vector<TRLEWord> WordsOf(const TLine& line)
{
    std::vector<TRLEWord> words;
    for (auto [s, e] : line)
        words.push_back(MakeStroke(s, e));
    words.push_back(kRLETerminator);
    return words;
}

// A binary PBM of the test data (1 = black).
inline CPage ReadPbm(const std::string& name)
{
    const TBytes file = ImageTesting::DataFile(name);
    CPage page;
    int height = 0;
    std::size_t at = 0;
    auto number = [&] {
        while (at < file.size() && (file[at] < '0' || file[at] > '9'))
            ++at;
        int v = 0;
        while (at < file.size() && file[at] >= '0' && file[at] <= '9')
            v = v * 10 + (file[at++] - '0');
        return v;
    };
    EXPECT_TRUE(file.size() > 2 && file[0] == 'P' && file[1] == '4') << name;
    at = 2;
    page.width = number();
    height = number();
    ++at; // the single white-space byte before the bits
    const int rowBytes = BitmapRowBytes(page.width);
    EXPECT_EQ(file.size(), at + std::size_t(rowBytes) * height) << name;
    std::vector<TRLEWord> words(RLELineBytes(page.width) / 4);
    for (int y = 0; y < height; ++y) {
        BitmapToRLELines(file.data() + at + std::size_t(y) * rowBytes, page.width, words.data(), true, 1, 1);
        page.lines.push_back(LineOf(words.data()));
    }
    return page;
}

// Row i: white i, black to the edge; every run of both colours up to the width.
inline CPage Ladder(int width)
{
    CPage page{width, {}};
    for (int i = 0; i <= width; ++i)
        page.lines.push_back(i < width ? TLine{{i, width}} : TLine{});
    return page;
}

// Seeded lines of random strokes, with long runs now and then.
inline CPage RandomPage(int width, int height, unsigned seed)
{
    std::mt19937 rnd(seed);
    CPage page{width, {}};
    for (int y = 0; y < height; ++y) {
        TLine line;
        const int maxGap = rnd() % 3 == 0 ? width : 40;
        int x = int(rnd() % 2 == 0 ? 0 : rnd() % maxGap);
        while (x < width) {
            const int e = std::min(width, x + 1 + int(rnd() % (rnd() % 5 == 0 ? width : 12)));
            line.emplace_back(x, e);
            x = e + 1 + int(rnd() % maxGap);
        }
        page.lines.push_back(line);
    }
    return page;
}

// T.6 strips of rowsPerStrip lines by the packer.
inline std::vector<TBytes> EncodeG4(const CPage& page, int rowsPerStrip)
{
    CCCITT4Packer packer(page.width);
    std::vector<TBytes> strips;
    TBytes out(packer.MaxLineOutput());
    const int height = int(page.lines.size());
    for (int y = 0; y < height; ++y) {
        if (y % rowsPerStrip == 0)
            strips.emplace_back();
        const bool endBlock = (y + 1) % rowsPerStrip == 0 || y + 1 == height;
        const int n = packer.EncodeLine(WordsOf(page.lines[y]).data(), y % rowsPerStrip == 0, endBlock, out.data());
        strips.back().insert(strips.back().end(), out.begin(), out.begin() + n);
    }
    return strips;
}

// What decoding a strip gave: the lines, and whether the data were damaged.
struct CDecoded {
    std::vector<TLine> lines;
    bool corrupt = false;
    bool cutOff = false;
};

// Decodes rows of one strip with a T.4/T.6 decoder, the strip's first row first.
inline CDecoded DecodeStrip(CCCITT4Unpacker& unpacker, const TBytes& strip, int width, int rows)
{
    CDecoded d;
    std::vector<TRLEWord> line(RLELineBytes(width) / 4);
    std::size_t at = 0;
    for (int y = 0; y < rows; ++y) {
        const auto r = unpacker.DecodeRow(strip.data() + at, int(strip.size() - at), y == 0, line.data());
        if (!r.ok) {
            (unpacker.failed ? d.corrupt : d.cutOff) = true;
            return d;
        }
        EXPECT_EQ(r.produced, 4 * int(LineOf(line.data()).size() + 1));
        at += r.taken;
        d.lines.push_back(LineOf(line.data()));
    }
    return d;
}

// Decodes modified Huffman rows into the run-length stream, then into lines,
// handing the data over a few bytes at a time.
inline CDecoded DecodeMH(const TBytes& strip, int width, int rows, int chunk = 7)
{
    CDecoded d;
    CCCITT3Unpacker unpacker(width, true);
    std::vector<uint16_t> runs;
    uint8_t out[16];
    std::size_t at = 0;
    std::size_t given = 0;
    while (int(d.lines.size()) < rows) {
        given = std::min(strip.size(), std::max(given, at) + chunk);
        const auto r = unpacker.Decode(strip.data() + at, int(given - at), out, sizeof out);
        if (!r.ok) {
            d.corrupt = true;
            return d;
        }
        at += r.taken;
        for (int k = 0; k < r.produced / 2; ++k) {
            uint16_t v;
            std::memcpy(&v, out + 2 * k, 2);
            runs.push_back(v);
        }
        if (unpacker.rowDone) {
            EXPECT_EQ(runs.back(), 0xFFFF);
            TLine line;
            int x = 0;
            for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
                // A white run of 0 joins its neighbours, as in the stream converter.
                if (k % 2 == 1 && runs[k] > 0 && !line.empty() && line.back().second == x)
                    line.back().second += runs[k];
                else if (k % 2 == 1 && runs[k] > 0)
                    line.emplace_back(x, x + runs[k]);
                x += runs[k];
            }
            EXPECT_EQ(x, width);
            d.lines.push_back(line);
            runs.clear();
        } else if (r.taken == 0 && r.produced == 0 && given == strip.size()) {
            d.cutOff = true;
            return d;
        }
    }
    return d;
}

// The strips and fields of a fixture TIFF, read here byte by byte so that
// these tests stand on their own.
struct CFixture {
    int width = 0, height = 0, rowsPerStrip = 0, compression = 0, fillOrder = 1, t4Options = 0;
    std::vector<TBytes> strips;
};

inline CFixture ReadFixture(const std::string& name)
{
    const TBytes f = ImageTesting::DataFile(name);
    auto u16 = [&](std::size_t at) { return int(f.at(at) | f.at(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    CFixture x;
    const uint32_t ifd = u32(4);
    std::vector<uint32_t> offsets, counts;
    for (int k = 0, n = u16(ifd); k < n; ++k) {
        const std::size_t e = ifd + 2 + 12 * k;
        const int tag = u16(e), type = u16(e + 2);
        const uint32_t count = u32(e + 4);
        auto value = [&](uint32_t i) -> uint32_t {
            const int size = type == 3 ? 2 : 4;
            const std::size_t at = count * size <= 4 ? e + 8 : u32(e + 8);
            return size == 2 ? u16(at + 2 * i) : u32(at + 4 * i);
        };
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < count; ++i)
            values.push_back(value(i));
        switch (tag) {
        case 256: x.width = int(values[0]); break;
        case 257: x.height = int(values[0]); break;
        case 259: x.compression = int(values[0]); break;
        case 266: x.fillOrder = int(values[0]); break;
        case 273: offsets = values; break;
        case 278: x.rowsPerStrip = int(values[0]); break;
        case 279: counts = values; break;
        case 292: x.t4Options = int(values[0]); break;
        }
    }
    x.rowsPerStrip = std::min(x.rowsPerStrip, x.height);
    for (std::size_t s = 0; s < offsets.size(); ++s) {
        TBytes strip(f.begin() + offsets[s], f.begin() + offsets[s] + counts[s]);
        if (x.fillOrder == 2)
            for (uint8_t& b : strip) {
                uint8_t r = 0;
                for (int k = 0; k < 8; ++k)
                    r = uint8_t(r << 1 | (b >> k & 1));
                b = r;
            }
        x.strips.push_back(strip);
    }
    return x;
}

struct CLibtiffCase {
    const char* fixture;
    const char* page; // a PBM, or "ladder" for the ladder of the fixture's width
    int compression;
    int fillOrder;
};

inline void PrintTo(const CLibtiffCase& c, std::ostream* os)
{
    *os << c.fixture;
}

// libtiff's pages, by fixture.
inline const CLibtiffCase kLibtiffCases[] = {
    CLibtiffCase{"scan1728_g4.tif", "scan1728.pbm", 4, 1},
    CLibtiffCase{"scan1728_g4_r5_lsb.tif", "scan1728.pbm", 4, 2},
    CLibtiffCase{"scan1728_g3_1d_r16.tif", "scan1728.pbm", 3, 1},
    CLibtiffCase{"scan1728_g3_2d_r7.tif", "scan1728.pbm", 3, 1},
    CLibtiffCase{"scan1728_g3_1d_fill_r1_lsb.tif", "scan1728.pbm", 3, 2},
    CLibtiffCase{"scan2480_g4_r13_lsb.tif", "scan2480.pbm", 4, 2},
    CLibtiffCase{"scan2480_g3_2d_fill_r48.tif", "scan2480.pbm", 3, 1},
    CLibtiffCase{"scan2480_g3_1d_r9_lsb.tif", "scan2480.pbm", 3, 2},
    CLibtiffCase{"scan1001_g4_r3.tif", "scan1001.pbm", 4, 1},
    CLibtiffCase{"scan1001_g3_2d_r5_lsb.tif", "scan1001.pbm", 3, 2},
    CLibtiffCase{"scan1001_g3_1d_fill_r40.tif", "scan1001.pbm", 3, 1},
    CLibtiffCase{"scan13_g4_r4.tif", "scan13.pbm", 4, 1},
    CLibtiffCase{"scan13_g3_2d_fill_r30.tif", "scan13.pbm", 3, 1},
    CLibtiffCase{"ladder2600_g3_1d.tif", "ladder", 3, 1},
    CLibtiffCase{"ladder2600_g4_r1000.tif", "ladder", 4, 1},
    CLibtiffCase{"ladder2600_mh.tif", "ladder", 2, 1},
};

// The page a fixture holds.
inline CPage ExpectedPage(const CLibtiffCase& c)
{
    if (std::string(c.page) != "ladder")
        return ReadPbm(c.page);
    CPage page = Ladder(2600);
    if (c.compression == 2) // written with 0 bits black: its black runs are the ladder's white ones
        for (int i = 0; i < int(page.lines.size()); ++i)
            page.lines[i] = i == 0 ? TLine{} : TLine{{0, i}};
    return page;
}

} // namespace CCITTTesting
