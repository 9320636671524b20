// ToUnicode CMaps: the entries of bfchar and bfrange sections, the length of
// codes, and the CMaps that Ghostscript's pdfwrite and our generator's
// Identity-H fonts carry, checked against the text they show.

#include "PDFTestFiles.h"

#include "PDFStreamObject.h"
#include "PDFTextExtractor.h"
#include "PDFToUnicodeCMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace PDFTesting;
using NObj::CString;

namespace {

std::string Program(const std::string& sections)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n" +
           sections + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

constexpr int kStructure = -2;

struct CCMapCase {
    const char* what;
    std::string program;
    bool twoBytes;
    std::vector<std::pair<int, std::u16string>> lookups;
    int outcome = 0;
    bool hasMap = true;
};

const CCMapCase kCMapCases[] = {
    {"one-byte codes", Program("1 beginbfchar\n<20> <0020>\nendbfchar\n"), false, {{0x20, u" "}, {0x21, u""}}},
    {"two units for one code", Program("1 beginbfchar\n<0003> <00660069>\nendbfchar\n"), true, {{3, u"fi"}}},
    {"an empty destination", Program("1 beginbfchar\n<01> <0000>\nendbfchar\n"), false, {{1, u""}}},
    {"a surrogate pair", Program("1 beginbfchar\n<41> <D835DC00>\nendbfchar\n"), false, {{0x41, u"\U0001D400"}}},
    {"a range of single units", Program("1 beginbfrange\n<0020> <0022> <0041>\nendbfrange\n"), true,
     {{0x20, u"A"}, {0x21, u"B"}, {0x22, u"C"}, {0x23, u""}}},
    {"a range of destinations", Program("1 beginbfrange\n<0010> <0011> [<0048> <00480049>]\nendbfrange\n"), true,
     {{0x10, u"H"}, {0x11, u"HI"}}},
    {"a code mapped twice keeps its first text", Program("2 beginbfchar\n<05> <0041>\n<05> <0042>\nendbfchar\n"),
     false, {{5, u"A"}}},
    {"two entries on one line", Program("2 beginbfchar\n<01> <0041> <02> <0042>\nendbfchar\n"), false,
     {{1, u"A"}, {2, u"B"}}},
    {"an entry across lines", Program("1 beginbfchar\n<01>\n<0041>\nendbfchar\n"), false, {{1, u"A"}}},
    {"entries without blanks, as Ghostscript writes them", Program("2 beginbfrange\n<20><20><0020>\n<44><45><0044>\n"
                                                                   "endbfrange\n"),
     false, {{0x20, u" "}, {0x44, u"D"}, {0x45, u"E"}}},
    {"a ligature range counts its last unit", Program("1 beginbfrange\n<0001> <0002> <00660069>\nendbfrange\n"), true,
     {{1, u"fi"}, {2, u"fj"}}},
    {"a surrogate range counts its low unit", Program("1 beginbfrange\n<0001> <0003> <D835DC00>\nendbfrange\n"), true,
     {{1, u"\U0001D400"}, {3, u"\U0001D402"}}},
    {"a range that runs backwards adds nothing", Program("1 beginbfrange\n<05> <03> <0041>\nendbfrange\n"), false,
     {{3, u""}, {5, u""}}, 0, false},
    {"a malformed entry ends only its section",
     Program("2 beginbfchar\n<01> <0041>\n<010203> <0042>\nendbfchar\n1 beginbfchar\n<03> <0043>\nendbfchar\n"),
     false, {{1, u"A"}, {3, u"C"}}},
    {"a codespace alone maps nothing",
     Program("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"), true, {{0x41, u""}}, 0, false},
    {"a one-byte codespace alone", Program("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"), false, {}, 0,
     false},
    {"a zero unit inside a longer destination", Program("1 beginbfchar\n<01> <00410000>\nendbfchar\n"), false, {},
     kStructure},
    {"no begincmap", "1 beginbfchar\n<01> <0041>\nendbfchar\nendcmap\n", false, {}, kStructure},
};

void PrintTo(const CCMapCase& c, std::ostream* os)
{
    *os << c.what;
}

const std::filesystem::path& CMapFiles()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("CMaps");
        std::string objects = BasePage();
        int num = 10;
        for (const CCMapCase& c : kCMapCases)
            objects += "," + Stream(num++, "", c.program, "\"filters\": [\"FlateDecode\"]");
        EXPECT_TRUE(MakePdfFiles(f, "[" + File("cmaps.pdf", objects) + "]"));
        return f;
    }();
    return folder;
}

class ToUnicodeCMaps : public ::testing::TestWithParam<CCMapCase> {};

TEST_P(ToUnicodeCMaps, MapCodesToText)
{
    const CCMapCase& c = GetParam();
    int num = 10;
    while (kCMapCases[num - 10].what != c.what)
        ++num;
    NObj::CPtr<CPDFTextExtractor> extractor = OpenedDocument(CMapFiles() / "cmaps.pdf");
    CPDFToUnicodeCMap cmap(extractor, num);
    bool twoBytes = false;
    const int outcome = Outcome([&] { twoBytes = cmap.Parse(); });
    if (c.outcome == kStructure) {
        EXPECT_EQ(outcome, kInternalError) << OutcomeName(outcome);
        return;
    }
    ASSERT_EQ(outcome, kCompleted) << OutcomeName(outcome);
    EXPECT_EQ(twoBytes, c.twoBytes);
    EXPECT_EQ(cmap.HasMap(), c.hasMap);
    for (const auto& [code, text] : c.lookups)
        EXPECT_EQ(NObj::Testing::Text(cmap.Lookup(code)), text) << "code " << code;
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, ToUnicodeCMaps, ::testing::ValuesIn(kCMapCases));

