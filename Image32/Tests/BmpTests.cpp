// BMP files and packed DIBs: headers, resolutions, the file's pixels against
// an independent decoder, damaged files, and written files read back.

#include "BinarSettingsScope.h"
#include "FormatTestSupport.h"
#include "ImageTestSupport.h"

#include "BmpFile.h"
#include "ColorPumps.h"
#include "ImageMessages.h"

#include "Exceptions.h"
#include "alloc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace ImageTesting;
using NObj::CCheckException;
using NObj::CError;
using NObj::CPtr;
using NObj::rational;
using NObj::Testing::Caught;

namespace {

// Checks the BMP reader and writer from outside: files built by MakeBmp or taken from the data
// folder are opened through the general OpenImageFileForReading, and their pixels run through a
// pipe into bytes. FilePixels gives the samples as stored and CreateReadPump the converted ones,
// so both stages can be held against the independent decoder's colours. CReadBmp is tried on
// packed DIBs, which are a file less its first 14 bytes, and on bitmaps in memory. The writing
// tests go the other way and read their files back. Grey samples are darkness, 0 for white and 255
// for black.
std::unique_ptr<CBmpFile> OpenBmp(const CPtr<CFileObject>& file, int pixelFormat = 0)
{
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, pixelFormat, false));
    auto* bmp = dynamic_cast<CBmpFile*>(image.get());
    EXPECT_NE(bmp, nullptr);
    // Both pointers name the same object, so the base pointer must let go before the returned one
    // takes over, or it would be deleted twice.
    image.release();
    return std::unique_ptr<CBmpFile>(bmp);
}

// The file's own pixels, top line first.
TBytes FilePixels(CBmpFile& bmp, int firstLine = 0, int lineCount = 0, int pipeSize = 4096)
{
    // The pump gets the file opened anew and the header already parsed, so one CBmpFile can be
    // read several times. A lineCount of 0 means all lines from firstLine to the last.
    return RunToBytes(new CBmpPixelPump(bmp.file->Open(fomRead), bmp.header, firstLine, lineCount), pipeSize);
}

// Scales one masked field to 0..255. With mask 0xF800 the shift is 11 and the largest value 31, so
// a field of 16 gives 16 * 255 / 31 = 131. The mask must be one unbroken run of bits, as its
// shifted value serves as the maximum.
int Channel(uint32_t word, uint32_t mask)
{
    // Without this the search for the lowest set bit would never end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    return int((word & mask) >> shift) * 255 / int(mask >> shift);
}

// R, G, B of the file's pixels, through the header's palette or masks.
TBytes ToRgb(const CBmpHeader& h, const TBytes& pixels)
{
    TBytes rgb;
    // The distance between lines in the pixels handed in, which FilePixels delivers without the
    // file's padding to four bytes.
    const int lineBytes = h.LineBytes();
    for (int y = 0; y < h.Height(); ++y) {
        const uint8_t* line = pixels.data() + size_t(y) * lineBytes;
        for (int x = 0; x < h.Width(); ++x) {
            if (h.HasPalette()) {
                const int bits = h.biBitCount;
                const int bit = x * bits;
                // The leftmost pixel sits in the highest bits. With 4 bits, pixel 0 is shifted
                // down by 4 and pixel 1 by 0; with 8 bits the shift is 0 for every pixel.
                const int index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                const uint8_t* entry = h.palette.data() + 4 * index;
                // Palette entries take four bytes, stored blue, green, red and one that is not
                // used here, so the order is turned round.
                rgb.insert(rgb.end(), {entry[2], entry[1], entry[0]});
            } else if (h.IsTrueColor()) {
                rgb.insert(rgb.end(), {line[3 * x + 2], line[3 * x + 1], line[3 * x]});
            } else {
                const int size = h.biBitCount / 8;
                uint32_t word = 0;
                // Puts the pixel's 2 or 4 bytes together with the lowest first, the byte order in
                // which the masks are defined.
                for (int k = 0; k < size; ++k)
                    word |= uint32_t(line[size * x + k]) << (8 * k);
                rgb.insert(rgb.end(), {uint8_t(Channel(word, h.redMask)), uint8_t(Channel(word, h.greenMask)),
                                       uint8_t(Channel(word, h.blueMask))});
            }
        }
    }
    return rgb;
}

// ------------------------------------------------------------- fixtures

struct FixtureCase {
    const char* name;
    int colorClass;
    int bitsPerSample;
};

