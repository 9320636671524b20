// The fax strip pumps on TIFF pages: libtiff's files read through the strip
// reader (fill orders, strip heights, row ranges), and own pages written in
// T.6 and modified Huffman that libtiff decodes to the same pixels.

#include "CCITTTestSupport.h"

#include "CCITTPumps.h"
#include "FilePumps.h"
#include "GreyPumps.h"
#include "ImageMessages.h"
#include "RLEPumps.h"
#include "TiffImage.h"
#include "TiffStrips.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace CCITTTesting;
using NObj::CBaseFile;
using NObj::CPtr;

std::vector<TLine> LinesOfBytes(const TBytes& bytes)
{
    std::vector<TLine> lines;
    TLine line;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        TRLEWord w;
        std::memcpy(&w, bytes.data() + at, 4);
        if (w == kRLETerminator) {
            lines.push_back(line);
            line.clear();
        } else {
            line.emplace_back(StrokeStart(w), StrokeEnd(w));
        }
    }
    return lines;
}

// A TIFF file in memory, its first page read through the fax strip pumps;
// the strips may come from other bytes than the directory.
class CReadPage {
public:
    explicit CReadPage(const TBytes& bytes) : data(bytes)
    {
        file = ImageTesting::MemoryFile(bytes);
        stream.reset(file->Open(fomRead));
        page = std::make_unique<CTiffImage>(stream.get(), nullptr);
        page->directoryOffset = int32_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
        page->ReadDirectory();
    }

    std::vector<TLine> Read(int firstRow, int rowCount, int pipeSize = 4096)
    {
        strips = ImageTesting::MemoryFile(data);
        auto* pump = new CCompoundPump;
        pump->AddPump(new CReadStrips(strips->Open(fomRead), 0, int(page->stripOffsets[0]), page->fillOrder != 1));
        if (page->compression == TC_CCITTHuffman) {
            pump->AddPump(new CReadCCITT(page.get(), firstRow, rowCount));
            pump->AddPump(new CRLEiToRLE(page->width));
        } else {
            pump->AddPump(new CReadCCITT4(page.get(), firstRow, rowCount));
            pump->AddPump(new CRLENormalizePump(page->width));
        }
        return LinesOfBytes(ImageTesting::RunToBytes(pump, pipeSize));
    }

    TBytes data;
    CPtr<CFileObject> file;
    CPtr<CFileObject> strips;
    std::unique_ptr<CBaseFile> stream;
    std::unique_ptr<CTiffImage> page;
};

class CCITTTiffRead : public ::testing::TestWithParam<CLibtiffCase> {};

TEST_P(CCITTTiffRead, WholePagesAndRowRangesAreLibtiffsPixels)
{
    const CLibtiffCase c = GetParam();
    const CPage expected = ExpectedPage(c);
    CReadPage read(ImageTesting::DataFile(c.fixture));
    ASSERT_EQ(read.page->compression, c.compression);
    EXPECT_EQ(read.Read(0, 0), expected.lines);
    // Rows from inside a strip on: the rows before them are decoded, not delivered.
    const int height = int(expected.lines.size());
    const int first = std::min(height - 1, read.page->rowsPerStrip + 1);
    const int count = std::min(height - first, 5);
    EXPECT_EQ(read.Read(first, count, 64 * 1024),
              std::vector<TLine>(expected.lines.begin() + first, expected.lines.begin() + first + count));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CCITTTiffRead, ::testing::ValuesIn(kLibtiffCases));

TEST(CCITTTiffRead, AFileEndingInsideARowIsCorrupt)
{
    for (const char* name : {"scan1001_g4_r3.tif", "scan1001_g3_1d_fill_r40.tif", "ladder2600_mh.tif"}) {
        CReadPage read(ImageTesting::DataFile(name));
        // The file ends in the middle of its last strip.
        const std::size_t last = read.page->stripOffsets.size() - 1;
        read.data.resize(read.page->stripOffsets[last] + read.page->stripByteCounts[last] / 2);
        auto e = NObj::Testing::Caught<NObj::CCheckException>([&] { read.Read(0, 0); });
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE) << name;
    }
}

// ---- own pages, decoded by libtiff -------------------------------------------

