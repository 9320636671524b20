// Bitmap headers and the in-memory DIB helpers.

#include "BitmapTools.h"

#include "Exceptions.h"
#include "LibraryMessages.h"
#include "Reports.h"

#include <gtest/gtest.h>

using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CSize;
using NObj::Testing::Caught;

namespace {

TEST(BitmapTools, PelsPerMetreRoundUp)
{
    const struct {
        int dpi;
        int32_t pels;
    } cases[] = {{300, 11811}, {72, 2835}, {96, 3780}, {1, 40}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DpiToPelsPerMeter(c.dpi), c.pels) << c.dpi;
}

TEST(BitmapTools, HeaderFields)
{
    const std::vector<uint8_t> info = BuildBitmapInfo(CSize(7, 10), 24, 11811, 2835, false);
    ASSERT_EQ(info.size(), 40u);
    const CBitmapInfoHeader h = CBitmapInfoHeader::Parse(info.data());
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 7);
    EXPECT_EQ(h.biHeight, -10);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 11811);
    EXPECT_EQ(h.biYPelsPerMeter, 2835);
    // Little-endian bytes of the negative height.
    EXPECT_EQ(std::vector<uint8_t>(info.begin() + 8, info.begin() + 12), (std::vector<uint8_t>{0xF6, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(CBitmapInfoHeader::Parse(BuildBitmapInfo(CSize(7, 10), 24, 0, 0, true).data()).biHeight, 10);
}

TEST(BitmapTools, ColourTables)
{
    const std::vector<uint8_t> one = BuildBitmapInfo(CSize(1, 1), 1, 0, 0, true);
    EXPECT_EQ(std::vector<uint8_t>(one.begin() + 40, one.end()), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 0}));

    const std::vector<uint8_t> four = BuildBitmapInfo(CSize(1, 1), 4, 0, 0, true);
    ASSERT_EQ(four.size(), 40u + 64u);
    for (int i = 0; i < 16; ++i) {
        const uint8_t grey = static_cast<uint8_t>(255 - 17 * i);
        EXPECT_EQ(std::vector<uint8_t>(four.begin() + 40 + 4 * i, four.begin() + 44 + 4 * i),
                  (std::vector<uint8_t>{grey, grey, grey, 0}))
            << i;
    }
    const std::vector<uint8_t> eight = BuildBitmapInfo(CSize(1, 1), 8, 0, 0, true);
    EXPECT_EQ(eight.size(), 40u + 1024u);
    EXPECT_EQ(eight[40 + 4 * 255], 0);

    const std::vector<uint8_t> sixteen = BuildBitmapInfo(CSize(1, 1), 16, 0, 0, true);
    EXPECT_EQ(std::vector<uint8_t>(sixteen.begin() + 40, sixteen.end()),
              (std::vector<uint8_t>{0x00, 0x7C, 0, 0, 0xE0, 0x03, 0, 0, 0x1F, 0, 0, 0}));
    EXPECT_EQ(BuildBitmapInfo(CSize(1, 1), 32, 0, 0, true).size(), 40u);
}

TEST(BitmapTools, BadArgumentsAreProgrammingFaults)
{
    EXPECT_TRUE(Caught<CInternalError>([] { BuildBitmapInfo(CSize(0, 1), 8, 0, 0, true); }));
    EXPECT_TRUE(Caught<CInternalError>([] { BuildBitmapInfo(CSize(1, 1), 2, 0, 0, true); }));
    EXPECT_TRUE(Caught<CInternalError>([] { MakeAbsSize(0, 4); }));
}

TEST(BitmapTools, SectionRowsAndSizes)
{
    // 3 rows of 12 pixels at 1 bit, given with a 2-byte stride.
    const uint8_t rows[] = {0xFF, 0xF0, 0x80, 0x10, 0x00, 0x00};
    std::unique_ptr<CDibBitmap> top(CreateDibSectionBitmap(CSize(12, 3), 1, 300, 300, rows, 2, false));
    EXPECT_EQ(top->Stride(), 4);
    EXPECT_EQ(GetBitmapSize(*top), CSize(12, 3));
    EXPECT_EQ(GetBitmapInfoHeader(*top).biHeight, -3);
    EXPECT_EQ(GetBitmapInfoHeader(*top).biXPelsPerMeter, 11811);

    uint8_t out[8] = {};
    GetDibBits(*top, 0, 2, out, false);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{0xFF, 0xF0, 0, 0, 0x80, 0x10, 0, 0}));
    // Asked bottom-up, line 0 is the last row.
    GetDibBits(*top, 0, 1, out, true);
    EXPECT_EQ(out[0], 0x00);
    auto e = Caught<CCheckException>([&] { GetDibBits(*top, 2, 2, out, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &NObj::ERR_NO_GDI_RESOURCE);

    uint8_t* bits = nullptr;
    std::unique_ptr<CDibBitmap> empty(CreateEmptyDibSection(CSize(5, 10), 8, 72, 72, bits, true));
    EXPECT_EQ(bits, empty->Bits());
    EXPECT_EQ(GetBitmapInfoHeader(*empty).biHeight, 10);
}

TEST(BitmapTools, PackedDibHeader)
{
    const std::vector<uint8_t> info = BuildBitmapInfo(CSize(9, 10), 8, 0, 0, false);
    EXPECT_EQ(GetDibSize(info.data(), info.size()), CSize(9, 10));
    EXPECT_EQ(GetDibInfoHeader(info.data(), info.size()).biBitCount, 8);
    auto e = Caught<CCheckException>([&] { GetDibInfoHeader(info.data(), 39); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &NObj::ERR_NO_GDI_RESOURCE);
}

} // namespace
