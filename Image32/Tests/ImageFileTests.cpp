// The image file base: format detection, opening limits, the line check of
// every read pump, and what files of each format are refused with.

#include "FormatTestSupport.h"
#include "ImageTestSupport.h"

#include "ImageFile.h"
#include "ImageMessages.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ImageTesting;
using NObj::CCheckException;
using NObj::CError;
using NObj::CInternalError;
using NObj::Testing::Caught;
using PipeTesting::CSinkPump;
using PipeTesting::CSourcePump;

namespace {

struct DetectCase {
    const char* name;
    TBytes bytes;
    int format;
};

class Detection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detection, NamesTheFormatOfTheFirstBytes)
{
    const DetectCase& c = GetParam();
    NObj::CPtr<CFileObject> file = MemoryFile(c.bytes);
    std::unique_ptr<NObj::CBaseFile> stream(file->Open(fomRead));
    EXPECT_EQ(DetectImageFileFormat(stream.get()), c.format);
}

const DetectCase kDetectCases[] = {
    {"TiffLittleEndian", {0x49, 0x49, 0x2A, 0x00, 8}, IFF_TIFF},
    {"TiffBigEndian", {0x4D, 0x4D, 0x00, 0x2A, 0}, IFF_TIFF},
    {"Bmp", {0x42, 0x4D, 0, 0}, IFF_BMP},
    {"Jpeg", {0xFF, 0xD8, 0xFF}, IFF_JPEG},
    {"PcxByOneByte", {0x0A, 0x42, 0x4D}, IFF_PCX},
    {"Dcx", {0xB1, 0x68, 0xDE, 0x3A}, IFF_DCX},
    {"Png", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, IFF_PNG},
    {"Jpeg2000CodeStream", {0xFF, 0x4F, 0xFF, 0x51}, IFF_JP2},
    {"Jp2SignatureBox", {0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D}, IFF_JP2},
    {"OneByte", {0x42}, -1},
    {"SevenBytesOfPng", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}, -1},
    {"TiffWithoutItsZero", {0x49, 0x49, 0x2A}, -1},
    {"Empty", {}, -1},
};

INSTANTIATE_TEST_SUITE_P(Signatures, Detection, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.name); });

const CError* RaisedOpening(TBytes bytes, int pixelFormat = 0)
{
    NObj::CPtr<CFileObject> file = MemoryFile(std::move(bytes));
    auto e = Caught<CCheckException>([&] { delete OpenImageFileForReading(file, pixelFormat, false); });
    return e ? &e->Error() : nullptr;
}

TEST(OpenImageFile, UnrecognisedAndNotYetReadableFormats)
{
    EXPECT_EQ(RaisedOpening({0x42}), &ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT);
    EXPECT_EQ(RaisedOpening({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}), &ERR_IMG32_UNRECOGNIZED_IMAGE_FORMAT);
}

TEST(OpenImageFile, PageSidesUpTo32511)
{
    CBmpSpec wide = OneBit(32511, 1);
    NObj::CPtr<CFileObject> file = MemoryFile(MakeBmp(wide));
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 0, false));
    EXPECT_EQ(image->width, 32511);

    wide.width = 32512;
    EXPECT_EQ(RaisedOpening(MakeBmp(wide)), &ERR_IMG32_UNSUPPORTED_IMAGE_FILE);
    wide.width = 8;
    wide.height = -32512;
    EXPECT_EQ(RaisedOpening(MakeBmp(wide)), &ERR_IMG32_UNSUPPORTED_IMAGE_FILE);
}

TEST(OpenImageFile, PixelFormatZeroIsTheNaturalFormat)
{
    // A colour bitmap holds R, G, B: its natural format changes no sample.
    struct {
        int bits;
        int colors;
        int expected;
    } cases[] = {{1, 2, 1}, {8, 256, 9}, {24, 0, 11}};
    for (const auto& c : cases) {
        CBmpSpec spec;
        spec.bits = c.bits;
        spec.colors = c.colors;
        NObj::CPtr<CFileObject> file = MemoryFile(MakeBmp(spec));
        std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 0, false));
        EXPECT_EQ(image->pixelFormat, c.expected) << c.bits << " bits";
        EXPECT_EQ(image->OpenNextPage(0, false), nullptr);
    }
}

TEST(CreateImageFile, UnknownHeightOnlyForTiff)
{
    NObj::CPtr<CFileObject> file = CreateMemoryFileObject();
    EXPECT_TRUE(Caught<CInternalError>([&] {
        delete CreateImageFileForWriting(file, 9, IFF_BMP, IC_None, 10, kUnknownHeight, DefaultResolution(), 8, 1);
    }));
    EXPECT_TRUE(Caught<CInternalError>([&] {
        delete CreateImageFileForWriting(file, 9, IFF_DCX, IC_None, 10, 10, DefaultResolution(), 8, 1);
    }));
}

