// PNG files: every colour type and depth against an independent decoder,
// interlaced files, pixel density, warnings and damaged files, and written
// files read back by the independent decoder.

#include "FormatTestSupport.h"
#include "ImageTestSupport.h"

#include "ImageMessages.h"
#include "PngFile.h"

#include "Exceptions.h"
#include "ThreadData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ImageTesting;
using NObj::CCheckException;
using NObj::CPtr;
using NObj::rational;
using NObj::Testing::Caught;

namespace {

const std::filesystem::path kData(TEST_DATA_DIR);

std::unique_ptr<CPngFile> OpenPng(const CPtr<CFileObject>& file, int pixelFormat = 0)
{
    return OpenAs<CPngFile>(file, pixelFormat);
}

std::unique_ptr<CPngFile> OpenFixture(const std::string& name, int pixelFormat = 0)
{
    return OpenPng(CreateDiskFileObject(Unicode(kData / (name + ".png"))), pixelFormat);
}

TBytes Rows(const TBytes& image, int rowBytes, int first, int count)
{
    return TBytes(image.begin() + first * rowBytes, image.begin() + (first + count) * rowBytes);
}

// ------------------------------------------------------------- fixtures

struct FixtureCase {
    const char* name;
    int colourType;
    int bitDepth;
    int samples;
    int colorClass;
    int interlace;
};

class PngFixture : public ::testing::TestWithParam<FixtureCase> {};

// The fixtures and their .rgb files come from Data/make_png_fixtures.py.
TEST_P(PngFixture, PixelsMatchTheIndependentDecoder)
{
    const FixtureCase& c = GetParam();
    std::unique_ptr<CPngFile> png = OpenFixture(c.name, PF_RGB);
    EXPECT_EQ(png->width, 13);
    EXPECT_EQ(png->height, 12);
    EXPECT_EQ(png->colourType, c.colourType);
    EXPECT_EQ(png->bitsPerSample, c.bitDepth);
    EXPECT_EQ(png->samplesPerPixel, c.samples);
    EXPECT_EQ(png->colorClass, c.colorClass);
    EXPECT_EQ(png->interlaceType, c.interlace);
    EXPECT_EQ(png->formatCode, IFF_PNG);
    EXPECT_EQ(png->compression, IC_PNG);
    const TBytes expected = DataFile(std::string(c.name) + ".rgb");
    EXPECT_EQ(RunToBytes(png->CreateReadPump(0, 0)), expected);
    // A pipe smaller than the image makes the rows come in several steps.
    EXPECT_EQ(RunToBytes(png->CreateReadPump(0, 0), 100), expected);
}

const FixtureCase kFixtures[] = {
    {"grey1", 0, 1, 1, ccBlackWhite, 0},
    {"grey2", 0, 2, 1, ccGrey, 0},
    {"grey4", 0, 4, 1, ccGrey, 0},
    {"grey8", 0, 8, 1, ccGrey, 0},
    {"grey16", 0, 16, 1, ccGrey, 0},
    {"palette1", 3, 1, 3, ccColor, 0},
    {"palette2_grey", 3, 2, 1, ccGrey, 0},
    {"palette4", 3, 4, 3, ccColor, 0},
    {"palette8", 3, 8, 3, ccColor, 0},
    {"palette4_trns", 3, 4, 3, ccColor, 0},
    {"grey_alpha", 4, 8, 1, ccGrey, 0},
    {"grey_alpha16", 4, 16, 1, ccGrey, 0},
    {"rgb8", 2, 8, 3, ccColor, 0},
    {"rgb16", 2, 16, 3, ccColor, 0},
    {"rgba8", 6, 8, 3, ccColor, 0},
    {"rgba16", 6, 16, 3, ccColor, 0},
    {"grey1_adam7", 0, 1, 1, ccBlackWhite, 1},
    {"grey8_adam7", 0, 8, 1, ccGrey, 1},
    {"rgb8_adam7", 2, 8, 3, ccColor, 1},
    {"palette4_trns_adam7", 3, 4, 3, ccColor, 1},
};

INSTANTIATE_TEST_SUITE_P(Files, PngFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngRead, GreyComesAsDarknessInItsNaturalFormat)
{
    // Grey is 8-bit darkness; black-and-white becomes run-length lines.
    std::unique_ptr<CPngFile> grey = OpenFixture("grey8");
    EXPECT_EQ(grey->pixelFormat, PF_Gray8);
    TBytes expected;
    const TBytes rgb = DataFile("grey8.rgb");
    for (size_t i = 0; i < rgb.size(); i += 3)
        expected.push_back(uint8_t(255 - rgb[i]));
    EXPECT_EQ(RunToBytes(grey->CreateReadPump(0, 0)), expected);

    EXPECT_EQ(OpenFixture("grey1")->pixelFormat, PF_RLE);
    EXPECT_EQ(OpenFixture("rgb8")->pixelFormat, PF_RGB);
}

TEST(PngRead, InvertedOnRequest)
{
    std::unique_ptr<CImageFile> image(
        OpenImageFileForReading(CreateDiskFileObject(Unicode(kData / "grey8.png")), PF_Gray8, true));
    TBytes expected;
    const TBytes rgb = DataFile("grey8.rgb");
    for (size_t i = 0; i < rgb.size(); i += 3)
        expected.push_back(rgb[i]);
    EXPECT_EQ(RunToBytes(image->CreateReadPump(0, 0)), expected);
}

TEST(PngRead, ARangeOfRows)
{
    for (const char* name : {"rgb8", "rgb8_adam7"}) {
        std::unique_ptr<CPngFile> png = OpenFixture(name, PF_RGB);
        const TBytes all = DataFile(std::string(name) + ".rgb");
        EXPECT_EQ(RunToBytes(png->CreateReadPump(5, 5), 64), Rows(all, 39, 5, 5)) << name;
        EXPECT_EQ(RunToBytes(png->CreateReadPump(11, 1)), Rows(all, 39, 11, 1)) << name;
    }
}

// ------------------------------------------------------------- resolution

TEST(PngResolution, PixelsPerMetreAndBack)
{
    EXPECT_EQ(OpenFixture("grey8")->resolution.x, rational(300)); // 11811 per metre
    EXPECT_EQ(OpenFixture("rgb8")->resolution.y, rational(96));   // 3780 per metre
    EXPECT_EQ(OpenFixture("grey1")->resolution.x, rational(300)); // no pHYs
    EXPECT_EQ(PngDpi(0), rational(300));
    EXPECT_EQ(PngDpi(19), rational(300)); // below half a dot per inch
    EXPECT_EQ(PngPixelsPerMetre(300), 11811u);
    EXPECT_EQ(PngPixelsPerMetre(96), 3780u);
    EXPECT_EQ(PngPixelsPerMetre(72), 2835u);
}

// ------------------------------------------------------------- warnings and damage

std::u16string g_traced;

TEST(PngRead, AWarningIsLoggedAndTheFileOpens)
{
    g_traced.clear();
    NObj::SetTraceOutput([](const char16_t* text) { g_traced += text; });
    std::unique_ptr<CPngFile> png = OpenFixture("rgb8_duplicate_phys", PF_RGB);
    NObj::SetTraceOutput(nullptr);
    EXPECT_NE(g_traced.find(u"libpng warning"), std::u16string::npos);
    EXPECT_EQ(RunToBytes(png->CreateReadPump(0, 0)), DataFile("rgb8_duplicate_phys.rgb"));
}

TEST(PngRead, DamagedHeaderIsCorrupt)
{
    TBytes bytes = DataFile("grey8.png");
    bytes[17] ^= 1; // the width, under the header's checksum
    CPtr<CFileObject> file = MemoryFile(bytes);
    auto e = Caught<CCheckException>([&] { delete OpenImageFileForReading(file, 0, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
}

TEST(PngRead, DamagedOrMissingPixelsFailTheRun)
{
    const TBytes whole = DataFile("rgb8.png");
    TBytes damaged = whole;
    damaged[damaged.size() - 20] ^= 0x55; // inside the image data
    {
        std::unique_ptr<CPngFile> png = OpenPng(MemoryFile(damaged));
        CPipeLine line;
        line.AddPipe(4096)->Attach(png->CreateReadPump(0, 0))->Attach(new PipeTesting::CSinkPump);
        auto e = Caught<CCheckException>([&] { line.Run(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
    }
    TBytes truncated(whole.begin(), whole.end() - 30);
    std::unique_ptr<CPngFile> png = OpenPng(MemoryFile(truncated));
    CPipeLine line;
    line.AddPipe(4096)->Attach(png->CreateReadPump(0, 0))->Attach(new PipeTesting::CSinkPump);
    auto e = Caught<NObj::CFileException>([&] { line.Run(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Cause(), NObj::CFileException::endOfFile);
}

TEST(PngRead, InterlacedPagesBeyondTheMemoryLimitAreRefused)
{
    // 30000 x 30000 RGBA: 3.6 GB decoded at once when interlaced.
    auto e = Caught<CCheckException>(
        [&] { delete OpenImageFileForReading(CreateDiskFileObject(Unicode(kData / "huge_adam7.png")), 0, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_UNSUPPORTED_IMAGE_FILE);
    // Plain rows come one by one, whatever the size.
    EXPECT_EQ(OpenFixture("huge")->width, 30000);
}

// ------------------------------------------------------------- writing

struct WriteCase {
    const char* name;
    int pixelFormat;
    int bits;
    int samples;
    int pngDepth;
    // Brightness of every sample as the written file must hold it, from the
    // value of the given pixel format; null where only the readers are compared.
    int (*brightness)(int);
};

class PngWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PngWriting, WrittenFileReadsBackWithTheSamePixels)
{
    const WriteCase& c = GetParam();
    const int width = 13, height = 12;
    const int sampleBits = c.samples == 3 ? 24 : PixelFormatBits(c.pixelFormat);
    const int rowBytes = int(LineBytes(sampleBits, width));
    TBytes input(size_t(rowBytes) * height);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = uint8_t(i * 37 + i / 5);
    // Padding bits at the end of packed rows carry nothing.
    auto clearPadding = [&](TBytes rows) {
        if (const int used = sampleBits * width % 8)
            for (size_t end = rowBytes; end <= rows.size(); end += rowBytes)
                rows[end - 1] &= uint8_t(0xFF << (8 - used));
        return rows;
    };
    input = clearPadding(input);
    const auto path = TempFolder() / (std::string(c.name) + ".png");
    {
        CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
        std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, c.pixelFormat, IFF_PNG, IC_Default, width,
                                                                    height, CImageResolution(96, 300), c.bits,
                                                                    c.samples));
        CPipeLine line;
        line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(input, 7))->Attach(image->CreateWritePump());
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    }
    const TBytes bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[24], c.pngDepth);
    EXPECT_EQ(bytes[25], c.samples == 3 ? 2 : 0);
    const std::string text(bytes.begin(), bytes.end());
    const size_t phys = text.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    auto get32 = [&](size_t at) { return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]; };
    EXPECT_EQ(get32(phys + 4), 3780);
    EXPECT_EQ(get32(phys + 8), 11811);
    EXPECT_EQ(bytes[phys + 12], 1);

    // Our own reader in the format written gives back what went in (16-bit
    // samples come back with their high byte only).
    std::unique_ptr<CPngFile> png = OpenPng(CreateDiskFileObject(Unicode(path)), c.pixelFormat);
    EXPECT_EQ(png->resolution.x, rational(96));
    if (c.brightness && c.bits != 16) {
        EXPECT_EQ(clearPadding(RunToBytes(png->CreateReadPump(0, 0))), input);
    }

    if (!HavePythonPil())
        GTEST_SKIP() << "python3-pil is not installed: the independent decoder is missing";
    const TBytes decoded = DecodeWithPil(path, c.samples == 3 ? "RGB" : "L");
    if (c.samples == 3) {
        EXPECT_EQ(decoded, input);
        return;
    }
    TBytes expected;
    if (c.brightness) {
        const int bits = PixelFormatBits(c.pixelFormat);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* row = input.data() + size_t(y) * rowBytes;
                int value;
                if (bits == 16)
                    value = row[2 * x + 1];
                else
                    value = (row[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1);
                expected.push_back(uint8_t(c.brightness(value)));
            }
    } else {
        // Depths PNG does not have: what our reader makes of the file, as brightness.
        std::unique_ptr<CPngFile> grey = OpenPng(CreateDiskFileObject(Unicode(path)), PF_Gray8);
        for (uint8_t v : RunToBytes(grey->CreateReadPump(0, 0)))
            expected.push_back(uint8_t(255 - v));
    }
    EXPECT_EQ(decoded, expected);
}

const WriteCase kWriteCases[] = {
    {"BlackAndWhite", PF_BlackWhite, 1, 1, 1, [](int v) { return v ? 0 : 255; }},
    {"Grey2", PF_Gray2, 2, 1, 2, [](int v) { return 255 - 85 * v; }},
    {"Grey3", PF_Gray3, 3, 1, 4, nullptr},
    {"Grey4", PF_Gray4, 4, 1, 4, [](int v) { return 255 - 17 * v; }},
    {"Grey5", PF_Gray5, 5, 1, 8, nullptr},
    {"Grey8", PF_Gray8, 8, 1, 8, [](int v) { return 255 - v; }},
    {"Grey16", PF_Gray16, 16, 1, 16, [](int v) { return 255 - v; }},
    {"Colour", PF_RGB, 8, 3, 8, [](int v) { return v; }},
};

INSTANTIATE_TEST_SUITE_P(Formats, PngWriting, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Colour is inverted on its way to grey, not before: the packed grey of the
// file is reached through inverted 8-bit grey.
TEST(PngWrite, ColourLinesAsPackedGrey)
{
    const int width = 16, height = 2;
    TBytes rgb;
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), 3, uint8_t(17 * (i % 16)));
    const auto path = TempFolder() / "colour_as_grey4.png";
    {
        CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
        std::unique_ptr<CImageFile> image(
            CreateImageFileForWriting(file, PF_RGB, IFF_PNG, IC_Default, width, height, DefaultResolution(), 4, 1));
        CPipeLine line;
        line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(rgb, 7))->Attach(image->CreateWritePump());
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    }
    std::unique_ptr<CPngFile> png = OpenPng(CreateDiskFileObject(Unicode(path)), PF_RGB);
    EXPECT_EQ(png->bitsPerSample, 4);
    EXPECT_EQ(RunToBytes(png->CreateReadPump(0, 0)), rgb);
    if (!HavePythonPil())
        GTEST_SKIP() << "python3-pil is not installed: the independent decoder is missing";
    EXPECT_EQ(DecodeWithPil(path, "RGB"), rgb);
}

} // namespace
