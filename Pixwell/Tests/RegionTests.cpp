// Regions made by class name: the set operations as the region class does
// them, the notifications around every change, and the archive form.
#include "ImageRegion.h"

#include "PixwellTestSupport.h"

#include "Exceptions.h"
#include "LibraryMessages.h"
#include "ThreadData.h"

#include <gtest/gtest.h>

#include <climits>

#include <functional>
#include <string>
#include <vector>

using NObj::CArchive;
using NObj::CArray;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPoint;
using NObj::CPtr;
using NObj::CRect;
using NObj::Testing::Caught;
using PixwellTesting::Ints;
using PixwellTesting::TBytes;

namespace {

CPtr<IRegion> NewRegion(std::initializer_list<CRect> rects = {})
{
    CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    CArray<CRect> array;
    for (const CRect& r : rects)
        array.Add(r);
    region->SetRects(array);
    return region;
}

std::vector<CRect> Rects(IRegion& region)
{
    CArray<CRect> out;
    out.Add(CRect(9, 9, 9, 9)); // replaced, not appended to
    region.GetRects(out);
    return std::vector<CRect>(out.begin(), out.end());
}

TEST(Region, ANewRegionIsEmpty)
{
    const CPtr<IRegion> region = NObj::CreateObject<IRegion>(u"Region");
    EXPECT_TRUE(region->IsEmpty());
    EXPECT_TRUE(region->IsRect());
    EXPECT_EQ(region->GetArea(), 0);
    EXPECT_EQ(region->GetBoundingRect(), CRect());
    EXPECT_TRUE(Rects(*region).empty());
    EXPECT_TRUE(region->IsLinkedChain());
}

struct COperationCase {
    const char* name;
    std::vector<CRect> start;
    std::function<void(IRegion&)> operation;
    std::vector<CRect> result;
};

TEST(Region, OperationsGiveTheRegionClasssGeometry)
{
    const CRect square(0, 0, 10, 10);
    const COperationCase cases[] = {
        {"union of overlapping rectangles", {}, [](IRegion& r) {
             CArray<CRect> a;
             a.Add(CRect(0, 0, 10, 10));
             a.Add(CRect(5, 5, 15, 15));
             r.SetRects(a);
         }, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"no rectangles", {square}, [](IRegion& r) { r.SetRects(CArray<CRect>()); }, {}},
        {"empty rectangle", {square}, [](IRegion& r) { r.SetRect(CRect(3, 3, 3, 8)); }, {}},
        {"xor with its bounds", {square}, [](IRegion& r) { r.XorRect(r.GetBoundingRect()); }, {}},
        {"subtract what does not touch", {square}, [](IRegion& r) { r.SubtractRect(CRect(20, 20, 30, 30)); }, {square}},
        {"subtract a corner", {square}, [](IRegion& r) { r.SubtractRect(CRect(5, 0, 10, 5)); },
         {{0, 0, 5, 5}, {0, 5, 10, 10}}},
        {"intersect a rectangle", {square}, [](IRegion& r) { r.IntersectRect(CRect(5, 5, 20, 20)); }, {{5, 5, 10, 10}}},
        {"add a rectangle below", {square}, [](IRegion& r) { r.AddRect(CRect(0, 10, 4, 12)); },
         {{0, 0, 10, 10}, {0, 10, 4, 12}}},
        {"unite, xor, subtract regions", {square}, [](IRegion& r) {
             r.Unite(NewRegion({CRect(10, 0, 20, 10)}));
             r.Xor(NewRegion({CRect(0, 0, 20, 5)}));
             r.Subtract(NewRegion({CRect(0, 5, 5, 10)}));
             r.Intersect(NewRegion({CRect(0, 0, 15, 10)}));
         }, {{5, 5, 15, 10}}},
        {"double", {CRect(1, 1, 3, 2)}, [](IRegion& r) { r.DoubleSize(); }, {{2, 2, 6, 4}}},
        {"halve", {CRect(2, 2, 6, 4)}, [](IRegion& r) { r.HalveSize(); }, {{1, 1, 3, 2}}},
        {"halve uniting", {CRect(1, 1, 3, 3)}, [](IRegion& r) { r.HalveUnite(); }, {{0, 0, 2, 2}}},
        {"halve intersecting", {CRect(1, 1, 5, 5)}, [](IRegion& r) { r.HalveIntersect(); }, {{1, 1, 2, 2}}},
        {"scale", {square}, [](IRegion& r) { r.Scale(3, 2, 1, 5); }, {{0, 0, 15, 2}}},
        {"offset", {square}, [](IRegion& r) { r.Offset(-3, 4); }, {{-3, 4, 7, 14}}},
        {"inflate", {square}, [](IRegion& r) { r.Inflate(2, -3); }, {{-2, 3, 12, 7}}},
        {"inflate horizontally", {CRect(0, 0, 2, 1), CRect(5, 0, 9, 1)},
         [](IRegion& r) { r.InflateHorizontally(-1); }, {{6, 0, 8, 1}}},
        {"inflate vertically", {square}, [](IRegion& r) { r.InflateVertically(1); }, {{0, -1, 10, 11}}},
        {"transpose", {CRect(0, 0, 4, 2)}, [](IRegion& r) { r.Transpose(); }, {{0, 0, 2, 4}}},
        {"band rectangles", {CRect(0, 0, 2, 2), CRect(5, 0, 8, 2)}, [](IRegion& r) { r.ReplaceByBandRects(); },
         {{0, 0, 8, 2}}},
        {"filled band rectangles", {CRect(0, 0, 4, 2), CRect(2, 5, 8, 7)},
         [](IRegion& r) { r.ReplaceByFilledBandRects(); }, {{0, 0, 4, 2}, {2, 2, 4, 5}, {2, 5, 8, 7}}},
        {"joined band rectangles", {CRect(0, 0, 2, 3), CRect(5, 3, 8, 6)},
         [](IRegion& r) { r.ReplaceByJoinedBandRects(); }, {{0, 0, 2, 2}, {0, 2, 8, 3}, {5, 3, 8, 6}}},
    };
    for (const COperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPtr<IRegion> region = NewRegion();
        CArray<CRect> start;
        for (const CRect& r : c.start)
            start.Add(r);
        region->SetRects(start);
        c.operation(*region);
        EXPECT_EQ(Rects(*region), c.result);
    }
}

TEST(Region, QueriesAnswerForThePixelsOfTheRegion)
{
    const CPtr<IRegion> region = NewRegion({CRect(0, 0, 10, 10), CRect(5, 5, 15, 15)});
    EXPECT_EQ(region->GetArea(), 175); // shared pixels once
    // More pixels than an int counts, as a region read from a file may hold.
    EXPECT_EQ(NewRegion({CRect(0, 0, 50000, 50000), CRect(-2000000000, 0, 0, 2)})->GetArea(), INT_MAX);
    EXPECT_EQ(NewRegion({CRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX)})->GetArea(), INT_MAX);
    EXPECT_EQ(region->GetBoundingRect(), CRect(0, 0, 15, 15));
    EXPECT_FALSE(region->IsRect());
    EXPECT_TRUE(region->ContainsPoint(CPoint(14, 14)));
    EXPECT_FALSE(region->ContainsPoint(CPoint(14, 0)));
    EXPECT_TRUE(region->ContainsRect(CRect(0, 0, 10, 10)));
    EXPECT_FALSE(region->ContainsRect(CRect(0, 0, 11, 10)));
    EXPECT_TRUE(region->IntersectsRect(CRect(14, 14, 20, 20)));
    EXPECT_FALSE(region->IntersectsRect(CRect(11, 0, 20, 4)));
    EXPECT_TRUE(region->Contains(NewRegion({CRect(6, 6, 14, 14)})));
    EXPECT_FALSE(region->Intersects(NewRegion({CRect(20, 0, 30, 30)})));

