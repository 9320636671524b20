// Page strings and page text: pixels at a resolution, turning and mirroring
// with the page image, the stored record across versions, and the object
// the factory makes.

#include "PDFPageText.h"
#include "PDFTestSupport.h"

#include "ArchiveBytes.h"
#include "LibraryMessages.h"

#include <gtest/gtest.h>

#include <climits>

using namespace PDFTesting;
using NObj::CArchive;
using NObj::CCheckException;
using NObj::CInternalError;
using NObj::CPtr;
using NObj::CUnicodeString;
using NObj::Testing::Caught;

namespace {

std::string Bytes(const CArchiveBytes& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Size()));
}

CPtr<CPDFFileString> NewString(double x, double y, double resolution, int height, int orientation = 0,
                               int attributes = 0, const char16_t* text = u"")
{
    CPtr<CPDFFileString> s = new CPDFFileString;
    s->x = x;
    s->y = y;
    s->resolution = resolution;
    s->height = height;
    s->orientation = orientation;
    s->SetAttributes(~0, attributes);
    s->text = text;
    return s;
}

CPtr<CPDFPageText> Load(const CArchiveBytes& bytes)
{
    CPtr<CPDFPageText> text = new CPDFPageText;
    LoadFromBytes(bytes, [&](CArchive& archive) { text->Serialize(archive); });
    return text;
}

CArchiveBytes FixtureBytes(const char* name)
{
    const std::string data = ReadFile(std::filesystem::path(TEST_DATA_DIR) / name);
    CArchiveBytes bytes;
    for (char c : data)
        bytes.Add(uint8_t(c));
    return bytes;
}

struct CPixelCase {
    double x, y, resolution;
    int height;
    int pixelX, pixelY, pixelHeight;
};

const CPixelCase kPixelCases[] = {
    {72, 144, 300, 240, 300, 600, 50},
    // 1041.67 rounds to 1042, then 1042 / 20.
    {72, 144, 300, 250, 300, 600, 52},
    // Halves away from zero, on both sides.
    {0.6, -0.6, 60, 0, 1, -1, 0},
    {72, 144, 72, 239, 72, 144, 11},
};

TEST(PageStrings, ReportPixelsAtTheirResolution)
{
    for (const CPixelCase& c : kPixelCases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " at " << c.resolution);
        CPtr<CPDFFileString> s = NewString(c.x, c.y, c.resolution, c.height);
        EXPECT_EQ(s->GetX(), c.pixelX);
        EXPECT_EQ(s->GetY(), c.pixelY);
        EXPECT_EQ(s->GetHeight(), c.pixelHeight);
    }
}

struct CTurnCase {
    int rotation;
    bool flip;
    int orientation;
    double x, y;
    int newOrientation;
    bool mirrored;
};

// (100, 700) on a 612 x 792 page, y downwards; with flip the turned page is
// mirrored left to right, as the page image is.
const CTurnCase kTurnCases[] = {
    {0, false, 0, 100, 700, 0, false},  {1, false, 0, 92, 100, 1, false},
    {2, false, 0, 512, 92, 2, false},   {3, false, 0, 700, 512, 3, false},
    {0, true, 0, 512, 700, 0, true},    {1, true, 0, 700, 100, 3, true},
    {2, true, 0, 100, 92, 2, true},     {3, true, 0, 92, 512, 1, true},
    {1, false, 3, 92, 100, 0, false},   {0, true, 1, 512, 700, 3, true},
    {2, false, 3, 512, 92, 1, false},
};

TEST(PageStrings, TurnAndMirrorWithThePage)
{
    for (const CTurnCase& c : kTurnCases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " flip " << c.flip << " orientation "
                                        << c.orientation);
        CPtr<CPDFFileString> s = NewString(100, 700, 72, 240, c.orientation, 0x10);
        s->Transform(c.rotation, c.flip, 612, 792);
        EXPECT_DOUBLE_EQ(s->x, c.x);
        EXPECT_DOUBLE_EQ(s->y, c.y);
        EXPECT_EQ(s->GetOrientation(), c.newOrientation);
        EXPECT_EQ(s->GetAttributes(), c.mirrored ? 0x11 : 0x10);
    }
    // Mirroring twice gives the string back.
    CPtr<CPDFFileString> twice = NewString(100, 700, 72, 240, 1, 1);
    twice->Transform(0, true, 612, 792);
    twice->Transform(0, true, 612, 792);
    EXPECT_EQ(twice->x, 100);
    EXPECT_EQ(twice->GetOrientation(), 1);
    EXPECT_EQ(twice->GetAttributes(), 1);

    EXPECT_TRUE(Caught<CInternalError>([] { NewString(1, 1, 72, 0)->Transform(4, false, 10, 10); }));
    EXPECT_TRUE(Caught<CInternalError>([] { NewString(1, 1, 72, 0, 4)->Transform(1, false, 10, 10); }));
}