TEST(CreateImageFile, PagesAreAppendedOnlyToTiffFiles)
{
    CBmpSpec spec = OneBit(8, 2);
    NObj::CPtr<CFileObject> file = MemoryFile(MakeBmp(spec));
    EXPECT_TRUE(Caught<CInternalError>([&] {
        delete CreateImageFileForAppend(file, 2, IFF_TIFF, IC_None, 8, 2, DefaultResolution(), 1, 1);
    }));
}

TEST(CreateImageFile, UnrepresentableResolutionIsReportedAsSuch)
{
    NObj::CPtr<CFileObject> file = CreateMemoryFileObject();
    const CImageResolution huge{NObj::rational(100000000), NObj::rational(300)};
    auto e = Caught<CCheckException>([&] {
        delete CreateImageFileForWriting(file, 9, IFF_BMP, IC_None, 10, 10, huge, 8, 1);
    });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INCORRECT_RESOLUTION);
}

// ------------------------------------------------------------- line check

struct LineCheckCase {
    const char* name;
    int format;
    int width;
    int lineCount;
    int bytes; // bytes of a packed format; lines of run-length lines
    bool fails;
};

class LineCheck : public ::testing::TestWithParam<LineCheckCase> {};

TBytes RunLengthLines(int lines)
{
    TBytes b;
    for (int i = 0; i < lines; ++i) {
        Put(b, 3, 2); // a stroke from 3 to 5, then the line end
        Put(b, 5, 2);
        Put(b, 0x7FFF, 2);
        Put(b, 0xFFFF, 2);
    }
    return b;
}

TEST_P(LineCheck, CountsTheLinesThatPass)
{
    const LineCheckCase& c = GetParam();
    const TBytes input = c.format == 1 ? RunLengthLines(c.bytes) : Iota(c.bytes);
    CPipeLine line;
    auto* sink = new CSinkPump(7);
    line.AddPipe(64)
        ->Attach(new CSourcePump(input, 5))
        ->Attach(new CCheckImageDataSizePump(c.format, c.width, c.lineCount, u"page.bmp"))
        ->Attach(sink);
    if (c.fails) {
        auto e = Caught<CCheckException>([&] { line.Run(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
        EXPECT_EQ(e->Param(0), NObj::CUnicodeString(u"page.bmp"));
    } else {
        EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
        EXPECT_EQ(sink->received, input);
    }
}

const LineCheckCase kLineCheckCases[] = {
    {"GreyExact", 9, 10, 100, 1000, false},
    {"GreyOneLineShort", 9, 10, 100, 990, true},
    {"GreyPartOfALineShort", 9, 10, 100, 999, true},
    {"GreyOneLineMore", 9, 10, 100, 1010, true},
    {"BitsRoundedUp", 2, 9, 5, 10, false},
    {"Packed3Bits", 4, 3, 4, 8, false},
    {"Rgb", 11, 2, 3, 18, false},
    {"RunLengthExact", 1, 20, 6, 6, false},
    {"RunLengthShort", 1, 20, 6, 5, true},
    {"UnknownCountPassesAll", 9, 10, kUnknownHeight, 1234, false},
};

INSTANTIATE_TEST_SUITE_P(Counts, LineCheck, ::testing::ValuesIn(kLineCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineCheck, RefusesImpossibleArguments)
{
    EXPECT_TRUE(Caught<CInternalError>([] { CCheckImageDataSizePump(13, 10, 10, u""); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CCheckImageDataSizePump(9, 32512, 10, u""); }));
    EXPECT_TRUE(Caught<CInternalError>([] { CCheckImageDataSizePump(9, 10, 0, u""); }));
}

// A page of 100 lines whose pixel data hold 99: both line orders fail.
TEST(ReadPump, NinetyNineOfOneHundredLinesIsACorruptFile)
{
    for (int height : {100, -100}) {
        CBmpSpec spec = OneBit(16, height);
        spec.missingLines = 1;
        NObj::CPtr<CFileObject> file = MemoryFile(MakeBmp(spec));
        std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 2, false));
        CPipeLine line;
        line.AddPipe(4096)->Attach(image->CreateReadPump(0, 0))->Attach(new CSinkPump);
        auto e = Caught<CCheckException>([&] { line.Run(); });
        ASSERT_TRUE(e) << height;
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
    }
}

TEST(ReadPump, PartOfThePageExpectsItsOwnLineCount)
{
    CBmpSpec spec = OneBit(16, 100);
    NObj::CPtr<CFileObject> file = MemoryFile(MakeBmp(spec));
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 2, false));
    EXPECT_EQ(RunToBytes(image->CreateReadPump(10, 5)).size(), 10u);
    EXPECT_EQ(RunToBytes(image->CreateReadPump(0, 0)).size(), 200u);
}

