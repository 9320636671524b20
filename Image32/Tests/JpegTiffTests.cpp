// JPEG strips of TIFF pages: libtiff's own JPEG pages decoded as libtiff
// decodes them, pages written in strips of 64 rows that libtiff reads, old-
// style pages with their interchange block, and damaged strips.

#include "FormatTestSupport.h"
#include "JpegTestSupport.h"
#include "PumpRun.h"

#include "ColorPumps.h"
#include "ImageMessages.h"
#include "JpegFile.h"
#include "TiffImage.h"
#include "TiffJpeg.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ImageTesting;
using NObj::CBaseFile;
using NObj::CCheckException;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

const std::filesystem::path kData = TEST_DATA_DIR;

// A page read by the page record from a file in memory.
struct CPageInMemory {
    CPtr<CFileObject> object;
    std::unique_ptr<CBaseFile> stream;
    std::unique_ptr<CTiffImage> page;
};

CPageInMemory ReadTiffPage(const TBytes& bytes)
{
    CPageInMemory r;
    r.object = MemoryFile(bytes);
    r.stream.reset(r.object->Open(fomRead));
    r.page = std::make_unique<CTiffImage>(r.stream.get(), nullptr);
    r.page->directoryOffset = int(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
    r.page->ReadDirectory();
    return r;
}

CTiffJpegReadPump* MakeReader(int compression, const CTiffImage& page, const TBytes& bytes, int firstRow = 0,
                              int rowCount = 0)
{
    // A memory file's streams need their file object.
    static std::vector<CPtr<CFileObject>> files;
    files.push_back(MemoryFile(bytes));
    CBaseFile* stream = files.back()->Open(fomRead);
    if (compression == 6)
        return new CTiffJpeg6ReadPump(page, stream, firstRow, rowCount);
    return new CTiffJpeg7ReadPump(page, stream, firstRow, rowCount);
}

// The page's rows as the reader delivers them, optionally through more pumps.
TBytes ReadPage(int compression, const CTiffImage& page, const TBytes& bytes, int firstRow = 0, int rowCount = 0,
                CPump* after = nullptr)
{
    auto* chain = new CCompoundPump;
    chain->AddPump(MakeReader(compression, page, bytes, firstRow, rowCount));
    chain->AddPump(after);
    return RunToBytes(chain);
}

// ------------------------------------------------------------- libtiff's pages

TEST(TiffJpegReading, LibtiffsGreyAndRgbPagesGiveLibtiffsSamples)
{
    if (!HaveJpegTools())
        GTEST_SKIP() << "python3-pil is missing";
    struct Case {
        const char* file;
        const char* mode;
        int photometric;
    } cases[] = {{"libtiff_jpeg_grey.tif", "L", 1}, {"libtiff_jpeg_rgb.tif", "RGB", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TBytes bytes = DataFile(c.file);
        const CPageInMemory read = ReadTiffPage(bytes);
        const CTiffImage& page = *read.page;
        EXPECT_EQ(page.photometric, c.photometric);
        EXPECT_NE(page.jpegTablesOffset, 0);
        EXPECT_EQ(ReadPage(7, page, bytes), DecodeWithPil(kData / c.file, c.mode));
    }
}

TEST(TiffJpegReading, LibtiffsYCbCrPageIsCloseToLibtiffsColours)
{
    if (!HaveJpegTools())
        GTEST_SKIP() << "python3-pil is missing";
    const TBytes bytes = DataFile("libtiff_jpeg_ycc.tif");
    const CPageInMemory read = ReadTiffPage(bytes);
    const CTiffImage& page = *read.page;
    ASSERT_EQ(page.photometric, 6);
    auto* toRgb = new CCompoundPump;
    toRgb->AddPump(new CJpegToYCCPump)->AddPump(new CYCCToRGBPump);
    const TBytes decoded = ReadPage(7, page, bytes, 0, 0, toRgb);
    const TBytes expected = DecodeWithPil(kData / "libtiff_jpeg_ycc.tif", "RGB");
    ASSERT_EQ(decoded.size(), expected.size());
    // The library's YCC to RGB formula, not libjpeg's.
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_NEAR(decoded[i], expected[i], 3) << "byte " << i;
}

TEST(TiffJpegReading, ARowRangeStartsAtItsStrip)
{
    const TBytes bytes = DataFile("libtiff_jpeg_grey.tif");
    const CPageInMemory read = ReadTiffPage(bytes);
    const CTiffImage& page = *read.page;
    const TBytes all = ReadPage(7, page, bytes);
    for (auto [first, count] : {std::pair{70, 10}, {60, 10}, {128, 22}, {0, 1}}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(ReadPage(7, page, bytes, first, count),
                  TBytes(all.begin() + first * 37, all.begin() + (first + count) * 37));
    }
}

// libtiff's RGB strips carry no Adobe marker, only components named 'R',
// 'G', 'B'; numbered 1, 2, 3, as other writers number them, libjpeg would
// take them for YCbCr. The Photometric tag decides, as in libtiff.
TEST(TiffJpegReading, RgbPagesAreRgbWhateverTheirStripsSay)
{
    if (Shell("command -v tiffcp >/dev/null") != 0)
        GTEST_SKIP() << "libtiff-tools is missing";
    for (const char* name : {"libtiff_jpeg_rgb.tif", "libtiff_jpeg_rgb_numbered.tif"}) {
        SCOPED_TRACE(name);
        const auto plain = TempFolder() / (std::string(name) + "_plain.tif");
        ASSERT_EQ(Shell("tiffcp -c none '" + (kData / name).string() + "' '" + plain.string() + "'"), 0);
        const CFixtureDirectory libtiff = ReadFixtureDirectory(ReadBytes(plain));
        TBytes expected;
        for (const TBytes& strip : libtiff.strips)
            expected.insert(expected.end(), strip.begin(), strip.end());
        std::unique_ptr<CImageFile> image(OpenImageFileForReading(MemoryFile(DataFile(name)), PF_RGB, false));
        EXPECT_EQ(RunToBytes(image->CreateReadPump(0, 0)), expected);
    }
}

// The tag names the strips' colour space: under a YCbCr tag RGB strips come
// as they are coded, as libtiff delivers them.
TEST(TiffJpegReading, TheStripsComeAsCodedUnderEitherTag)
{
    const TBytes bytes = DataFile("libtiff_jpeg_rgb.tif");
    const CPageInMemory read = ReadTiffPage(bytes);
    CTiffImage& page = *read.page;
    const TBytes rgb = ReadPage(7, page, bytes);
    page.photometric = 6;
    EXPECT_EQ(ReadPage(7, page, bytes), rgb);
}

TEST(TiffJpegReading, StripsThatDisagreeWithTheTagsAreCorrupt)
{
    const TBytes bytes = DataFile("libtiff_jpeg_grey.tif");
    struct Case {
        const char* name;
        void (*damage)(CTiffImage&);
    } cases[] = {
        {"Width", [](CTiffImage& p) { p.width = 36; }},
        {"Components", [](CTiffImage& p) { p.samplesPerPixel = 3; }},
        {"RowsPerStrip", [](CTiffImage& p) { p.rowsPerStrip = 0; }},
        {"StripOffset", [](CTiffImage& p) { p.stripOffsets[0] += 7; }},
        {"StripRows", [](CTiffImage& p) { p.rowsPerStrip = 65; }},
        {"NoTables", [](CTiffImage& p) { p.jpegTablesOffset = 0; }},
    };
    CCapturedJpegMessages quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPageInMemory read = ReadTiffPage(bytes);
        CTiffImage& page = *read.page;
        c.damage(page);
        CPipeLine line;
        line.AddPipe(0x10000)->Attach(MakeReader(7, page, bytes))->Attach(new PipeTesting::CSinkPump);
        auto e = Caught<CCheckException>([&] { line.Run(); });
        ASSERT_TRUE(e);
        const bool expected = &e->Error() == &ERR_IMG32_INVALID_IMAGE_FILE ||
                              &e->Error() == &ERR_IMG32_INVALID_JPEG_FILE__PRIVATE_ERROR;
        EXPECT_TRUE(expected) << NObj::Testing::Narrow(e->GetMessageText());
    }
}

// ------------------------------------------------------------- writing

// A page of 37 × 150 written with the strip writer of the compression into
// a new file: the header, the strips, the directory.
TBytes WritePage(const std::filesystem::path& path, int compression, int samples, const TBytes& pixels)
{
    CPtr<CFileObject> object = CreateDiskFileObject(Unicode(path));
    std::unique_ptr<CBaseFile> stream(object->Open(fomCreate));
    const uint8_t header[8] = {0x49, 0x49, 42, 0, 0, 0, 0, 0};
    stream->Write(header, 8);
    CTiffImage page(stream.get(), nullptr);
    page.SetImageParams(samples, 8, samples == 1 ? TP_WhiteIsZero : TP_YCbCr, 37, 150, compression,
                        NObj::rational(300), NObj::rational(300));
    const int quality = samples == 1 ? page.greyJpegQuality : page.colourJpegQuality;
    auto* chain = new CCompoundPump;
    if (samples == 3)
        chain->AddPump(new CYCCToJpegPump);
    if (compression == 6)
        chain->AddPump(new CTiffJpeg6WritePump(page, quality));
    else
        chain->AddPump(new CTiffJpeg7WritePump(page, quality));
    CPipeLine line;
    line.AddPipe(0x8000)->Attach(new PipeTesting::CSourcePump(pixels, 333))->Attach(chain);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    EXPECT_EQ(page.rowsPerStrip, compression == 6 ? 150 : 64);
    return ReadBytes(path);
}

TBytes Gradient(int samples)
{
    TBytes bytes;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 37; ++x)
            for (int c = 0; c < samples; ++c)
                bytes.push_back(uint8_t(x * 3 + y + c * 20));
    return bytes;
}

