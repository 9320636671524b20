// Streams into bitmaps and back: row layout and padding, bands of 16 rows
// for a picture callback, bitmaps in memory on their own heap, and a caller
// drawing on the stream's bands.

#include "BitmapInMemory.h"
#include "BitmapPumps.h"
#include "ImageHeap.h"

#include "PixwellTestSupport.h"

#include "BitmapTools.h"
#include "PipeLine.h"
#include "PixelFormat.h"
#include "TestPumps.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <memory>

using NObj::CRect;
using NObj::CSize;
using PixwellTesting::TBytes;

namespace {

// Runs source → pump (→ sink) inside the library's scope; what reached the sink.
TBytes Through(CPump* pump, const TBytes& input, bool withSink)
{
    CImageHeapSwitcher scope;
    TBytes received;
    {
        CPipeLine line;
        auto* sink = new PipeTesting::CSinkPump(11);
        CPipe* pipe = line.AddPipe(256)->Attach(new PipeTesting::CSourcePump(input, 7))->Attach(pump);
        if (withSink)
            pipe->Attach(sink);
        else
            delete sink;
        EXPECT_EQ(line.Run(), CPipeLine::rrFinished);
        NObj::CMemoryManagerSwitcher caller(GetCallerMemoryManager());
        received = withSink ? sink->received : TBytes();
    }
    return received;
}

TBytes Counting(std::size_t n)
{
    TBytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

class CBands : public IGetPictureCallback {
public:
    void OnPicture(const CRect* band, CDibBitmap* bitmap) override
    {
        managers.push_back(NObj::CMemoryManagerSwitcher::CurrentManager());
        bands.push_back(*band);
        bitmaps.emplace_back(bitmap);
    }
    std::vector<CRect> bands;
    std::vector<std::unique_ptr<CDibBitmap>> bitmaps;
    std::vector<NObj::IMemoryManager*> managers;
};

// Draws a black horizontal line over row `row` of the image, if in the band.
class CDrawer : public IBitmapModificationCallback {
public:
    explicit CDrawer(int row) : m_row(row) {}
    void ModifyBitmap(const CRect* band, CDibBitmap* bitmap) override
    {
        bands.push_back(*band);
        if (m_row < band->top || m_row >= band->bottom)
            return;
        const int fromBottom = band->bottom - 1 - m_row;
        std::fill_n(bitmap->Bits() + static_cast<std::size_t>(fromBottom) * bitmap->Stride(), bitmap->Stride(), 0xFF);
    }
    std::vector<CRect> bands;

private:
    int m_row;
};

} // namespace

TEST(BitmapPumps, RowsAreBottomUpAndPaddedWithZeros)
{
    // 10 black-and-white pixels: rows of 2 bytes in a stride of 4.
    EXPECT_EQ(BitmapRowLength(10, 1), 2);
    EXPECT_EQ(DibStride(10, 1), 4);
    const TBytes rows = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    NObj::CPtr<CBitmapInMemory> bitmap = CreateBitmapInMemory(10, 3, CImageResolution(300, 300), PF_BlackWhite, false);
    EXPECT_EQ(bitmap->GetBufferSize(), 12);
    Through(new CBitmapInMemoryPump(PF_BlackWhite, CSize(10, 3), false, bitmap->GetBuffer()), rows, false);
    EXPECT_EQ(TBytes(bitmap->GetBuffer(), bitmap->GetBuffer() + 12),
              (TBytes{0x55, 0x66, 0, 0, 0x33, 0x44, 0, 0, 0x11, 0x22, 0, 0}));
}

TEST(BitmapPumps, BitmapsInMemoryHoldTheirDepthsRows)
{
    struct {
        int format;
        bool use16;
        int bits, bufferSize;
    } cases[] = {
        {PF_BlackWhite, false, 1, 2 * 4},
        {PF_Gray4, false, 4, 2 * 4},
        {PF_Gray8, false, 8, 2 * 4},
        {PF_RGB, false, 24, 2 * 12},
        {PF_RGB, true, 16, 2 * 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        NObj::CPtr<CBitmapInMemory> bitmap = CreateBitmapInMemory(3, 2, CImageResolution(NObj::rational(601, 2), 200),
                                                                  c.format, c.use16);
        EXPECT_EQ(bitmap->GetBitsPerPixel(), c.bits);
        EXPECT_EQ(bitmap->GetBufferSize(), c.bufferSize);
        std::unique_ptr<CDibBitmap> made(bitmap->CreateBitmap());
        EXPECT_EQ(made->Header().biBitCount, c.bits);
        EXPECT_EQ(made->Header().biXPelsPerMeter, DpiToPelsPerMeter(301));
        if (c.bits <= 8) {
            // The palette's index is the darkness: 0 white, the last black.
            const uint8_t* table = made->ColorTable();
            const int last = made->ColorTableEntries() - 1;
            EXPECT_EQ(table[0], 255);
            EXPECT_EQ(table[4 * last], 0);
        }
    }
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>(
        [] { CreateBitmapInMemory(3, 2, CImageResolution(300, 300), PF_Gray16, false); }));
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>(
        [] { CreateBitmapInMemory(0, 2, CImageResolution(300, 300), PF_Gray8, false); }));
}

