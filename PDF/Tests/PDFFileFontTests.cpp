// Font dictionaries: encodings by name, Differences and font programs,
// ToUnicode maps of one and two bytes, widths from the dictionary, the
// standard fonts and Type 3 matrices, and the text each string decodes to.

#include "PDFTestFiles.h"

#include "PDFFileFont.h"

#include "PDFStreamObject.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace PDFTesting;
using NObj::CArray;

namespace {

std::string CMap(const std::string& codespace, const std::string& entries)
{
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def\n"
           "1 begincodespacerange " +
           codespace + " endcodespacerange\n" + entries + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

std::string Type1Program(const std::string& encoding)
{
    return "%!PS-AdobeFont-1.0: Test 001.000\n11 dict begin\n/FontName /Test def\n/Encoding " + encoding +
           " def\ncurrentdict end\ncurrentfile eexec\n\x80\x81\x82";
}

const std::string kType1Lengths = "/Length1 100 /Length2 3 /Length3 0";

struct CFontCase {
    const char* what;
    int object;
    // The font and what it needs; object numbers from `object` on.
    std::string objects;
    std::string bytes;
    std::u16string text;
    int textFlags;
    // Of the first character.
    int itemFlags;
    int width;
    int encoding;
    int fontFlags;
};

const CFontCase kFontCases[] = {
    {"WinAnsi: 0x80 is the euro",
     10,
     Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
     "\x80",
     u"\u20AC",
     0, 0, 556, 3, 0},
    {"no encoding and no descriptor: StandardEncoding stands in",
     20,
     Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Unknown >>"),
     "A",
     u"A",
     0x0A, 2, -1, 6, 0},
    {"Differences over StandardEncoding",
     30,
     Object(30, "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /space 65 /A /B] >> >>"),
     " AB",
     u" AB",
     0, 0, 278, 6, 0},
    {"a name that is no glyph leaves the base encoding",
     40,
     Object(40, "<< /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /foo] >> >>"),
     "A\x80",
     u"A\u20AC",
     0, 0, -1, 3, 0},
    {"a code given twice keeps its first name",
     50,
     Object(50, "<< /Subtype /Type1 /Encoding << /BaseEncoding /StandardEncoding /Differences [65 /B 65 /C] >> >>"),
     "A",
     u"B",
     0, 0, -1, 0, 0},
    {"an encoding object whose Differences is a reference",
     60,
     Object(60, "<< /Subtype /Type1 /Encoding 61 0 R >>") + "," +
         Object(61, "<< /Type /Encoding /BaseEncoding /MacRomanEncoding /Differences 62 0 R >>") + "," +
         Object(62, "[65 /Euro /fi]"),
     "AB\x8A",
     u"\u20ACfi\u00E4",
     0, 0, -1, 1, 0},
    {"a ToUnicode ligature",
     70,
     Object(70, "<< /Subtype /TrueType /Encoding /WinAnsiEncoding /ToUnicode 71 0 R >>") + "," +
         Stream(71, "", CMap("<00> <FF>", "1 beginbfchar <01> <FB01> endbfchar")),
     "\x01",
     u"fi",
     0, 0, -1, 3, 4},
    {"two-byte codes, an odd last byte, a code missing from the map",
     80,
     Object(80, "<< /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H /ToUnicode 81 0 R >>") + "," +
         Stream(81, "", CMap("<0000> <FFFF>", "1 beginbfchar <0041> <0041> endbfchar")),
     std::string("\x00\x41\x42", 3),
     u"A\u4200",
     0x02, 0, -1, 6, 6},
    {"StandardEncoding without a glyph: U+FFFC",
     90,
     Object(90, "<< /Subtype /Type1 /Encoding /StandardEncoding >>"),
     "\x80",
     u"\uFFFC",
     0x12, 0, -1, 0, 0},
    {"a fallback without a glyph",
     100,
     Object(100, "<< /Subtype /Type1 >>"),
     "\x80",
     u"\uFFFC",
     0x1A, 2, -1, 6, 0},
    {"Widths from the dictionary, MissingWidth beyond them",
     110,
     Object(110, "<< /Subtype /Type1 /FirstChar 65 /LastChar 66 /Widths [500 600 700] /FontDescriptor 111 0 R >>") +
         "," + Object(111, "<< /Type /FontDescriptor /MissingWidth 250 >>"),
     "B",
     u"B",
     0x0A, 2, 600, 6, 0},
    {"MissingWidth past the cut array",
     120,
     Object(120, "<< /Subtype /Type1 /FirstChar 65 /LastChar 66 /Widths 121 0 R /FontDescriptor 122 0 R >>") +
         "," + Object(121, "[500 600 700]") + "," + Object(122, "<< /MissingWidth 250.7 >>"),
     "C",
     u"C",
     0x0A, 2, 250, 6, 0},
    {"Widths with a real number: none",
     130,
     Object(130, "<< /Subtype /Type1 /FirstChar 65 /LastChar 66 /Widths [500 1.5] >>"),
     "A",
     u"A",
     0x0A, 2, -1, 6, 0},
    {"FirstChar -1: no widths",
     140,
     Object(140, "<< /Subtype /Type1 /FirstChar -1 /LastChar 66 /Widths [500 600] >>"),
     "A",
     u"A",
     0x0A, 2, -1, 6, 0},
    {"Type 3 with a FontMatrix",
     150,
     Object(150, "<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 /LastChar 65 /Widths [500] "
                 "/Encoding << /Differences [65 /Delta] >> >>"),
     "A",
     u"\u0394",
     0, 0, 500, 6, 0},
    {"Type 3 without a FontMatrix: no widths",
     160,
     Object(160, "<< /Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [500] >>"),
     "A",
     u"A",
     0x0A, 2, -1, 6, 0},
    {"TrueType with a program and no Encoding",
     170,
     Object(170, "<< /Subtype /TrueType /BaseFont /Test /FontDescriptor 171 0 R >>") + "," +
         Object(171, "<< /Type /FontDescriptor /FontFile2 172 0 R >>") + "," + Stream(172, "/Length1 2", "tt"),
     "\x80",
     u"\u20AC",
     0x06, 0, -1, 3, 1},
    {"a Type 1 program's own encoding",
     180,
     Object(180, "<< /Subtype /Type1 /FontDescriptor 181 0 R >>") + "," +
         Object(181, "<< /FontFile 182 0 R >>") + "," +
         Stream(182, kType1Lengths,
                Type1Program("256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /Euro put\n"
                             "dup 66 /fi put\ndup 300 /A put\ndup x /B put\ndup 67 /notaglyph put\nreadonly")),
     "ABC",
     u"\u20ACfiC",
     0x0A, 0, -1, 6, 0},
    {"a Type 1 program naming a built-in encoding",
     190,
     Object(190, "<< /Subtype /Type1 /FontDescriptor 191 0 R >>") + "," +
         Object(191, "<< /FontFile 192 0 R >>") + "," +
         Stream(192, "/Length1 60 /Length2 193 0 R /Length3 0", Type1Program("StandardEncoding")) + "," +
         Object(193, "3"),
     "'",
     u"\u2019",
     0, 0, -1, 0, 0},
};

const std::filesystem::path& FontFile()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder = Folder("FileFont");
        std::string objects = BasePage();
        for (const CFontCase& c : kFontCases)
            objects += "," + c.objects;
        objects += "," + Object(200, "<< /Type /Font /BaseFont /NoSubtype >>");
        EXPECT_TRUE(MakePdfFiles(folder, "[" + File("fonts.pdf", objects) + "]"));
        return folder / "fonts.pdf";
    }();
    return file;
}