    // Row 7 holds the strokes 0..15 as 16-bit pairs, then the end pair.
    const uint16_t* row = region->GetRowRLE(7);
    EXPECT_EQ(std::vector<uint16_t>(row, row + 4), (std::vector<uint16_t>{0, 15, 0x7FFF, 0xFFFF}));
    EXPECT_EQ(region->GetRowRLE(9), row); // the same band
    const uint16_t* lower = region->GetRowRLE(12);
    EXPECT_EQ(std::vector<uint16_t>(lower, lower + 4), (std::vector<uint16_t>{5, 15, 0x7FFF, 0xFFFF}));

    CArray<CPtr<IRegion>> components;
    NewRegion({CRect(0, 0, 2, 2), CRect(5, 5, 7, 7)})->GetConnectedComponents(components);
    ASSERT_EQ(components.Size(), 2);
    EXPECT_EQ(Rects(*components[1]), std::vector<CRect>{CRect(5, 5, 7, 7)});

    const CPtr<IRegion> clone = region->Clone();
    region->SetRect(CRect());
    EXPECT_EQ(clone->GetArea(), 175);

    EXPECT_TRUE(Caught<CInternalError>([&] { region->Unite(nullptr); }));
}

TEST(Region, LinkedChainsAreStackedRectanglesThatTouch)
{
    EXPECT_TRUE(NewRegion({CRect(0, 0, 4, 4)})->IsLinkedChain());
    EXPECT_TRUE(NewRegion({CRect(0, 0, 4, 4), CRect(2, 4, 9, 6)})->IsLinkedChain());
    EXPECT_FALSE(NewRegion({CRect(6, 0, 9, 4), CRect(0, 4, 4, 6)})->IsLinkedChain());
    EXPECT_FALSE(NewRegion({CRect(0, 0, 4, 4), CRect(0, 5, 4, 6)})->IsLinkedChain());

    CArray<CRect> linked;
    NewRegion({CRect(0, 0, 4, 2), CRect(6, 5, 8, 7)})->GetLinkedBandRects(linked);
    EXPECT_EQ(std::vector<CRect>(linked.begin(), linked.end()),
              (std::vector<CRect>{{0, 0, 4, 1}, {0, 1, 6, 2}, {4, 2, 6, 4}, {4, 4, 8, 5}, {6, 5, 8, 7}}));
}

