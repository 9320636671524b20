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
    const ImageTesting::CFixtureDirectory d = ImageTesting::ReadFixtureDirectory(ImageTesting::DataFile(name));
    CFixture x;
    x.width = d.Value(256, 0);
    x.height = d.Value(257, 0);
    x.compression = d.Value(259, 0);
    x.fillOrder = d.Value(266, 1);
    x.rowsPerStrip = std::min(d.Value(278, 0), x.height);
    x.t4Options = d.Value(292, 0);
    x.strips = d.strips;
    if (x.fillOrder == 2)
        for (TBytes& strip : x.strips)
            for (uint8_t& b : strip) {
                uint8_t r = 0;
                for (int k = 0; k < 8; ++k)
                    r = uint8_t(r << 1 | (b >> k & 1));
                b = r;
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
