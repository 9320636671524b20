// JPEG 2000: lossless files of Debian's opj_compress against opj_decompress,
// our own JP2 files byte by byte and through opj_decompress, the resolution
// box, other boxes before the code stream, and files we refuse.

#include "ChildDecode.h"
#include "FormatTestSupport.h"
#include "ImageTestSupport.h"

#include "ImageMessages.h"
#include "Jpeg2000File.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

using namespace ImageTesting;
using NObj::CCheckException;
using NObj::CPtr;
using NObj::rational;
using NObj::Testing::Caught;

namespace {

const std::filesystem::path kData(TEST_DATA_DIR);

std::unique_ptr<CJP2File> OpenJp2(const CPtr<CFileObject>& file, int pixelFormat = 0)
{
    return OpenAs<CJP2File>(file, pixelFormat);
}

TBytes Inverted(TBytes bytes)
{
    for (auto& b : bytes)
        b = uint8_t(255 - b);
    return bytes;
}

// ------------------------------------------------------------- fixtures

struct FixtureCase {
    const char* name;
    const char* ext;
    int samples;
};

class Jp2Fixture : public ::testing::TestWithParam<FixtureCase> {};

// Lossless files and opj_decompress's samples from Data/make_jp2_fixtures.py.
TEST_P(Jp2Fixture, PixelsMatchOpjDecompress)
{
    const FixtureCase& c = GetParam();
    const int format = c.samples == 1 ? PF_Gray8 : PF_RGB;
    std::unique_ptr<CJP2File> jp2 =
        OpenJp2(CreateDiskFileObject(Unicode(kData / (std::string(c.name) + "." + c.ext))), format);
    ASSERT_TRUE(jp2);
    EXPECT_EQ(jp2->width, 37);
    EXPECT_EQ(jp2->height, 29);
    EXPECT_EQ(jp2->samplesPerPixel, c.samples);
    EXPECT_EQ(jp2->bitsPerSample, 8);
    EXPECT_EQ(jp2->colorClass, c.samples == 1 ? ccGrey : ccColor);
    EXPECT_EQ(jp2->formatCode, IFF_JP2);
    EXPECT_EQ(jp2->compression, IC_JPEG2000);
    EXPECT_EQ(jp2->resolution.x, rational(300));
    TBytes expected = DataFile(std::string(c.name) + ".raw");
    // Grey comes as darkness.
    if (c.samples == 1)
        expected = Inverted(expected);
    EXPECT_EQ(RunToBytes(jp2->CreateReadPump(0, 0)), expected);
    const int rowBytes = 37 * c.samples;
    EXPECT_EQ(RunToBytes(jp2->CreateReadPump(10, 5), 64),
              TBytes(expected.begin() + 10 * rowBytes, expected.begin() + 15 * rowBytes));
}

const FixtureCase kFixtures[] = {
    {"grey_untiled", "j2k", 1},
    {"grey_tiled", "jp2", 1},
    {"rgb_untiled", "jp2", 3},
    {"rgb_tiled", "j2k", 3},
};

INSTANTIATE_TEST_SUITE_P(Files, Jp2Fixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

bool HaveOpjTools()
{
    return std::system("command -v opj_decompress >/dev/null 2>&1") == 0;
}

// ------------------------------------------------------------- colours

// Files whose JP2 header gives their colours (sYCC with subsampled chroma,
// under its own colour space, sRGB's or none, at odd origins; a palette;
// channel definitions; ICC profiles), subsampled components from odd
// origins, a profile-1 and a tall code stream, from Data/make_jp2_colour_fixtures.py beside the pixels
// opj_decompress decodes: the same to the sample.
TEST(Jp2Colours, PixelsMatchOpjDecompress)
{
    if (!HaveOpjTools() || !HavePythonPil())
        GTEST_SKIP() << "libopenjp2-tools or python3-pil is missing";
    const std::filesystem::path folder = TempFolder() / "jp2colours";
    const std::string script = (kData / "make_jp2_colour_fixtures.py").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + folder.string() + "' 2>/dev/null").c_str()), 0);
    std::ifstream manifest(folder / "manifest.txt");
    std::string name, tolerance;
    int width, height, files = 0;
    while (manifest >> name >> width >> height >> tolerance) {
        SCOPED_TRACE(name);
        ++files;
        const CPtr<CFileObject> file = CreateDiskFileObject(Unicode(folder / name));
        if (tolerance == "refused") {
            const CRefusal refusal = RefusalOf(file);
            EXPECT_EQ(refusal.error, &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE);
            EXPECT_EQ(refusal.kind, Kind(MSG_IMG32_FEATURE_CMYK));
            continue;
        }
        std::unique_ptr<CJP2File> jp2 = OpenJp2(file, PF_RGB);
        ASSERT_TRUE(jp2);
        EXPECT_EQ(jp2->width, width);
        EXPECT_EQ(jp2->height, height);
        // Grey through a grey profile is colour, as opj_decompress makes it.
        EXPECT_EQ(jp2->colorClass, name.rfind("grey", 0) == 0 ? ccGrey : ccColor);
        const TBytes ours = RunToBytes(jp2->CreateReadPump(0, 0));
        const TBytes theirs = ReadBytes(folder / (std::filesystem::path(name).stem().string() + ".rgb"));
        ASSERT_EQ(ours.size(), theirs.size());
        const int allowed = tolerance == "exact" ? 0 : std::stoi(tolerance);
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        EXPECT_LE(worst, allowed);
    }
    EXPECT_EQ(files, 18);
}