TEST(BitmapPumps, ColourRowsReachTheBitmapAsBlueGreenRed)
{
    NObj::CPtr<CBitmapInMemory> bitmap = CreateBitmapInMemory(1, 1, CImageResolution(300, 300), PF_RGB, false);
    Through(new CBitmapInMemoryPump(PF_RGB, CSize(1, 1), false, bitmap->GetBuffer()), TBytes{1, 2, 3}, false);
    EXPECT_EQ(TBytes(bitmap->GetBuffer(), bitmap->GetBuffer() + 4), (TBytes{3, 2, 1, 0}));
}

TEST(BitmapPumps, ThePictureCallbackGetsBandsOfSixteenRows)
{
    // Declared first: what it served is freed after the callback's bitmaps.
    PixwellTesting::CCountingManager caller;
    const TBytes rows = Counting(40 * 3);
    CBands bands;
    CBitmapHolder holder;
    {
        NObj::CMemoryManagerSwitcher asCaller(&caller);
        Through(new CBitmapPicturePump(PF_Gray8, CSize(3, 40), CImageResolution(300, 300), false, true, &bands, &holder),
            rows, false);
    }
    EXPECT_EQ(bands.bands, (std::vector<CRect>{CRect(0, 0, 3, 16), CRect(0, 16, 3, 32), CRect(0, 32, 3, 40)}));
    for (NObj::IMemoryManager* m : bands.managers)
        EXPECT_EQ(m, &caller);
    // The last band's first row is image row 32, its last bitmap row.
    const CDibBitmap& last = *bands.bitmaps[2];
    EXPECT_EQ(TBytes(last.Bits() + 7 * 4, last.Bits() + 7 * 4 + 3), TBytes(rows.begin() + 32 * 3, rows.begin() + 33 * 3));
    EXPECT_EQ(last.Bits()[7 * 4 + 3], 0);
    // The whole bitmap is in the holder, image row 0 last.
    std::unique_ptr<CDibBitmap> whole(holder.Take());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(TBytes(whole->Bits() + 39 * 4, whole->Bits() + 39 * 4 + 3), TBytes(rows.begin(), rows.begin() + 3));
    EXPECT_TRUE(holder.IsEmpty());

    CBitmapHolder full;
    full.Put(new CDibBitmap(CSize(1, 1), 8, 300, 300, true));
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>(
        [&] { CBitmapPictureCallbackPump(CSize(3, 4), 8, CImageResolution(300, 300), true, nullptr, &full); }));
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>(
        [&] { CBitmapPictureCallbackPump(CSize(3, 4), 8, CImageResolution(300, 300), false, nullptr, nullptr); }));
}

TEST(BitmapPumps, ACallerDrawingOnBandsIsSeenInTheStream)
{
    const TBytes rows = Counting(20 * 6);
    CDrawer nothing(-1);
    EXPECT_EQ(Through(new CBitmapModificationPump(PF_RGB, CSize(2, 20), &nothing), rows, true), rows);
    EXPECT_EQ(nothing.bands, (std::vector<CRect>{CRect(0, 0, 2, 16), CRect(0, 16, 2, 20)}));

    CDrawer line(17);
    TBytes expected = rows;
    std::fill_n(expected.begin() + 17 * 6, 6, 0xFF);
    EXPECT_EQ(Through(new CBitmapModificationPump(PF_RGB, CSize(2, 20), &line), rows, true), expected);
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>(
        [] { CBitmapModificationPump(PF_Gray8, CSize(2, 2), nullptr); }));
}

TEST(BitmapPumps, TheBitmapHeapKeepsWhatTheCallerHolds)
{
    NObj::CPtr<CBitmapInMemory> kept = CreateBitmapInMemory(4, 4, CImageResolution(300, 300), PF_Gray8, false);
    EXPECT_EQ(GetBitmapHeapUseCount(), 1);
    EXPECT_EQ(GetBitmapHeapLiveBlocks(), 2);
    kept->GetBuffer()[15] = 9;
    {
        CBitmapInMemory::CBitmapInMemorySwitcher scope;
        EXPECT_EQ(NObj::CMemoryManagerSwitcher::CurrentManager(), &GetBitmapHeap());
        EXPECT_EQ(GetBitmapHeapUseCount(), 2);
    }
    kept = nullptr;
    EXPECT_EQ(GetBitmapHeapUseCount(), 0);
    EXPECT_EQ(GetBitmapHeapLiveBlocks(), 0);
}
