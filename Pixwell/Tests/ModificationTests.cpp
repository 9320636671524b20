// Image modifications: how edits accumulate, copies, and the archive form,
// whose loads refuse counts and values the archive cannot stand for and
// whose stores refuse a modification with a callback before writing a byte.
#include "ImageModification.h"

#include "PixwellTestSupport.h"

#include "Exceptions.h"
#include "LibraryMessages.h"

#include <gtest/gtest.h>

using NObj::CArchive;
using NObj::CArray;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPtr;
using NObj::CRect;
using NObj::rational;
using NObj::Testing::Caught;
using PixwellTesting::Ints;
using PixwellTesting::TBytes;

namespace {

CPtr<IRegion> Box(int left, int top, int right, int bottom)
{
    CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    region->SetRect(CRect(left, top, right, bottom));
    return region;
}

Rgn::CRegion Geometry(std::initializer_list<CRect> rects)
{
    Rgn::CRegion region;
    region.SetRects(rects);
    return region;
}

CPtr<CImageModification> NewModification()
{
    CPtr<IImageModification> created = NObj::CreateObject<IImageModification>(u"ImageModification");
    return CPtr<CImageModification>(dynamic_cast<CImageModification*>(created.Get()));
}

class CCallback : public IBitmapModificationCallback {
public:
    void ModifyBitmap(const CRect*, CDibBitmap*) override {}
};

TEST(ImageModification, EditsGatherInOneEntryPerColourOrLevel)
{
    const CPtr<CImageModification> m = NewModification();
    EXPECT_TRUE(m->Area().IsEmpty());
    EXPECT_EQ(m->Scale(), rational(1));

    m->AddPaintRegion(Box(0, 0, 2, 2), 0x0000FF);
    m->AddPaintRegion(Box(5, 0, 7, 2), 0xFF0000);
    m->AddPaintRegion(Box(2, 0, 4, 2), 0x0000FF);
    ASSERT_EQ(m->PaintList().size(), 2u);
    EXPECT_EQ(m->PaintList()[0].color, 0x0000FFu);
    EXPECT_EQ(m->PaintList()[0].region, Geometry({CRect(0, 0, 4, 2)}));
    EXPECT_EQ(m->PaintList()[1].color, 0xFF0000u);

    m->AddTextPointsRegion(Box(0, 0, 1, 1), 0x123456, 2);
    m->AddTextPointsRegion(Box(3, 3, 4, 4), 0x123456, 3);
    m->AddTextPointsRegion(Box(1, 0, 2, 1), 0x123456, 2);
    ASSERT_EQ(m->TextPointsList().size(), 2u);
    EXPECT_EQ(m->TextPointsList()[0].region, Geometry({CRect(0, 0, 2, 1)}));
    EXPECT_EQ(m->TextPointsList()[1].radius, 3);
    m->AddBackgroundPointsRegion(Box(0, 0, 1, 1), 0x123456, 2);
    EXPECT_EQ(m->BackgroundPointsList().size(), 1u);

    // Level -1 is measured per entry: never merged.
    m->AddDustRegion(Box(0, 0, 1, 1), -1, 1);
    m->AddDustRegion(Box(1, 0, 2, 1), -1, 1);
    m->AddDustRegion(Box(0, 5, 1, 6), 3, 0);
    m->AddDustRegion(Box(1, 5, 2, 6), 3, 0);
    m->AddDustRegion(Box(0, 9, 1, 10), 3, 1);
    ASSERT_EQ(m->DustList().size(), 4u);
    EXPECT_EQ(m->DustList()[2].region, Geometry({CRect(0, 5, 2, 6)}));

    m->AddInvertRegion(Box(0, 0, 3, 3));
    m->AddInvertRegion(Box(3, 0, 5, 3));
    EXPECT_EQ(m->InvertRegion(), Geometry({CRect(0, 0, 5, 3)}));

    // The regions are copies.
    const CPtr<IRegion> area = Box(1, 1, 9, 9);
    m->SetRegion(area);
    area->SetRect(CRect(0, 0, 1, 1));
    EXPECT_EQ(m->Area(), Geometry({CRect(1, 1, 9, 9)}));
}

TEST(ImageModification, RefusesWhatCannotBeApplied)
{
    const CPtr<CImageModification> m = NewModification();
    EXPECT_TRUE(Caught<CInternalError>([&] { m->SetRegion(nullptr); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { m->SetRegion(Box(0, 0, 0, 0)); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { m->SetScale(rational(0)); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { m->SetScale(rational(-1, 2)); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { m->AddPaintRegion(nullptr, 0); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { m->AddDustRegion(nullptr, 1, 0); }));
    EXPECT_TRUE(m->Area().IsEmpty());
    EXPECT_EQ(m->Scale(), rational(1));
    EXPECT_TRUE(m->PaintList().empty());
}

TEST(ImageModification, ACopyTakesEveryFieldButOnlyFromAModification)
{
    CCallback callback;
    const CPtr<CImageModification> m = NewModification();
    m->SetRegion(Box(0, 0, 5, 5));
    m->SetScale(rational(1, 2));
    m->AddPaintRegion(Box(0, 0, 1, 1), 7);
    m->SetBitmapModificationCallback(&callback);
    const CImageModification copy(static_cast<NObj::IObject*>(m.Get()));
    EXPECT_EQ(copy.Area(), m->Area());
    EXPECT_EQ(copy.Scale(), rational(1, 2));
    EXPECT_EQ(copy.PaintList().size(), 1u);
    EXPECT_EQ(copy.BitmapModificationCallback(), &callback);
    EXPECT_EQ(copy.RefCount(), 0);

    const CPtr<IRegion> region = Box(0, 0, 1, 1);
    EXPECT_TRUE(Caught<CInternalError>([&] { CImageModification wrong(static_cast<NObj::IObject*>(region.Get())); }));
}

TEST(ImageModificationArchive, KeepsEveryListInOrder)
{
    const CPtr<CImageModification> m = NewModification();
    m->SetRegion(Box(0, 0, 50, 40));
    m->SetScale(rational(2, 3));
    m->AddInvertRegion(Box(1, 1, 2, 2));
    m->AddPaintRegion(Box(0, 0, 1, 1), 0xFFFFFFFF);
    m->AddPaintRegion(Box(2, 2, 3, 3), 5);
    m->AddTextPointsRegion(Box(3, 3, 6, 6), 9, 1);
    m->AddBackgroundPointsRegion(Box(4, 4, 5, 5), 10, 2);
    m->AddDustRegion(Box(0, 0, 9, 9), -1, 1);
    m->AddDustRegion(Box(0, 0, 3, 3), -1, 1);
    const TBytes bytes = PixwellTesting::Stored([&](CArchive& a) { m->Serialize(a); });

    const CPtr<CImageModification> back = NewModification();
    PixwellTesting::Load(bytes, [&](CArchive& a) { back->Serialize(a); });
    EXPECT_EQ(back->Area(), m->Area());
    EXPECT_EQ(back->Scale(), rational(2, 3));
    EXPECT_EQ(back->InvertRegion(), m->InvertRegion());
    ASSERT_EQ(back->PaintList().size(), 2u);
    EXPECT_EQ(back->PaintList()[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(back->PaintList()[1].region, m->PaintList()[1].region);
    ASSERT_EQ(back->TextPointsList().size(), 1u);
    EXPECT_EQ(back->TextPointsList()[0].radius, 1);
    ASSERT_EQ(back->BackgroundPointsList().size(), 1u);
    EXPECT_EQ(back->BackgroundPointsList()[0].color, 10u);
    ASSERT_EQ(back->DustList().size(), 2u);
    EXPECT_EQ(back->DustList()[1].region, m->DustList()[1].region);
    EXPECT_EQ(back->DustList()[1].level, -1);
    EXPECT_EQ(back->DustList()[1].flags, 1);
    // The same bytes again: nothing was lost or added.
    EXPECT_EQ(PixwellTesting::Stored([&](CArchive& a) { back->Serialize(a); }), bytes);
}

TEST(ImageModificationArchive, AModificationWithACallbackIsRefusedBeforeAnythingIsWritten)
{
    CCallback callback;
    const CPtr<CImageModification> m = NewModification();
    m->AddPaintRegion(Box(0, 0, 1, 1), 1);
    m->SetBitmapModificationCallback(&callback);
    TBytes written = {0xEE};
    EXPECT_TRUE(Caught<CInternalError>([&] { written = PixwellTesting::Stored([&](CArchive& a) { m->Serialize(a); }); }));
    EXPECT_EQ(written, TBytes{0xEE});
    NObj::CMemoryFile file;
    {
        NObj::CArchive archive(&file, NObj::CArchive::store);
        EXPECT_TRUE(Caught<CInternalError>([&] { m->Serialize(archive); }));
        archive.Close();
    }
    EXPECT_EQ(file.GetLength(), 0);

    m->SetBitmapModificationCallback(nullptr);
    EXPECT_FALSE(PixwellTesting::Stored([&](CArchive& a) { m->Serialize(a); }).empty());
}

// Version, empty area, scale, empty invert region, then the lists as given.
TBytes Archive(const TBytes& scale, std::initializer_list<TBytes> lists)
{
    TBytes bytes = {1};
    for (const TBytes& part : {Ints({0}), scale, Ints({0})})
        bytes.insert(bytes.end(), part.begin(), part.end());
    for (const TBytes& part : lists)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TBytes Scale(int64_t numerator, int64_t denominator)
{
    TBytes b;
    for (int64_t v : {numerator, denominator})
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return b;
}

TEST(ImageModificationArchive, ALoadRefusesCountsAndValuesTheArchiveCannotHold)
{
    const TBytes one = Scale(1, 1);
    const TBytes none = Ints({0});
    struct CCase {
        const char* name;
        TBytes bytes;
    };
    const CCase cases[] = {
        {"negative paint count", Archive(one, {Ints({-1})})},
        {"paint count beyond the archive", Archive(one, {Ints({0x7FFFFFFF})})},
        {"text points beyond the archive", Archive(one, {none, Ints({1000})})},
        {"dust entries beyond the archive", Archive(one, {none, none, none, Ints({10, 0, 1, 2})})},
        {"zero scale", Archive(Scale(0, 1), {none, none, none, none})},
        {"negative scale", Archive(Scale(-1, 3), {none, none, none, none})},
        {"cut short", Archive(one, {Ints({1, 1})})},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPtr<CImageModification> m = NewModification();
        m->AddPaintRegion(Box(0, 0, 2, 2), 4);
        const auto e = Caught<CCheckException>([&] { PixwellTesting::Load(c.bytes, [&](CArchive& a) { m->Serialize(a); }); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &NObj::ERR_BAD_ARCHIVE);
        ASSERT_EQ(m->PaintList().size(), 1u);
        EXPECT_EQ(m->PaintList()[0].color, 4u);
    }
    // The smallest good archive loads.
    const CPtr<CImageModification> m = NewModification();
    PixwellTesting::Load(Archive(Scale(3, 4), {none, none, none, none}), [&](CArchive& a) { m->Serialize(a); });
    EXPECT_EQ(m->Scale(), rational(3, 4));
}

} // namespace
