// JPEG files: headers, pixels against Debian's djpeg and python3-pil (the
// same libjpeg, so the same pixels), damaged and unsupported files, and
// written files read by djpeg.

#include "ChildDecode.h"
#include "FormatTestSupport.h"
#include "JpegTestSupport.h"
#include "PumpRun.h"

#include "ColorPumps.h"
#include "ImageMessages.h"
#include "JpegFile.h"
#include "JpegLibrary.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ImageTesting;
using NObj::CCheckException;
using NObj::CFileException;
using NObj::CPtr;
using NObj::rational;
using NObj::Testing::Caught;

namespace {

const std::filesystem::path kData = TEST_DATA_DIR;

std::unique_ptr<CImageFile> Open(const TBytes& bytes, int pixelFormat = 0)
{
    return std::unique_ptr<CImageFile>(OpenImageFileForReading(MemoryFile(bytes), pixelFormat, false));
}

TBytes Decode(const TBytes& bytes, int pixelFormat, int firstRow = 0, int rowCount = 0)
{
    std::unique_ptr<CImageFile> image = Open(bytes, pixelFormat);
    return RunToBytes(image->CreateReadPump(firstRow, rowCount));
}

// The library's YCC of JPEG YCbCr.
TBytes ShiftedChroma(TBytes bytes)
{
    for (size_t i = 0; i < bytes.size(); i += 3) {
        bytes[i + 1] ^= 0x80;
        bytes[i + 2] ^= 0x80;
    }
    return bytes;
}

// ------------------------------------------------------------- reading

struct DecodeCase {
    const char* name;
    const char* file;
    int pixelFormat;
    // The independent decoder's pixels in that format.
    TBytes (*expected)(const std::filesystem::path&);
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class JpegDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JpegDecoding, GivesTheSamePixelsAsLibjpegsOwnTools)
{
    const DecodeCase& c = GetParam();
    if (!HaveJpegTools())
        GTEST_SKIP() << "djpeg or python3-pil is missing: the independent decoder is missing";
    const TBytes expected = c.expected(kData / c.file);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Decode(DataFile(c.file), c.pixelFormat), expected);
}

const DecodeCase kDecodeCases[] = {
    {"GreyBaseline", "grey_baseline.jpg", PF_Gray8, [](const auto& p) { return Inverted(DjpegPixels(p)); }},
    {"GreyProgressive", "grey_progressive.jpg", PF_Gray8, [](const auto& p) { return Inverted(DjpegPixels(p)); }},
    {"YccBaseline", "ycc_baseline.jpg", PF_YCC, [](const auto& p) { return ShiftedChroma(PilYcc(p)); }},
    {"YccProgressive", "ycc_progressive.jpg", PF_YCC, [](const auto& p) { return ShiftedChroma(PilYcc(p)); }},
    // R, G, B coded: no colour conversion on the way.
    {"RgbCoded", "rgb_coded.jpg", PF_RGB, [](const auto& p) { return DjpegPixels(p); }},
};

INSTANTIATE_TEST_SUITE_P(Files, JpegDecoding, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegReading, YccFileAsRgbIsCloseToDjpeg)
{
    if (!HaveJpegTools())
        GTEST_SKIP() << "djpeg is missing";
    // The library's own YCC to RGB formula, not libjpeg's: a level or two apart.
    const TBytes expected = DjpegPixels(kData / "ycc_baseline.jpg");
    const TBytes decoded = Decode(DataFile("ycc_baseline.jpg"), PF_RGB);
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_NEAR(decoded[i], expected[i], 3) << "byte " << i;
}

// Converted as libjpeg puts the planes together: the same bytes as the
// library's YCC turned into R, G, B, for every row range.
TEST(JpegReading, YccFileAsRgbIsTheLibrarysRgbOfItsYcc)
{
    for (const char* file : {"ycc_baseline.jpg", "ycc_progressive.jpg"}) {
        const TBytes bytes = DataFile(file);
        const TBytes rgb = PumpRun::RunPump(new CYCCToRGBPump, Decode(bytes, PF_YCC), true).output;
        ASSERT_FALSE(rgb.empty()) << file;
        EXPECT_EQ(Decode(bytes, PF_RGB), rgb) << file;
        std::unique_ptr<CImageFile> image = Open(bytes, PF_RGB);
        const size_t rowBytes = size_t(image->width) * 3;
        EXPECT_EQ(Decode(bytes, PF_RGB, 3, 5), TBytes(rgb.begin() + 3 * rowBytes, rgb.begin() + 8 * rowBytes)) << file;
    }
}