// ------------------------------------------------------------- writing

// A smooth picture with some detail, as scans are.
TBytes Picture(int width, int height, int samples)
{
    TBytes bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s)
                bytes.push_back(uint8_t(128 + 90 * std::sin((x + 7 * s) / 9.0) * std::cos(y / 13.0) +
                                        ((x / 16 + y / 16) % 2) * 20));
    return bytes;
}

double Psnr(const TBytes& a, const TBytes& b)
{
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// Writes lines in pixelFormat to a JP2 file.
void WriteJp2(const std::filesystem::path& path, int pixelFormat, int width, int height, int samples,
              const TBytes& lines, const CImageResolution& resolution = DefaultResolution(), int quality = 0)
{
    CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
    std::unique_ptr<CImageFile> image(
        CreateImageFileForWriting(file, pixelFormat, IFF_JP2, IC_Default, width, height, resolution, 8, samples));
    auto* jp2 = dynamic_cast<CJP2File*>(image.get());
    ASSERT_NE(jp2, nullptr);
    if (quality)
        jp2->greyRate = jp2->colourRate = quality;
    CPipeLine line;
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(lines, 1000))->Attach(image->CreateWritePump());
    ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
}

// opj_decompress's samples of a file, empty when it fails.
TBytes OpjDecompress(const std::filesystem::path& path, bool colour)
{
    const auto out = TempFolder() / (path.stem().string() + (colour ? "_opj.ppm" : "_opj.pgm"));
    const std::string command = "opj_decompress -quiet -i '" + path.string() + "' -o '" + out.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    const TBytes pnm = ReadBytes(out);
    // Header: magic, width, height, maxval, with comments from # to the end
    // of the line; one blank before the samples.
    size_t pos = 0;
    for (int field = 0; field < 4 && pos < pnm.size();) {
        while (pos < pnm.size() && std::isspace(pnm[pos]))
            ++pos;
        if (pos < pnm.size() && pnm[pos] == '#') {
            while (pos < pnm.size() && pnm[pos] != '\n')
                ++pos;
            continue;
        }
        while (pos < pnm.size() && !std::isspace(pnm[pos]))
            ++pos;
        ++field;
    }
    return pos + 1 <= pnm.size() ? TBytes(pnm.begin() + long(pos) + 1, pnm.end()) : TBytes();
}