class BmpFixture : public ::testing::TestWithParam<FixtureCase> {};

// The fixtures and their .rgb files come from Data/make_bmp_fixtures.py: its
// own writer for the BMP files, python3-pil for the decoded pixels.
TEST_P(BmpFixture, PixelsMatchTheIndependentDecoder)
{
    const FixtureCase& c = GetParam();
    CPtr<CFileObject> file = CreateDiskFileObject(Unicode(std::filesystem::path(TEST_DATA_DIR) / (std::string(c.name) + ".bmp")));
    std::unique_ptr<CBmpFile> bmp = OpenBmp(file);
    EXPECT_EQ(bmp->width, 13);
    EXPECT_EQ(bmp->height, 7);
    EXPECT_EQ(bmp->colorClass, c.colorClass);
    EXPECT_EQ(bmp->bitsPerSample, c.bitsPerSample);
    EXPECT_EQ(bmp->compression, IC_None);
    EXPECT_EQ(ToRgb(bmp->header, FilePixels(*bmp)), DataFile(std::string(c.name) + ".rgb"));
}

// The last number counts bits per sample, not per pixel: files of 16, 24 and 32 bits per pixel all
// expect 8. A palette of greys gives class 1 and a coloured one class 2 at the same depth.
const FixtureCase kFixtures[] = {
    {"pal1_black_white", 0, 1}, {"pal1_white_black", 0, 1}, {"pal4_grey", 1, 4},   {"pal4_colour", 2, 4},
    {"pal8_grey", 1, 8},        {"pal8_colour", 2, 8},      {"rgb24_bottom_up", 2, 8}, {"rgb24_top_down", 2, 8},
    {"rgb16_555", 2, 8},        {"rgb16_565", 2, 8},        {"rgb32", 2, 8},       {"rgb32_bitfields", 2, 8},
    {"v4_565", 2, 8},           {"v5_rgb32", 2, 8},
};

// The decoder's colours with only the bits that mask fields of fewer than 8
// bits hold: our mask pixels are shifted up, not scaled to the full range.
TBytes KeepFieldBits(const CBmpHeader& h, TBytes rgb)
{
    if (!h.HasMaskPixels())
        return rgb;
    const uint32_t masks[3] = {h.redMask, h.greenMask, h.blueMask};
    for (size_t i = 0; i < rgb.size(); ++i) {
        // A field of 5 bits keeps the top 5 bits of the byte, mask 0xF8: the decoder's 131 for a
        // field of 16 becomes 128, which is 16 shifted up by 3. Fields wider than 8 bits count as
        // 8, so the shift never goes negative.
        const int width = std::min(std::popcount(masks[i % 3]), 8);
        rgb[i] &= uint8_t(0xFF << (8 - width));
    }
    return rgb;
}

// The read chain's conversions give the decoder's colours, and grey
// palettes come as darkness.
TEST_P(BmpFixture, ConvertedLinesMatchTheIndependentDecoder)
{
    const FixtureCase& c = GetParam();
    const auto path = std::filesystem::path(TEST_DATA_DIR) / (std::string(c.name) + ".bmp");
    std::unique_ptr<CBmpFile> asRgb = OpenBmp(CreateDiskFileObject(Unicode(path)), PF_RGB);
    const TBytes rgb = KeepFieldBits(asRgb->header, DataFile(std::string(c.name) + ".rgb"));
    EXPECT_EQ(RunToBytes(asRgb->CreateReadPump(0, 0)), rgb);

    std::unique_ptr<CBmpFile> asYcc = OpenBmp(CreateDiskFileObject(Unicode(path)), PF_YCC);
    CPipeLine line;
    auto* sink = new PipeTesting::CSinkPump;
    // The expected YCC lines are the decoder's colours sent through the same conversion pump. What
    // is tested is that the read chain puts it in the right place, not the arithmetic of the
    // conversion.
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(rgb, 7))->Attach(new CRGBToYCCPump)->Attach(sink);
    ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    EXPECT_EQ(RunToBytes(asYcc->CreateReadPump(0, 0)), sink->received);

    // Opened without a pixel format, a grey file keeps one sample per pixel. Red, green and blue
    // are equal there, so the first of each three is enough to work out the darkness.
    if (c.colorClass == ccGrey) {
        std::unique_ptr<CBmpFile> natural = OpenBmp(CreateDiskFileObject(Unicode(path)));
        TBytes darkness;
        for (size_t i = 0; i < rgb.size(); i += 3)
            darkness.push_back(uint8_t(255 - rgb[i]));
        EXPECT_EQ(RunToBytes(natural->CreateReadPump(0, 0)), darkness);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpHeader, MasksOfLongHeadersComeFromTheHeader)
{
    CPtr<CFileObject> file = CreateDiskFileObject(Unicode(std::filesystem::path(TEST_DATA_DIR) / "v5_rgb32.bmp"));
    std::unique_ptr<CBmpFile> bmp = OpenBmp(file);
    // Red lies in the top byte and the lowest byte belongs to no channel.
    EXPECT_EQ(bmp->header.redMask, 0xFF000000u);
    EXPECT_EQ(bmp->header.greenMask, 0x00FF0000u);
    EXPECT_EQ(bmp->header.blueMask, 0x0000FF00u);
}