TEST(JpegReading, RgbCodedFileAsYccIsTheLibrarysYccOfItsColours)
{
    const TBytes rgb = Decode(DataFile("rgb_coded.jpg"), PF_RGB);
    const TBytes ycc = Decode(DataFile("rgb_coded.jpg"), PF_YCC);
    ASSERT_EQ(ycc.size(), rgb.size());
    EXPECT_EQ(ycc, PumpRun::RunPump(new CRGBToYCCPump, rgb, true).output);
}

TEST(JpegReading, HeaderFields)
{
    struct Case {
        const char* file;
        int samples;
        int colorClass;
        int naturalFormat;
        bool rgbCoded;
    } cases[] = {
        {"grey_baseline.jpg", 1, ccGrey, PF_Gray8, false},
        {"ycc_progressive.jpg", 3, ccColor, PF_YCC, false},
        {"rgb_coded.jpg", 3, ccColor, PF_RGB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<CImageFile> image = Open(DataFile(c.file));
        auto* jpeg = dynamic_cast<CJpegFile*>(image.get());
        ASSERT_NE(jpeg, nullptr);
        EXPECT_EQ(jpeg->width, 37);
        EXPECT_EQ(jpeg->height, 29);
        EXPECT_EQ(jpeg->samplesPerPixel, c.samples);
        EXPECT_EQ(jpeg->bitsPerSample, 8);
        EXPECT_EQ(jpeg->colorClass, c.colorClass);
        EXPECT_EQ(jpeg->pixelFormat, c.naturalFormat);
        EXPECT_EQ(jpeg->compression, IC_JPEG);
        EXPECT_EQ(jpeg->formatCode, IFF_JPEG);
        EXPECT_EQ(jpeg->rgbCoded, c.rgbCoded);
    }
}

TEST(JpegReading, DensityGivesTheResolution)
{
    struct Case {
        int unit;
        int density;
        rational dpi;
    } cases[] = {
        {1, 72, rational(72)},
        {2, 118, rational(29972, 100)},
        {0, 1, rational(300)},
        {3, 100, rational(300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        TBytes bytes = DataFile("grey_baseline.jpg");
        ASSERT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
        bytes[13] = uint8_t(c.unit);
        bytes[14] = bytes[16] = uint8_t(c.density >> 8);
        bytes[15] = bytes[17] = uint8_t(c.density);
        std::unique_ptr<CImageFile> image = Open(bytes);
        EXPECT_EQ(image->resolution.x, c.dpi);
        EXPECT_EQ(image->resolution.y, c.dpi);
    }
}

TEST(JpegReading, ARowRangeIsDecodedFromTheTopAndDelivered)
{
    for (const char* file : {"grey_progressive.jpg", "ycc_baseline.jpg"}) {
        SCOPED_TRACE(file);
        const TBytes bytes = DataFile(file);
        const int rowBytes = Open(bytes)->samplesPerPixel * 37;
        const TBytes all = Decode(bytes, 0);
        const TBytes range = Decode(bytes, 0, 10, 10);
        EXPECT_EQ(range, TBytes(all.begin() + 10 * rowBytes, all.begin() + 20 * rowBytes));
        const TBytes tail = Decode(bytes, 0, 20, 9);
        EXPECT_EQ(tail, TBytes(all.begin() + 20 * rowBytes, all.end()));
    }
}

TEST(JpegReading, InvertedGreyIsTheJpegBrightness)
{
    const TBytes bytes = DataFile("grey_baseline.jpg");
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(MemoryFile(bytes), 0, true));
    EXPECT_EQ(RunToBytes(image->CreateReadPump(0, 0)), Inverted(Decode(bytes, PF_Gray8)));
}

TEST(JpegReading, TruncatedFileDecodesToItsEndAndSaysSo)
{
    const TBytes whole = DataFile("grey_baseline.jpg");
    const TBytes cut(whole.begin(), whole.begin() + whole.size() / 2);
    const auto path = TempFolder() / "truncated.jpg";
    WriteBytes(path, cut);
    CCapturedJpegMessages messages;
    const TBytes decoded = Decode(cut, PF_Gray8);
    EXPECT_EQ(decoded.size(), size_t(37 * 29));
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_NE(messages.texts.front().find(u"Premature end of JPEG file"), std::u16string::npos);
    if (HaveJpegTools()) {
        EXPECT_EQ(decoded, Inverted(DjpegPixels(path)));
    }
}

// A baseline file with its frame header changed to another precision or
// another process: libjpeg refuses it before decoding anything.
TBytes WithFrame(uint8_t marker, uint8_t precision)
{
    TBytes bytes = DataFile("grey_baseline.jpg");
    const size_t frame = Segments(bytes).scanData; // to find the frame in front of it
    for (size_t at = 2; at + 4 < frame; at += 2 + size_t(bytes[at + 2] << 8 | bytes[at + 3]))
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
            bytes[at + 1] = marker;
            bytes[at + 4] = precision;
        }
    return bytes;
}

TEST(JpegReading, DamagedAndUnsupportedFiles)
{
    struct Case {
        const char* name;
        TBytes bytes;
        const NObj::CError* error;
        std::u16string kind;
    } cases[] = {
        {"Cmyk", DataFile("cmyk.jpg"), &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, Kind(MSG_IMG32_FEATURE_CMYK)},
        {"TwelveBits", WithFrame(0xC1, 12), &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE,
         Kind(MSG_IMG32_FEATURE_JPEG_PRECISION, 12)},
        {"Lossless", WithFrame(0xC3, 8), &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, Kind(MSG_IMG32_FEATURE_JPEG_PROCESS)},
        {"Hierarchical", WithFrame(0xC5, 8), &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE, Kind(MSG_IMG32_FEATURE_JPEG_PROCESS)},
        {"OnlyTheStartMarker", {0xFF, 0xD8}, &ERR_IMG32_INVALID_IMAGE_FILE, {}},
        {"GarbageAfterTheStartMarker", {0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8}, &ERR_IMG32_INVALID_IMAGE_FILE, {}},
        {"NoPrecision", WithFrame(0xC0, 0), &ERR_IMG32_INVALID_IMAGE_FILE, {}},
        {"OneByte", {0xFF}, &ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT, {}},
    };
    CCapturedJpegMessages quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRefusal refusal = RefusalOf(MemoryFile(c.bytes));
        EXPECT_FALSE(refusal.otherException);
        EXPECT_EQ(refusal.error, c.error);
        EXPECT_EQ(refusal.kind, c.kind);
    }
}