// The rows in the SOF header of a complete JPEG stream.
int FrameRows(const TBytes& b, size_t at)
{
    for (size_t i = at; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0)
            return b[i + 5] << 8 | b[i + 6];
    return -1;
}

TEST(TiffJpegWriting, NewStylePagesHaveStripsOf64RowsThatLibtiffReads)
{
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        const auto path = TempFolder() / ("jpeg7_" + std::to_string(samples) + ".tif");
        const TBytes pixels = Gradient(samples);
        const TBytes bytes = WritePage(path, 7, samples, pixels);
        const CPageInMemory read = ReadTiffPage(bytes);
        const CTiffImage& page = *read.page;
        EXPECT_EQ(page.rowsPerStrip, 64);
        ASSERT_EQ(page.stripOffsets.size(), 3u);
        const int rows[] = {64, 64, 22};
        for (size_t i = 0; i < 3; ++i) {
            const TBytes strip(bytes.begin() + page.stripOffsets[i],
                               bytes.begin() + page.stripOffsets[i] + page.stripByteCounts[i]);
            const CJpegSegments segments = Segments(strip);
            EXPECT_EQ(segments.startMarkers, 1);
            EXPECT_EQ(segments.jfifHeaders, 1);
            EXPECT_EQ(FrameRows(strip, 0), rows[i]);
            EXPECT_EQ(strip.end()[-2], 0xFF);
            EXPECT_EQ(strip.end()[-1], 0xD9);
        }
        // Our reader and libtiff agree on the samples.
        const TBytes ours = ReadPage(7, page, bytes);
        EXPECT_EQ(ours.size(), pixels.size());
        if (HaveJpegTools() && Shell("command -v tiffcp >/dev/null") == 0) {
            const auto plain = TempFolder() / ("jpeg7_" + std::to_string(samples) + "_plain.tif");
            ASSERT_EQ(Shell("tiffcp -c none '" + path.string() + "' '" + plain.string() + "'"), 0);
            if (samples == 1) {
                EXPECT_EQ(Inverted(DecodeWithPil(plain, "L")), ours);
            }
        }
    }
}

