// PCX and DCX files: pixels against an independent decoder, the run-length
// coding, headers the reader refuses, written files read back, and the pages
// of a DCX file.

#include "FormatTestSupport.h"
#include "ImageTestSupport.h"
#include "PumpRun.h"

#include "DcxFile.h"
#include "ImageMessages.h"
#include "PcxFile.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ImageTesting;
using NObj::CCheckException;
using NObj::CError;
using NObj::CPtr;
using NObj::rational;
using NObj::Testing::Caught;
using PumpRun::Bytes;

namespace {

const std::filesystem::path kData(TEST_DATA_DIR);

// The default pixel format of 0 serves the tests that look just at header fields; those that read
// pixels name a format.
std::unique_ptr<CPcxFile> Open(const CPtr<CFileObject>& file, int pixelFormat = 0)
{
    return OpenAs<CPcxFile>(file, pixelFormat);
}

CPtr<CFileObject> Fixture(const std::string& name)
{
    return CreateDiskFileObject(Unicode(kData / name));
}

// Returns null if the file opens, and the image is then deleted at once. The pointer may outlive
// the exception because it is compared with, and points to, one of the library's ERR_ constants.
const CError* RaisedOpening(const TBytes& bytes)
{
    CPtr<CFileObject> file = MemoryFile(bytes);
    auto e = Caught<CCheckException>([&] { delete OpenImageFileForReading(file, 0, false); });
    return e ? &e->Error() : nullptr;
}

// A one-plane page of width x height with its lines stored uncoded (each byte
// below 0xC0), field by field for the cases no encoder writes.
struct CPcxSpec {
    int version = 5;
    int bits = 8;
    int planes = 1;
    int width = 3;
    int height = 2;
    // In PCX 1 stands for colour and 2 for grey.
    int paletteInfo = 2;
    int bytesPerLine = 0; // 0: the used bytes, made even
    bool colourMap = false;
    bool endPalette = false;
    // The uncoded lines, every plane line bytesPerLine long; empty: the bytes
    // 0, 1, 2 ...
    TBytes lines = {};
};

// Builds the header, the coded lines and, if asked for, the end palette. The default spec gives a
// valid file, so a test that changes one field sees the effect of that field.
TBytes MakePcx(const CPcxSpec& s)
{
    CPcxHeader h;
    h.version = uint8_t(s.version);
    h.bitsPerPixel = uint8_t(s.bits);
    // PCX stores the last column and row, not the size: a width of 3 gives an xMax of 2.
    h.xMax = int16_t(s.width - 1);
    h.yMax = int16_t(s.height - 1);
    h.hDpi = h.vDpi = 200;
    h.planes = uint8_t(s.planes);
    // The bytes that carry pixels in one plane line. Three pixels of 1 bit use 1 byte and are
    // stored in 2; three of 8 bits use 3 and are stored in 4.
    const int used = (s.bits * s.width + 7) / 8;
    h.bytesPerLine = uint16_t(s.bytesPerLine ? s.bytesPerLine : used + used % 2);
    h.paletteInfo = uint16_t(s.paletteInfo);
    for (int i = 0; s.colourMap && i < 48; ++i)
        h.colorMap[i] = uint8_t(i * 5);
    TBytes b(CPcxHeader::kSize);
    h.Serialize(b.data());
    TBytes lines = s.lines;
    // Neighbouring bytes differ and stay below 0xC0, so they form no runs and are stored as
    // themselves.
    if (lines.empty())
        for (int i = 0; i < s.height * s.planes * h.bytesPerLine; ++i)
            lines.push_back(uint8_t(i % 0xC0));
    // A line is coded with its planes one after the other. The lines given must be a multiple of
    // this length, or the last step would read past their end.
    const int lineLength = s.planes * h.bytesPerLine;
    // Twice the length covers the worst case, a line of single bytes from 0xC0 up, which take two
    // bytes apiece.
    TBytes coded(2 * size_t(lineLength));
    for (size_t at = 0; at < lines.size(); at += lineLength)
        b.insert(b.end(), coded.begin(), coded.begin() + PackPcxLine(lines.data() + at, lineLength, coded.data()));
    // The marker 0x0C and 256 colours of three bytes, 769 bytes that must be the last of the file.
    if (s.endPalette) {
        b.push_back(0x0C);
        for (int i = 0; i < 768; ++i)
            b.push_back(uint8_t(i * 7));
    }
    return b;
}

// ------------------------------------------------------------- fixtures

struct FixtureCase {
    const char* name;
    int width;
    int height;
    int colorClass;
    // Samples per pixel in the file, not in the RGB output: a palette page has 1.
    int samples;
};

class PcxFixture : public ::testing::TestWithParam<FixtureCase> {};

// The fixtures and their .rgb files come from Data/make_pcx_fixtures.py.
TEST_P(PcxFixture, PixelsMatchTheIndependentDecoder)
{
    const FixtureCase& c = GetParam();
    std::unique_ptr<CPcxFile> pcx = Open(Fixture(std::string(c.name) + ".pcx"), PF_RGB);
    EXPECT_EQ(pcx->width, c.width);
    EXPECT_EQ(pcx->height, c.height);
    EXPECT_EQ(pcx->colorClass, c.colorClass);
    EXPECT_EQ(pcx->samplesPerPixel, c.samples);
    EXPECT_EQ(pcx->formatCode, IFF_PCX);
    EXPECT_EQ(pcx->compression, IC_PackBits);
    const TBytes expected = DataFile(std::string(c.name) + ".rgb");
    EXPECT_EQ(RunToBytes(pcx->CreateReadPump(0, 0)), expected);
    // The same open image gives a second pump, and a pipe of 64 bytes must not change the pixels.
    EXPECT_EQ(RunToBytes(pcx->CreateReadPump(0, 0), 64), expected);
    const int rowBytes = 3 * c.width;
    // The arguments are the first row and the number of rows, so this is rows 2 and 3.
    EXPECT_EQ(RunToBytes(pcx->CreateReadPump(2, 2)),
              TBytes(expected.begin() + 2 * rowBytes, expected.begin() + 4 * rowBytes));
}

const FixtureCase kFixtures[] = {
    {"pcx1", 17, 5, ccBlackWhite, 1},
    {"pcx8_palette", 13, 7, ccColor, 1},
    {"pcx8_grey", 13, 7, ccGrey, 1},
    {"pcx24", 13, 7, ccColor, 3},
};

INSTANTIATE_TEST_SUITE_P(Files, PcxFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PcxRead, BlackAndWhiteIsInvertedIntoTheLibrarysBits)
{
    std::unique_ptr<CPcxFile> pcx = Open(Fixture("pcx1.pcx"), PF_BlackWhite);
    const TBytes rgb = DataFile("pcx1.rgb");
    const TBytes bits = RunToBytes(pcx->CreateReadPump(0, 0));
    // 17 pixels of 1 bit take 3 bytes a row.
    ASSERT_EQ(bits.size(), 3u * 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 17; ++x) {
            // The .rgb file has three bytes per pixel, and for black and white one of them is
            // enough to tell.
            const bool black = rgb[size_t(y * 17 + x) * 3] == 0;
            // A set bit means black, with the leftmost pixel in the top bit: pixel 10 is bit 0x20
            // of the second byte.
            EXPECT_EQ(bool(bits[y * 3 + x / 8] & (0x80 >> x % 8)), black) << x << ", " << y;
        }
    EXPECT_EQ(pcx->resolution.x, rational(100));
}

// ------------------------------------------------------------- run-length coding

struct CodingCase {
    const char* name;
    TBytes line;
    TBytes coded;
};

class PcxCoding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(PcxCoding, LinesAreCodedAsTheFormatSays)
{
    const CodingCase& c = GetParam();
    // Room for the worst case; PackPcxLine returns the length it really used.
    TBytes out(2 * c.line.size());
    out.resize(size_t(PackPcxLine(c.line.data(), int(c.line.size()), out.data())));
    EXPECT_EQ(out, c.coded);
    // The pump over several lines gives the same per line.
    TBytes two = c.line;
    // In the case Run the first line ends and the second begins with 5. The result must be C3 05
    // twice and not one run of six, because runs may not cross a line end.
    two.insert(two.end(), c.line.begin(), c.line.end());
    TBytes twice = c.coded;
    twice.insert(twice.end(), c.coded.begin(), c.coded.end());
    EXPECT_EQ(PumpRun::RunPump(new CPackPcx(int(c.line.size())), two, false).output, twice);
}

// A run is 0xC0 plus its count, then the byte. Seventy nines become FE 09 C8 09, that is 62 + 8. A
// single byte from 0xC0 up needs a count of 1, because alone it would be read as a count; lower
// ones stand for themselves.
const CodingCase kCodingCases[] = {
    {"Run", Bytes({5, 5, 5}), Bytes({0xC3, 5})},
    {"HighSingle", Bytes({0xC7}), Bytes({0xC1, 0xC7})},
    {"LowSingles", Bytes({1, 2, 0xBF}), Bytes({1, 2, 0xBF})},
    {"Seventy", TBytes(70, 9), Bytes({0xFE, 9, 0xC8, 9})},
    {"HighRun", Bytes({0xC0, 0xC0, 7}), Bytes({0xC2, 0xC0, 7})},
};

INSTANTIATE_TEST_SUITE_P(Cases, PcxCoding, ::testing::ValuesIn(kCodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pump is to deliver lineCount lines from firstLine on, each of lineLength bytes; lines holds
// the bytes expected.
struct DecodingCase {
    const char* name;
    int lineLength;
    int firstLine;
    int lineCount;
    TBytes coded;
    TBytes lines = {};
};

class PcxDecoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(PcxDecoding, LinesAreDecoded)
{
    const DecodingCase& c = GetParam();
    for (bool ownPipe : {false, true}) {
        const auto r = PumpRun::RunPump(new CUnpackPcx(u"test", c.lineLength, c.firstLine, c.lineCount), c.coded,
                                        ownPipe, 1);
        EXPECT_EQ(r.run, CPipeLine::rrFinished);
        EXPECT_EQ(r.output, c.lines);
    }
}

// In RunCutAtLineEnd two of the five ones fit after the 9 and the rest are lost. In EmptyRun the
// count is 0, so the 4 is read and yields nothing. In RestDropped the bytes after the last wanted
// line, such as an end palette, are no error.
const DecodingCase kDecodingCases[] = {
    {"RunAndSingle", 4, 0, 1, Bytes({0xC3, 5, 7}), Bytes({5, 5, 5, 7})},
    // A run past the end of its line is cut; the next line starts after it.
    {"RunCutAtLineEnd", 3, 0, 2, Bytes({9, 0xC5, 1, 0xC3, 2}), Bytes({9, 1, 1, 2, 2, 2})},
    {"EmptyRun", 2, 0, 1, Bytes({0xC0, 4, 6, 7}), Bytes({6, 7})},
    {"SkippedLines", 2, 1, 1, Bytes({0xC2, 1, 0xC2, 2, 0xC2, 3}), Bytes({2, 2})},
    {"RestDropped", 1, 0, 1, Bytes({4, 0x0C, 0xC4, 1, 1}), Bytes({4})},
};

INSTANTIATE_TEST_SUITE_P(Cases, PcxDecoding, ::testing::ValuesIn(kDecodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PcxDecoding, DataEndingInsideALineIsCorrupt)
{
    // The first data stop two bytes short of a line of 4; the second end with a count whose byte
    // is absent.
    for (const TBytes& coded : {Bytes({1, 2}), Bytes({1, 2, 3, 0xC2})}) {
        auto e = Caught<CCheckException>([&] { PumpRun::RunPump(new CUnpackPcx(u"short.pcx", 4, 0, 1), coded, false); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE);
        // The error carries the name given to the pump, so a message can tell which file is
        // corrupt.
        EXPECT_EQ(std::u16string(e->Param(0).Ptr()), u"short.pcx");
    }
}

// ------------------------------------------------------------- headers

TEST(PcxHeader, PagesOfOnePixelOpen)
{
    // xMax and yMax are both 0 here, equal to the minimum. Both ends belong to the page, so this
    // is one pixel and not an empty page.
    CPcxSpec spec;
    spec.width = 1;
    spec.height = 1;
    std::unique_ptr<CPcxFile> pcx = Open(MemoryFile(MakePcx(spec)), PF_Gray8);
    EXPECT_EQ(pcx->width, 1);
    EXPECT_EQ(pcx->height, 1);
    // The file stores 0 for black.
    EXPECT_EQ(RunToBytes(pcx->CreateReadPump(0, 0)), Bytes({255}));
}

TEST(PcxRead, PlanesOfFewerBitsAreWidenedToFullColour)
{
    CPcxSpec spec;
    spec.bits = 1;
    spec.planes = 3;
    spec.height = 1;
    // Red, green and blue planes of three pixels: magenta, cyan, white.
    spec.lines = Bytes({0b10100000, 0, 0b01100000, 0, 0b11100000, 0});
    std::unique_ptr<CPcxFile> pcx = Open(MemoryFile(MakePcx(spec)), PF_RGB);
    EXPECT_EQ(pcx->colorClass, ccColor);
    // The plane bits of a pixel become 0 or 255: the first column holds 1, 0 and 1, which gives
    // 255, 0, 255. The padding yields no pixels.
    EXPECT_EQ(RunToBytes(pcx->CreateReadPump(0, 0)), Bytes({255, 0, 255, 0, 255, 255, 255, 255, 255}));
}

TEST(PcxHeader, RefusedHeaders)
{
    // Each case changes the valid default spec. Features the reader does not handle are reported
    // as unsupported, while fields that contradict each other are invalid: five pixels of 8 bits
    // do not fit into lines of 4 bytes.
    struct {
        const char* name;
        CPcxSpec spec;
        const CError* error;
    } cases[] = {
        {"version 4", {.version = 4}, &ERR_IMG32_UNSUPPORTED_IMAGE_FILE},
        {"two planes", {.planes = 2}, &ERR_IMG32_UNSUPPORTED_IMAGE_FILE},
        {"16 bits", {.bits = 16}, &ERR_IMG32_UNSUPPORTED_IMAGE_FILE},
        // Colours of one plane without an end palette: nothing to map them with.
        {"4-bit colour", {.bits = 4, .paletteInfo = 1, .colourMap = true}, &ERR_IMG32_UNSUPPORTED_IMAGE_FILE},
        {"short lines", {.width = 5, .bytesPerLine = 4}, &ERR_IMG32_INVALID_IMAGE_FILE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedOpening(MakePcx(c.spec)), c.error) << c.name;

    TBytes bytes = MakePcx({});
    bytes[2] = 0; // encoding
    EXPECT_EQ(RaisedOpening(bytes), &ERR_IMG32_UNSUPPORTED_IMAGE_FILE);
    bytes = MakePcx({});
    // The two bytes make 0xFFFF, which is -1 as a signed 16-bit number.
    bytes[10] = 0xFF; // yMax below yMin
    bytes[11] = 0xFF;
    EXPECT_EQ(RaisedOpening(bytes), &ERR_IMG32_INVALID_IMAGE_FILE);
    // Anything that starts with 0x0A is taken for PCX.
    EXPECT_EQ(RaisedOpening(Bytes({0x0A, 1, 2})), &ERR_IMG32_INVALID_IMAGE_FILE);
}

TEST(PcxHeader, EndPaletteGivesTheColourClass)
{
    CPcxSpec spec;
    // The palette information says colour in both files, so it is the end palette that decides.
    // The palette made by MakePcx is not grey: its first entry is 0, 7, 14.
    spec.paletteInfo = 1;
    spec.endPalette = true;
    EXPECT_EQ(Open(MemoryFile(MakePcx(spec)))->colorClass, ccColor);
    spec.endPalette = false;
    EXPECT_EQ(Open(MemoryFile(MakePcx(spec)))->colorClass, ccGrey);
    // A missing resolution reads as 300 dpi.
    TBytes bytes = MakePcx(spec);
    // Bytes 12 and 13 hold the horizontal resolution; the vertical one stays at 200.
    bytes[12] = bytes[13] = 0;
    EXPECT_EQ(Open(MemoryFile(bytes))->resolution.x, rational(300));
}

// ------------------------------------------------------------- writing

struct WriteCase {
    const char* name;
    int pixelFormat;
    int bits;
    // Whether python3-pil reads files of this depth.
    bool pilReads;
};

class PcxWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PcxWriting, WrittenFileReadsBackWithTheSamePixels)
{
    const WriteCase& c = GetParam();
    // An odd width, so that rows of fewer than 8 bits end inside a byte and an 8-bit line needs a
    // padding byte in the file.
    const int width = 13, height = 9;
    const int rowBytes = int(LineBytes(c.bits, width));
    TBytes input(size_t(rowBytes) * height);
    // Seven bytes of 0x55 alternate with fourteen changing ones, so the coder meets both runs and
    // single bytes.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = uint8_t(i / 7 % 3 == 0 ? 0x55 : i * 29 + i / 3);
    // Padding bits of the last byte of a row carry nothing.
    auto clearPadding = [&](TBytes rows) {
        // 13 pixels of 5 bits are 65 bits: one bit of the last byte is used and the mask is 0x80.
        // With 8 bits nothing is left over and the rows stay as they are.
        if (const int used = c.bits * width % 8)
            for (size_t end = rowBytes; end <= rows.size(); end += rowBytes)
                rows[end - 1] &= uint8_t(0xFF << (8 - used));
        return rows;
    };
    // Cleared before writing as well as after reading, so the comparison below sees pixels alone.
    input = clearPadding(input);
    const auto path = TempFolder() / (std::string(c.name) + ".pcx");
    {
        // The block ends the life of the image and its file before the path is read again.
        CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
        std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, c.pixelFormat, IFF_PCX, IC_Default, width,
                                                                    height, CImageResolution(200, 100), c.bits, 1));
        CPipeLine line;
        line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(input, 5))->Attach(image->CreateWritePump());
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    }
    const TBytes bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 128u);
    // Byte 1 is the version: 3 for depths up to 4 bits, 5 for the deeper ones, which need the end
    // palette.
    EXPECT_EQ(bytes[1], c.bits <= 4 ? 3 : 5);
    // The low bytes of the two resolutions; 200 and 100 both fit into one byte.
    EXPECT_EQ(bytes[12], 200);
    EXPECT_EQ(bytes[14], 100);
    // The low byte of the line length, which PCX requires to be even.
    EXPECT_EQ(bytes[66] % 2, 0);
    if (c.bits > 4) {
        ASSERT_GT(bytes.size(), 128u + 769);
        // The palette is found from the end of the file, because the length of the coded lines
        // varies.
        const size_t end = bytes.size() - 769;
        EXPECT_EQ(bytes[end], 0x0C);
        // The highest sample value, 31 for 5 bits. Its entry must be white and entry 0 black, so
        // the file stores brightness.
        const int top = (1 << c.bits) - 1;
        EXPECT_EQ(bytes[end + 1 + 3 * top], 255);
        EXPECT_EQ(bytes[end + 3], 0);
    }

    std::unique_ptr<CPcxFile> pcx = Open(CreateDiskFileObject(Unicode(path)), c.pixelFormat);
    EXPECT_EQ(pcx->bitsPerSample, c.bits);
    EXPECT_EQ(clearPadding(RunToBytes(pcx->CreateReadPump(0, 0))), input);

    if (!c.pilReads)
        return;
    // The checks with the library's own reader are done by now, so without python3-pil just the
    // outside check is lost.
    if (!HavePythonPil())
        GTEST_SKIP() << "python3-pil is not installed: the independent decoder is missing";
    TBytes expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* row = input.data() + size_t(y) * rowBytes;
            // The library's samples count darkness: a set bit is black, and 8-bit grey has 0 for
            // white. The decoder gives brightness, so both are turned round. Taking row[x] as a
            // pixel works because 8 bits is the only other depth that gets here.
            expected.push_back(c.bits == 1 ? (row[x / 8] & (0x80 >> x % 8) ? 0 : 255) : uint8_t(255 - row[x]));
        }
    EXPECT_EQ(DecodeWithPil(path, "L"), expected);
}