TEST(JpegReading, AStreamFailureReachesTheCallerUnchanged)
{
    CCapturedJpegMessages quiet;
    CPipeLine line;
    line.AddPipe(0x20000)
        ->Attach(new CJpegReadPump(new CFailingFile(DataFile("grey_baseline.jpg"), 100), 0, 0, false))
        ->Attach(new PipeTesting::CSinkPump);
    auto e = Caught<CFileException>([&] { line.Run(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Cause(), CFileException::hardIO);
}

// ------------------------------------------------------------- memory

// A progressive colour page without subsampling: libjpeg keeps every
// coefficient of it, 2 bytes a sample (36 MB here), while it decodes.
const TBytes& LargeProgressive()
{
    static const TBytes bytes = [] {
        const int width = 3000, height = 2000;
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = width;
        info.image_height = height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_simple_progression(&info);
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
        jpeg_start_compress(&info, TRUE);
        TBytes row(size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                row[3 * x] = uint8_t(x / 12);
                row[3 * x + 1] = uint8_t(y / 8);
                row[3 * x + 2] = uint8_t((x + y) % 97 < 10 ? 0 : 200);
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        TBytes result(out, out + size);
        jpeg_destroy_compress(&info);
        free(out);
        return result;
    }();
    return bytes;
}

// Decodes the file under the memory limit of the setting (0: unset).
CDecodeOutcome DecodeInChild(const TBytes& file, int limitMB)
{
    return ImageTesting::DecodeInChild(file, [limitMB] {
        if (limitMB)
            SetJpegMemoryLimitMB(limitMB);
    });
}

TEST(JpegMemory, AFileNeedingMoreThanTheLimitIsRefusedInBoundedMemory)
{
    const TBytes& whole = LargeProgressive();
    const TBytes cut(whole.begin(), whole.begin() + whole.size() / 2);
    CCapturedJpegMessages quiet;

    const CDecodeOutcome free = DecodeInChild(whole, 0);
    ASSERT_EQ(free.result, CDecodeOutcome::decoded);
    EXPECT_EQ(free.bytes, 3000u * 2000u * 3u);
    EXPECT_GT(free.growthKB, 30 * 1024) << "the file no longer needs its coefficients whole";
    EXPECT_EQ(free.filesLeft, 0);

    // Room enough: the same pixels.
    const CDecodeOutcome roomy = DecodeInChild(whole, 64);
    ASSERT_EQ(roomy.result, CDecodeOutcome::decoded);
    EXPECT_EQ(roomy.hash, free.hash);

    for (const TBytes* file : {&whole, &cut}) {
        const CDecodeOutcome tight = DecodeInChild(*file, 8);
        EXPECT_EQ(tight.result, CDecodeOutcome::refusedForMemory);
        EXPECT_LT(tight.growthKB, 16 * 1024);
        EXPECT_EQ(tight.filesLeft, 0);
    }
    EXPECT_EQ(DecodeInChild(cut, 0).result, CDecodeOutcome::decoded);
}

// ------------------------------------------------------------- writing

// 37 × 29 pixels of smooth gradients, one byte per component.
TBytes Picture(int components)
{
    TBytes bytes;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
            for (int c = 0; c < components; ++c)
                bytes.push_back(uint8_t(x * 3 + y * 3 + c * 30 + (x * y) % 5));
    return bytes;
}

void WriteJpeg(const std::filesystem::path& path, int pixelFormat, int samples, const TBytes& pixels,
               const CImageResolution& resolution = DefaultResolution())
{
    CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
    std::unique_ptr<CImageFile> image(
        CreateImageFileForWriting(file, pixelFormat, IFF_JPEG, IC_Default, 37, 29, resolution, 8, samples));
    EXPECT_EQ(image->compression, IC_JPEG);
    CPipeLine line;
    line.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(pixels, 100))->Attach(image->CreateWritePump());
    ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
}

TEST(JpegWriting, GreyIsWhatCjpegWritesAtQuality25)
{
    const auto ours = TempFolder() / "grey_written.jpg";
    const TBytes grey = Picture(1);
    WriteJpeg(ours, PF_Gray8, 1, grey);
    const TBytes bytes = ReadBytes(ours);
    const CJpegSegments segments = Segments(bytes);
    EXPECT_EQ(segments.startMarkers, 1);
    EXPECT_EQ(segments.jfifHeaders, 1);
    EXPECT_EQ(segments.firstQuantiser, 32); // 16 at quality 25
    EXPECT_EQ(segments.density, std::make_tuple(1, 300, 300));
    if (!HaveJpegTools())
        GTEST_SKIP() << "cjpeg and djpeg are missing";
    const auto pgm = TempFolder() / "grey_written.pgm";
    WritePnm(pgm, 37, 29, 1, Inverted(grey));
    const auto theirs = TempFolder() / "grey_cjpeg.jpg";
    ASSERT_EQ(Shell("cjpeg -quality 25 -outfile '" + theirs.string() + "' '" + pgm.string() + "'"), 0);
    const TBytes decoded = DjpegPixels(ours);
    EXPECT_EQ(decoded.size(), grey.size());
    EXPECT_EQ(decoded, DjpegPixels(theirs));
}

TEST(JpegWriting, ColourIsYccAtQuality75AndReadsBack)
{
    const auto ours = TempFolder() / "colour_written.jpg";
    const TBytes rgb = Picture(3);
    WriteJpeg(ours, PF_RGB, 3, rgb, {rational(29972, 100), rational(150)});
    const TBytes bytes = ReadBytes(ours);
    const CJpegSegments segments = Segments(bytes);
    EXPECT_EQ(segments.startMarkers, 1);
    EXPECT_EQ(segments.jfifHeaders, 1);
    EXPECT_EQ(segments.firstQuantiser, 8); // 16 at quality 75
    EXPECT_EQ(segments.density, std::make_tuple(1, 299, 150));

    std::unique_ptr<CImageFile> image(OpenImageFileForReading(CreateDiskFileObject(Unicode(ours)), PF_RGB, false));
    EXPECT_FALSE(dynamic_cast<CJpegFile&>(*image).rgbCoded);
    const TBytes back = RunToBytes(image->CreateReadPump(0, 0));
    ASSERT_EQ(back.size(), rgb.size());
    long difference = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        difference += std::abs(int(back[i]) - int(rgb[i]));
    EXPECT_LT(difference / long(rgb.size()), 4);
    if (HaveJpegTools()) {
        EXPECT_EQ(DjpegPixels(ours).size(), rgb.size());
    }
}

TEST(JpegWriting, ADestinationFailureReachesTheCallerUnchanged)
{
    CCapturedJpegMessages quiet;
    CFailingFile* file = new CFailingFile({}, 0);
    std::unique_ptr<NObj::CBaseFile> owned(file);
    CPipeLine line;
    line.AddPipe(4096)
        ->Attach(new PipeTesting::CSourcePump(Picture(1), 100))
        ->Attach(new CJpegWritePump(37, 29, 1, DefaultResolution(), file, 25, true));
    auto e = Caught<CFileException>([&] { line.Run(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Cause(), CFileException::diskFull);
}

TEST(JpegWriting, BlackAndWhiteAndOtherCompressionsAreRefused)
{
    const auto path = TempFolder() / "refused.jpg";
    CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
    EXPECT_TRUE(Caught<NObj::CInternalError>(
        [&] { delete CreateImageFileForWriting(file, PF_BlackWhite, IFF_JPEG, IC_Default, 8, 8, DefaultResolution(), 1, 1); }));
    EXPECT_TRUE(Caught<NObj::CInternalError>(
        [&] { delete CreateImageFileForWriting(file, PF_Gray8, IFF_JPEG, IC_None, 8, 8, DefaultResolution(), 8, 1); }));
}

} // namespace
