#pragma once
// The LZW and Deflate fixtures: TIFF files that libtiff's tiffcp wrote, their
// strips taken out by a reader of the first directory's strip tags (little-
// endian files only), and the pixels libtiff decodes from them.

#include "ImageTestSupport.h"

#include "TiffLzw.h"
#include "TiffZip.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace LzwDeflateFixtures {

using ImageTesting::TBytes;

struct CFixtureStrips {
    TBytes file;
    std::vector<TBytes> strips;
    int width = 0;
    int height = 0;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
    int photometric = 0;
    int rowsPerStrip = 0;
};

inline uint32_t Le(const TBytes& b, std::size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

inline CFixtureStrips StripsOf(TBytes file, const std::string& name = "")
{
    CFixtureStrips f;
    f.file = std::move(file);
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
        else if (tag == 256)
            f.width = static_cast<int>(list.at(0));
        else if (tag == 257)
            f.height = static_cast<int>(list.at(0));
        else if (tag == 258)
            f.bitsPerSample = static_cast<int>(list.at(0));
        else if (tag == 277)
            f.samplesPerPixel = static_cast<int>(list.at(0));
        else if (tag == 262)
            f.photometric = static_cast<int>(list.at(0));
    }
    EXPECT_EQ(offsets.size(), counts.size()) << name;
    for (std::size_t k = 0; k < offsets.size(); ++k)
        f.strips.emplace_back(f.file.begin() + offsets[k], f.file.begin() + offsets[k] + counts[k]);
    return f;
}

inline CFixtureStrips ReadStrips(const std::string& name)
{
    return StripsOf(ImageTesting::DataFile(name), name);
}

struct CDecoded {
    bool ok = true;
    TBytes bytes;
    int taken = 0;
};

// Decodes a strip to its end-of-information code, given `chunk` input bytes
// beyond the read position and `room` output bytes per call.
inline CDecoded DecodeStrip(CLzwDecoder& decoder, const TBytes& strip, int chunk, int room)
{
    CDecoded d;
    for (int calls = 0; !decoder.EndOfInformation(); ++calls) {
        const int n = std::min<int>(chunk, static_cast<int>(strip.size()) - d.taken);
        TBytes out(room);
        int taken = 0, produced = 0;
        d.ok = decoder.Decode(strip.data() + d.taken, n, d.taken + n == int(strip.size()), out.data(), room, taken,
                              produced);
        d.bytes.insert(d.bytes.end(), out.begin(), out.begin() + produced);
        d.taken += taken;
        if (!d.ok || (taken == 0 && produced == 0 && d.taken + n == int(strip.size())))
            break;
    }
    return d;
}

struct CInflated {
    bool ok = true;
    TBytes bytes;
    bool oddDelivery = false;
};

// Inflates `wanted` bytes from one strip, `chunk` input bytes and `room`
// output bytes per call, as a strip decoder fills the strip's rows.
inline CInflated InflateStrip(CZipStripDecoder& decoder, const TBytes& strip, int wanted, int chunk, int room)
{
    CInflated r;
    int used = 0;
    while (int(r.bytes.size()) < wanted) {
        const int n = std::min<int>(chunk, int(strip.size()) - used);
        room = std::min<int>(room, wanted - int(r.bytes.size()));
        TBytes out(room);
        int taken = 0, delivered = 0;
        r.ok = decoder.Decode(strip.data() + used, n, used > 0, out.data(), room, taken, delivered);
        if (!r.ok)
            return r;
        r.oddDelivery |= delivered % 2 != 0;
        r.bytes.insert(r.bytes.end(), out.begin(), out.begin() + delivered);
        used += taken;
    }
    return r;
}

} // namespace LzwDeflateFixtures