// Depths of 2, 4, 5 and 7 bits are checked by reading them back with this library alone.
const WriteCase kWriteCases[] = {
    {"BlackAndWhite", PF_BlackWhite, 1, true}, {"Grey2", PF_Gray2, 2, false}, {"Grey4", PF_Gray4, 4, false},
    {"Grey5", PF_Gray5, 5, false},             {"Grey7", PF_Gray7, 7, false}, {"Grey8", PF_Gray8, 8, true},
};

INSTANTIATE_TEST_SUITE_P(Formats, PcxWriting, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PcxWrite, EightBitGreyStoresBrightness)
{
    const auto path = TempFolder() / "brightness.pcx";
    {
        CPtr<CFileObject> file = CreateDiskFileObject(Unicode(path));
        std::unique_ptr<CImageFile> image(
            CreateImageFileForWriting(file, PF_Gray8, IFF_PCX, IC_Default, 1, 1, DefaultResolution(), 8, 1));
        CPipeLine line;
        line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(Bytes({10}), 1))->Attach(image->CreateWritePump());
        ASSERT_EQ(line.Run(), CPipeLine::rrFinished);
    }
    const TBytes bytes = ReadBytes(path);
    // The line 245 and its pad byte, coded, then the end palette.
    ASSERT_EQ(bytes.size(), 128u + 3 + 769);
    // 245 is 255 - 10. Being above 0xBF it needs a count of 1, hence 0xC1 before it, while the
    // padding byte 0 stands for itself.
    EXPECT_EQ((TBytes(bytes.begin() + 128, bytes.begin() + 131)), Bytes({0xC1, 245, 0}));
}

