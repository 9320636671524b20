#pragma once
// The LZW and Deflate fixtures: TIFF files that libtiff's tiffcp wrote, their
// strips taken out by a reader of the first directory's strip tags (little-
// endian files only), and the pixels libtiff decodes from them.

#include "ImageTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LzwDeflateFixtures {

using ImageTesting::TBytes;

struct CFixtureStrips {
    TBytes file;
    std::vector<TBytes> strips;
    int rowsPerStrip = 0;
    int height = 0;
};

inline uint32_t Le(const TBytes& b, std::size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

inline CFixtureStrips ReadStrips(const std::string& name)
{
    CFixtureStrips f;
    f.file = ImageTesting::DataFile(name);
    EXPECT_EQ(Le(f.file, 0, 2), 0x4949u) << name;
    const uint32_t ifd = Le(f.file, 4, 4);
    std::vector<uint32_t> offsets, counts;
    for (uint32_t i = 0, n = Le(f.file, ifd, 2); i < n; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const uint32_t tag = Le(f.file, entry, 2), type = Le(f.file, entry + 2, 2), count = Le(f.file, entry + 4, 4);
        const int size = type == 3 ? 2 : 4;
        const std::size_t values = count * size <= 4 ? entry + 8 : Le(f.file, entry + 8, 4);
        std::vector<uint32_t> list;
        for (uint32_t k = 0; k < count; ++k)
            list.push_back(Le(f.file, values + k * size, size));
        if (tag == 273)
            offsets = list;
        else if (tag == 279)
            counts = list;
        else if (tag == 278)
            f.rowsPerStrip = static_cast<int>(list.at(0));
        else if (tag == 257)
            f.height = static_cast<int>(list.at(0));
    }
    EXPECT_EQ(offsets.size(), counts.size()) << name;
    for (std::size_t k = 0; k < offsets.size(); ++k)
        f.strips.emplace_back(f.file.begin() + offsets[k], f.file.begin() + offsets[k] + counts[k]);
    return f;
}

} // namespace LzwDeflateFixtures