// ------------------------------------------------------------- resolution

TEST(BmpResolution, WholeDotsPerInchSurviveTheMetricUnits)
{
    // The conversion takes 39.37 inches to the metre. 2835 / 39.37 is 72.009 and must become
    // exactly 72, while 100 / 39.37 is near no whole number and stays the fraction 10000 / 3937.
    struct {
        int32_t pels;
        rational dpi;
    } cases[] = {{2835, 72}, {3780, 96}, {11811, 300}, {23622, 600}, {7874, 200}, {100, rational(10000, 3937)}};
    for (const auto& c : cases)
        EXPECT_EQ(DpiOfPels(c.pels), c.dpi) << c.pels;
    // 300 * 39.37 is exactly 11811, but 72 * 39.37 = 2834.64 and 96 * 39.37 = 3779.52 have to be
    // rounded up.
    EXPECT_EQ(PelsPerMeter(300), 11811);
    EXPECT_EQ(PelsPerMeter(72), 2835);
    EXPECT_EQ(PelsPerMeter(96), 3780);

    CBmpSpec spec;
    // A file that states no resolution is taken as 300 dpi.
    spec.pels = 0;
    spec.colors = 256;
    std::unique_ptr<CBmpFile> bmp = OpenBmp(MemoryFile(MakeBmp(spec)));
    EXPECT_EQ(bmp->resolution.x, 300);
    EXPECT_EQ(bmp->resolution.y, 300);
}

// ------------------------------------------------------------- damage

struct DamageCase {
    const char* name;
    std::function<TBytes()> make;
    const CError* error;
    const NObj::CMessage* kind = nullptr;
};

class BmpDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BmpDamage, IsRefusedWithTheRightError)
{
    const DamageCase& c = GetParam();
    const CRefusal refusal = RefusalOf(MemoryFile(c.make()));
    // Damage has to end in the library's own kind of error; an exception of another type fails the
    // test even if the file was refused.
    EXPECT_FALSE(refusal.otherException);
    EXPECT_EQ(refusal.error, c.error);
    EXPECT_EQ(refusal.kind, c.kind ? Kind(*c.kind) : std::u16string());
}

// Starts from a sound 256-colour file and lets the caller spoil it, so that a damage case shows
// only what differs.
TBytes With(std::function<void(CBmpSpec&)> change)
{
    CBmpSpec spec;
    spec.colors = 256;
    change(spec);
    return MakeBmp(spec);
}

// Overwrites four bytes, lowest first, and so can forge values that the spec does not offer. The
// bytes come by value, which leaves the caller's file intact; offset + 3 must lie inside it.
TBytes Patched(TBytes bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
    return bytes;
}