// A page written by a fax strip writer into a TIFF file in memory.
TBytes WritePage(const CPage& page, int compression, int rowsPerStrip, bool heightKnown)
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    std::unique_ptr<CBaseFile> stream(file->Open(fomCreate));
    const uint8_t header[8] = {0x49, 0x49, 42, 0, 0, 0, 0, 0};
    stream->Write(header, 8);
    CTiffImage tiff(nullptr, nullptr);
    tiff.file = stream.get();
    tiff.SetImageParams(1, 1, TP_WhiteIsZero, page.width, heightKnown ? int(page.lines.size()) : kUnknownHeight,
                        compression, NObj::rational(300), NObj::rational(300));
    tiff.rowsPerStrip = rowsPerStrip;
    TBytes lines;
    for (const TLine& line : page.lines)
        for (TRLEWord w : WordsOf(line))
            lines.insert(lines.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4);

    CPipeLine pipeline;
    auto* writer = new CCompoundPump;
    if (compression == TC_CCITTHuffman) {
        writer->AddPump(new CRLEToRLEi(page.width));
        writer->AddPump(new CWriteCCITT(&tiff));
    } else {
        writer->AddPump(new CWriteCCITT4(&tiff));
    }
    writer->AddPump(new CWritePump(stream.get()));
    pipeline.AddPipe(4096)->Attach(new PipeTesting::CSourcePump(lines, 37))->Attach(writer);
    EXPECT_EQ(pipeline.Run(), CPipeLine::rrFinished);
    EXPECT_EQ(tiff.height, int(page.lines.size()));
    stream.reset();
    return static_cast<CMemoryFileObject*>(file->GetImpl())->GetData();
}

// The rows libtiff decodes from a file, as lines (photometric 0: 1 is black).
std::vector<TLine> LibtiffLines(const TBytes& tiff, int width)
{
    const auto folder = std::filesystem::temp_directory_path() / ("ccitt-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ImageTesting::WriteBytes(folder / "own.tif", tiff);
    const std::string command = "tiffcp -c none -r 1000000 -f msb2lsb '" + (folder / "own.tif").string() + "' '" +
                                (folder / "plain.tif").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const TBytes plain = ImageTesting::ReadBytes(folder / "plain.tif");
    std::filesystem::remove_all(folder);
    CReadPage read(plain);
    EXPECT_EQ(read.page->compression, TC_None);
    EXPECT_EQ(read.page->width, width);
    const TBytes bits(plain.begin() + read.page->stripOffsets[0],
                      plain.begin() + read.page->stripOffsets[0] + read.page->stripByteCounts[0]);
    std::vector<TLine> lines;
    std::vector<TRLEWord> words(RLELineBytes(width) / 4);
    const int rowBytes = BitmapRowBytes(width);
    for (std::size_t at = 0; at + rowBytes <= bits.size(); at += rowBytes) {
        BitmapToRLELines(bits.data() + at, width, words.data(), true, 1, 1);
        lines.push_back(LineOf(words.data()));
    }
    return lines;
}

struct CWriteCase {
    const char* name;
    int compression;
    int width;
    int height;
    int rowsPerStrip;
    bool heightKnown;
};

void PrintTo(const CWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class CCITTTiffWrite : public ::testing::TestWithParam<CWriteCase> {};

TEST_P(CCITTTiffWrite, LibtiffAndOwnReadersGetThePageBack)
{
    const CWriteCase c = GetParam();
    const CPage page = c.width == 2600 ? Ladder(2600) : RandomPage(c.width, c.height, unsigned(c.width + c.height));
    const TBytes tiff = WritePage(page, c.compression, c.rowsPerStrip, c.heightKnown);
    EXPECT_EQ(LibtiffLines(tiff, c.width), page.lines);
    CReadPage read(tiff);
    EXPECT_EQ(read.Read(0, 0), page.lines);
}

INSTANTIATE_TEST_SUITE_P(Pages, CCITTTiffWrite,
                         ::testing::Values(CWriteCase{"G4_1728", TC_CCITTFax4, 1728, 50, 50, true},
                                           CWriteCase{"G4_2480_Strips7", TC_CCITTFax4, 2480, 30, 7, true},
                                           CWriteCase{"G4_Odd_HeightUnknown", TC_CCITTFax4, 1001, 20, 3, false},
                                           CWriteCase{"G4_Ladder", TC_CCITTFax4, 2600, 2601, 1000, true},
                                           CWriteCase{"MH_1728", TC_CCITTHuffman, 1728, 40, 40, true},
                                           CWriteCase{"MH_Odd_Strips6", TC_CCITTHuffman, 13, 20, 6, false},
                                           CWriteCase{"MH_Ladder", TC_CCITTHuffman, 2600, 2601, 2601, true}));

TEST(CCITTTiffWrite, AllWhite1728RowInModifiedHuffman)
{
    const TBytes tiff = WritePage(CPage{1728, {{}}}, TC_CCITTHuffman, 1, true);
    CReadPage read(tiff);
    ASSERT_EQ(read.page->stripByteCounts, std::vector<uint32_t>{3});
    const uint8_t* strip = tiff.data() + read.page->stripOffsets[0];
    EXPECT_EQ(TBytes(strip, strip + 3), (TBytes{0x4D, 0x9A, 0x80}));
}

} // namespace
