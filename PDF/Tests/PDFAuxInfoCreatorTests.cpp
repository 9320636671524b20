// The auxiliary-information builder: page points to image pixels under each
// rotation, picture corners, and the marks of strings and characters that
// later pictures cover, with the image library's own regions.

#include "PDFAuxInfoCreator.h"
#include "PDFTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using NObj::CPoint;
using NObj::CPtr;
using NObj::CSize;

namespace {

struct CPointCase {
    double x0, y0, x1, y1;
    double resolution;
    int rotation;
    double x, y;
    CPoint pixel;
};

const CPointCase kPointCases[] = {
    {0, 0, 612, 792, 72, 0, 0, 792, {0, 0}},
    {0, 0, 612, 792, 72, 0, 612, 0, {612, 792}},
    {0, 0, 612, 792, 144, 0, 612, 0, {1224, 1584}},
    // A right turn: the top left corner goes to the top right of an image
    // 792 pixels wide.
    {0, 0, 612, 792, 72, 1, 0, 792, {792, 0}},
    {0, 0, 612, 792, 72, 1, 612, 792, {792, 612}},
    // Left: to the bottom left. Upside down: to the bottom right.
    {0, 0, 612, 792, 72, 2, 0, 792, {0, 612}},
    {0, 0, 612, 792, 72, 3, 0, 792, {612, 792}},
    // The media box's origin is the page's.
    {10, 20, 622, 812, 72, 0, 10, 812, {0, 0}},
    // Halves away from zero.
    {0, 0, 612, 792, 144, 0, 0.25, 791.75, {1, 1}},
};

TEST(AuxInfoCreator, MapsPagePointsToImagePixels)
{
    for (const CPointCase& c : kPointCases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " at " << c.resolution << ": " << c.x
                                        << ", " << c.y);
        CPDFAuxInfoCreator creator;
        auto* list = new CPDFCharList;
        list->characters.Add({u'x', 0, 5, 1, 0, c.x, c.y});
        creator.AddString(list);
        CPtr<IPDFAuxInfo> aux = creator.Build(c.x0, c.y0, c.x1, c.y1, c.resolution, c.rotation, 2000, 2000);
        CPDFAuxCharInfo info;
        aux->GetStringsInfo()->GetAt(0)->GetChar(0, info);
        EXPECT_EQ(CPoint(info.x, info.y), c.pixel);
        EXPECT_EQ(info.unit, u'x');
        EXPECT_EQ(info.font, 5);
    }
    CPDFAuxInfoCreator bad;
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { bad.Build(0, 0, 612, 792, 72, 4, 1, 1); }));
}

// Pictures and strings given in pixels of a 612 x 792 page at 72 dpi,
// y downwards.
struct CPictureBox {
    int left, top, right, bottom;
    int order;
};

CPDFMatrix Placement(const CPictureBox& p)
{
    return {double(p.right - p.left), 0, 0, double(p.bottom - p.top), double(p.left), double(792 - p.bottom)};
}

struct CCharAt {
    int x, y, size;
    int flags;
    int order;
};

CPDFCharList* NewString(const std::vector<CCharAt>& chars, int attributes = 0)
{
    auto* list = new CPDFCharList;
    list->attributes = attributes;
    for (const CCharAt& c : chars)
        list->characters.Add({u'a', c.flags, 3, c.order, 20.0 * c.size, double(c.x), double(792 - c.y)});
    return list;
}

// Four characters of size 5 from (100, 100): the string's box is
// (100, 95, 135, 105); each is drawn by operations 1 to 4.
std::vector<CCharAt> Row(int y, int flags = 0)
{
    return {{100, y, 5, flags, 1}, {110, y, 5, flags, 2}, {120, y, 5, flags, 3}, {130, y, 5, flags, 4}};
}

struct CCoverCase {
    const char* what;
    std::vector<CPictureBox> pictures;
    std::vector<std::vector<CCharAt>> strings;
    std::vector<int> stringBits;
    std::vector<std::vector<int>> charBits;
};