// Offsets 14 and 46 are the header size and the colour count. The fixed headers end at 54, so 256
// palette entries reach to 1078 and pixels at 154 would start inside them. Compression 4 is judged
// together with the header: with 64 bytes it is an OS/2 coding, otherwise an embedded JPEG.
// MissingMasks has four bytes left after the headers, where three masks need twelve.
const DamageCase kDamageCases[] = {
    {"TruncatedHeader", [] { TBytes b = With([](CBmpSpec&) {}); b.resize(30); return b; }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"PaletteRunsIntoPixels", [] { return With([](CBmpSpec& s) { s.offBits = 54 + 100; }); }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"PixelOffsetBeyondTheFile", [] { return With([](CBmpSpec& s) { s.offBits = 1u << 30; }); }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"HugeColourCount", [] { return Patched(With([](CBmpSpec&) {}), 46, 0x7FFFFFFF); }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"HeaderSizeBeyondTheFile", [] { return Patched(With([](CBmpSpec&) {}), 14, 0x7FFFFFF0); }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"HeaderShorterThan12", [] { return Patched(With([](CBmpSpec&) {}), 14, 8); }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"TwoBitsPerPixel", [] { return With([](CBmpSpec& s) { s.bits = 2; s.colors = 4; }); }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"NoWidth", [] { return With([](CBmpSpec& s) { s.width = 0; }); }, &ERR_IMG32_INVALID_IMAGE_FILE},
    {"OverlappingMasks",
     [] { return With([](CBmpSpec& s) { s.bits = 16; s.colors = 0; s.compression = 3; s.masks = {0xF800, 0x0FE0, 0x1F}; }); },
     &ERR_IMG32_INVALID_IMAGE_FILE},
    {"MissingMasks", [] { TBytes b = With([](CBmpSpec& s) { s.bits = 16; s.colors = 0; s.compression = 3; s.offBits = 54; s.height = 0 + 1; s.width = 1; }); b.resize(58); return b; },
     &ERR_IMG32_INVALID_IMAGE_FILE},
    {"RunLengthCompression", [] { return With([](CBmpSpec& s) { s.compression = 1; }); },
     &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, &MSG_IMG32_FEATURE_BITMAP_RUN_LENGTH},
    // OS/2's headers: 12 bytes (1.x), 16 to 64 (2.x) with its own codings.
    {"Os2Header", [] { return Patched(With([](CBmpSpec&) {}), 14, 12); }, &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE,
     &MSG_IMG32_FEATURE_OS2_BITMAP},
    {"Os2ShortHeader", [] { return Patched(With([](CBmpSpec&) {}), 14, 16); }, &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE,
     &MSG_IMG32_FEATURE_OS2_BITMAP},
    {"Os2RunLength24",
     [] { return With([](CBmpSpec& s) { s.bits = 24; s.colors = 0; s.headerSize = 64; s.compression = 4; }); },
     &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, &MSG_IMG32_FEATURE_OS2_BITMAP},
    // The pixels a JPEG or PNG file, the bit count 0.
    {"EmbeddedJpeg", [] { return With([](CBmpSpec& s) { s.bits = 0; s.colors = 0; s.compression = 4; }); },
     &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, &MSG_IMG32_FEATURE_BITMAP_EMBEDDED},
    {"EmbeddedPng", [] { return With([](CBmpSpec& s) { s.bits = 0; s.colors = 0; s.compression = 5; }); },
     &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, &MSG_IMG32_FEATURE_BITMAP_EMBEDDED},
    {"BitFieldsOfEightBits", [] { return With([](CBmpSpec& s) { s.compression = 3; }); }, &ERR_IMG32_UNSUPPORTED_IMAGE_FILE},
};

INSTANTIATE_TEST_SUITE_P(Headers, BmpDamage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpPixels, IndexBeyondThePaletteIsACorruptFile)
{
    for (int bits : {4, 8}) {
        CBmpSpec spec;
        spec.bits = bits;
        spec.width = 4;
        spec.height = 2;
        spec.colors = 3;
        // Three colours allow indices 0 to 2. The first row is valid in both depths; 0x23 holds
        // the indices 2 and 3 at 4 bits and the single index 35 at 8 bits.
        spec.rows = {TBytes(bits == 4 ? 2 : 4, 0x11), TBytes(bits == 4 ? 2 : 4, 0x23)};
        std::unique_ptr<CBmpFile> bmp = OpenBmp(MemoryFile(MakeBmp(spec)));
        // Opening has succeeded by now: the bad index only shows when the pixels are read.
        auto e = Caught<CCheckException>([&] { FilePixels(*bmp); });
        ASSERT_TRUE(e) << bits;
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
    }
}

// ------------------------------------------------------------- line order

TBytes Joined(const std::vector<TBytes>& rows, size_t first, size_t count)
{
    TBytes b;
    for (size_t i = first; i < first + count; ++i)
        b.insert(b.end(), rows[i].begin(), rows[i].end());
    return b;
}

std::vector<TBytes> Rows(int count, int bytes)
{
    std::vector<TBytes> rows;
    for (int y = 0; y < count; ++y) {
        TBytes row(bytes);
        // The step of 7 is odd, so the first bytes of rows repeat only after 256 rows, and a
        // swapped, doubled or missing row shows up in the comparison.
        for (int x = 0; x < bytes; ++x)
            row[x] = uint8_t(y * 7 + x);
        rows.push_back(row);
    }
    return rows;
}