TEST(Jp2Write, BoxesAreLaidOutByteForByte)
{
    const auto path = TempFolder() / "boxes.jp2";
    WriteJp2(path, PF_Gray8, 5, 3, 1, TBytes(15, 0), CImageResolution(rational(300), rational(2400)));
    const TBytes bytes = ReadBytes(path);
    const TBytes expected = {
        0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,                        // signature
        0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' ', // file type
        0, 0, 0, 71, 'j', 'p', '2', 'h',                                                  // header
        0, 0, 0, 22, 'i', 'h', 'd', 'r', 0, 0, 0, 3, 0, 0, 0, 5, 0, 1, 7, 7, 1, 0,       // 3 x 5, 1 x 8 bits
        0, 0, 0, 15, 'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, 17,                           // greyscale
        0, 0, 0, 26, 'r', 'e', 's', ' ', 0, 0, 0, 18, 'r', 'e', 's', 'd',
        // Per metre: 2400 dpi = 94488 = 9449 x 10 (rounded), 300 dpi = 11811.
        0x24, 0xE9, 0, 1, 0x2E, 0x23, 0, 1, 1, 0,
        0, 0, 0, 0, 'j', 'p', '2', 'c', 0xFF, 0x4F, 0xFF, 0x51};
    ASSERT_GT(bytes.size(), expected.size());
    EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + long(expected.size())), expected);
}

struct WriteCase {
    const char* name;
    int width;
    int height;
    int samples;
    int quality; // 0: the default
    double minPsnr;
};

class Jp2WriteBack : public ::testing::TestWithParam<WriteCase> {};

// Taller than 192 lines is coded in tiles. At the default qualities a
// scan-like page keeps 40 dB in grey and 38 dB in colour (47 and 42 when
// this was written); a tiny image loses more, its budget going to headers.
TEST_P(Jp2WriteBack, ReadsBackHereAndInOpjDecompress)
{
    const WriteCase& c = GetParam();
    const auto path = TempFolder() / (std::string(c.name) + ".jp2");
    const TBytes picture = Picture(c.width, c.height, c.samples);
    const int format = c.samples == 1 ? PF_Gray8 : PF_RGB;
    // Grey lines are darkness; the file holds brightness.
    const TBytes brightness = c.samples == 1 ? Inverted(picture) : picture;
    WriteJp2(path, format, c.width, c.height, c.samples, picture, CImageResolution(rational(200), rational(72)),
             c.quality);
    std::unique_ptr<CJP2File> jp2 = OpenJp2(CreateDiskFileObject(Unicode(path)), format);
    ASSERT_TRUE(jp2);
    EXPECT_EQ(jp2->width, c.width);
    EXPECT_EQ(jp2->height, c.height);
    EXPECT_EQ(jp2->resolution.x, rational(200));
    EXPECT_EQ(jp2->resolution.y, rational(72));
    const TBytes ours = RunToBytes(jp2->CreateReadPump(0, 0));
    EXPECT_GE(Psnr(ours, picture), c.minPsnr);
    if (!HaveOpjTools())
        GTEST_SKIP() << "libopenjp2-tools is not installed: opj_decompress is missing";
    const TBytes theirs = OpjDecompress(path, c.samples == 3);
    EXPECT_EQ(theirs, c.samples == 1 ? Inverted(ours) : ours);
    EXPECT_GE(Psnr(theirs, brightness), c.minPsnr);
}

const WriteCase kWrites[] = {
    {"grey_default", 150, 230, 1, 0, 40},
    {"colour_default", 120, 200, 3, 0, 38},
    {"grey_small", 40, 30, 1, 0, 25},
    {"colour_lossless", 33, 21, 3, 100, 99},
};

INSTANTIATE_TEST_SUITE_P(Pictures, Jp2WriteBack, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Jp2Write, QualitiesMapToRates)
{
    EXPECT_DOUBLE_EQ(JP2Rate(1), 0.001);
    EXPECT_DOUBLE_EQ(JP2Rate(45), 0.045);
    EXPECT_DOUBLE_EQ(JP2Rate(50), 0.05);
    EXPECT_DOUBLE_EQ(JP2Rate(55), 0.06875);
    EXPECT_DOUBLE_EQ(JP2Rate(90), 0.2);
    EXPECT_DOUBLE_EQ(JP2Rate(100), 1.0);
}

// ------------------------------------------------------------- boxes read

// A small grey file of ours, and where its parts are.
TBytes OwnFile()
{
    const auto path = TempFolder() / "own.jp2";
    WriteJp2(path, PF_Gray8, 8, 6, 1, Picture(8, 6, 1));
    return ReadBytes(path);
}
constexpr size_t kResolutionDensity = 32 + 8 + 22 + 15 + 16; // first byte of the resd content
constexpr size_t kCodestreamBox = 32 + 71;