const CCoverCase kCoverCases[] = {
    {"a picture drawn before the string", {{90, 80, 200, 120, 1}}, {Row(100)}, {0}, {{0, 0, 0, 0}}},
    {"a picture drawn after the first character", {{90, 80, 200, 120, 2}}, {Row(100)}, {0x20}, {{8, 8, 8, 8}}},
    {"a picture sharing only an edge",
     {{135, 80, 200, 120, 10}},
     {{{100, 100, 5, 0, 1}, {130, 100, 5, 0, 2}, {140, 100, 0, 0, 3}}},
     {0},
     {{0, 0, 8}}},
    {"one picture holding the string", {{90, 80, 200, 120, 10}}, {Row(100)}, {0x20}, {{8, 8, 8, 8}}},
    {"one picture over half of it", {{90, 80, 122, 120, 10}}, {Row(100)}, {0x40}, {{8, 8, 0x10, 0}}},
    {"two pictures holding it together",
     {{90, 80, 117, 120, 10}, {117, 80, 200, 120, 11}},
     {Row(100)},
     {0x20},
     {{8, 8, 8, 8}}},
    {"two pictures over part of it",
     {{90, 80, 112, 120, 10}, {112, 97, 200, 120, 11}},
     {Row(100)},
     {0x40},
     {{8, 0x10, 0x10, 0x10}}},
    {"every character invisible", {}, {Row(100, 0x20)}, {0x80}, {{0x20, 0x20, 0x20, 0x20}}},
    {"no characters", {}, {{}}, {0x80}, {{}}},
    {"one visible character", {}, {{{100, 100, 5, 0x20, 1}, {110, 100, 5, 0, 2}}}, {0}, {{0x20, 0}}},
    {"strings on three rows past a tall picture",
     {{0, 0, 20, 792, 10}, {90, 80, 200, 120, 10}, {90, 480, 200, 520, 10}},
     {Row(100), Row(300), Row(500)},
     {0x20, 0, 0x20},
     {{8, 8, 8, 8}, {0, 0, 0, 0}, {8, 8, 8, 8}}},
};

TEST(AuxInfoCreator, MarksWhatLaterPicturesCover)
{
    for (const CCoverCase& c : kCoverCases) {
        SCOPED_TRACE(c.what);
        CPDFAuxInfoCreator creator;
        for (const CPictureBox& p : c.pictures)
            creator.AddPicture(8, 8, Placement(p), 0, p.order);
        for (const auto& chars : c.strings)
            creator.AddString(NewString(chars, 0x4));
        CPtr<IPDFAuxInfo> aux = creator.Build(0, 0, 612, 792, 72, 0, 612, 792);
        ASSERT_EQ(aux->GetStringsInfo()->Size(), int(c.strings.size()));
        for (size_t i = 0; i < c.strings.size(); ++i) {
            const IPDFStringInfo& string = *aux->GetStringsInfo()->GetAt(int(i));
            EXPECT_EQ(string.GetAttributes(), 0x4 | c.stringBits[i]) << "string " << i;
            std::vector<int> bits;
            for (int k = 0; k < string.GetCount(); ++k) {
                CPDFAuxCharInfo info;
                string.GetChar(k, info);
                bits.push_back(info.flags);
            }
            EXPECT_EQ(bits, c.charBits[i]) << "string " << i;
        }
    }
}

TEST(AuxInfoCreator, BuildsPicturesFontsAndThePageSize)
{
    CPDFAuxInfoCreator creator;
    // Partly off the page: the corners stay where the placement puts them.
    creator.AddPicture(300, 200, Placement({-50, 742, 50, 842, 1}), 2, 1);
    // Turned a quarter: no rectangle.
    creator.AddPicture(10, 20, {0, 100, -50, 0, 300, 400}, 1, 2);
    creator.AddFont(12, 3, 1, 0x4);
    creator.AddString(NewString({{10, 780, 5, 0, 0}}));
    CPtr<IPDFAuxInfo> aux = creator.Build(0, 0, 612, 792, 72, 0, 612, 792);
    EXPECT_EQ(aux->GetPageSize(), CSize(612, 792));
    ASSERT_EQ(aux->GetPictures()->Size(), 2);
    const IPDFPicture& off = *aux->GetPictures()->GetAt(0);
    EXPECT_EQ(off.GetSize(), CSize(300, 200));
    EXPECT_EQ(off.GetAttributes(), 2);
    EXPECT_EQ(off.GetTopLeft(), CPoint(-50, 742));
    EXPECT_EQ(off.GetTopRight(), CPoint(50, 742));
    EXPECT_EQ(off.GetBottomLeft(), CPoint(-50, 842));
    EXPECT_EQ(off.GetBottomRight(), CPoint(50, 842));
    const IPDFPicture& turned = *aux->GetPictures()->GetAt(1);
    EXPECT_EQ(turned.GetTopLeft(), CPoint(250, 392));
    EXPECT_EQ(turned.GetTopRight(), CPoint(250, 292));
    EXPECT_EQ(turned.GetBottomLeft(), CPoint(300, 392));
    EXPECT_EQ(turned.GetBottomRight(), CPoint(300, 292));
    // The visible part of the first picture covers the string drawn before it.
    EXPECT_EQ(aux->GetStringsInfo()->GetAt(0)->GetAttributes(), 0x20);
    ASSERT_EQ(aux->GetFonts()->Size(), 1);
    const IPDFFont& font = *aux->GetFonts()->GetAt(0);
    EXPECT_EQ(font.GetObjectNumber(), 12);
    EXPECT_EQ(font.GetKind(), 3);
    EXPECT_EQ(font.GetEncoding(), 1);
    EXPECT_EQ(font.GetAttributes(), 0x4);
}

} // namespace
