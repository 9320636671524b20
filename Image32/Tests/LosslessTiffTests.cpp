// Lossless pages through the TIFF chains: pages written to a file and read
// back with their side layer, the strips and tables the file holds, row
// ranges across strips, colour read as grey, damaged files, and side layers
// that do not fit the page.

#include "FormatTestSupport.h"
#include "LosslessTestSupport.h"

#include "ImageMessages.h"
#include "TiffFile.h"
#include "TiffLossless.h"

#include "Exceptions.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace ImageTesting;
using namespace LosslessTesting;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPtr;
using NObj::Testing::Caught;

namespace {

CPtr<CFileObject> WriteLosslessPage(int width, int height, int planes, const TBytes& pixels, const TLines& side,
                                    bool heightKnown = true)
{
    CPtr<CFileObject> file = CreateMemoryFileObject();
    std::unique_ptr<CImageFile> image(CreateImageFileForWriting(file, planes == 1 ? PF_Gray8 : PF_YCC, IFF_TIFF,
                                                                IC_Lossless, width,
                                                                heightKnown ? height : kUnknownHeight,
                                                                DefaultResolution(), 8, planes));
    CPipeLine line;
    CPump* pump = image->CreateWritePump();
    // Pieces that are not whole rows, so that the encoder waits for its blocks.
    line.AddPipe(0x10000)->Attach(new PipeTesting::CSourcePump(pixels, 1000))->Attach(pump);
    FindPump<CTiffColorLosslessWritePump>(pump)->SetRLEInputBuffer(side.data(), int(side.size()));
    EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
    return file;
}

TBytes FileBytes(const CPtr<CFileObject>& file)
{
    return static_cast<CMemoryFileObject*>(file->GetImpl())->GetData();
}

TBytes ReadLosslessPage(const CPtr<CFileObject>& file, const TLines& side, int pixelFormat = 0, int first = 0,
                        int count = 0)
{
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, pixelFormat, false));
    CCompoundPump* pump = image->CreateReadPump(first, count);
    FindPump<CTiffColorLosslessReadPump>(pump)->SetRLEInputBuffer(side.data(), int(side.size()));
    return RunToBytes(pump, 0x10000);
}

// A page and its side layer.
struct CPage {
    CPage(int width, int height, int planes, bool heightKnown = true) : width(width), height(height), planes(planes)
    {
        std::mt19937 random(28);
        side = ScanSide(width, height, random);
        pixels = Pixels(width, height, planes, side, false, random);
        file = WriteLosslessPage(width, height, planes, pixels, side, heightKnown);
    }
    // The bytes of rows [first, first + count) as the file reads them back.
    TBytes Rows(int first, int count) const
    {
        const TBytes all = ReducedAll(pixels);
        const size_t row = size_t(width) * planes;
        return TBytes(all.begin() + first * row, all.begin() + (first + count) * row);
    }
    int width, height, planes;
    TLines side;
    TBytes pixels;
    CPtr<CFileObject> file;
};

struct CPageCase {
    const char* name;
    int width, height, planes;
    bool heightKnown;
    int rowsPerStrip, strips;
};

class LosslessTiffPage : public ::testing::TestWithParam<CPageCase> {};

TEST_P(LosslessTiffPage, ReadsBackTheSixBitReduction)
{
    const CPageCase& c = GetParam();
    const CPage page(c.width, c.height, c.planes, c.heightKnown);
    EXPECT_EQ(ReadLosslessPage(page.file, page.side), page.Rows(0, c.height));

    std::unique_ptr<CTiffFile> tiff = OpenAs<CTiffFile>(page.file);
    ASSERT_NE(tiff, nullptr);
    const CTiffImage& p = *tiff->page;
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.compression, TC_Lossless);
    EXPECT_EQ(p.photometric, c.planes == 1 ? TP_WhiteIsZero : TP_YCbCr);
    EXPECT_EQ(p.isPlanarSeparate, c.planes == 3);
    EXPECT_EQ(p.rowsPerStrip, c.rowsPerStrip);
    EXPECT_EQ(tiff->GetTagSize(TAG_LosslessTables), 4 * c.strips * c.planes);
    ASSERT_EQ(p.stripOffsets.size(), size_t(c.strips * c.planes));
    // The strips fill the file from the header on without gaps, then come
    // the table blocks.
    std::vector<std::pair<uint32_t, uint32_t>> strips;
    for (size_t i = 0; i < p.stripOffsets.size(); ++i)
        strips.emplace_back(p.stripOffsets[i], p.stripByteCounts[i]);
    std::sort(strips.begin(), strips.end());
    uint32_t dataEnd = 8;
    for (auto [offset, count] : strips) {
        EXPECT_EQ(offset, dataEnd);
        dataEnd = offset + count;
    }
    for (uint32_t offset : p.stripTableOffsets)
        EXPECT_GE(offset, dataEnd);
}