// ------------------------------------------------------------ notifications

std::vector<std::u16string>& Traced()
{
    static std::vector<std::u16string> lines;
    return lines;
}

class CTraceRecorder {
public:
    CTraceRecorder()
    {
        Traced().clear();
        NObj::SetTraceOutput([](const char16_t* text) { Traced().emplace_back(text); });
    }
    ~CTraceRecorder() { NObj::SetTraceOutput(nullptr); }
};

// Writes what it is told into a shared journal; a step may act as well.
class CSink : public IGenericNotifySink {
public:
    CSink(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}
    void OnBeforeChange(NObj::IObject* source) override { tell("before", source); }
    void OnAfterChange(NObj::IObject* source) override { tell("after", source); }
    void OnSourceDestroyed(NObj::IObject* source) override { tell("destroyed", source); }

    std::function<void(NObj::IObject*)> onBefore;
    NObj::IObject* lastSource = nullptr;

private:
    void tell(const char* what, NObj::IObject* source)
    {
        m_journal.push_back(m_name + " " + what);
        lastSource = source;
        if (onBefore && std::string(what) == "before") {
            auto step = std::move(onBefore);
            step(source);
        }
    }

    std::string m_name;
    std::vector<std::string>& m_journal;
};

IGenericNotifySource* SourceOf(IRegion* region)
{
    return dynamic_cast<IGenericNotifySource*>(region);
}

TEST(RegionNotifications, GoToSinksByPriorityAroundEveryChange)
{
    std::vector<std::string> journal;
    CSink low("low", journal), first("first", journal), second("second", journal);
    const CPtr<IRegion> region = NewRegion({CRect(0, 0, 4, 4)});
    SourceOf(region)->Advise(&low, 1);
    SourceOf(region)->Advise(&first, 5);
    SourceOf(region)->Advise(&second, 5);
    EXPECT_TRUE(Caught<CInternalError>([&] { SourceOf(region)->Advise(&first, 2); }));

    // Nothing changes, and still both notifications go out.
    region->SubtractRect(CRect(20, 20, 30, 30));
    EXPECT_EQ(journal, (std::vector<std::string>{"first before", "second before", "low before", "first after",
                                                 "second after", "low after"}));
    EXPECT_EQ(first.lastSource, static_cast<NObj::IObject*>(region.Get()));

    journal.clear();
    region->GetArea();
    region->Clone();
    EXPECT_TRUE(journal.empty());
    SourceOf(region)->Unadvise(&second);
    SourceOf(region)->Unadvise(&second); // unknown: nothing
    SourceOf(region)->Unadvise(&low);
    SourceOf(region)->Unadvise(&first);
}

