// Deflate strips: libtiff's strips inflate to libtiff's pixels in whole
// samples, and broken streams are refused.

#include "LzwDeflateFixtures.h"

#include "TiffZip.h"

#include <zlib.h>

#include <gtest/gtest.h>

using ImageTesting::TBytes;
using namespace LzwDeflateFixtures;

namespace {

TBytes Compressed(const TBytes& plain)
{
    uLongf size = compressBound(plain.size());
    TBytes out(size);
    EXPECT_EQ(compress(out.data(), &size, plain.data(), plain.size()), Z_OK);
    out.resize(size);
    return out;
}

struct CFixtureCase {
    const char* file;
    const char* raw;
    bool wholeWords;
};

class DeflateFixture : public ::testing::TestWithParam<CFixtureCase> {};

TEST_P(DeflateFixture, InflatesWhatLibtiffWrote)
{
    const CFixtureCase& c = GetParam();
    const CFixtureStrips f = ReadStrips(c.file);
    const TBytes raw = ImageTesting::DataFile(c.raw);
    for (auto [chunk, room] : {std::pair{1 << 20, 1 << 20}, {3, 7}, {1, 2}}) {
        const int stripBytes = int(raw.size()) / f.height * f.rowsPerStrip;
        TBytes all;
        for (const TBytes& strip : f.strips) {
            CZipStripDecoder decoder(c.wholeWords);
            const int wanted = std::min<int>(stripBytes, int(raw.size() - all.size()));
            const CInflated r = InflateStrip(decoder, strip, wanted, chunk, room);
            ASSERT_TRUE(r.ok);
            EXPECT_FALSE(c.wholeWords && r.oddDelivery);
            all.insert(all.end(), r.bytes.begin(), r.bytes.end());
        }
        EXPECT_EQ(all, raw) << chunk << " " << room;
    }
}

INSTANTIATE_TEST_SUITE_P(Tiffcp, DeflateFixture,
                         ::testing::Values(CFixtureCase{"grey8_zip.tif", "grey8.raw", false},
                                           CFixtureCase{"rgb8_zip.tif", "rgb8.raw", false},
                                           CFixtureCase{"grey16_zip.tif", "grey16.raw", true}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

TEST(DeflateStrip, BrokenStreamsAreRefused)
{
    const TBytes plain = PipeTesting::Iota(200);
    const TBytes good = Compressed(plain);
    TBytes garbage = good;
    garbage[0] = 0x12;
    TBytes damaged = good;
    damaged[good.size() / 2] ^= 0x55;
    const TBytes truncated(good.begin(), good.end() - 6);
    TBytes twoStreams = good;
    twoStreams.insert(twoStreams.end(), good.begin(), good.end());
    const std::pair<const char*, const TBytes*> broken[] = {
        {"garbage", &garbage}, {"damaged", &damaged}, {"truncated", &truncated}, {"two streams", &twoStreams}};
    for (auto [name, strip] : broken) {
        CZipStripDecoder decoder(false);
        EXPECT_FALSE(InflateStrip(decoder, *strip, int(plain.size()) * (strip == &twoStreams ? 2 : 1), 1 << 20, 1 << 20).ok) << name;
    }
    CZipStripDecoder decoder(false);
    const CInflated r = InflateStrip(decoder, good, int(plain.size()), 1 << 20, 1 << 20);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, plain);
}

// The rows of a strip can be complete before its stream has shown its end.
TEST(DeflateStrip, TheNextStripStartsAFreshStream)
{
    const TBytes first = Compressed(PipeTesting::Iota(100));
    const TBytes second = Compressed(PipeTesting::Iota(100, 7));
    CZipStripDecoder decoder(false);
    uint8_t out[100];
    int taken = 0, delivered = 0;
    ASSERT_TRUE(decoder.Decode(first.data(), int(first.size()) - 4, false, out, 100, taken, delivered));
    EXPECT_EQ(delivered, 100);
    decoder.EndStrip();
    ASSERT_TRUE(decoder.Decode(second.data(), int(second.size()), false, out, 100, taken, delivered));
    EXPECT_EQ(TBytes(out, out + delivered), PipeTesting::Iota(100, 7));
}

} // namespace