// Width 2000 gives strips of 96 rows, width 301 strips of 448 cut to the height.
INSTANTIATE_TEST_SUITE_P(Pages, LosslessTiffPage,
                         ::testing::Values(CPageCase{"GreyOneStrip", 301, 45, 1, true, 45, 1},
                                           CPageCase{"GreyStrips", 2000, 200, 1, true, 96, 3},
                                           CPageCase{"GreyUnknownHeight", 2000, 200, 1, false, 96, 3},
                                           CPageCase{"ColourStrips", 2000, 120, 3, true, 96, 2},
                                           CPageCase{"ColourUnknownHeight", 301, 45, 3, false, 45, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class LosslessTiffRead : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        grey = new CPage(2000, 200, 1);
        colour = new CPage(2000, 200, 3);
    }
    static void TearDownTestSuite()
    {
        delete grey;
        delete colour;
    }
    static CPage* grey;
    static CPage* colour;
};

CPage* LosslessTiffRead::grey = nullptr;
CPage* LosslessTiffRead::colour = nullptr;

TEST_F(LosslessTiffRead, RowRangesAcrossStrips)
{
    // Inside the first strip, across a strip border, the short last strip.
    for (auto [first, count] : {std::pair{40, 10}, {90, 20}, {150, 50}, {199, 1}})
        for (const CPage* page : {grey, colour}) {
            SCOPED_TRACE(std::to_string(first) + "+" + std::to_string(count) + " planes " +
                         std::to_string(page->planes));
            EXPECT_EQ(ReadLosslessPage(page->file, page->side, 0, first, count), page->Rows(first, count));
        }
}

TEST_F(LosslessTiffRead, ColourPageAsGreyIsItsLightnessInverted)
{
    for (auto [first, count] : {std::pair{0, 200}, {90, 20}}) {
        TBytes expected;
        const TBytes rows = colour->Rows(first, count);
        for (size_t i = 0; i < rows.size(); i += 3)
            expected.push_back(uint8_t(255 - rows[i]));
        EXPECT_EQ(ReadLosslessPage(colour->file, colour->side, PF_Gray8, first, count), expected) << first;
    }
}

struct CDamage {
    const char* name;
    void (*damage)(TBytes& file, const CFixtureDirectory& d);
};

void PutLong(TBytes& file, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        file.at(at + i) = uint8_t(v >> (8 * i));
}

// The index-th value of a LONG tag.
void PutTagLong(TBytes& file, const CFixtureDirectory& d, int tag, int index, uint32_t v)
{
    PutLong(file, d.positions.at(tag) + 4 * index, v);
}

class LosslessTiffDamage : public ::testing::TestWithParam<CDamage> {};

TEST_P(LosslessTiffDamage, IsACorruptFile)
{
    static const CPage page(2000, 200, 1);
    TBytes bytes = FileBytes(page.file);
    GetParam().damage(bytes, ReadFixtureDirectory(bytes));
    auto e = Caught<CCheckException>([&] { ReadLosslessPage(MemoryFile(bytes), page.side); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_IMG32_INVALID_IMAGE_FILE) << NObj::Testing::Narrow(e->GetMessageText());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LosslessTiffDamage,
    ::testing::Values(
        CDamage{"TableBlockLength", [](TBytes& f, const auto& d) { f.at(d.tags.at(32768)[1]) = 0; }},
        // A code length field of 31.
        CDamage{"TableCodeLength", [](TBytes& f, const auto& d) { f.at(d.tags.at(32768)[0] + 8) = 0xFF; }},
        CDamage{"TableBeyondTheFile", [](TBytes& f, const auto& d) { PutTagLong(f, d, 32768, 2, 0xFFFFFFF0); }},
        CDamage{"StripLongerThanItsBlocks",
                [](TBytes& f, const auto& d) { PutTagLong(f, d, 279, 0, d.tags.at(279)[0] + 2); }},
        CDamage{"StripShorterThanItsBlocks", [](TBytes& f, const auto& d) { PutTagLong(f, d, 279, 2, 2); }},
        CDamage{"StripBeyondTheFile", [](TBytes& f, const auto& d) { PutTagLong(f, d, 279, 1, 0x7FFFFFF0); }},
        CDamage{"StripOffsetBeyondTheFile", [](TBytes& f, const auto& d) { PutTagLong(f, d, 273, 0, 0xFFFFFF00); }},
        CDamage{"RowsPerStripNotBlocks", [](TBytes& f, const auto& d) { PutLong(f, d.positions.at(278), 67); }},
        CDamage{"FourBitSamples", [](TBytes& f, const auto& d) { PutLong(f, d.positions.at(258), 4); }},
        // A black-and-white page, which the coding does not know.
        CDamage{"OneBitSamples", [](TBytes& f, const auto& d) { PutLong(f, d.positions.at(258), 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LosslessTiffSideLayer, IsRequiredAndMustFitThePage)
{
    std::mt19937 random(3);
    const TLines side = ScanSide(64, 40, random);
    const TBytes pixels = Pixels(64, 40, 1, side, false, random);
    const TLines shortSide(side.begin(), side.begin() + (SkipRLELines(side.data(), side.data() + side.size(), 39) -
                                                          side.data()));
    auto writeWith = [&](const TLines* lines, const TBytes& rows, bool heightKnown) {
        CPtr<CFileObject> file = CreateMemoryFileObject();
        std::unique_ptr<CImageFile> image(CreateImageFileForWriting(
            file, PF_Gray8, IFF_TIFF, IC_Lossless, 64, heightKnown ? 40 : kUnknownHeight, DefaultResolution(), 8, 1));
        CPipeLine line;
        CPump* pump = image->CreateWritePump();
        line.AddPipe(0x10000)->Attach(new PipeTesting::CSourcePump(rows))->Attach(pump);
        CTiffColorLosslessWritePump* writer = FindPump<CTiffColorLosslessWritePump>(pump);
        EXPECT_TRUE(Caught<CInternalError>([&] { writer->SetRLEInputBuffer(side.data(), 0); }));
        EXPECT_TRUE(Caught<CInternalError>([&] { writer->SetRLEInputBuffer(nullptr, 4); }));
        if (lines)
            writer->SetRLEInputBuffer(lines->data(), int(lines->size()));
        const bool refused = Caught<CInternalError>([&] { line.Run(); }) != nullptr;
        // No directory links a refused page into the file.
        const TBytes bytes = FileBytes(file);
        EXPECT_EQ(bytes.at(4) | bytes.at(5) | bytes.at(6) | bytes.at(7), 0);
        return refused;
    };
    EXPECT_TRUE(writeWith(nullptr, pixels, true));
    EXPECT_TRUE(writeWith(&shortSide, pixels, true));
    // A page of unknown height has its side layer's rows: one row less is refused.
    EXPECT_TRUE(writeWith(&side, TBytes(pixels.begin(), pixels.end() - 64), false));

    const CPtr<CFileObject> file = WriteLosslessPage(64, 40, 1, pixels, side);
    std::unique_ptr<CImageFile> image(OpenImageFileForReading(file, 0, false));
    CPipeLine line;
    line.AddPipe(0x10000)->Attach(image->CreateReadPump(0, 0))->Attach(new PipeTesting::CSinkPump);
    EXPECT_TRUE(Caught<CInternalError>([&] { line.Run(); }));
}

} // namespace