// A positive height stores the last line first, so line y of these 120 lies at row 119 - y of the
// file, and the pump has to fetch its chunks from the end backwards.
TEST(BmpPixels, BottomUpFilesComeTopLineFirstInChunks)
{
    CBmpSpec spec;
    spec.colors = 256;
    spec.width = 5;
    spec.height = 120;
    spec.rows = Rows(120, 5);
    std::unique_ptr<CBmpFile> bmp = OpenBmp(MemoryFile(MakeBmp(spec)));
    // 600 bytes of pixels pass through a pipe of 64, so the image takes many chunks.
    EXPECT_EQ(FilePixels(*bmp, 0, 0, 64), Joined(spec.rows, 0, 120));
    // Lines 10 .. 19 of 100 lie at lines 80 .. 89 of the file's block.
    EXPECT_EQ(FilePixels(*bmp, 10, 10), Joined(spec.rows, 10, 10));
    EXPECT_EQ(FilePixels(*bmp, 110, 0), Joined(spec.rows, 110, 10));
}

TEST(BmpPixels, OneBitPagesComeWithOneForBlack)
{
    for (bool blackFirst : {true, false}) {
        CBmpSpec spec = OneBit(8, 2);
        spec.rows = {TBytes{0x0F}, TBytes{0xA5}};
        TBytes bytes = MakeBmp(spec);
        if (blackFirst) {
            // The palette black, white stores white as 1.
            const uint8_t standard[8] = {0, 0, 0, 0, 255, 255, 255, 0};
            // Palette entries start at 54, after both headers. With black as entry 0 a stored 1
            // means white, so 0x0F has to come out inverted as 0xF0; with the palette of OneBit
            // the bits pass unchanged.
            std::copy(standard, standard + 8, bytes.begin() + 54);
        }
        std::unique_ptr<CBmpFile> bmp = OpenBmp(MemoryFile(bytes), 2);
        const TBytes expected = blackFirst ? TBytes{0xF0, 0x5A} : TBytes{0x0F, 0xA5};
        EXPECT_EQ(RunToBytes(bmp->CreateReadPump(0, 0)), expected) << blackFirst;
    }
}

// ------------------------------------------------------------- packed DIBs

TEST(PackedDib, LinesInOrderAcrossManyPipeWindows)
{
    for (int height : {-100, 100}) {
        CBmpSpec spec = OneBit(20, height);
        spec.rows = Rows(100, 3);
        // 20 pixels fill two and a half bytes. The low half of the third is padding, cleared so
        // that the comparison rests on pixels alone.
        for (auto& row : spec.rows)
            row[2] &= 0xF0;
        const TBytes file = MakeBmp(spec);
        // The first 14 bytes are the file header, which a packed DIB does not have.
        const TBytes dib(file.begin() + 14, file.end());
        EXPECT_EQ(RunToBytes(new CReadBmp(PF_BlackWhite, dib.data(), dib.size(), DefaultResolution()), 64),
                  Joined(spec.rows, 0, 100))
            << height;
    }
}

