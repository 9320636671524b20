// Page content interpretation: strings with their positions, sizes and
// turns, shows joined and split, escapes, hidden marked content, fonts
// carried from an earlier run, character records, and the single-picture
// check.

#include "PDFTestFiles.h"

#include "PDFPageContent.h"
#include "PDFPageText.h"
#include "PDFTextExtractor.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace PDFTesting;
using NObj::CPtr;
using NObj::CString;

namespace {

// F1 a standard font; F2 one that knows the width of "A" only; Im0 a
// picture of 2480 x 3508 samples.
std::string ContentPage(const std::string& name, const std::string& content)
{
    return File(name, BasePage("/Resources << /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Im0 7 0 R >> >> "
                               "/Contents 4 0 R") +
                          "," + Stream(4, "", content) + "," +
                          Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                    "/Encoding /WinAnsiEncoding >>") +
                          "," +
                          Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /PaperlyNoSuchFont /FirstChar 65 "
                                    "/LastChar 65 /Widths [500] >>") +
                          "," +
                          Stream(7, "/Type /XObject /Subtype /Image /Width 2480 /Height 3508 /ColorSpace "
                                    "/DeviceGray /BitsPerComponent 1",
                                 "pixels"));
}

struct CTextCase {
    const char* content;
    // Each string as "text@x,y o<orientation> m<mirrored> h<height>", in
    // the page's own space, joined by "|".
    const char* strings;
};

const CTextCase kTextCases[] = {
    {"BT /F1 12 Tf 100 700 Td (Hello) Tj ET", "Hello@100,700 o0 m0 h240"},
    // Shows without a positioning operator between them join.
    {"BT /F1 12 Tf 100 700 Td (Hel) Tj (lo) Tj ET", "Hello@100,700 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td (Hel) Tj 0 -20 Td (lo) Tj ET", "Hel@100,700 o0 m0 h240|lo@100,680 o0 m0 h240"},
    {"BT /F1 12 Tf 0 1 -1 0 300 400 Tm (Up) Tj ET", "Up@300,400 o3 m0 h240"},
    {"BT /F1 12 Tf 0 -1 1 0 300 400 Tm (Up) Tj ET", "Up@300,400 o1 m0 h240"},
    {"BT /F1 12 Tf -1 0 0 -1 300 400 Tm (Up) Tj ET", "Up@300,400 o2 m0 h240"},
    {"BT /F1 12 Tf 1 0 0 -1 300 400 Tm (Up) Tj ET", "Up@300,400 o2 m1 h240"},
    {"BT /F1 12 Tf 1 0.5 0.5 1 0 0 Tm (Up) Tj ET", ""},
    // The transformation scales the position and the height.
    {"2 0 0 2 10 20 cm BT /F1 12 Tf 100 300 Td (Big) Tj ET", "Big@210,620 o0 m0 h480"},
    {"q 2 0 0 2 0 0 cm Q BT /F1 12 Tf 100 300 Td (Small) Tj ET", "Small@100,300 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td (a\\053b) Tj ET", "a+b@100,700 o0 m0 h240"},
    // An unknown escape keeps its byte.
    {"BT /F1 12 Tf 100 700 Td (a\\qb) Tj ET", "aqb@100,700 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td (a\\(b\\)\\\\c\\n) Tj ET", "a(b)\\c\n@100,700 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td (one\\\ntwo (nested)) Tj ET", "onetwo (nested)@100,700 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td /Clip BMC (hidden) Tj EMC (shown) Tj ET", "shown@100,700 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td <48 656c6C6f> Tj ET", "Hello@100,700 o0 m0 h240"},
    // The quote operators move to the next line first.
    {"BT /F1 12 Tf 14 TL 100 700 Td (one) Tj (two) ' ET", "one@100,700 o0 m0 h240|two@100,686 o0 m0 h240"},
    {"BT /F1 12 Tf 14 TL 100 700 Td (one) Tj 1 2 (two) \" ET", "one@100,700 o0 m0 h240|two@100,686 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td 20 TL T* (next) Tj ET", "next@100,680 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td 0 -30 TD (down) Tj T* (again) Tj ET",
     "down@100,670 o0 m0 h240|again@100,640 o0 m0 h240"},
    {"BT /F1 12 Tf [(Ke) -120 (rn)] TJ ET", "Kern@0,0 o0 m0 h240"},
    {"BT /F1 12 Tf 100 700 Td (a) Tj BI /W 2 /H 2 /IM true ID xx EI (b) Tj ET", "a b@100,700 o0 m0 h240"},
    {"/Span << /Alt (BT /F1 12 Tf (alt) Tj ET) >> BDC EMC BT /F1 12 Tf (x) Tj ET", "x@0,0 o0 m0 h240"},
};

