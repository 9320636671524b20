// LZW and Deflate pages through the strip walk: libtiff's pages decode to
// libtiff's pixels over any row range, damaged strips are corrupt files, and
// the pages the Deflate writer makes are read by libtiff.

#include "LzwDeflateFixtures.h"

#include "LittleEndian.h"

#include "DiffPredictor.h"
#include "FilePumps.h"
#include "ImageMessages.h"
#include "TiffImage.h"
#include "TiffLzw.h"
#include "TiffZip.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace ImageTesting;
using namespace LzwDeflateFixtures;
using NObj::CBaseFile;
using NObj::CCheckException;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

// The first page of a file, read from memory.
struct CReadPage {
    // The order matters here: the page is built on an opened stream, its directory offset is set
    // from the header, and then ReadDirectory can run. The strip offsets, compression and
    // predictor flag that Chain looks at come from that directory.
    explicit CReadPage(TBytes bytes) : file(MemoryFile(std::move(bytes)))
    {
        stream = file->Open(fomRead);
        page = std::make_unique<CTiffImage>(stream, nullptr);
        const TBytes& b = static_cast<CMemoryFileObject*>(file->GetImpl())->GetData();
        // A TIFF header holds the offset of the first directory in bytes 4 to 7. It is read as
        // little-endian, so a big-endian file would give a wrong offset; at() throws if the file
        // has no byte 4.
        page->directoryOffset = int32_t(GetLE32(&b.at(4)));
        page->ReadDirectory();
    }

    // The strip reader (which owns the stream), the decoder and the predictor.
    CPump* Chain(int firstRow, int rowCount)
    {
        // The pumps are added in the order the data pass through them: strip bytes, decompression,
        // then the predictor.
        auto* pump = new CCompoundPump;
        // The reader is given the offset of strip 0 whatever rows are asked for. The row range
        // goes to the decoder, which has to drop the rows before firstRow.
        pump->AddPump(new CReadStrips(stream, 0, int(page->stripOffsets[0]), false));
        if (page->compression == TC_LZW)
            pump->AddPump(new CReadLZW(page.get(), firstRow, rowCount));
        else
            pump->AddPump(new CZipInTiffReadPump(page.get(), firstRow, rowCount));
        // The differences were taken before compression, so they can be undone only on
        // decompressed samples.
        if (page->hasPredictor)
            pump->AddPump(new CDiffPredictorReadPump(page.get()));
        return pump;
    }

    // Declared before the page, so that the page is destroyed first and the file after it.
    CPtr<CFileObject> file;
    // Not deleted by this struct, because the strip reader made in Chain takes it over. One
    // CReadPage therefore serves one chain.
    CBaseFile* stream;
    std::unique_ptr<CTiffImage> page;
};

// A TIFF file and the raw file with the pixels of its whole page, rows packed without gaps.
// Several files share one raw file.
struct CPageCase {
    const char* file;
    const char* raw;
};

class LzwDeflatePage : public ::testing::TestWithParam<CPageCase> {};

