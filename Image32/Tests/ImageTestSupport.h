#pragma once
// Helpers of the image file tests: a temporary folder for the whole program,
// whole-file reads and writes, and running a pump into a byte sink.

#include "TestPumps.h"

#include "FileObject.h"

#include "UnicodeString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ImageTesting {

using PipeTesting::Iota;
using PipeTesting::TBytes;

// The program's temporary folder, which is also TMPDIR.
inline const std::filesystem::path& TempFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "imagefiles-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        setenv("TMPDIR", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

class CTempFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TempFolder(); }
    void TearDown() override { std::filesystem::remove_all(TempFolder()); }
};

inline NObj::CUnicodeString Unicode(const std::filesystem::path& path)
{
    return NObj::CUnicodeString(path.string().c_str(), 65001);
}

inline TBytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const TBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline TBytes DataFile(const std::string& name)
{
    return ReadBytes(std::filesystem::path(TEST_DATA_DIR) / name);
}

// The first directory of a little-endian TIFF fixture, tag by tag with its
// SHORT or LONG values, and the strips it names: read byte by byte, so that
// codec tests do not lean on the TIFF reader.
struct CFixtureDirectory {
    std::map<int, std::vector<uint32_t>> tags;
    // Where each tag's values lie in the file, for tests that damage them.
    std::map<int, std::size_t> positions;
    std::vector<TBytes> strips;

    int Value(int tag, int absent) const
    {
        auto it = tags.find(tag);
        return it == tags.end() ? absent : int(it->second.at(0));
    }
};

inline CFixtureDirectory ReadFixtureDirectory(const TBytes& f)
{
    auto le = [&](std::size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | f.at(at + i);
        return v;
    };
    CFixtureDirectory d;
    const uint32_t ifd = le(4, 4);
    for (uint32_t i = 0, n = le(ifd, 2); i < n; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const uint32_t type = le(entry + 2, 2), count = le(entry + 4, 4);
        const int size = type == 3 ? 2 : 4;
        const std::size_t values = count * size <= 4 ? entry + 8 : le(entry + 8, 4);
        d.positions[int(le(entry, 2))] = values;
        std::vector<uint32_t>& list = d.tags[int(le(entry, 2))];
        for (uint32_t k = 0; k < count; ++k)
            list.push_back(le(values + k * size, size));
    }
    const std::vector<uint32_t>& offsets = d.tags[273];
    const std::vector<uint32_t>& counts = d.tags[279];
    EXPECT_EQ(offsets.size(), counts.size());
    for (std::size_t k = 0; k < std::min(offsets.size(), counts.size()); ++k)
        d.strips.emplace_back(f.begin() + offsets[k], f.begin() + offsets[k] + counts[k]);
    return d;
}

// Runs pump as the writer of one pipe and returns what came out.
// What a shell command writes to its standard output (its errors dropped).
inline TBytes CommandOutput(const std::string& command)
{
    TBytes out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        pclose(pipe);
    }
    return out;
}

inline TBytes RunToBytes(CPump* pump, int pipeSize = 4096)
{
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump;
    line.AddPipe(pipeSize)->Attach(pump)->Attach(sink);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    return sink->received;
}

} // namespace ImageTesting

namespace ImageTesting {

// A BMP file built field by field, for the cases no decoder writes.
struct CBmpSpec {
    int bits = 8;
    int width = 4;
    int height = 3; // negative: top-down
    int colors = 0; // palette entries, grey from white
    uint32_t compression = 0;
    int32_t pels = 11811;
    uint32_t headerSize = 40;
    std::vector<uint32_t> masks; // written after the info header
    // Top line first, without padding; empty: every byte (line + x) % 256.
    std::vector<TBytes> rows;
    // Lines of pixel data left out at the end of the file.
    int missingLines = 0;
    // Replaces bfOffBits when not 0.
    uint32_t offBits = 0;
};

inline void Put(TBytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline TBytes MakeBmp(const CBmpSpec& s)
{
    const int lines = s.height < 0 ? -s.height : s.height;
    const int lineBytes = (s.width * s.bits + 7) / 8;
    const int stride = (s.width * s.bits + 31) / 32 * 4;
    std::vector<TBytes> rows = s.rows;
    if (rows.empty())
        for (int y = 0; y < lines; ++y) {
            TBytes row(lineBytes);
            for (int x = 0; x < lineBytes; ++x)
                row[x] = uint8_t(y + x);
            rows.push_back(row);
        }
    for (auto& row : rows)
        row.resize(stride, 0);
    if (s.height > 0)
        std::reverse(rows.begin(), rows.end());
    rows.resize(rows.size() - s.missingLines);

    const uint32_t offBits = s.offBits ? s.offBits : 14 + s.headerSize + 4 * uint32_t(s.masks.size() + s.colors);
    TBytes b;
    Put(b, 0x4D42, 2);
    Put(b, offBits + stride * lines, 4);
    Put(b, 0, 4);
    Put(b, offBits, 4);
    Put(b, s.headerSize, 4);
    Put(b, uint32_t(s.width), 4);
    Put(b, uint32_t(s.height), 4);
    Put(b, 1, 2);
    Put(b, s.bits, 2);
    Put(b, s.compression, 4);
    Put(b, 0, 4);
    Put(b, uint32_t(s.pels), 4);
    Put(b, uint32_t(s.pels), 4);
    Put(b, s.colors, 4);
    Put(b, 0, 4);
    b.resize(14 + s.headerSize, 0);
    for (uint32_t m : s.masks)
        Put(b, m, 4);
    for (int i = 0; i < s.colors; ++i) {
        const uint8_t v = uint8_t(255 - i * 255 / std::max(1, s.colors - 1));
        b.insert(b.end(), {v, v, v, 0});
    }
    if (offBits < (1u << 20))
        b.resize(std::max<size_t>(b.size(), offBits), 0);
    for (const auto& row : rows)
        b.insert(b.end(), row.begin(), row.end());
    return b;
}

// A black-and-white page with the palette white, black.
inline CBmpSpec OneBit(int width, int height)
{
    CBmpSpec spec;
    spec.bits = 1;
    spec.width = width;
    spec.height = height;
    spec.colors = 2;
    return spec;
}

inline NObj::CPtr<CFileObject> MemoryFile(TBytes bytes)
{
    return CreateMemoryFileObjectFromData(bytes);
}

} // namespace ImageTesting