// Two strings on a page turned once: the content of Data/PageText.bin.
CPtr<CPDFPageText> SmallPageText()
{
    CPDFPageInfo page;
    page.rotation = 1;
    page.pageObject = 9;
    page.x2 = 612;
    page.y2 = 792;
    page.resolution = 300;
    page.SetAttributes(~0, 0x40);
    CPtr<CPDFPageText> text = new CPDFPageText(page);
    text->AddString(*NewString(72, 144, 300, 240, 0, 0, u"Ab"));
    text->AddString(*NewString(10.5, 20.25, 150, 250, 1, 3, u"Š"));
    return text;
}

TEST(PageText, StoredFormMatchesTheFixtureAndReadsBack)
{
    CPtr<CPDFPageText> text = SmallPageText();
    EXPECT_EQ(text->GetAttributes(), 0);
    EXPECT_EQ(text->resolution, 300);
    EXPECT_EQ(Bytes(StoreToBytes([&](CArchive& archive) { text->Serialize(archive); })),
              ReadFile(std::filesystem::path(TEST_DATA_DIR) / "PageText.bin"));

    CPtr<CPDFPageText> loaded = Load(FixtureBytes("PageText.bin"));
    EXPECT_EQ(loaded->rotation, 1);
    EXPECT_EQ(loaded->x1, 0);
    EXPECT_EQ(loaded->y2, 792);
    EXPECT_EQ(loaded->x2, 612);
    EXPECT_EQ(loaded->resolution, 0);
    EXPECT_EQ(loaded->pageObject, 0);
    ASSERT_EQ(loaded->GetStrings()->Size(), 2);
    const IPDFString& second = *loaded->GetStrings()->GetAt(1);
    EXPECT_EQ(second.GetText(), CUnicodeString(u"Š"));
    EXPECT_EQ(second.GetOrientation(), 1);
    EXPECT_EQ(second.GetAttributes(), 3);
    // Its own 150 dpi, not 300.
    EXPECT_EQ(second.GetX(), 22);
    EXPECT_EQ(second.GetY(), 42);
    EXPECT_EQ(second.GetHeight(), 26);
    EXPECT_EQ(loaded->GetStrings()->GetAt(0)->GetY(), 600);
    EXPECT_TRUE(Caught<CInternalError>([&] { loaded->GetStrings()->GetAt(2); }));
}

// A record as older writers stored it: version 1 without resolutions, and
// version 0 with two doubles before the box.
CArchiveBytes OlderRecord(int version)
{
    return StoreToBytes([version](CArchive& archive) {
        archive.SerializeVersion(version);
        archive << int32_t(0);
        archive.WriteSmallValue(2);
        if (version == 0)
            archive << 1.0 << 2.0;
        archive << 0.0 << 0.0 << 100.0 << 200.0;
        archive.WriteSmallValue(1);
        archive << int32_t(0);
        archive.WriteSmallValue(0);
        archive << 72.0 << 144.0 << int32_t(240) << CUnicodeString(u"old");
    });
}

TEST(PageText, OlderRecordsReadAt300Dpi)
{
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        CPtr<CPDFPageText> text = Load(OlderRecord(version));
        EXPECT_EQ(text->rotation, 2);
        EXPECT_EQ(text->x2, 100);
        EXPECT_EQ(text->y2, 200);
        ASSERT_EQ(text->GetStrings()->Size(), 1);
        EXPECT_EQ(text->GetStrings()->GetAt(0)->GetX(), 300);
        EXPECT_EQ(text->GetStrings()->GetAt(0)->GetHeight(), 50);
        EXPECT_EQ(text->GetStrings()->GetAt(0)->GetText(), CUnicodeString(u"old"));
    }
}