TEST(ToUnicodeCMap, AnEmptyStreamMapsNothing)
{
    NObj::CPtr<CPDFTextExtractor> extractor = OpenedDocument(CMapFiles() / "cmaps.pdf");
    CPDFToUnicodeCMap cmap(extractor, 99);
    EXPECT_FALSE(cmap.Parse());
    EXPECT_FALSE(cmap.HasMap());
}

// The text the CMap gives for every code the content shows.
std::u16string MappedText(const CPDFToUnicodeCMap& cmap, const std::vector<std::string>& strings, int bytesPerCode,
                          int& unmapped)
{
    std::u16string text;
    unmapped = 0;
    for (const std::string& s : strings)
        for (size_t k = 0; k + bytesPerCode <= s.size(); k += bytesPerCode) {
            int code = static_cast<unsigned char>(s[k]);
            if (bytesPerCode == 2)
                code = code * 256 + static_cast<unsigned char>(s[k + 1]);
            const std::u16string piece = NObj::Testing::Text(cmap.Lookup(code));
            unmapped += piece.empty();
            text += piece;
        }
    return text;
}

TEST(ToUnicodeCMap, MapsEveryCodeOfTextThatGhostscriptWrote)
{
    const std::filesystem::path folder = Folder("Ghostscript");
    WriteFile(folder / "text.ps", "%!PS\n/DejaVuSans findfont 20 scalefont setfont\n"
                                  "72 700 moveto (Hello PDF world) show\n"
                                  "72 670 moveto (Quick brown fox, 1234!) show\nshowpage\n");
    ASSERT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + (folder / "gs.pdf").string() +
                    "' '" + (folder / "text.ps").string() + "'"));
    NObj::CPtr<CPDFTextExtractor> extractor = OpenedDocument(folder / "gs.pdf");
    int cmapObject = 0;
    int contents = 0;
    for (int object = 1; object < 64; ++object) {
        if (!cmapObject)
            cmapObject = FindValueReference(*extractor, object, "ToUnicode");
        if (!contents)
            contents = FindValueReference(*extractor, object, "Contents");
    }
    ASSERT_GT(cmapObject, 0);
    ASSERT_GT(contents, 0);
    CPDFToUnicodeCMap cmap(extractor, cmapObject);
    EXPECT_FALSE(cmap.Parse());
    CPDFByteBuffer content;
    CPDFStreamObject(extractor, contents).GetData(content, false);
    int unmapped = 0;
    EXPECT_EQ(MappedText(cmap, ShownStrings(Text(content)), 1, unmapped), u"Hello PDF worldQuick brown fox, 1234!");
    EXPECT_EQ(unmapped, 0);
}

TEST(ToUnicodeCMap, MapsEveryCodeOfIdentityHTextOfTheGenerator)
{
    const std::u16string text = u"Hello fifj office\nABCDEFG \U0001D400\U0001D401\U0001D402 \u017E\u016Bvis\n"
                                u"\u0105\u010D\u0119\u0117\u012F\u0161\u0173 0123456789";
    std::u16string shown;
    for (char16_t unit : text)
        if (unit != u'\n')
            shown += unit;
    const std::string common = "\"ligatures\": [\"fi\", \"fj\"]";
    const std::filesystem::path folder = Folder("IdentityH");
    std::string files;
    for (const char* style : {"lines", "packed", "ranges"}) {
        const std::string objects =
            BasePage("/Contents 4 0 R /Resources << /Font << /F1 10 0 R >> >>") + ",{\"num\": 4, \"show\": " +
            JsonText(text) + ", " + common + ", \"filters\": [\"FlateDecode\"]},{\"num\": 10, \"type0_font\": 20}," +
            "{\"num\": 20, \"cmap_for\": " + JsonText(text) + ", " + common + ", \"style\": \"" + style +
            "\", \"filters\": [\"FlateDecode\"]}";
        files += (files.empty() ? "" : ",") + File(std::string(style) + ".pdf", objects);
    }
    ASSERT_TRUE(MakePdfFiles(folder, "[" + files + "]"));
    for (const char* style : {"lines", "packed", "ranges"}) {
        const std::filesystem::path path = folder / (std::string(style) + ".pdf");
        ASSERT_TRUE(QpdfAccepts(path)) << style;
        // Poppler reads the same text through the same CMap.
        std::string poppler = CommandOutput("pdftotext -enc UTF-8 '" + path.string() + "' -");
        while (!poppler.empty() && (poppler.back() == '\n' || poppler.back() == '\f'))
            poppler.pop_back();
        EXPECT_EQ(poppler, Text(NObj::CUnicodeString(text.c_str()).CreateString(65001))) << style;
        NObj::CPtr<CPDFTextExtractor> extractor = OpenedDocument(path);
        CPDFToUnicodeCMap cmap(extractor, 20);
        EXPECT_TRUE(cmap.Parse()) << style;
        CPDFByteBuffer content;
        CPDFStreamObject(extractor, 4).GetData(content, false);
        int unmapped = 0;
        EXPECT_EQ(MappedText(cmap, ShownStrings(Text(content)), 2, unmapped), shown) << style;
        EXPECT_EQ(unmapped, 0) << style;
    }
}

} // namespace
