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

inline CFixtureStrips StripsOf(TBytes file, const std::string& name = "")
{
    CFixtureStrips f;
    f.file = std::move(file);
    EXPECT_TRUE(f.file.size() > 2 && f.file[0] == 0x49 && f.file[1] == 0x49) << name;
    const ImageTesting::CFixtureDirectory d = ImageTesting::ReadFixtureDirectory(f.file);
    f.strips = d.strips;
    f.width = d.Value(256, 0);
    f.height = d.Value(257, 0);
    f.bitsPerSample = d.Value(258, 1);
    f.photometric = d.Value(262, 0);
    f.samplesPerPixel = d.Value(277, 1);
    f.rowsPerStrip = d.Value(278, 0);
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