TEST(PackedDib, LongHeadersAndDamage)
{
    CBmpSpec spec = OneBit(8, 2);
    spec.headerSize = 124;
    spec.rows = {TBytes{0x12}, TBytes{0x34}};
    const TBytes file = MakeBmp(spec);
    TBytes dib(file.begin() + 14, file.end());
    auto* pump = new CReadBmp(PF_BlackWhite, dib.data(), dib.size(), DefaultResolution());
    // The offset counts from the start of the DIB: 124 bytes of header and two palette entries of
    // 4 bytes, with nothing for a file header.
    EXPECT_EQ(pump->GetHeader().bfOffBits, 124u + 8u);
    EXPECT_EQ(RunToBytes(pump), (TBytes{0x12, 0x34}));

    // The byte cut off is only padding of the last stored row, yet the block is refused, and by
    // the constructor, before any pipe runs.
    dib.resize(dib.size() - 1);
    auto e = Caught<CCheckException>([&] { delete new CReadBmp(PF_BlackWhite, dib.data(), dib.size(), DefaultResolution()); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
}

// ------------------------------------------------------------- bitmaps in memory

struct BitmapCase {
    const char* name;
    int bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
    int colors;
};

// A DIB laid out as a BMP file without its file header, top-down when the
// height is negative; palettes of colour, so that every channel counts.
TBytes DibFile(const BitmapCase& c, int height)
{
    CBmpSpec spec;
    spec.bits = c.bits;
    spec.width = 13;
    spec.height = height;
    spec.colors = c.colors;
    spec.compression = c.compression;
    spec.masks = c.masks;
    TBytes file = MakeBmp(spec);
    // Green and red get different steps, so that mixing up channels changes the result. The masks,
    // if any, stand before the palette and shift it by 4 bytes each. A palette of two colours is
    // left as MakeBmp wrote it.
    for (int i = 0; i < c.colors && c.colors > 2; ++i) {
        uint8_t* entry = file.data() + 54 + 4 * c.masks.size() + 4 * i;
        entry[1] = uint8_t(i * 37);
        entry[2] = uint8_t(255 - i * 11);
    }
    return file;
}

class BitmapInMemory : public ::testing::TestWithParam<BitmapCase> {};

// The same pixels as the file, whatever the depth, the masks, the line
// order and the pixel format asked for.
TEST_P(BitmapInMemory, ReadsAsTheSameImageFromAFile)
{
    // Black and white comes through the binarizer, which reads its settings.
    const BinarTesting::CBinarSettingsScope settings(BinarTesting::CBinarSettingsScope::Predefined());
    for (int height : {7, -7}) {
        const TBytes file = DibFile(GetParam(), height);
        const TBytes dib(file.begin() + 14, file.end());
        std::unique_ptr<CDibBitmap> bitmap(CreateDibBitmap(CDibHolder(dib.data(), dib.size())));
        ASSERT_NE(bitmap, nullptr);
        // The size is reported as positive for the top-down DIB of height -7 too.
        EXPECT_EQ(GetBitmapSize(*bitmap), NObj::CSize(13, 7));
        for (TPixelFormat format : {PF_Gray8, PF_BlackWhite, PF_RGB}) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", format " << format);
            const TBytes expected = RunToBytes(OpenBmp(MemoryFile(file), format)->CreateReadPump(0, 0));
            // Fixes the amount of data first, so that two empty results cannot pass as equal: 13
            // pixels by 7 lines make 91 bytes in grey and 273 in RGB.
            ASSERT_EQ(expected.size(), size_t(LineBytes(PixelFormatBits(format), 13)) * 7);
            auto* pump = new CReadBmp(format, *bitmap, DefaultResolution());
            EXPECT_EQ(pump->GetHeader().GetResolution().x, 300);
            EXPECT_EQ(RunToBytes(pump, 64), expected);
            // The same DIB once more straight from its bytes, without a CDibBitmap in between;
            // both ways must agree with the file.
            EXPECT_EQ(RunToBytes(new CReadBmp(format, dib.data(), dib.size(), DefaultResolution()), 64), expected);
        }
    }
}