TEST_P(LzwDeflatePage, DecodesAsLibtiffDoes)
{
    const TBytes raw = DataFile(GetParam().raw);
    // A count of 0 means all rows from the first on: {0, 0} is the page, {3, 0} leaves out three
    // rows, and {7, 6} is rows 7 to 12, which also has to stop before the page ends.
    for (auto [first, count] : {std::pair{0, 0}, {3, 0}, {7, 6}}) {
        for (int pipeSize : {64, 4096}) {
            // Built afresh for each run, since the chain uses up the stream.
            CReadPage read(DataFile(GetParam().file));
            const int rowBytes = read.page->RowBytes();
            const int rows = count ? count : read.page->height - first;
            // For {7, 6} this is the raw data from 7 * rowBytes up to 13 * rowBytes.
            const TBytes expected(raw.begin() + first * rowBytes, raw.begin() + (first + rows) * rowBytes);
            EXPECT_EQ(RunToBytes(read.Chain(first, count), pipeSize), expected)
                << "rows " << first << "+" << count << " pipe " << pipeSize;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tiffcp, LzwDeflatePage,
                         ::testing::Values(CPageCase{"grey8_lzw.tif", "grey8.raw"},
                                           CPageCase{"grey8_lzw2.tif", "grey8.raw"},
                                           CPageCase{"grey8_zip.tif", "grey8.raw"},
                                           CPageCase{"grey8_zip2.tif", "grey8.raw"},
                                           CPageCase{"rgb8_lzw.tif", "rgb8.raw"},
                                           CPageCase{"rgb8_lzw2.tif", "rgb8.raw"},
                                           CPageCase{"rgb8_zip.tif", "rgb8.raw"},
                                           CPageCase{"rgb8_zip2.tif", "rgb8.raw"},
                                           CPageCase{"grey16_zip.tif", "grey16.raw"},
                                           CPageCase{"noise_lzw.tif", "noise.raw"}),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the extension is cut off:
                             // grey8_lzw.tif gives grey8_lzw.
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

// The file with the value of one directory entry replaced.
TBytes WithEntry(TBytes bytes, uint16_t tag, uint16_t value)
{
    // A directory is a 2-byte count followed by entries of 12 bytes, so entry 1 starts at ifd +
    // 14. An entry has its tag at byte 0 and its value at byte 8. If the tag is absent the bytes
    // come back unchanged.
    const uint32_t ifd = GetLE32(&bytes.at(4));
    for (uint32_t i = 0, n = GetLE16(&bytes.at(ifd)); i < n; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (GetLE16(&bytes.at(entry)) == tag) {
            // Just the two low bytes of the value field are replaced, which suits an entry that
            // holds one 16-bit value.
            bytes[entry + 8] = uint8_t(value);
            bytes[entry + 9] = uint8_t(value >> 8);
        }
    }
    return bytes;
}

TEST(LzwDeflatePages, OldDeflateCodeReadsAsDeflate)
{
    // Tag 259 is the compression. 32946 is 0x80B2, so the entry gets the bytes B2 80; the strips
    // themselves stay as they were and must still inflate.
    CReadPage read(WithEntry(DataFile("grey8_zip.tif"), 259, 32946));
    EXPECT_EQ(RunToBytes(read.Chain(0, 0)), DataFile("grey8.raw"));
}

// Bytes of the second strip overwritten.
TBytes Damaged(const char* name, std::initializer_list<uint8_t> bytes)
{
    // The file needs at least two strips. The first one stays whole, so the decoder is already
    // past a good strip when it meets the damage.
    const CFixtureStrips f = ReadStrips(name);
    TBytes file = f.file;
    // CFixtureStrips keeps the bytes of a strip but not its offset, so the strip is found again by
    // its content.
    const uint32_t at = uint32_t(std::search(file.begin(), file.end(), f.strips[1].begin(), f.strips[1].end()) -
                                 file.begin());
    std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    return file;
}

TEST(LzwDeflatePages, DamagedStripsAreCorrupt)
{
    // In the second case the low four bits of 0xFF name method 15, where zlib knows 8. The third
    // keeps a valid header, 0x789C = 30876 = 31 * 996, and fails later: the low three bits of its
    // next byte announce a last block of the reserved type 3.
    const std::pair<const char*, TBytes> cases[] = {
        // A first code of 511 is beyond a fresh table.
        {"LzwCodeBeyondTheTable", Damaged("grey8_lzw.tif", {0xFF, 0xFF})},
        {"DeflateBadHeader", Damaged("grey8_zip.tif", {0xFF, 0xFF})},
        {"DeflateBadData", Damaged("rgb8_zip.tif", {0x78, 0x9C, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& [name, bytes] : cases) {
        CReadPage read(bytes);
        CPipeLine line;
        line.AddPipe(4096)->Attach(read.Chain(0, 0))->Attach(new PipeTesting::CSinkPump);
        auto e = Caught<CCheckException>([&] { line.Run(); });
        ASSERT_TRUE(e) << name;
        // Errors are compared by address, so it must be this very error object and not one with a
        // similar text.
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE) << name;
    }
}

// A stream whose check value does not match is a corrupt page, whether its
// strip is inflated whole (a pipe that holds it) or as a stream.
TEST(LzwDeflatePages, ADeflateStripWithAWrongCheckValueIsCorrupt)
{
    const CFixtureStrips f = ReadStrips("grey8_zip.tif");
    // A zlib stream ends with its four-byte Adler-32. Changing the last byte of the strip leaves
    // the compressed data intact, so every pixel still inflates and nothing but the check can
    // reveal the damage.
    TBytes file = f.file;
    const auto at = std::search(file.begin(), file.end(), f.strips[1].begin(), f.strips[1].end());
    *(at + ptrdiff_t(f.strips[1].size()) - 1) ^= 0x5A;
    for (int pipe : {64, 65536}) {
        CReadPage read(file);
        CPipeLine line;
        line.AddPipe(pipe)->Attach(read.Chain(0, 0))->Attach(new PipeTesting::CSinkPump);
        auto e = Caught<CCheckException>([&] { line.Run(); });
        ASSERT_TRUE(e) << pipe;
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE) << pipe;
    }
}

// A strip whose last code ends in the file's last byte: the 3-byte window
// of the decoder may not reach past the file.
TEST(LzwDeflatePages, LzwStripAtTheEndOfTheFile)
{
    // Codes 256 'a' 'b' 'c' 'd' 257 in 9 bits each: 54 bits, 7 bytes.
    const TBytes strip = {0x80, 0x18, 0x4C, 0x46, 0x33, 0x24, 0x04};
    for (int bits : {8, 16}) {
        // Eight filler bytes stand where a header would be. No directory is read in this test: the
        // page's fields are set by hand, and the strip offset of 8 below must match this filler.
        TBytes bytes(8, 0xEE);
        bytes.insert(bytes.end(), strip.begin(), strip.end());
        CPtr<CFileObject> file = MemoryFile(bytes);
        CBaseFile* stream = file->Open(fomRead);
        CTiffImage page(stream, nullptr);
        // Four samples of 8 bits or two of 16 bits: the row is 4 bytes either way, so the same
        // strip fills it.
        page.width = 32 / bits;
        page.height = 1;
        page.bitsPerSample = bits;
        page.rowsPerStrip = 1;
        page.compression = TC_LZW;
        page.stripOffsets = {8};
        page.stripByteCounts = {uint32_t(strip.size())};
        auto* pump = new CCompoundPump;
        pump->AddPump(new CReadStrips(stream, 0, 8, false));
        pump->AddPump(new CReadLZW(&page, 0, 0));
        EXPECT_EQ(RunToBytes(pump), TBytes({'a', 'b', 'c', 'd'})) << bits;
    }
}

// ---- the Deflate writer

struct CWriteCase {
    const char* name;
    int samples;
    int bits;
    int photometric;
    int width;
    // When false the page is given kUnknownHeight, and the writer has to find the height from the
    // rows that arrive.
    bool knownHeight;
    bool predictor;
    // Rows of the pixels; empty: every byte (7 x + 3 y) % 256.
    const char* raw;
    // Used for the computed pattern alone; with a raw file the height follows from its size, and
    // the cases pass 0.
    int height;
};

// GoogleTest finds this by the type's namespace and prints the case name in its messages instead
// of the bytes of the struct.
void PrintTo(const CWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

TBytes Pixels(const CWriteCase& c)
{
    if (c.raw)
        return DataFile(c.raw);
    // Rows are rounded up to whole bytes: 37 pixels of 1 bit take 5 bytes, 13 of 4 bits take 7.
    // The pattern also fills the padding bits, which must come back unchanged.
    const int rowBytes = (c.bits * c.samples * c.width + 7) / 8;
    TBytes b;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < rowBytes; ++x)
            b.push_back(uint8_t(7 * x + 3 * y));
    return b;
}

// A file of one page written from `pixels`, `chunk` bytes at a time.
TBytes WriteDeflatePage(const CWriteCase& c, const TBytes& pixels, int chunk)
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    std::unique_ptr<CBaseFile> stream(file->Open(fomCreate));
    // A little-endian header whose directory offset is still 0. The tests find the directory
    // through these four bytes, so writing the page has to fill them in.
    const uint8_t header[8] = {0x49, 0x49, 42, 0, 0, 0, 0, 0};
    stream->Write(header, 8);
    CTiffImage page(stream.get(), nullptr);
    const int rowBytes = (c.bits * c.samples * c.width + 7) / 8;
    const int height = int(pixels.size()) / rowBytes;
    page.SetImageParams(c.samples, c.bits, c.photometric, c.width, c.knownHeight ? height : kUnknownHeight,
                        TC_Deflate, NObj::rational(300), NObj::rational(300));
    // The flag and the extra pump below go together: a reader learns from the directory whether it
    // must undo the differences.
    page.hasPredictor = c.predictor;
    auto* writer = new CCompoundPump;
    if (c.predictor)
        writer->AddPump(new CDiffPredictorWritePump(&page));
    writer->AddPump(new CZipInTiffWritePump(&page));
    writer->AddPump(new CWritePump(stream.get()));
    CPipeLine line;
    line.AddPipe(512)->Attach(new PipeTesting::CSourcePump(pixels, chunk))->Attach(writer);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    // Holds for kUnknownHeight too: after the run the page must know how many rows went through.
    EXPECT_EQ(page.height, height);
    return static_cast<CMemoryFileObject*>(file->GetImpl())->GetData();
}

class DeflateWriter : public ::testing::TestWithParam<CWriteCase> {};

// libtiff's tiffcp decodes the page into plain strips, whose bytes are the
// pixels written; the page is one strip, which this library reads back.
TEST_P(DeflateWriter, WritesPagesLibtiffReads)
{
    const CWriteCase& c = GetParam();
    const TBytes pixels = Pixels(c);
    // Pieces of 7 bytes do not end where rows of 45, 96 or 99 bytes do, so the writer has to join
    // rows from several pieces.
    const TBytes written = WriteDeflatePage(c, pixels, 7);
    const CFixtureStrips own = StripsOf(written);
    ASSERT_EQ(own.strips.size(), 1u);
    EXPECT_EQ(own.rowsPerStrip, own.height);

    const auto in = TempFolder() / (std::string(c.name) + ".tif");
    const auto out = TempFolder() / (std::string(c.name) + "_plain.tif");
    WriteBytes(in, written);
    // The option "-c none" has tiffcp store the strips uncompressed, so their bytes can be
    // compared directly. If tiffcp is not installed the command fails, and the test with it.
    const std::string command = "tiffcp -c none '" + in.string() + "' '" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    TBytes decoded;
    // The loop binds to a member of the temporary, which keeps the whole temporary alive until the
    // loop ends. tiffcp may choose its own strip height, so the strips are joined before the
    // comparison.
    for (const TBytes& strip : StripsOf(ReadBytes(out)).strips)
        decoded.insert(decoded.end(), strip.begin(), strip.end());
    EXPECT_EQ(decoded, pixels);

    CReadPage read(written);
    EXPECT_EQ(RunToBytes(read.Chain(0, 0)), pixels);
}

// The widths given with raw files must be those of the files, because the height is computed as
// file size / row bytes.
INSTANTIATE_TEST_SUITE_P(Pages, DeflateWriter,
                         ::testing::Values(CWriteCase{"BlackAndWhite", 1, 1, TP_WhiteIsZero, 37, true, false, nullptr, 11},
                                           CWriteCase{"Grey4", 1, 4, TP_BlackIsZero, 13, true, false, nullptr, 6},
                                           CWriteCase{"Grey8", 1, 8, TP_BlackIsZero, 45, true, false, "grey8.raw", 0},
                                           CWriteCase{"Grey8Predictor", 1, 8, TP_BlackIsZero, 45, true, true, "grey8.raw", 0},
                                           CWriteCase{"Grey8UnknownHeight", 1, 8, TP_BlackIsZero, 45, false, false, "grey8.raw", 0},
                                           CWriteCase{"Rgb", 3, 8, TP_RGB, 33, true, false, "rgb8.raw", 0},
                                           CWriteCase{"RgbPredictorUnknownHeight", 3, 8, TP_RGB, 33, false, true, "rgb8.raw", 0},
                                           // Rows that deflate far beyond one output block.
                                           CWriteCase{"NoiseUnknownHeight", 1, 8, TP_BlackIsZero, 96, false, false, "noise.raw", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeflateWriter, ANewPageOfNoRowsWritesNothing)
{
    // No header is written here, so a length of 0 at the end shows that neither a strip nor a
    // directory came out.
    CPtr<CFileObject> file = CreateMemoryFileObject();
    std::unique_ptr<CBaseFile> stream(file->Open(fomCreate));
    CTiffImage page(stream.get(), nullptr);
    page.SetImageParams(1, 8, TP_BlackIsZero, 10, kUnknownHeight, TC_Deflate, NObj::rational(300), NObj::rational(300));
    auto* writer = new CCompoundPump;
    writer->AddPump(new CZipInTiffWritePump(&page));
    writer->AddPump(new CWritePump(stream.get()));
    CPipeLine line;
    line.AddPipe(512)->Attach(new PipeTesting::CSourcePump({}, 7))->Attach(writer);
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    EXPECT_TRUE(page.stripOffsets.empty());
    EXPECT_EQ(stream->GetLength(), 0);
}

} // namespace