TEST(PageText, DamagedRecordsAreRefused)
{
    CArchiveBytes newer = FixtureBytes("PageText.bin");
    newer[0] = 3;
    auto version = Caught<CCheckException>([&] { Load(newer); });
    ASSERT_TRUE(version);
    EXPECT_EQ(&version->Error(), &NObj::ERR_BAD_ARCHIVE_VERSION);

    for (int count : {INT_MAX, 3}) {
        SCOPED_TRACE(count);
        const CArchiveBytes many = StoreToBytes([count](CArchive& archive) {
            archive.SerializeVersion(2);
            archive << int32_t(0);
            archive.WriteSmallValue(0);
            archive << 0.0 << 0.0 << 100.0 << 200.0;
            archive.WriteSmallValue(count);
        });
        CPtr<CPDFPageText> text = new CPDFPageText;
        auto corrupt = Caught<CCheckException>(
            [&] { LoadFromBytes(many, [&](CArchive& archive) { text->Serialize(archive); }); });
        ASSERT_TRUE(corrupt);
        EXPECT_EQ(&corrupt->Error(), &NObj::ERR_BAD_ARCHIVE);
        // Nothing half-read is kept.
        EXPECT_EQ(text->x2, 0);
    }

    // A string turned other than by quarter turns would stop the page's
    // next turn.
    for (int orientation : {-1, 3, 4, 1000}) {
        SCOPED_TRACE(orientation);
        const CArchiveBytes turned = StoreToBytes([orientation](CArchive& archive) {
            archive.SerializeVersion(2);
            archive << int32_t(0);
            archive.WriteSmallValue(0);
            archive << 0.0 << 0.0 << 100.0 << 200.0;
            archive.WriteSmallValue(1);
            archive << int32_t(0);
            archive.WriteSmallValue(orientation);
            archive << 72.0 << 144.0 << 300.0 << int32_t(240) << CUnicodeString(u"turned");
        });
        if (orientation == 3) {
            CPtr<CPDFPageText> text = Load(turned);
            text->TransformText(1, false);
            EXPECT_EQ(text->GetStrings()->GetAt(0)->GetOrientation(), 0);
            continue;
        }
        auto corrupt = Caught<CCheckException>([&] { Load(turned); });
        ASSERT_TRUE(corrupt);
        EXPECT_EQ(&corrupt->Error(), &NObj::ERR_BAD_ARCHIVE);
    }
}

struct CDocumentTurnCase {
    int code;
    int flags;
    double x, y;
    double width, height;
};

// (100, 700) on 612 x 792.
const CDocumentTurnCase kDocumentTurnCases[] = {
    {0, 0, 100, 700, 612, 792},
    {1, 0, 92, 100, 792, 612},
    // Left: three quarter turns.
    {2, 0, 700, 512, 792, 612},
    // Upside down: two.
    {3, 0, 512, 92, 612, 792},
    {0, 2, 512, 700, 612, 792},
    {1, 2, 700, 100, 792, 612},
};

TEST(PageText, FollowsTheDocumentsTurns)
{
    for (const CDocumentTurnCase& c : kDocumentTurnCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " flags " << c.flags);
        CPDFPageInfo page;
        page.x2 = 612;
        page.y2 = 792;
        CPtr<CPDFPageText> text = new CPDFPageText(page);
        text->AddString(*NewString(100, 700, 72, 240));
        text->OnTransformed(nullptr, c.code, c.flags);
        const auto* s = dynamic_cast<const CPDFFileString*>(text->GetStrings()->GetAt(0));
        EXPECT_DOUBLE_EQ(s->x, c.x);
        EXPECT_DOUBLE_EQ(s->y, c.y);
        EXPECT_EQ(text->x2 - text->x1, c.width);
        EXPECT_EQ(text->y2 - text->y1, c.height);
    }
    CPtr<CPDFPageText> text = SmallPageText();
    EXPECT_TRUE(Caught<CInternalError>([&] { text->OnTransformed(nullptr, 4, 0); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { text->TransformText(-1, false); }));
}

TEST(PageText, AddStringCopiesTheValues)
{
    CPDFPageText text;
    CPtr<CPDFFileString> original = NewString(1, 2, 300, 240, 2, 0x18, u"copy");
    text.AddString(*original);
    original->x = 50;
    original->SetAttributes(~0, 0);
    const IPDFString& copy = *text.GetStrings()->GetAt(0);
    EXPECT_NE(&copy, static_cast<IPDFString*>(original.Get()));
    EXPECT_EQ(copy.GetX(), 4);
    EXPECT_EQ(copy.GetY(), 8);
    EXPECT_EQ(copy.GetOrientation(), 2);
    EXPECT_EQ(copy.GetAttributes(), 0x18);
    EXPECT_EQ(copy.GetText(), CUnicodeString(u"copy"));
}

TEST(PageText, TheFactoryMakesAnEmptyPageText)
{
    const CPtr<NObj::IObject> object = NObj::DoCreateObject(u"PDFTextPropertyName");
    auto* text = dynamic_cast<IPDFPageText*>(object.Get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetStrings()->Size(), 0);
    auto* page = dynamic_cast<CPDFPageInfo*>(object.Get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSize(), NObj::CSize(0, 0));
    EXPECT_EQ(page->x1 + page->y1 + page->x2 + page->y2, 0);
    EXPECT_EQ(page->rotation, 0);
    // Nothing to turn, nothing fails.
    text->TransformText(1, true);
    EXPECT_EQ(NObj::GetObjectClassName(object), CUnicodeString(u"PDFTextPropertyName"));
}

} // namespace