// Sixteen555 and Sixteen565 differ only in the masks, as do ThirtyTwo and ThirtyTwoFields, so each
// pair tries one depth with and without explicit fields.
INSTANTIATE_TEST_SUITE_P(Depths, BitmapInMemory,
                         ::testing::Values(BitmapCase{"OneBit", 1, 0, {}, 2}, BitmapCase{"FourBits", 4, 0, {}, 16},
                                           BitmapCase{"EightBits", 8, 0, {}, 256},
                                           BitmapCase{"Sixteen555", 16, 0, {}, 0},
                                           BitmapCase{"Sixteen565", 16, 3, {0xF800, 0x07E0, 0x001F}, 0},
                                           BitmapCase{"TrueColour", 24, 0, {}, 0},
                                           BitmapCase{"ThirtyTwo", 32, 0, {}, 0},
                                           BitmapCase{"ThirtyTwoFields", 32, 3, {0xFF00, 0xFF0000, 0xFF000000}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sections made by the bitmap tools carry grey tables from white to black:
// their indices are the library's darkness.
TEST(DibInMemory, SectionsOfTheBitmapToolsReadBackAsTheirRows)
{
    for (int depth : {1, 8}) {
        const int lineBytes = depth == 1 ? 2 : 13;
        const std::vector<TBytes> rows = Rows(5, lineBytes);
        TBytes joined = Joined(rows, 0, 5);
        // 13 pixels end 5 bits into the second byte of a row. 0xF8 keeps those 5 and clears the 3
        // bits of padding, which are not compared.
        if (depth == 1)
            for (size_t i = 1; i < joined.size(); i += 2)
                joined[i] &= 0xF8;
        for (bool bottomUp : {true, false}) {
            std::unique_ptr<CDibBitmap> bitmap(
                CreateDibSectionBitmap(NObj::CSize(13, 5), depth, 200, 200, joined.data(), lineBytes, bottomUp));
            // A bottom-up section holds its last row first.
            if (bottomUp)
                for (int y = 0; y < 5; ++y)
                    std::memcpy(bitmap->Bits() + y * bitmap->Stride(), joined.data() + (4 - y) * lineBytes,
                                size_t(lineBytes));
            auto* pump = new CReadBmp(depth == 1 ? PF_BlackWhite : PF_Gray8, *bitmap, DefaultResolution());
            // The section's own 200 dpi must win over the default of 300 passed beside it.
            EXPECT_EQ(pump->GetHeader().GetResolution().x, 200);
            EXPECT_EQ(RunToBytes(pump), joined) << depth << " " << bottomUp;
        }
    }
}

// Records the largest block asked of the default manager.
class CLargestBlock : public NObj::IMemoryManager {
public:
    // Notes the size before the heap is asked, so a request that fails is recorded as well.
    void* Alloc(std::size_t size) override
    {
        largest = std::max(largest, size);
        return NObj::CRuntimeHeapManager::Instance().Alloc(size);
    }
    void Free(void* block) override { NObj::CRuntimeHeapManager::Instance().Free(block); }
    std::size_t largest = 0;
};

TEST(DibInMemory, ADibThatLiesIsRefusedBeforeAnythingIsAllocated)
{
    // A sound 8-bit DIB of 40 + 1024 + 7 * 16 = 1176 bytes, from which the cases below are forged
    // one change at a time.
    const TBytes good = [] {
        TBytes file = DibFile(BitmapCase{"", 8, 0, {}, 256}, 7);
        return TBytes(file.begin() + 14, file.end());
    }();
    // Offsets count from the DIB's header: 0 its size, 4 the width, 8 the height, 32 the colours.
    // Offset 12 holds two 16-bit fields, so 0x00020001 writes one plane and 2 bits. 300 colours
    // would need 1240 bytes with the header, more than the 1176 there are.
    const struct {
        const char* name;
        TBytes dib;
    } cases[] = {
        {"ShorterThanItsHeader", TBytes(good.begin(), good.begin() + 39)},
        {"HeaderSizeBeyondTheBlock", Patched(good, 0, 0x7FFFFFF0)},
        {"NoWidth", Patched(good, 4, 0)},
        {"TwoBitsPerPixel", Patched(Patched(good, 12, 0x00020001), 32, 4)},
        {"HugeColourCount", Patched(good, 32, 0x7FFFFFFF)},
        {"MoreColoursThanTheBlockHolds", Patched(good, 32, 300)},
        {"HugeHeight", Patched(good, 8, 0x7FFFFFFF)},
        {"HugeWidth", Patched(good, 4, 0x7FFFFFFF)},
        {"RowsCutShort", TBytes(good.begin(), good.end() - 1)},
    };
    for (const auto& c : cases) {
        CLargestBlock recorder;
        // Declared outside the inner block, which limits the switched manager to the one call
        // under test; the checks afterwards do not add to the recorded sizes.
        NObj::Testing::TCaught<CCheckException> e;
        {
            NObj::CMemoryManagerSwitcher use(&recorder);
            e = Caught<CCheckException>([&] { delete CreateDibBitmap(CDibHolder(c.dib.data(), c.dib.size())); });
        }
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE) << c.name;
        // The DIBs here are smaller than 4096 bytes, so that is the limit. It leaves room for
        // small objects such as the exception, but not for a buffer sized from a false height or
        // width.
        EXPECT_LE(recorder.largest, std::max<size_t>(c.dib.size(), 4096)) << c.name;
    }
    // A null pointer with a length is refused like a damaged block, not read.
    auto e = Caught<CCheckException>([] { delete CreateDibBitmap(CDibHolder(nullptr, 100)); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
}

// ------------------------------------------------------------- writing

struct WriteCase {
    const char* name;
    int pixelFormat;
    int bits;
    // Brightness of a sample value of the pixel format.
    int (*brightness)(int);
};

class BmpWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BmpWriting, WrittenFileReadsBackWithTheSamePixels)
{
    const WriteCase& c = GetParam();
    const int width = 13, height = 60;
    // Rounded up to whole bytes: 13 pixels take 2 bytes at 1 bit, 7 at 4 bits and 13 at 8 bits.
    const int lineBytes = (width * c.bits + 7) / 8;
    std::vector<TBytes> rows = Rows(height, lineBytes);
    const auto path = TempFolder() / (std::string(c.name) + ".bmp");
    {
        CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
        std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, c.pixelFormat, IFF_BMP, IC_Default, width,
                                                                    height, DefaultResolution(), c.bits, 1));
        CPipeLine line;
        line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(Joined(rows, 0, height), 7))->Attach(image->CreateWritePump());
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
        // Closed while the image still exists and before the file is read by name below, so that
        // everything written is on the disk.
        image->stream->Close();
    }
    const TBytes bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 58u);
    // Bytes 38 and 39 are the low half of the horizontal resolution; 11811 fits into them.
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 11811); // 300 dpi
    if (c.bits == 4) {
        // The palette runs from white to black in steps of 17, entry v being 255 - 17 * v, so
        // stored indices are darkness.
        EXPECT_EQ((TBytes(bytes.begin() + 54, bytes.begin() + 66)),
                  (TBytes{255, 255, 255, 0, 238, 238, 238, 0, 221, 221, 221, 0}));
    }

    // Our own reader gives back what was written.
    std::unique_ptr<CBmpFile> bmp = OpenBmp(CreateDiskFileObject(Unicode(path)));
    // The rows were not masked, so the unused bits in the last byte of a line must come back as
    // written too.
    EXPECT_EQ(FilePixels(*bmp), Joined(rows, 0, height));

    // The skip ends the test, so it stands after the checks that need no outside decoder.
    if (!HavePythonPil())
        GTEST_SKIP() << "python3-pil is not installed: the independent decoder is missing";
    TBytes expected;
    for (const TBytes& row : rows)
        for (int x = 0; x < width; ++x) {
            const int bit = x * c.bits;
            expected.push_back(uint8_t(c.brightness((row[bit / 8] >> (8 - c.bits - bit % 8)) & ((1 << c.bits) - 1))));
        }
    EXPECT_EQ(DecodeWithPil(path, "L"), expected);
}