std::string Describe(const IPDFPageText& text, double pageHeight)
{
    std::string out;
    const IPDFStrings& strings = *text.GetStrings();
    for (int i = 0; i < strings.Size(); ++i) {
        const auto& s = static_cast<const CPDFFileString&>(*strings.GetAt(i));
        char geometry[96];
        std::snprintf(geometry, sizeof geometry, "@%g,%g o%d m%d h%d", s.x, pageHeight - s.y, s.orientation,
                      s.GetAttributes() & 1, s.height);
        out += (out.empty() ? "" : "|") + Utf8(s.text) + geometry;
    }
    return out;
}

const std::filesystem::path& TextFiles()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("PageContent");
        std::string descriptions;
        for (size_t i = 0; i < std::size(kTextCases); ++i)
            descriptions += (i ? "," : "") + ContentPage("text" + std::to_string(i) + ".pdf", kTextCases[i].content);
        EXPECT_TRUE(MakePdfFiles(f, "[" + descriptions + "]"));
        return f;
    }();
    return folder;
}


TEST(PageContent, GivesStringsWithTheirPositionsSizesAndTurns)
{
    for (size_t i = 0; i < std::size(kTextCases); ++i) {
        CPtr<CPDFTextExtractor> extractor = OpenedReader(TextFiles() / ("text" + std::to_string(i) + ".pdf"));
        CPtr<IPDFPageText> text = extractor->GetPageText(0, false, nullptr);
        ASSERT_TRUE(text) << kTextCases[i].content;
        EXPECT_EQ(Describe(*text, 792), kTextCases[i].strings) << kTextCases[i].content;
    }
}

// The characters of the page's strings at the reader's resolution.
std::vector<CPDFAuxCharInfo> Characters(const std::string& content, double resolution)
{
    const std::filesystem::path folder = Folder("PageCharacters");
    const std::string name = std::to_string(std::hash<std::string>()(content)) + ".pdf";
    EXPECT_TRUE(MakePdfFiles(folder, "[" + ContentPage(name, content) + "]"));
    CPtr<CPDFTextExtractor> extractor = OpenedReader(folder / name, resolution);
    CPtr<IPDFAuxInfo> aux;
    CPtr<IPDFPageText> text = extractor->GetPageText(0, false, &aux);
    std::vector<CPDFAuxCharInfo> characters;
    EXPECT_TRUE(text && aux) << content;
    if (!aux)
        return characters;
    const IPDFStringsInfo& strings = *aux->GetStringsInfo();
    for (int i = 0; i < strings.Size(); ++i)
        for (int k = 0; k < strings.GetAt(i)->GetCount(); ++k) {
            CPDFAuxCharInfo c;
            strings.GetAt(i)->GetChar(k, c);
            characters.push_back(c);
        }
    return characters;
}

TEST(PageContent, MovesThePenByWidthsAdjustmentsAndScaling)
{
    // At 720 dpi a point is ten pixels. Helvetica's "A" is 667 units wide.
    struct CCase {
        const char* content;
        int advance;
    } const cases[] = {
        {"BT /F1 10 Tf 100 700 Td (AB) Tj ET", 67},
        // The adjustment of -1000 at size 10 moves ten points more.
        {"BT /F1 10 Tf 100 700 Td [(A) -1000 (B)] TJ ET", 167},
        {"BT /F1 10 Tf 2 Tc 100 700 Td (AB) Tj ET", 87},
        // Expanded text keeps its advance: half as wide again.
        {"BT /F1 10 Tf 150 Tz 100 700 Td (AB) Tj ET", 100},
        {"BT /F1 10 Tf 50 Tz 100 700 Td (AB) Tj ET", 33},
    };
    for (const CCase& c : cases) {
        const std::vector<CPDFAuxCharInfo> characters = Characters(c.content, 720);
        ASSERT_EQ(characters.size(), 2u) << c.content;
        EXPECT_EQ(characters[0].x, 1000) << c.content;
        EXPECT_EQ(characters[1].x - characters[0].x, c.advance) << c.content;
        EXPECT_EQ(characters[1].y, characters[0].y) << c.content;
    }
}