TEST(RegionNotifications, ASinkLeavingDuringTheLoopSkipsNoOther)
{
    std::vector<std::string> journal;
    CSink a("a", journal), b("b", journal), c("c", journal), d("d", journal);
    const CPtr<IRegion> region = NewRegion();
    for (CSink* s : {&a, &b, &c})
        SourceOf(region)->Advise(s, 0);
    IGenericNotifySource* source = SourceOf(region);
    b.onBefore = [&](NObj::IObject*) {
        source->Unadvise(&b);
        source->Advise(&d, 9); // before the running sink: not told this time
    };
    region->SetRect(CRect(0, 0, 1, 1));
    EXPECT_EQ(journal, (std::vector<std::string>{"a before", "b before", "c before", "d after", "a after", "c after"}));
    for (CSink* s : {&a, &c, &d})
        source->Unadvise(s);
}

TEST(RegionNotifications, AChangeFromInsideANotificationIsMadeButNotAnnounced)
{
    CTraceRecorder trace;
    std::vector<std::string> journal;
    CSink sink("s", journal);
    const CPtr<IRegion> region = NewRegion();
    SourceOf(region)->Advise(&sink, 0);
    sink.onBefore = [&](NObj::IObject*) { region->AddRect(CRect(0, 0, 2, 2)); };
    region->AddRect(CRect(5, 5, 6, 6));
    EXPECT_EQ(journal, (std::vector<std::string>{"s before", "s after"}));
    EXPECT_EQ(Rects(*region), (std::vector<CRect>{{0, 0, 2, 2}, {5, 5, 6, 6}}));
    EXPECT_EQ(Traced(), (std::vector<std::u16string>{
                            u"CGenericNotifySourceImpl: Ingoring nested SendGenericBeforeChangeNotify()\r\n",
                            u"CGenericNotifySourceImpl: Ingoring nested SendGenericAfterChangeNotify()\r\n"}));
    SourceOf(region)->Unadvise(&sink);
}

TEST(RegionNotifications, TheSinksAreToldWhenTheRegionGoes)
{
    std::vector<std::string> journal;
    CSink a("a", journal), b("b", journal);
    CPtr<IRegion> region = NewRegion();
    SourceOf(region)->Advise(&a, 0);
    SourceOf(region)->Advise(&b, 1);
    region = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"b destroyed", "a destroyed"}));

    // A sink that lets the last reference go while it is told: the region
    // lives until its change is over, then goes.
    journal.clear();
    region = NewRegion();
    SourceOf(region)->Advise(&a, 0);
    a.onBefore = [&](NObj::IObject*) { region = nullptr; };
    IRegion* raw = region.Get();
    raw->SetRect(CRect(0, 0, 3, 3));
    EXPECT_EQ(journal, (std::vector<std::string>{"a before", "a after", "a destroyed"}));
}

// ------------------------------------------------------------ archive form

TEST(RegionArchive, IsTheRectangleListAndItsLoadIsAnnounced)
{
    const CPtr<IRegion> region = NewRegion({CRect(0, 0, 10, 10), CRect(5, 5, 15, 15)});
    const TBytes bytes = PixwellTesting::Stored([&](CArchive& a) { region->Serialize(a); });
    EXPECT_EQ(bytes, Ints({3, 0, 0, 10, 5, 0, 5, 15, 10, 5, 10, 15, 15}));

    std::vector<std::string> journal;
    CSink sink("s", journal);
    const CPtr<IRegion> back = NewRegion();
    SourceOf(back)->Advise(&sink, 0);
    PixwellTesting::Load(bytes, [&](CArchive& a) { back->Serialize(a); });
    EXPECT_EQ(Rects(*back), Rects(*region));
    EXPECT_EQ(journal, (std::vector<std::string>{"s before", "s after"}));
    SourceOf(back)->Unadvise(&sink);

    for (const TBytes& damaged : {Ints({1, 5, 0, 4, 4}), Ints({-1}), Ints({1000, 0, 0, 1, 1})}) {
        const CPtr<IRegion> target = NewRegion({CRect(1, 1, 2, 2)});
        const auto e = Caught<CCheckException>([&] { PixwellTesting::Load(damaged, [&](CArchive& a) { target->Serialize(a); }); });
        ASSERT_TRUE(e);
        EXPECT_EQ(&e->Error(), &NObj::ERR_BAD_ARCHIVE);
        EXPECT_EQ(Rects(*target), std::vector<CRect>{CRect(1, 1, 2, 2)});
    }
}

} // namespace