// The functions turn darkness into the brightness that the outside decoder reports: a 4-bit sample
// of 15 gives 255 - 17 * 15 = 0, black.
const WriteCase kWriteCases[] = {
    {"BlackAndWhite", 2, 1, [](int v) { return v ? 0 : 255; }},
    {"FourBitGrey", 5, 4, [](int v) { return 255 - 17 * v; }},
    {"EightBitGrey", 9, 8, [](int v) { return 255 - v; }},
};

INSTANTIATE_TEST_SUITE_P(Formats, BmpWriting, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 24-bit files from colour lines, and from grey lines through the conversion.
TEST(BmpWriting, TrueColourFilesHoldTheColours)
{
    // 13 pixels of 3 bytes make 39, so each line of the file needs a byte of padding that must not
    // turn up in the pixels read back.
    const int width = 13, height = 55;
    const TBytes rgb = Joined(Rows(height, 3 * width), 0, height);
    TBytes grey(size_t(width) * height);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 37);
    const struct {
        const char* name;
        TPixelFormat format;
        TBytes lines;
        TBytes expected;
    } cases[] = {
        {"from_rgb", PF_RGB, rgb, rgb},
        {"from_grey", PF_Gray8, grey, [&] {
             TBytes e;
             for (uint8_t g : grey)
                 e.insert(e.end(), 3, uint8_t(255 - g));
             return e;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = TempFolder() / (std::string("true_colour_") + c.name + ".bmp");
        {
            CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
            // Both cases ask for 3 samples of 8 bits. For the grey lines that is what makes the
            // writer convert them to colour.
            std::unique_ptr<CImageFile> image(
                CreateImageFileForWriting(file, c.format, IFF_BMP, IC_Default, width, height, DefaultResolution(), 8, 3));
            CPipeLine line;
            line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(c.lines, 7))->Attach(image->CreateWritePump());
            ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
            image->stream->Close();
        }
        const TBytes bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes[28], 24); // bits per pixel
        // No palette stands between the headers and the pixels, and each of the 55 lines takes 40
        // bytes, 2254 in all.
        EXPECT_EQ(bytes.size(), 54u + size_t(height) * 40);

        std::unique_ptr<CBmpFile> bmp = OpenBmp(CreateDiskFileObject(Unicode(path)), PF_RGB);
        EXPECT_EQ(RunToBytes(bmp->CreateReadPump(0, 0)), c.expected);
        if (!HavePythonPil())
            GTEST_SKIP() << "python3-pil is not installed: the independent decoder is missing";
        EXPECT_EQ(DecodeWithPil(path, "RGB"), c.expected);
    }
}

} // namespace