TEST(FileFont, DecodesStringsThroughItsDictionary)
{
    NObj::CPtr<CPDFTextExtractor> document = OpenedDocument(FontFile());
    for (const CFontCase& c : kFontCases) {
        SCOPED_TRACE(c.what);
        CPDFFileFont font(document, c.object);
        ASSERT_EQ(Outcome([&] { font.Load(); }), kCompleted);
        CArray<CPDFDecodedChar> items;
        int textFlags = -1;
        font.DecodeText(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()), items, textFlags,
                        false);
        std::u16string text;
        for (const CPDFDecodedChar& item : items)
            text += item.text.Ptr();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(textFlags, c.textFlags);
        ASSERT_GT(items.Size(), 0);
        EXPECT_EQ(items[0].flags, c.itemFlags);
        EXPECT_EQ(items[0].width, c.width);
        EXPECT_EQ(items[0].code, uint8_t(c.bytes[0]) << (font.GetFlags() & 2 ? 8 : 0) |
                                     (font.GetFlags() & 2 ? uint8_t(c.bytes[1]) : 0));
        EXPECT_EQ(font.GetEncoding(), c.encoding);
        EXPECT_EQ(font.GetFlags(), c.fontFlags);
    }
}

TEST(FileFont, KindsFlagsAndDamage)
{
    NObj::CPtr<CPDFTextExtractor> document = OpenedDocument(FontFile());
    const struct {
        int object;
        int kind;
    } kinds[] = {{10, 1}, {70, 4}, {80, 0}, {150, 3}, {170, 4}};
    for (const auto& k : kinds) {
        CPDFFileFont font(document, k.object);
        font.Load();
        EXPECT_EQ(font.GetKind(), k.kind) << k.object;
    }
    // An object that is not there keeps the defaults.
    CPDFFileFont missing(document, 999);
    missing.Load();
    EXPECT_EQ(missing.GetKind(), 7);
    EXPECT_EQ(missing.GetEncoding(), 6);
    CPDFFileFont noSubtype(document, 200);
    EXPECT_EQ(Outcome([&] { noSubtype.Load(); }), kInvalidPdfFile);
    // No bytes, no characters.
    CPDFFileFont font(document, 10);
    font.Load();
    CArray<CPDFDecodedChar> items;
    int flags = -1;
    font.DecodeText(nullptr, 0, items, flags, true);
    EXPECT_EQ(items.Size(), 0);
    EXPECT_EQ(flags, 0);
}

} // namespace

