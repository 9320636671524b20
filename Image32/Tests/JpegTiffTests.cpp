// JPEG strips of TIFF pages: libtiff's own JPEG pages decoded as libtiff
// decodes them, pages written in strips of 64 rows that libtiff reads, old-
// style pages with their interchange block, and damaged strips. The page
// directories are read and written here by a small TIFF walker of the tests.

#include "JpegTestSupport.h"
#include "PumpRun.h"

#include "ColorPumps.h"
#include "ImageMessages.h"
#include "JpegFile.h"
#include "TiffJpeg.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace ImageTesting;
using NObj::CBaseFile;
using NObj::CCheckException;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

const std::filesystem::path kData = TEST_DATA_DIR;

uint32_t Get(const TBytes& b, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// The values of every tag of the first directory of a little-endian file.
std::map<int, std::vector<uint32_t>> Tags(const TBytes& b)
{
    std::map<int, std::vector<uint32_t>> tags;
    const size_t directory = Get(b, 4, 4);
    const int count = int(Get(b, directory, 2));
    for (int i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        const int tag = int(Get(b, entry, 2));
        const int type = int(Get(b, entry + 2, 2));
        const uint32_t n = Get(b, entry + 4, 4);
        const int size = type == 3 ? 2 : type == 4 ? 4 : 1;
        std::vector<uint32_t>& values = tags[tag];
        if (type == 7 || type == 5) {
            // Opaque and rational values: where they are, and how many.
            values = {Get(b, entry + 8, 4), n};
            continue;
        }
        const size_t at = n * size_t(size) <= 4 ? entry + 8 : Get(b, entry + 8, 4);
        for (uint32_t k = 0; k < n; ++k)
            values.push_back(Get(b, at + k * size_t(size), size));
    }
    return tags;
}

CTiffJpegPage PageOf(const TBytes& bytes)
{
    auto tags = Tags(bytes);
    CTiffJpegPage page;
    page.width = int(tags[256][0]);
    page.height = int(tags[257][0]);
    page.samplesPerPixel = tags.count(277) ? int(tags[277][0]) : 1;
    page.bitsPerSample = int(tags[258][0]);
    page.photometric = int(tags[262][0]);
    page.rowsPerStrip = int(tags[278][0]);
    page.stripOffsets = tags[273];
    page.stripByteCounts = tags[279];
    if (tags.count(347)) {
        page.jpegTablesOffset = int(tags[347][0]);
        page.jpegTablesCount = int(tags[347][1]);
    }
    if (tags.count(513)) {
        page.jpegInterchangeOffset = int(tags[513][0]);
        page.jpegInterchangeLength = int(tags[514][0]);
    }
    return page;
}

CTiffJpegReadPump* MakeReader(int compression, const CTiffJpegPage& page, const TBytes& bytes, int firstRow = 0,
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
TBytes ReadPage(int compression, const CTiffJpegPage& page, const TBytes& bytes, int firstRow = 0, int rowCount = 0,
                CPump* after = nullptr)
{
    auto* chain = new CCompoundPump;
    chain->AddPump(MakeReader(compression, page, bytes, firstRow, rowCount));
    chain->AddPump(after);
    return RunToBytes(chain);
}

// python3-pil's pixels of a TIFF file (through libtiff), in mode L or RGB.
TBytes PilPixels(const std::filesystem::path& path, const char* mode)
{
    return CommandOutput("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                         "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('" +
                         std::string(mode) + "').tobytes())\" '" + path.string() + "'");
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
        const CTiffJpegPage page = PageOf(bytes);
        EXPECT_EQ(page.photometric, c.photometric);
        EXPECT_NE(page.jpegTablesOffset, 0);
        EXPECT_EQ(ReadPage(7, page, bytes), PilPixels(kData / c.file, c.mode));
    }
}

TEST(TiffJpegReading, LibtiffsYCbCrPageIsCloseToLibtiffsColours)
{
    if (!HaveJpegTools())
        GTEST_SKIP() << "python3-pil is missing";
    const TBytes bytes = DataFile("libtiff_jpeg_ycc.tif");
    const CTiffJpegPage page = PageOf(bytes);
    ASSERT_EQ(page.photometric, 6);
    auto* toRgb = new CCompoundPump;
    toRgb->AddPump(new CJpegToYCCPump)->AddPump(new CYCCToRGBPump);
    const TBytes decoded = ReadPage(7, page, bytes, 0, 0, toRgb);
    const TBytes expected = PilPixels(kData / "libtiff_jpeg_ycc.tif", "RGB");
    ASSERT_EQ(decoded.size(), expected.size());
    // The library's YCC to RGB formula, not libjpeg's.
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_NEAR(decoded[i], expected[i], 3) << "byte " << i;
}

TEST(TiffJpegReading, ARowRangeStartsAtItsStrip)
{
    const TBytes bytes = DataFile("libtiff_jpeg_grey.tif");
    const CTiffJpegPage page = PageOf(bytes);
    const TBytes all = ReadPage(7, page, bytes);
    for (auto [first, count] : {std::pair{70, 10}, {60, 10}, {128, 22}, {0, 1}}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(ReadPage(7, page, bytes, first, count),
                  TBytes(all.begin() + first * 37, all.begin() + (first + count) * 37));
    }
}

TEST(TiffJpegReading, RgbCodedStripsOfAYCbCrPageAreConverted)
{
    const TBytes bytes = DataFile("libtiff_jpeg_rgb.tif");
    CTiffJpegPage page = PageOf(bytes);
    const TBytes rgb = ReadPage(7, page, bytes);
    page.photometric = 6;
    const TBytes ycc = ReadPage(7, page, bytes, 0, 0, new CJpegToYCCPump);
    EXPECT_EQ(ycc, PumpRun::RunPump(new CRGBToYCCPump, rgb, true).output);
}

TEST(TiffJpegReading, StripsThatDisagreeWithTheTagsAreCorrupt)
{
    const TBytes bytes = DataFile("libtiff_jpeg_grey.tif");
    struct Case {
        const char* name;
        void (*damage)(CTiffJpegPage&);
    } cases[] = {
        {"Width", [](CTiffJpegPage& p) { p.width = 36; }},
        {"Components", [](CTiffJpegPage& p) { p.samplesPerPixel = 3; }},
        {"RowsPerStrip", [](CTiffJpegPage& p) { p.rowsPerStrip = 0; }},
        {"StripOffset", [](CTiffJpegPage& p) { p.stripOffsets[0] += 7; }},
        {"StripRows", [](CTiffJpegPage& p) { p.rowsPerStrip = 65; }},
        {"NoTables", [](CTiffJpegPage& p) { p.jpegTablesOffset = 0; }},
    };
    CCapturedJpegMessages quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTiffJpegPage page = PageOf(bytes);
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

// A little-endian TIFF file: the header first, the writer's strips, then the
// directory of the page.
class CTiffOut {
public:
    explicit CTiffOut(const std::filesystem::path& path)
        : m_object(CreateDiskFileObject(Unicode(path))), m_stream(m_object->Open(fomCreate))
    {
        const uint8_t header[8] = {0x49, 0x49, 42, 0, 0, 0, 0, 0};
        m_stream->Write(header, 8);
    }
    ~CTiffOut() { m_stream->Close(); }
    CBaseFile* Stream() { return m_stream.get(); }

    void WriteDirectory(const CTiffJpegPage& page, int compression)
    {
        std::vector<std::tuple<int, int, std::vector<uint32_t>>> entries = {
            {256, 4, {uint32_t(page.width)}},
            {257, 4, {uint32_t(page.height)}},
            {258, 3, std::vector<uint32_t>(size_t(page.samplesPerPixel), 8)},
            {259, 3, {uint32_t(compression)}},
            {262, 3, {uint32_t(page.photometric)}},
            {273, 4, page.stripOffsets},
            {277, 3, {uint32_t(page.samplesPerPixel)}},
            {278, 4, {uint32_t(page.rowsPerStrip)}},
            {279, 4, page.stripByteCounts},
        };
        if (compression == 6) {
            entries.push_back({513, 4, {uint32_t(page.jpegInterchangeOffset)}});
            entries.push_back({514, 4, {uint32_t(page.jpegInterchangeLength)}});
        }
        const int directory = m_stream->Seek(0, CBaseFile::end);
        uint32_t extra = uint32_t(directory + 2 + 12 * entries.size() + 4);
        TBytes ifd, values;
        Put(ifd, uint32_t(entries.size()), 2);
        for (const auto& [tag, type, v] : entries) {
            const int size = type == 3 ? 2 : 4;
            Put(ifd, uint32_t(tag), 2);
            Put(ifd, uint32_t(type), 2);
            Put(ifd, uint32_t(v.size()), 4);
            TBytes data;
            for (uint32_t x : v)
                Put(data, x, size);
            if (data.size() <= 4) {
                data.resize(4, 0);
                ifd.insert(ifd.end(), data.begin(), data.end());
            } else {
                Put(ifd, extra + uint32_t(values.size()), 4);
                values.insert(values.end(), data.begin(), data.end());
            }
        }
        Put(ifd, 0, 4);
        m_stream->Write(ifd.data(), int(ifd.size()));
        m_stream->Write(values.data(), int(values.size()));
        TBytes link;
        Put(link, uint32_t(directory), 4);
        m_stream->Seek(4, CBaseFile::begin);
        m_stream->Write(link.data(), 4);
    }

private:
    CPtr<CFileObject> m_object;
    std::unique_ptr<CBaseFile> m_stream;
};

// A page of 37 × 150 written with the strip writer of the compression.
TBytes WritePage(const std::filesystem::path& path, int compression, int samples, const TBytes& pixels,
                 CTiffJpegPage& page)
{
    {
        CTiffOut out(path);
        page.file = out.Stream();
        page.width = 37;
        page.height = 150;
        page.samplesPerPixel = samples;
        page.photometric = samples == 1 ? 0 : 6;
        page.writeDirectory = [&] { out.WriteDirectory(page, compression); };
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
    }
    page.file = nullptr;
    page.writeDirectory = nullptr;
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
        CTiffJpegPage page;
        const TBytes pixels = Gradient(samples);
        const TBytes bytes = WritePage(path, 7, samples, pixels, page);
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
        const TBytes ours = ReadPage(7, PageOf(bytes), bytes);
        EXPECT_EQ(ours.size(), pixels.size());
        if (HaveJpegTools() && Shell("command -v tiffcp >/dev/null") == 0) {
            const auto plain = TempFolder() / ("jpeg7_" + std::to_string(samples) + "_plain.tif");
            ASSERT_EQ(Shell("tiffcp -c none '" + path.string() + "' '" + plain.string() + "'"), 0);
            if (samples == 1) {
                EXPECT_EQ(Inverted(PilPixels(plain, "L")), ours);
            }
        }
    }
}

TEST(TiffJpegWriting, OldStylePagesRoundTripWithTheirInterchangeBlock)
{
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        const auto path = TempFolder() / ("jpeg6_" + std::to_string(samples) + ".tif");
        CTiffJpegPage page;
        const TBytes pixels = Gradient(samples);
        const TBytes bytes = WritePage(path, 6, samples, pixels, page);
        const CTiffJpegPage read = PageOf(bytes);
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