TBytes Box(const std::string& type, const TBytes& content)
{
    TBytes box;
    const uint32_t length = uint32_t(8 + content.size());
    for (int i = 3; i >= 0; --i)
        box.push_back(uint8_t(length >> (8 * i)));
    box.insert(box.end(), type.begin(), type.end());
    box.insert(box.end(), content.begin(), content.end());
    return box;
}

TEST(Jp2Read, OtherBoxesBeforeTheCodestreamAreSkipped)
{
    TBytes bytes = OwnFile();
    const TBytes expected = RunToBytes(OpenJp2(MemoryFile(bytes))->CreateReadPump(0, 0));
    const std::string xml = "<note>scanned</note>";
    const TBytes box = Box("xml ", TBytes(xml.begin(), xml.end()));
    bytes.insert(bytes.begin() + long(kCodestreamBox), box.begin(), box.end());
    std::unique_ptr<CJP2File> jp2 = OpenJp2(MemoryFile(bytes));
    ASSERT_TRUE(jp2);
    EXPECT_EQ(jp2->codestreamOffset, int32_t(kCodestreamBox + box.size() + 8));
    EXPECT_EQ(RunToBytes(jp2->CreateReadPump(0, 0)), expected);
}

// ------------------------------------------------------------- memory

// A code stream whose size marker promises an image of side × side in tiles
// of tile × tile (0: one tile); its packets hold what they held.
TBytes Outgrown(TBytes codestream, uint32_t side, uint32_t tile = 0)
{
    const uint32_t values[] = {side, side, tile ? tile : side, tile ? tile : side};
    const int fields[] = {0, 1, 4, 5}; // Xsiz, Ysiz, XTsiz, YTsiz
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 4; ++i)
            codestream[size_t(8 + 4 * fields[f] + i)] = uint8_t(values[f] >> (8 * (3 - i)));
    return codestream;
}

// OpenJPEG decodes what a code stream promises before it could be compared
// with anything: 30000 x 30000 behind a header of 8 x 6 would take some
// 4 GB. The size marker is checked when the file is opened, against the
// header and against the memory setting.
TEST(Jp2Memory, CodeStreamsLargerThanTheirHeaderOrTheLimitAreRefusedWhenOpened)
{
    const TBytes own = OwnFile();
    const TBytes codestream(own.begin() + long(kCodestreamBox) + 8, own.end());
    TBytes outgrown(own.begin(), own.begin() + long(kCodestreamBox) + 8);
    const TBytes huge = Outgrown(codestream, 30000);
    outgrown.insert(outgrown.end(), huge.begin(), huge.end());

    // More tiles than a code stream can number, each with its records.
    const TBytes tiny = Outgrown(codestream, 30000, 16);
    const struct {
        const TBytes* file;
        const NObj::CError* error;
    } cases[] = {{&outgrown, &ERR_IMG32_INVALID_IMAGE_FILE},
                 {&huge, &ERR_IMG32_JPEG_MEMORY_LIMIT},
                 {&tiny, &ERR_IMG32_INVALID_IMAGE_FILE}};
    for (const auto& c : cases) {
        const CDecodeOutcome refused = DecodeInChild(*c.file, [] {});
        EXPECT_TRUE(refused.refusedWhenOpened);
        EXPECT_EQ(refused.error, c.error);
        EXPECT_LT(refused.growthKB, 16 * 1024);
    }

    // 600 x 400 grey needs about 1.2 MB.
    const auto path = TempFolder() / "limit.jp2";
    WriteJp2(path, PF_Gray8, 600, 400, 1, Picture(600, 400, 1));
    const TBytes page = ReadBytes(path);
    const CDecodeOutcome tight = DecodeInChild(page, [] { SetJp2MemoryLimitMB(1); });
    EXPECT_EQ(tight.result, CDecodeOutcome::refusedForMemory);
    EXPECT_TRUE(tight.refusedWhenOpened);
    const CDecodeOutcome roomy = DecodeInChild(page, [] {});
    EXPECT_EQ(roomy.result, CDecodeOutcome::decoded);
    EXPECT_EQ(roomy.bytes, 600u * 400u * 3u);
}