TEST(TiffJpegWriting, OldStylePagesRoundTripWithTheirInterchangeBlock)
{
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        const auto path = TempFolder() / ("jpeg6_" + std::to_string(samples) + ".tif");
        const TBytes pixels = Gradient(samples);
        const TBytes bytes = WritePage(path, 6, samples, pixels);
        const CPageInMemory page = ReadTiffPage(bytes);
        const CTiffImage& read = *page.page;
        EXPECT_EQ(read.rowsPerStrip, 150);
        ASSERT_EQ(read.stripOffsets.size(), 1u);
        EXPECT_EQ(read.jpegInterchangeOffset, 8);
        EXPECT_EQ(uint32_t(read.jpegInterchangeOffset + read.jpegInterchangeLength), read.stripOffsets[0]);
        // The block holds the headers up to the scan, the strip the rest.
        const TBytes block(bytes.begin() + read.jpegInterchangeOffset,
                           bytes.begin() + read.jpegInterchangeOffset + read.jpegInterchangeLength);
        const CJpegSegments segments = Segments(block);
        EXPECT_EQ(segments.startMarkers, 1);
        EXPECT_EQ(segments.jfifHeaders, 1);
        EXPECT_EQ(segments.scanData, block.size());
        // Block and strip together are one JPEG stream, which the file reader decodes alike.
        TBytes whole = block;
        whole.insert(whole.end(), bytes.begin() + read.stripOffsets[0],
                     bytes.begin() + read.stripOffsets[0] + read.stripByteCounts[0]);
        std::unique_ptr<CImageFile> jpeg(OpenImageFileForReading(MemoryFile(whole), 0, false));
        const TBytes ours = ReadPage(6, read, bytes, 0, 0, samples == 1 ? nullptr : new CJpegToYCCPump);
        const TBytes expected = RunToBytes(jpeg->CreateReadPump(0, 0));
        EXPECT_EQ(samples == 1 ? Inverted(ours) : ours, expected);
        EXPECT_EQ(ReadPage(6, read, bytes, 100, 20).size(), size_t(20 * 37 * samples));
    }
}

} // namespace