namespace {

// One row of pdffonts.
struct CPopplerFont {
    std::string type;
    std::string encoding;
    bool unicode = false;
    int object = 0;
};

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \n\f");
    const size_t last = text.find_last_not_of(" \n\f");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<CPopplerFont> Pdffonts(const std::filesystem::path& path)
{
    std::istringstream lines(CommandOutput("pdffonts '" + path.string() + "'"));
    std::string header, rule, line;
    std::getline(lines, header);
    std::getline(lines, rule);
    const size_t type = header.find("type"), encoding = header.find("encoding"), emb = header.find("emb"),
                 uni = header.find("uni"), object = header.find("object");
    std::vector<CPopplerFont> fonts;
    while (std::getline(lines, line) && line.size() > object) {
        CPopplerFont font;
        font.type = Trimmed(line.substr(type, encoding - type));
        font.encoding = Trimmed(line.substr(encoding, emb - encoding));
        font.unicode = Trimmed(line.substr(uni, 3)) == "yes";
        font.object = std::atoi(line.c_str() + object);
        fonts.push_back(font);
    }
    return fonts;
}

// The page's content stream, its shown strings decoded with one font.
std::string DecodedPage(CPDFTextExtractor& document, CPDFFileFont& font)
{
    int contents = 0;
    for (int object = 1; object < 64 && !contents; ++object)
        contents = FindValueReference(document, object, "Contents");
    CPDFByteBuffer content;
    CPDFStreamObject(&document, contents).GetData(content, false);
    NObj::CUnicodeString text;
    for (const std::string& s : ShownStrings(Text(content))) {
        CArray<CPDFDecodedChar> items;
        int flags = 0;
        font.DecodeText(reinterpret_cast<const uint8_t*>(s.data()), int(s.size()), items, flags, false);
        for (const CPDFDecodedChar& item : items)
            text += item.text;
    }
    return Text(text.CreateString(65001));
}

std::string FileStream(int num, const std::string& entries, const std::filesystem::path& file)
{
    return "{\"num\": " + std::to_string(num) + ", \"dict\": " + Json(entries) + ", \"file\": " + Json(file.string()) +
           ", \"filters\": [\"FlateDecode\"]}";
}

std::string TextPage(const std::string& shown, const std::string& more = "")
{
    return BasePage("/Contents 4 0 R /Resources << /Font << /F1 10 0 R >> >>") + "," +
           Stream(4, "", "BT /F1 24 Tf 72 700 Td " + shown + " Tj ET", "\"filters\": [\"FlateDecode\"]") +
           (more.empty() ? "" : "," + more);
}

// A Type 1 program's clear part, encrypted part and zeros.
std::string Type1Lengths(const std::string& program)
{
    const size_t clear = program.find("eexec") + 6;
    const size_t zeros = program.find(std::string(64, '0'), clear);
    return "/Length1 " + std::to_string(clear) + " /Length2 " + std::to_string(zeros - clear) + " /Length3 " +
           std::to_string(program.size() - zeros);
}

TEST(FileFont, AgreesWithPopplerOnFontsOfEveryKind)
{
    const std::filesystem::path folder = Folder("PopplerFonts");
    WriteFile(folder / "text.ps", "/NimbusSans-Regular findfont 24 scalefont setfont\n"
                                  "72 700 moveto (Hello, fine World!) show showpage\n");
    ASSERT_TRUE(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" +
                           (folder / "pdfwrite.pdf").string() + "' '" + (folder / "text.ps").string() + "'"));
    ASSERT_TRUE(RunCommand("/usr/bin/python3 '" PDF_TEST_TOOLS_DIR "/ExtractFontProgram.py' '" +
                           (folder / "pdfwrite.pdf").string() + "' '" + (folder / "program.cff").string() + "'"));
    const std::filesystem::path symbol = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1";
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::u16string identity = u"Hello \u017Eodis";