struct DensityCase {
    const char* name;
    TBytes content; // vertical num, den, horizontal num, den, exponents
    int xDpi;
    int yDpi;
};

class Jp2Resolution : public ::testing::TestWithParam<DensityCase> {};

TEST_P(Jp2Resolution, ReadsPerMetreOrTheOldDotsPerInch)
{
    const DensityCase& c = GetParam();
    TBytes bytes = OwnFile();
    std::copy(c.content.begin(), c.content.end(), bytes.begin() + long(kResolutionDensity));
    std::unique_ptr<CJP2File> jp2 = OpenJp2(MemoryFile(bytes));
    ASSERT_TRUE(jp2);
    EXPECT_EQ(jp2->resolution.x, rational(c.xDpi));
    EXPECT_EQ(jp2->resolution.y, rational(c.yDpi));
}

const DensityCase kDensities[] = {
    // 11811 per metre is 300 dpi; 3 x 10^4 per metre 762 dpi.
    {"per_metre_exponents", {0x2E, 0x23, 0, 1, 0, 3, 0, 1, 0, 4}, 762, 300},
    // 23622 x 10^-1 per metre, 60 dpi.
    {"negative_exponent", {0x2E, 0x23, 0, 1, 0x5C, 0x46, 0, 1, 0, 0xFF}, 60, 300},
    // Old files: dots per inch in the box.
    {"old_dots_per_inch", {0, 200, 0, 1, 0x01, 0x2C, 0, 1, 0, 0}, 300, 200},
    {"zero_is_the_default", {0, 0, 0, 1, 0x01, 0x2C, 0, 1, 0, 0}, 300, 300},
};

INSTANTIATE_TEST_SUITE_P(Boxes, Jp2Resolution, ::testing::ValuesIn(kDensities),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Jp2Read, DensitiesRoundTrip)
{
    for (int dpi : {72, 96, 150, 200, 300, 600, 1200, 2400, 4800}) {
        EXPECT_EQ(JP2DpiOf(JP2DensityOf(rational(dpi))), rational(dpi)) << dpi;
    }
}

// ------------------------------------------------------------- refused

TEST(Jp2Read, SixteenBitImagesAreUnsupportedWhenOpened)
{
    const CRefusal refusal = RefusalOf(CreateDiskFileObject(Unicode(kData / "grey16.jp2")));
    EXPECT_EQ(refusal.error, &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE);
    EXPECT_EQ(refusal.kind, Kind(MSG_IMG32_FEATURE_SAMPLE_BITS, 16));
}

TEST(Jp2Read, ShortFilesAreNoImages)
{
    for (const TBytes& bytes : {TBytes{0x12, 0x34}, TBytes{0, 0, 0}, TBytes{0xFF}}) {
        auto e = Caught<CCheckException>([&] { delete OpenImageFileForReading(MemoryFile(bytes), 0, false); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT);
    }
}

struct DamageCase {
    const char* name;
    size_t offset;
    uint8_t value;
};

class Jp2Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Jp2Damaged, IsCorrupt)
{
    const DamageCase& c = GetParam();
    TBytes bytes = OwnFile();
    bytes[c.offset] = c.value;
    auto e = Caught<CCheckException>([&] {
        std::unique_ptr<CImageFile> image(OpenImageFileForReading(MemoryFile(bytes), 0, false));
        delete image->CreateReadPump(0, 0);
    });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
}

const DamageCase kDamage[] = {
    {"signature_content", 11, 0x0B},
    {"file_type_missing", 16, 'x'},
    {"image_header_length", 35 + 8, 23},
    {"header_runs_past_the_file", 34, 0xFF},
    {"unknown_box_in_the_header", 32 + 8 + 22 + 7, 'x'},
    {"no_code_stream_marker", kCodestreamBox + 9, 0x50},
};

INSTANTIATE_TEST_SUITE_P(Boxes, Jp2Damaged, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Jp2Read, RawCodestreamWithoutSizeMarkerIsCorrupt)
{
    auto e = Caught<CCheckException>(
        [&] { delete OpenImageFileForReading(MemoryFile(TBytes{0xFF, 0x4F, 0xFF, 0x52, 0, 0}), 0, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
}

} // namespace