TEST(PageContent, AGlyphWithoutAWidthMarksTheFollowingCharactersUntilTheTextMoves)
{
    // F2 knows no width for "B".
    const std::vector<CPDFAuxCharInfo> characters =
        Characters("BT /F2 10 Tf 100 700 Td (ABA) Tj (A) Tj 0 -20 Td (A) Tj ET", 72);
    ASSERT_EQ(characters.size(), 5u);
    const int expected[] = {0, 0, 4, 4, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(characters[i].flags & 4, expected[i]) << i;
    // The pen stays where the glyph without a width began.
    EXPECT_EQ(characters[2].x, characters[1].x);
    EXPECT_EQ(characters[1].x - characters[0].x, 5);
}

TEST(PageContent, InvisibleTextAndInlineImagesAreMarked)
{
    const std::vector<CPDFAuxCharInfo> characters =
        Characters("BT /F1 10 Tf 3 Tr 100 700 Td (a) Tj BI /W 1 /H 1 ID x EI ET", 72);
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(characters[0].flags & 0x20, 0x20);
    EXPECT_EQ(characters[1].unit, ' ');
    EXPECT_EQ(characters[1].flags & 9, 9);
}

TEST(PageContent, UsesTheFontOfAnEarlierRunAndNeedsOne)
{
    const std::filesystem::path folder = Folder("PageContentFonts");
    const std::string resources = "/Resources << /Font << /F1 5 0 R >> >>";
    const std::string objects =
        Object(1, "<< /Type /Catalog /Pages 2 0 R >>") + "," +
        Object(2, "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 /MediaBox [0 0 612 792] >>") + "," +
        Object(3, "<< /Type /Page /Parent 2 0 R " + resources + " /Contents 4 0 R >>") + "," +
        Object(8, "<< /Type /Page /Parent 2 0 R " + resources + " /Contents 9 0 R >>") + "," +
        Stream(4, "", "BT /F1 12 Tf 72 720 Td (first) Tj ET") + "," +
        Stream(9, "", "BT 72 720 Td (second) Tj ET") + "," +
        Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    ASSERT_TRUE(MakePdfFiles(folder, "[" + File("carried.pdf", objects) + "]"));
    CPtr<CPDFTextExtractor> extractor = OpenedReader(folder / "carried.pdf");
    CPtr<IPDFPageText> first = extractor->GetPageText(0, false, nullptr);
    CPtr<IPDFPageText> second = extractor->GetPageText(1, false, nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Describe(*second, 792), "second@72,720 o0 m0 h240");
    // Opened afresh, no font has been chosen.
    extractor->Open(Path(folder / "carried.pdf"), nullptr);
    EXPECT_FALSE(extractor->GetPageText(1, false, nullptr));
    EXPECT_TRUE(CPtr<IPDFPageText>(extractor->GetPageText(0, false, nullptr)));
}

struct CSingleImageCase {
    const char* content;
    bool single;
    double width, height;
};

const CSingleImageCase kSingleImageCases[] = {
    {"q 595 0 0 842 0 0 cm /Im0 Do Q", true, 595, 842},
    {"0 g q 1 0 0 1 10 10 cm q 595 0 0 842 0 0 cm /Im0 Do Q Q", true, 595, 842},
    {"/P <</MCID 0>> BDC q 2 0 0 3 0 0 cm 300 0 0 280 0 0 cm /Im0 Do Q EMC", true, 600, 840},
    {"q 595 0 0 842 0 0 cm /Im0 Do Q BT ET", false, 0, 0},
    {"2 w q 595 0 0 842 0 0 cm /Im0 Do Q", false, 0, 0},
    {"/GS0 gs q 595 0 0 842 0 0 cm /Im0 Do Q", false, 0, 0},
    {"q -595 0 0 842 0 0 cm /Im0 Do Q", false, 0, 0},
    {"q 595 0 0 842 0 0 cm Im0 Do Q", false, 0, 0},
    {"q 595 0 0 842 0 0 cm Q Q /Im0 Do", false, 0, 0},
    {"q 1 0 0 1 0 0 cm Q", false, 0, 0},
    {"q 595 0 0 842 0 0 cm (unclosed /Im0 Do Q", false, 0, 0},
};

TEST(PageContent, FindsAPageThatOnlyPlacesOnePicture)
{
    const std::filesystem::path folder = Folder("SingleImage");
    std::string descriptions;
    for (size_t i = 0; i < std::size(kSingleImageCases); ++i)
        descriptions +=
            (i ? "," : "") + ContentPage("single" + std::to_string(i) + ".pdf", kSingleImageCases[i].content);
    ASSERT_TRUE(MakePdfFiles(folder, "[" + descriptions + "]"));
    for (size_t i = 0; i < std::size(kSingleImageCases); ++i) {
        const CSingleImageCase& c = kSingleImageCases[i];
        CPtr<CPDFTextExtractor> extractor = OpenedDocument(folder / ("single" + std::to_string(i) + ".pdf"));
        NObj::CArray<int> contents;
        extractor->PreparePage(contents, 3, false);
        CString fontName;
        double fontSize = 0;
        CPtr<CPDFPageText> scratch = new CPDFPageText;
        CPDFPageContent content(extractor, scratch, nullptr, contents, fontName, fontSize, 300);
        CString name;
        double width = 0;
        double height = 0;
        EXPECT_EQ(content.FindSingleImage(name, width, height), c.single) << c.content;
        if (c.single) {
            EXPECT_EQ(Text(name), "Im0") << c.content;
            EXPECT_DOUBLE_EQ(width, c.width) << c.content;
            EXPECT_DOUBLE_EQ(height, c.height) << c.content;
        }
        // The same answer reaches the page's record when the reader opens it.
        CPtr<CPDFTextExtractor> reader = OpenedReader(folder / ("single" + std::to_string(i) + ".pdf"));
        EXPECT_EQ(reader->GetImagePage(0).isImagePage, c.single) << c.content;
        EXPECT_EQ(reader->GetImagePage(0).imageObject, c.single ? 7 : 0) << c.content;
    }
}

} // namespace