    const std::string files =
        "[" +
        File("standard.pdf",
             TextPage("(Hello World)",
                      Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"))) +
        "," +
        File("truetype.pdf",
             TextPage("(Hello)",
                      Object(10, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
                                 "/FirstChar 72 /LastChar 111 /Widths [" +
                                     [] {
                                         std::string w;
                                         for (int i = 72; i <= 111; ++i)
                                             w += " 600";
                                         return w;
                                     }() +
                                     "] /FontDescriptor 11 0 R /ToUnicode 13 0 R >>") +
                          "," +
                          Object(11, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 -200 1000 "
                                     "900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 "
                                     "/FontFile2 12 0 R >>") +
                          "," +
                          FileStream(12, "/Length1 " + std::to_string(std::filesystem::file_size(dejavu)), dejavu) +
                          "," +
                          Stream(13, "",
                                 CMap("<00> <FF>", "4 beginbfchar <48> <0048> <65> <0065> <6C> <006C> <6F> <006F> "
                                                   "endbfchar")))) +
        "," +
        File("identity.pdf", BasePage("/Contents 4 0 R /Resources << /Font << /F1 10 0 R >> >>") +
                                 ",{\"num\": 4, \"show\": " + JsonText(identity) +
                                 "},{\"num\": 10, \"type0_font\": 20},{\"num\": 20, \"cmap_for\": " +
                                 JsonText(identity) + "}") +
        "," +
        File("type3.pdf",
             TextPage("(ABA)",
                      Object(10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 "
                                 "0 0] /CharProcs << /square 11 0 R /bar 12 0 R >> /Encoding << /Type /Encoding "
                                 "/Differences [65 /square /bar] >> /FirstChar 65 /LastChar 66 /Widths [800 800] "
                                 "/Resources << >> >>") +
                          "," + Stream(11, "", "800 0 0 0 750 750 d1 0 0 750 750 re f") + "," +
                          Stream(12, "", "800 0 0 0 750 750 d1 0 0 100 750 re f"))) +
        "," +
        File("type1.pdf",
             TextPage("(abg)", Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /StandardSymbolsPS "
                                          "/FontDescriptor 11 0 R >>") +
                                   "," +
                                   Object(11, "<< /Type /FontDescriptor /FontName /StandardSymbolsPS /Flags 4 "
                                              "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                              "/CapHeight 700 /StemV 80 /FontFile 12 0 R >>") +
                                   "," + FileStream(12, Type1Lengths(ReadFile(symbol)), symbol))) +
        "," +
        File("type1c.pdf",
             TextPage("(Hello, fine World!)",
                      Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor 11 0 R "
                                 ">>") +
                          "," +
                          Object(11, "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [0 "
                                     "-200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV "
                                     "80 /FontFile3 12 0 R >>") +
                          "," + FileStream(12, "/Subtype /Type1C", folder / "program.cff"))) +
        "]";
    ASSERT_TRUE(MakePdfFiles(folder, files));

    const char* const encodings[] = {"Standard", "MacRoman", "MacExpert", "WinAnsi", "PDFDoc"};
    for (const char* name :
         {"standard.pdf", "truetype.pdf", "identity.pdf", "type3.pdf", "type1.pdf", "type1c.pdf", "pdfwrite.pdf"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder / name;
        const std::vector<CPopplerFont> poppler = Pdffonts(path);
        ASSERT_EQ(poppler.size(), 1u);
        NObj::CPtr<CPDFTextExtractor> document = OpenedDocument(path);
        CPDFFileFont font(document, poppler[0].object);
        ASSERT_EQ(Outcome([&] { font.Load(); }), kCompleted);
        const std::string& type = poppler[0].type;
        switch (font.GetKind()) {
        case 0:
            EXPECT_EQ(type.rfind("CID ", 0), 0u) << type;
            break;
        case 1:
            EXPECT_TRUE(type == "Type 1" || type == "Type 1C") << type;
            break;
        case 3:
            EXPECT_EQ(type, "Type 3");
            break;
        case 4:
            EXPECT_EQ(type, "TrueType");
            break;
        default:
            ADD_FAILURE() << "kind " << font.GetKind() << " for " << type;
        }
        if (font.GetEncoding() < 5)
            EXPECT_EQ(poppler[0].encoding, encodings[font.GetEncoding()]);
        else
            EXPECT_TRUE(poppler[0].encoding == "Builtin" || poppler[0].encoding == "Custom" ||
                        poppler[0].encoding == "Identity-H")
                << poppler[0].encoding << " for " << font.GetEncoding();
        EXPECT_EQ((font.GetFlags() & 4) != 0, poppler[0].unicode);
        EXPECT_EQ(DecodedPage(*document, font), Trimmed(CommandOutput("pdftotext -raw -enc UTF-8 '" + path.string() +
                                                                      "' -")));
    }
}

} // namespace