// ------------------------------------------------------------- DCX

TEST(Dcx, PagesComeOneByOneEachWithItsOwnPalette)
{
    std::unique_ptr<CImageFile> page(OpenImageFileForReading(Fixture("dcx3.dcx"), PF_RGB, false));
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(page) << n;
        auto* dcx = dynamic_cast<CDcxFile*>(page.get());
        ASSERT_NE(dcx, nullptr);
        EXPECT_EQ(dcx->formatCode, IFF_DCX);
        EXPECT_EQ(dcx->pageIndex, n);
        // The pages are 9, 11 and 13 pixels wide, so a page delivered twice or out of order is
        // noticed.
        EXPECT_EQ(dcx->width, 9 + 2 * n);
        EXPECT_EQ(dcx->colorClass, ccColor);
        EXPECT_EQ(dcx->HasNextPage(), n < 2);
        EXPECT_EQ(RunToBytes(page->CreateReadPump(0, 0)), DataFile("dcx3_page" + std::to_string(n) + ".rgb")) << n;
        // The next page is opened from the current one before reset deletes that. After the third
        // page the result is null, which ends the walk.
        page.reset(page->OpenNextPage(PF_RGB, false));
    }
    EXPECT_FALSE(page);
}

TEST(Dcx, DamagedPageTables)
{
    const TBytes magic = Bytes({0xB1, 0x68, 0xDE, 0x3A});
    // A DCX file starts with the magic number and a list of 4-byte page offsets that a zero ends.
    // The offsets made here are all 16; with one page the file is just 12 bytes long.
    auto table = [&](int pages) {
        TBytes b = magic;
        for (int i = 0; i < pages; ++i)
            b.insert(b.end(), {16, 0, 0, 0});
        b.insert(b.end(), {0, 0, 0, 0});
        return b;
    };
    EXPECT_EQ(RaisedOpening(table(0)), &ERR_IMG32_INVALID_IMAGE_FILE);
    // A DCX table may list at most 1023 pages.
    EXPECT_EQ(RaisedOpening(table(1024)), &ERR_IMG32_INVALID_IMAGE_FILE);
    // Without its last four bytes the table runs up to the end of the file with no zero to end it.
    TBytes unended = table(3);
    unended.resize(unended.size() - 4);
    EXPECT_EQ(RaisedOpening(unended), &ERR_IMG32_INVALID_IMAGE_FILE);
    // A page offset beyond the end of the file.
    EXPECT_EQ(RaisedOpening(table(1)), &ERR_IMG32_INVALID_IMAGE_FILE);
}

} // namespace