// ------------------------------------------------------------- refusals

// Files made by the formats' own tools: valid ones of kinds the readers do
// not read, each read back by its own library, are "not supported" and name
// their kind; damaged ones, which their libraries refuse too, are corrupt.
TEST(ImageFileRefusals, NotSupportedForValidKindsNotReadAndCorruptForDamage)
{
    if (!HavePythonPil() || std::system("command -v tiffcp >/dev/null && command -v opj_compress >/dev/null") != 0)
        GTEST_SKIP() << "python3-pil, libtiff-tools or libopenjp2-tools is missing";
    const std::filesystem::path folder = TempFolder() / "refusals";
    const std::string script = (std::filesystem::path(TEST_DATA_DIR) / "make_refusal_fixtures.py").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + folder.string() + "'").c_str()), 0);

    enum TPeer { ptNone, ptTiffinfo, ptPil, ptOpenJpeg };
    struct CCase {
        const char* file;
        const CError* error;
        std::u16string kind;
        TPeer peer; // the library that reads the file, or refuses it when damaged
    };
    const CError* notRead = &ERR_IMG32_UNSUPPORTED_IMAGE_FEATURE;
    const CError* corrupt = &ERR_IMG32_INVALID_IMAGE_FILE;
    const CCase cases[] = {
        {"tiled.tif", notRead, Kind(MSG_IMG32_FEATURE_TILED_PAGES), ptTiffinfo},
        {"planar.tif", notRead, Kind(MSG_IMG32_FEATURE_SEPARATE_PLANES), ptTiffinfo},
        {"rgba.tif", notRead, Kind(MSG_IMG32_FEATURE_EXTRA_SAMPLES), ptTiffinfo},
        {"cmyk.tif", notRead, Kind(MSG_IMG32_FEATURE_CMYK), ptTiffinfo},
        {"lab.tif", notRead, Kind(MSG_IMG32_FEATURE_CIELAB), ptTiffinfo},
        {"float.tif", notRead, Kind(MSG_IMG32_FEATURE_FLOAT_SAMPLES), ptTiffinfo},
        {"half_float.tif", notRead, Kind(MSG_IMG32_FEATURE_FLOAT_SAMPLES), ptTiffinfo},
        {"signed.tif", notRead, Kind(MSG_IMG32_FEATURE_SIGNED_SAMPLES), ptTiffinfo},
        {"predictor16.tif", notRead, Kind(MSG_IMG32_FEATURE_PREDICTOR_BITS, 16), ptTiffinfo},
        {"palette_zip.tif", notRead, Kind(MSG_IMG32_FEATURE_PALETTE_DEFLATE), ptTiffinfo},
        {"palette1.tif", notRead, Kind(MSG_IMG32_FEATURE_PALETTE_BITS, 1), ptTiffinfo},
        {"palette2.tif", notRead, Kind(MSG_IMG32_FEATURE_PALETTE_BITS, 2), ptTiffinfo},
        {"os2.bmp", notRead, Kind(MSG_IMG32_FEATURE_OS2_BITMAP), ptPil},
        {"cmyk.jp2", notRead, Kind(MSG_IMG32_FEATURE_CMYK), ptOpenJpeg},
        {"lab.jp2", notRead, Kind(MSG_IMG32_FEATURE_CIELAB), ptOpenJpeg},
        {"esrgb.jp2", notRead, Kind(MSG_IMG32_FEATURE_COLOUR_SPACE, 20), ptOpenJpeg},
        {"strip_past_the_end.tif", corrupt, {}, ptTiffinfo},
        {"crc.png", corrupt, {}, ptPil},
        {"cut.bmp", corrupt, {}, ptPil},
        {"outgrown.jp2", corrupt, {}, ptNone},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (folder / c.file).string();
        const char* peers[] = {nullptr, "tiffinfo -D '%s' >/dev/null 2>&1",
                               "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).load()\" "
                               "'%s' >/dev/null 2>&1",
                               "opj_decompress -quiet -i '%s' -o '%s.png' >/dev/null 2>&1"};
        if (const char* peer = peers[c.peer]) {
            char command[1024];
            std::snprintf(command, sizeof command, peer, path.c_str(), path.c_str());
            EXPECT_EQ(std::system(command) == 0, c.error == notRead) << command;
        }
        const CRefusal refusal = RefusalOf(CreateDiskFileObject(Unicode(folder / c.file)));
        EXPECT_FALSE(refusal.otherException);
        EXPECT_EQ(refusal.error, c.error);
        EXPECT_EQ(refusal.kind, c.kind);
    }
}

} // namespace
