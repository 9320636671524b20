// Code pages: the table and its look-ups, the decode and exact tables against
// the system's converters (Python's codecs, glibc's iconv), the encoders, the enumeration of a page's
// characters and the derived letter sets.

#include "CodePageDerived.h"
#include "CodePageTables.h"
#include "GlyphbaseTestSupport.h"
#include "LetterSet.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

int Page(const char* name)
{
    return Glyphbase::GetCodePage(name);
}

// The character at the start of bytes and how many bytes it took.
std::pair<char16_t, int> Decode(const std::string& bytes, int page)
{
    const char* cursor = bytes.data();
    const char16_t u = Glyphbase::CharNextW(cursor, page, bytes.data() + bytes.size());
    return {u, static_cast<int>(cursor - bytes.data())};
}

std::string Byte(int b)
{
    return std::string(1, static_cast<char>(b));
}

std::string Encode(const std::u16string& text, int page, bool inexact = false)
{
    NObj::CString out;
    if (inexact)
        out = Glyphbase::TranslateUnicodeToCharsInexact(text.data(), static_cast<int>(text.size()), page);
    else
        Glyphbase::TranslateUnicodeToChars(text.data(), out, static_cast<int>(text.size()), 0, page);
    return std::string(out.Ptr(), out.Length());
}

class CodePageEdges : public NamedChecks {};

TEST_P(CodePageEdges, Hold)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, CodePageEdges, ::testing::Values(
    CNamedCheck{"names",
              [] {
                  EXPECT_EQ(Page("Latin"), 1);
                  EXPECT_EQ(Page("Roman_Macintosh"), 25);
                  EXPECT_EQ(Page("Digits"), 54);
                  ExpectInternalError(u"Glyphbase", [] { Page("latin"); });
                  EXPECT_FALSE(Glyphbase::IsValidCodePageName("latin"));
                  EXPECT_FALSE(Glyphbase::IsValidCodePageName("Chinese_Simpl_GB"));
                  EXPECT_TRUE(Glyphbase::IsValidMultibyteCodePageName("Chinese_Simpl_GB"));
                  EXPECT_FALSE(Glyphbase::IsValidMultibyteCodePageName(nullptr));
                  EXPECT_STREQ(Glyphbase::GetCodePageName(10), "Turkish_IBM");
                  EXPECT_EQ(NObj::Testing::Text(Glyphbase::GetExternalCodePageName(10)), u"MSG_TURKISH_MSDOS");
                  EXPECT_EQ(Glyphbase::LettersNamesCodePage, 2);
              }},
    CNamedCheck{"valid pages",
              [] {
                  for (int page : {0, 15, 44, 55, -1})
                      EXPECT_FALSE(Glyphbase::IsValidCodePage(page)) << page;
                  EXPECT_TRUE(Glyphbase::IsValidMultibyteCodePage(44));
                  EXPECT_FALSE(Glyphbase::IsValidMultibyteCodePage(15));
                  int single = 0, named = 0;
                  for (int page = 0; page < Glyphbase::GetCodePageCount(); ++page) {
                      single += Glyphbase::IsValidCodePage(page);
                      named += Glyphbase::IsValidMultibyteCodePage(page);
                  }
                  EXPECT_EQ(single, 44);
                  EXPECT_EQ(named, 53);
                  ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetCodePageName(15); });
                  ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetDefaultCharSetCode(55); });
              }},
    CNamedCheck{"Windows numbers",
              [] {
                  EXPECT_EQ(Glyphbase::GetCodePageFromAnsiID(1252), 1);
                  EXPECT_EQ(Glyphbase::GetCodePageFromAnsiID(10082), 32);
                  ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetCodePageFromAnsiID(65001); });
                  EXPECT_EQ(Glyphbase::GetCodePageAnsiID(23), 0u);
                  EXPECT_EQ(Glyphbase::GetCodePageAnsiID(44), 936u);
                  EXPECT_TRUE(Glyphbase::IsValidCodePageAnsiID(437));
                  EXPECT_FALSE(Glyphbase::IsValidCodePageAnsiID(936));
                  EXPECT_TRUE(Glyphbase::IsValidMultibyteCodePageAnsiID(936));
                  EXPECT_FALSE(Glyphbase::IsValidMultibyteCodePageAnsiID(0));
                  int numbered = 0;
                  for (int page = 1; page < 55; ++page)
                      numbered += Glyphbase::IsValidMultibyteCodePage(page) && Glyphbase::GetCodePageAnsiID(page) != 0;
                  EXPECT_EQ(numbered, 44);
              }},
    CNamedCheck{"record fields and types",
              [] {
                  EXPECT_EQ(Glyphbase::GetDefaultCharSetCode(50), 1);
                  EXPECT_EQ(Glyphbase::GetDefaultCharSetCode(2), 204);
                  EXPECT_EQ(Glyphbase::GetDefaultCharFromCodePage(44), '?');
                  EXPECT_TRUE(Glyphbase::IsCodePageOfType(33, CPT_Windows));
                  EXPECT_TRUE(Glyphbase::IsCodePageOfType(33, CPT_ISO));
                  EXPECT_FALSE(Glyphbase::IsCodePageOfType(33, CPT_MSDOS));
                  EXPECT_TRUE(Glyphbase::IsCodePageOfType(44, CPT_MSDOS));
                  EXPECT_TRUE(Glyphbase::IsCodePageOfType(54, CPT_Other));
                  ExpectInternalError(u"Glyphbase", [] { Glyphbase::IsCodePageOfType(1, static_cast<CodePageType>(5)); });
                  ExpectInternalError(u"Glyphbase", [] { Glyphbase::IsCodePageOfType(15, CPT_Windows); });
              }},
    CNamedCheck{"Latin in both directions",
              [] {
                  EXPECT_EQ(Decode(Byte(0x80), 1).first, 0x20AC);
                  EXPECT_EQ(Decode(Byte(0x81), 1).first, 0x0081);
                  EXPECT_EQ(Encode(u"\u20AC", 1), Byte(0x80));
                  NObj::CString out;
                  EXPECT_FALSE(Glyphbase::TranslateUnicodeToChars(u"\u0100", out, 1, 0, 1));
                  EXPECT_EQ(Encode(u"\u0100\u0141\u0131\u0110\u0393\u0410", 1, true), "ALi\xD0G?");
              }},
    CNamedCheck{"the Icelandic letters and signs of Apple's Icelandic page",
              [] {
                  const int page = Page("Icelandic_Macintosh");
                  struct CByte {
                      int byte;
                      char16_t u;
                  };
                  for (const CByte& c : {CByte{0xA0, 0x00DD}, CByte{0xDC, 0x00D0}, CByte{0xDD, 0x00F0},
                                         CByte{0xDE, 0x00DE}, CByte{0xE0, 0x00FD}, CByte{0xD0, 0x2013},
                                         CByte{0xD1, 0x2014}, CByte{0xF6, 0x02C6}, CByte{0xF7, 0x02DC}})
                      EXPECT_EQ(Decode(Byte(c.byte), page).first, c.u) << std::hex << c.byte;
              }},
    CNamedCheck{"a double-byte page",
              [] {
                  const int gb = Page("Chinese_Simpl_GB");
                  const auto [u, used] = Decode("\xB0\xA1", gb);
                  EXPECT_NE(u, 0);
                  EXPECT_EQ(used, 2);
                  EXPECT_EQ(Decode("\xB0", gb), std::make_pair(char16_t(u'?'), 1));
                  const char text[] = "\xB0";
                  const char* cursor = text;
                  EXPECT_EQ(Glyphbase::CharNextW(cursor, gb, nullptr), u'?');
                  EXPECT_EQ(cursor, text + 1);
                  // A 0 byte after a lead byte within the length: the lead byte alone.
                  EXPECT_EQ(Decode(std::string("\xB0\0", 2), gb), std::make_pair(char16_t(u'?'), 1));
                  char room[2];
                  const char16_t pair = u;
                  EXPECT_FALSE(Glyphbase::TranslateUnicodeToChars(&pair, room, 1, 1));
                  EXPECT_EQ(room[0], '?');
                  EXPECT_EQ(Encode(std::u16string(1, u), gb), "\xB0\xA1");
              }},
    CNamedCheck{"no room for two bytes",
              [] {
                  const GlyphbaseTables::CCodePageInfo& gb = GlyphbaseTables::CodePageInfo[Page("Chinese_Simpl_GB")];
                  char room[2] = {'x', 'x'};
                  EXPECT_EQ(gb.unicodeToChar(0x554A, room, room + 1), 0);
                  EXPECT_EQ(gb.unicodeToNearestChar(0x554A, room, room + 1), 0);
                  EXPECT_EQ(gb.unicodeToChar(0x554A, room, room), 0);
                  EXPECT_EQ(room[0], 'x');
                  EXPECT_EQ(gb.unicodeToChar(0x554A, room, room + 2), 2);
                  EXPECT_EQ(std::string(room, 2), "\xB0\xA1");
                  EXPECT_EQ(gb.unicodeToChar(u'A', room, room + 1), 1);
              }},
    CNamedCheck{"the enumeration's ends",
              [] {
                  char buffer[3] = {0, 0, 0};
                  Glyphbase::NextCodePageChar(buffer, 1);
                  EXPECT_EQ(buffer[0], 0x01);
                  buffer[0] = '\xFF';
                  Glyphbase::NextCodePageChar(buffer, 1);
                  EXPECT_EQ(buffer[0], 0);
                  ExpectInternalError(u"Glyphbase", [&] { Glyphbase::NextCodePageChar(buffer, 15); });
              }},
    CNamedCheck{"derived letter sets",
              [] {
                  EXPECT_TRUE(Glyphbase::GetLetterSetFromCodePage(1).Has(Glyphbase::GetLetterFromUnicode(0x20AC)));
                  EXPECT_FALSE(Glyphbase::GetLetterSetFromCodePage(1).Has(Glyphbase::GetLetterFromUnicode(0x0410)));
                  EXPECT_TRUE(Glyphbase::GetLetterSetFromCodePage(2).Has(Glyphbase::GetLetterFromUnicode(0x0410)));
                  ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLetterSetFromCodePage(44); });
                  ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLetterSetFromCodePage(15); });
                  // A double-byte page has a record, but no letters in it.
                  GlyphbaseTables::BuildCodePageDerivedInfo();
                  EXPECT_EQ(GlyphbaseTables::CodePageDerivedInfo[44].letters.LettersCount(), 0);
                  EXPECT_EQ(GlyphbaseTables::CodePageDerivedInfo[1].letters.LettersCount(), 255);
              }}));

// Where a page is not what the system's converter makes of it: every byte
// 0x00 to 0x7F is ASCII; what is no character (a lead byte alone, a pair the
// page lacks, one byte at a time) is "?" where the converter says U+FFFD;
// the end-user areas of the Windows double-byte pages are private use where
// the converter has nothing; and these bytes.
constexpr int kSame = -1;
constexpr int kQuestion = 0x3F;

struct CDifference {
    const char* page;
    int first;
    int last;
    int value; // kSame: the byte's own value
};

const CDifference kDifferences[] = {
    {"Latin", 0x81, 0x81, kSame}, {"Latin", 0x8D, 0x8D, kSame}, {"Latin", 0x8F, 0x90, kSame},
    {"Latin", 0x9D, 0x9D, kSame}, {"Cyrillic", 0x98, 0x98, kSame}, {"EasternEuropean", 0x81, 0x81, kSame},
    {"EasternEuropean", 0x83, 0x83, kSame}, {"EasternEuropean", 0x88, 0x88, kSame},
    {"EasternEuropean", 0x90, 0x90, kSame}, {"EasternEuropean", 0x98, 0x98, kSame}, {"Greek", 0x81, 0x81, kSame},
    {"Greek", 0x88, 0x88, kSame}, {"Greek", 0x8A, 0x8A, kSame}, {"Greek", 0x8C, 0x90, kSame},
    {"Greek", 0x98, 0x98, kSame}, {"Greek", 0x9A, 0x9A, kSame}, {"Greek", 0x9C, 0x9F, kSame},
    {"Turkish", 0x81, 0x81, kSame}, {"Turkish", 0x8D, 0x90, kSame}, {"Turkish", 0x9D, 0x9E, kSame},
    {"Hebrew", 0x81, 0x81, kSame}, {"Hebrew", 0x8A, 0x8A, kSame}, {"Hebrew", 0x8C, 0x90, kSame},
    {"Hebrew", 0x9A, 0x9A, kSame}, {"Hebrew", 0x9C, 0x9F, kSame}, {"Baltic", 0x81, 0x81, kSame},
    {"Baltic", 0x83, 0x83, kSame}, {"Baltic", 0x88, 0x88, kSame}, {"Baltic", 0x8A, 0x8A, kSame},
    {"Baltic", 0x8C, 0x8C, kSame}, {"Baltic", 0x90, 0x90, kSame}, {"Baltic", 0x98, 0x98, kSame},
    {"Baltic", 0x9A, 0x9A, kSame}, {"Baltic", 0x9C, 0x9C, kSame}, {"Baltic", 0x9F, 0x9F, kSame},
    {"Greek_869", 0x80, 0x85, kSame}, {"Greek_869", 0x87, 0x87, kSame}, {"Greek_869", 0x93, 0x94, kSame},
    {"Baltic", 0xA1, 0xA1, kQuestion}, {"Baltic", 0xA5, 0xA5, kQuestion}, {"Greek", 0xAA, 0xAA, kQuestion},
    {"Greek", 0xD2, 0xD2, kQuestion}, {"Greek", 0xFF, 0xFF, kQuestion}, {"Hebrew", 0xD9, 0xDF, kQuestion},
    {"Hebrew", 0xFB, 0xFC, kQuestion}, {"Hebrew", 0xFF, 0xFF, kQuestion}, {"Hebrew", 0xCA, 0xCA, 0x05BA},
    {"Turkish_IBM", 0xD5, 0xD5, kQuestion}, {"Turkish_IBM", 0xE7, 0xE7, kQuestion},
    {"Turkish_IBM", 0xF2, 0xF2, kQuestion}, {"Turkish_ISO", 0xA5, 0xA5, kQuestion},
    {"Turkish_ISO", 0xAE, 0xAE, kQuestion}, {"Turkish_ISO", 0xBE, 0xBE, kQuestion},
    {"Turkish_ISO", 0xC3, 0xC3, kQuestion}, {"Turkish_ISO", 0xD0, 0xD0, kQuestion},
    {"Turkish_ISO", 0xE3, 0xE3, kQuestion}, {"Turkish_ISO", 0xF0, 0xF0, kQuestion},
    {"Greek_ISO", 0xA1, 0xA1, 0x02BD}, {"Greek_ISO", 0xA2, 0xA2, 0x02BC}, {"Greek_ISO", 0xA4, 0xA5, kQuestion},
    {"Greek_ISO", 0xAA, 0xAA, kQuestion}, {"Greek_ISO", 0xAE, 0xAE, kQuestion}, {"Greek_ISO", 0xD2, 0xD2, kQuestion},
    {"Greek_ISO", 0xFF, 0xFF, kQuestion}, {"Hebrew_ISO", 0xAF, 0xAF, 0x203E}, {"Hebrew_ISO", 0xA1, 0xA1, kQuestion},
    {"Hebrew_ISO", 0xBF, 0xDE, kQuestion}, {"Hebrew_ISO", 0xFB, 0xFF, kQuestion},
    {"Roman_Macintosh", 0xBD, 0xBD, 0x2126}, {"Roman_Macintosh", 0xF0, 0xF0, kQuestion},
    {"Icelandic_Macintosh", 0xBD, 0xBD, 0x2126}, {"Icelandic_Macintosh", 0xDB, 0xDB, 0x00A4},
    {"Icelandic_Macintosh", 0xF0, 0xF0, kQuestion}, {"Turkish_Macintosh", 0xBD, 0xBD, 0x2126},
    {"Turkish_Macintosh", 0xF0, 0xF0, kQuestion}, {"Turkish_Macintosh", 0xF5, 0xF5, kQuestion},
    {"Croatian_Macintosh", 0xBD, 0xBD, 0x2126}, {"Croatian_Macintosh", 0xD8, 0xD8, kQuestion},
    {"Croatian_Macintosh", 0xDB, 0xDB, 0x00A4}, {"Greek_Macintosh", 0x9C, 0x9C, 0x00AD},
    {"Greek_Macintosh", 0xAF, 0xAF, 0x0387}, {"Greek_Macintosh", 0xFF, 0xFF, kQuestion},
    {"Cyrillic_Macintosh", 0xA2, 0xA2, 0x00A2}, {"Cyrillic_Macintosh", 0xB6, 0xB6, 0x2202},
    {"Cyrillic_Macintosh", 0xFF, 0xFF, 0x00A4}, {"Ukrainian_Macintosh", 0xFF, 0xFF, 0x00A4},
    {"Chinese_Simpl_GB", 0x80, 0x80, 0x20AC}, {"Ukrainian_Macintosh", 0xFF, 0xFF, 0x00A4},
};

struct CReferencePage {
    const char* page;
    const char* kind; // "python" or "iconv"
    const char* converter;
    const char* leadBytes; // "81-9F,E0-FC"
};

void PrintTo(const CReferencePage& c, std::ostream* os)
{
    *os << c.page;
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The converter's lines, CodecReference.py's "d" and "e" lines.
struct CReference {
    std::vector<std::pair<std::string, std::u16string>> decoded;
    std::vector<std::pair<char16_t, std::string>> encoded;
};

CReference ReadReference(const CReferencePage& c)
{
    CReference reference;
    const std::string command = std::string("/usr/bin/python3 '" GLYPHBASE_TESTS_DIR "/CodecReference.py' ") + c.kind +
                                " " + c.converter + " " + c.leadBytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "python3 did not start";
        return reference;
    }
    char kind = 0;
    char first[512], second[512];
    while (std::fscanf(pipe, " %c %511s %511s", &kind, first, second) == 3) {
        if (kind == 'd') {
            const std::vector<uint8_t> bytes = FromHex(first);
            std::u16string units;
            for (const char* p = second; *p; p += *(p + 4) == ',' ? 5 : 4)
                units += static_cast<char16_t>(std::stoi(std::string(p, 4), nullptr, 16));
            reference.decoded.emplace_back(std::string(bytes.begin(), bytes.end()), units);
        } else {
            const std::vector<uint8_t> bytes = FromHex(second);
            reference.encoded.emplace_back(static_cast<char16_t>(std::stoi(first, nullptr, 16)),
                                           std::string(bytes.begin(), bytes.end()));
        }
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return reference;
}

std::u16string DecodeAll(const std::string& bytes, int page)
{
    const NObj::CUnicodeString text = Glyphbase::TranslateToUnicode(bytes.data(), static_cast<int>(bytes.size()), page);
    return std::u16string(text.Ptr(), static_cast<size_t>(text.Length()));
}

class ReferencePages : public ::testing::TestWithParam<CReferencePage> {};

TEST_P(ReferencePages, DecodeAndEncodeAsTheSystemsConverterButWhereListed)
{
    const CReferencePage& c = GetParam();
    const int page = Page(c.page);
    const CReference reference = ReadReference(c);
    ASSERT_GT(reference.decoded.size(), 255u);
    // A byte alone as the page has it, from the converter's unit.
    auto single = [&](int b, char16_t converted) {
        char16_t u = converted == 0xFFFD ? u'?' : converted;
        if (b < 0x80)
            u = static_cast<char16_t>(b);
        for (const CDifference& d : kDifferences)
            if (std::string(d.page) == c.page && b >= d.first && b <= d.last)
                u = static_cast<char16_t>(d.value == kSame ? b : d.value);
        return u;
    };
    int endUser = 0;
    for (const auto& [bytes, converted] : reference.decoded) {
        const int first = static_cast<unsigned char>(bytes[0]);
        std::u16string expected = converted;
        if (bytes.size() == 1)
            expected = std::u16string(1, single(first, converted[0]));
        // A pair that is no character: its lead byte alone, then its trail byte.
        else if (converted.size() == 2 && converted[0] == 0xFFFD)
            expected = std::u16string(1, u'?') + single(static_cast<unsigned char>(bytes[1]), converted[1]);
        const std::u16string got = DecodeAll(bytes, page);
        if (bytes.size() == 2 && converted.size() == 2 && converted[0] == 0xFFFD && got.size() == 1 &&
            got[0] >= 0xE000 && got[0] <= 0xF8FF) {
            ++endUser;
            continue;
        }
        EXPECT_EQ(got, expected) << c.page << " " << std::hex << first
                                 << (bytes.size() == 2 ? " " + std::to_string(static_cast<unsigned char>(bytes[1])) : "");
    }
    // Where the page decodes the converter's bytes of a character to it, the
    // page writes the converter's bytes: the same of several, U+0000 too.
    int checked = 0;
    for (const auto& [u, bytes] : reference.encoded) {
        if (DecodeAll(bytes, page) != std::u16string(1, u))
            continue;
        ++checked;
        EXPECT_EQ(Encode(std::u16string(1, u), page), bytes) << c.page << " U+" << std::hex << int(u);
    }
    EXPECT_GT(checked, 127) << c.page;
    RecordProperty("end-user codes", endUser);
}

const char* const kEastAsianLeads = "81-FE";
const char* const kShiftJisLeads = "81-9F,E0-FC";

INSTANTIATE_TEST_SUITE_P(Table, ReferencePages, ::testing::Values(
    CReferencePage{"Latin", "python", "cp1252", ""}, CReferencePage{"Cyrillic", "python", "cp1251", ""},
    CReferencePage{"EasternEuropean", "python", "cp1250", ""}, CReferencePage{"Baltic", "python", "cp1257", ""},
    CReferencePage{"Turkish", "python", "cp1254", ""}, CReferencePage{"US_MSDOS", "python", "cp437", ""},
    CReferencePage{"LatinI_MSDOS", "python", "cp850", ""}, CReferencePage{"Russian_MSDOS", "python", "cp866", ""},
    CReferencePage{"Baltic_MSDOS", "python", "cp775", ""}, CReferencePage{"Turkish_IBM", "python", "cp857", ""},
    CReferencePage{"Slavic_MSDOS", "python", "cp852", ""}, CReferencePage{"Greek", "python", "cp1253", ""},
    CReferencePage{"Greek_737", "python", "cp737", ""}, CReferencePage{"Greek_869", "python", "cp869", ""},
    CReferencePage{"Latin_ISO", "python", "latin_1", ""},
    CReferencePage{"EasternEuropean_ISO", "python", "iso8859_2", ""},
    CReferencePage{"Turkish_ISO", "python", "iso8859_3", ""}, CReferencePage{"Baltic_ISO", "python", "iso8859_4", ""},
    CReferencePage{"Cyrillic_ISO", "python", "iso8859_5", ""}, CReferencePage{"Greek_ISO", "python", "iso8859_7", ""},
    CReferencePage{"KOI8", "python", "koi8_r", ""}, CReferencePage{"Roman_Macintosh", "python", "mac_roman", ""},
    CReferencePage{"Greek_Macintosh", "python", "mac_greek", ""},
    CReferencePage{"Cyrillic_Macintosh", "python", "mac_cyrillic", ""},
    CReferencePage{"Ukrainian_Macintosh", "python", "mac_cyrillic", ""},
    CReferencePage{"Latin2_Macintosh", "python", "mac_latin2", ""},
    CReferencePage{"Icelandic_Macintosh", "python", "mac_iceland", ""},
    CReferencePage{"Turkish_Macintosh", "python", "mac_turkish", ""},
    CReferencePage{"Croatian_Macintosh", "python", "mac_croatian", ""}, CReferencePage{"Hebrew", "python", "cp1255", ""},
    CReferencePage{"Hebrew_MSDOS", "python", "cp862", ""}, CReferencePage{"Hebrew_ISO", "python", "iso8859_8", ""},
    CReferencePage{"Latin5_ISO", "python", "iso8859_9", ""}, CReferencePage{"Cyrillic_MSDOS", "python", "cp855", ""},
    CReferencePage{"Chinese_Simpl_GB", "python", "cp936", kEastAsianLeads},
    // The Macintosh double-byte pages are their base pages cut to their own
    // lead bytes.
    CReferencePage{"Chinese_Simpl_Mac", "python", "gb2312", "A1-A9,B0-F7"},
    // Python's cp950 has the extensions of Big5-2003 where Windows has its
    // end-user area.
    CReferencePage{"Chinese_Trad_Big", "iconv", "CP950", kEastAsianLeads},
    CReferencePage{"Chinese_Trad_Mac", "iconv", "BIG5", "81-FC"},
    CReferencePage{"Japan_Mac", "python", "cp932", kShiftJisLeads},
    CReferencePage{"Japan_SJIS", "python", "cp932", kShiftJisLeads},
    CReferencePage{"Korean", "python", "cp949", kEastAsianLeads},
    CReferencePage{"Korean_Johab", "python", "johab", "84-D3,D8-DE,E0-F9"},
    // Python's euc_kr lacks two characters of KS X 1001 that glibc has.
    CReferencePage{"Korean_Mac", "iconv", "EUC-KR", "A1-AC,B0-C8,CA-FD"}));

// The own pages: their base page but for the bytes they name.
struct COwnPage {
    const char* page;
    const char* base; // null: none
    std::vector<std::pair<int, int>> named; // byte -> value
};

void PrintTo(const COwnPage& c, std::ostream* os)
{
    *os << c.page;
}

class OwnPages : public ::testing::TestWithParam<COwnPage> {};

TEST_P(OwnPages, DecodeAsTheirText)
{
    const COwnPage& c = GetParam();
    std::map<int, int> named(c.named.begin(), c.named.end());
    for (int b = 0; b < 256; ++b) {
        const char16_t u = Decode(Byte(b), Page(c.page)).first;
        if (named.count(b)) {
            EXPECT_EQ(u, named[b]) << c.page << " " << std::hex << b;
        } else if (c.base) {
            EXPECT_EQ(u, Decode(Byte(b), Page(c.base)).first) << c.page << " " << std::hex << b;
        }
    }
}

std::vector<std::pair<int, int>> Run(int first, std::vector<int> values)
{
    std::vector<std::pair<int, int>> out;
    for (int v : values)
        out.emplace_back(first++, v);
    return out;
}

std::vector<std::pair<int, int>> Join(std::initializer_list<std::vector<std::pair<int, int>>> parts)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, OwnPages, ::testing::Values(
    COwnPage{"Tatar", "Cyrillic", {{0x80, 0x04D8}, {0x8A, 0x04E8}, {0x8C, 0x04AE}, {0x8D, 0x0496}, {0x8E, 0x04A2},
                                  {0x8F, 0x04BA}, {0x90, 0x04D9}, {0x9A, 0x04E9}, {0x9C, 0x04AF}, {0x9D, 0x0497},
                                  {0x9E, 0x04A3}, {0x9F, 0x04BB}, {0x98, 0x0098}}},
    COwnPage{"Tatar_MSDOS", "Russian_MSDOS",
             Run(0xF2, {0x04D8, 0x04E8, 0x04AE, 0x0496, 0x04A2, 0x04BA, 0x04D9, 0x04E9, 0x04AF, 0x0497, 0x04A3, 0x04BB})},
    COwnPage{"Bashkir", "Cyrillic", {{0x80, 0x04D8}, {0x81, 0x04E8}, {0x83, 0x04A0}, {0x8A, 0x0492}, {0x8C, 0x04AA},
                                    {0x8D, 0x0498}, {0x8E, 0x04BA}, {0x8F, 0x04AE}, {0x90, 0x04A2}, {0x9A, 0x04D9},
                                    {0x9C, 0x04E9}, {0x9D, 0x04A1}, {0x9E, 0x0493}, {0x9F, 0x04AB}, {0xA1, 0x0499},
                                    {0xA2, 0x04BB}, {0xA3, 0x04AF}, {0xA5, 0x04A3}, {0x98, 0x0098}}},
    COwnPage{"Digits", "Latin",
             Join({Run(0x80, {0x660, 0x661, 0x662, 0x663, 0x664, 0x665, 0x666, 0x667, 0x668, 0x669}),
                   Run(0x8A, {0x6F0, 0x6F1, 0x6F2, 0x6F3, 0x6F4, 0x6F5, 0x6F6, 0x6F7, 0x6F8, 0x6F9}), {{0x9D, 0x9D}}})},
    COwnPage{"Mathematical", "Greek",
             Join({{{0x7F, 0x2260}, {0x81, 0x2261}, {0x87, 0x2264}, {0x88, 0x2265}, {0x8A, 0x2208}, {0x8C, 0x2209},
                    {0x8D, 0x220B}, {0x8E, 0x220C}, {0x8F, 0x2229}, {0x90, 0x222A}, {0x98, 0x2282}, {0x9A, 0x2283},
                    {0xAA, 0x221A}, {0xAF, 0x2205}, {0xD2, 0x222B}, {0xFF, 0x221E}},
                   Run(0x9C, {0x2284, 0x2285, 0x2286, 0x2287}), Run(0xDA, {0x660, 0x661, 0x662, 0x663, 0x664}),
                   Run(0xFA, {0x665, 0x666, 0x667, 0x668, 0x669})})},
    COwnPage{"Armenian", nullptr,
             {{0x41, 0x41}, {0x80, 0x20}, {0x85, 0x2026}, {0x96, 0x2013}, {0x9D, 0x20}, {0x9E, 0x0259}, {0xA1, 0x2741},
              {0xA4, 0x29}, {0xB1, 0x055E}, {0xB2, 0x0531}, {0xB3, 0x0561}, {0xB4, 0x0532}, {0xFC, 0x0556},
              {0xFD, 0x0586}, {0xFE, 0x055A}, {0xFF, 0x055A}}},
    COwnPage{"Armenian_MSDOS", nullptr,
             {{0x15, 0x00A7}, {0x2D, 0x2014}, {0x41, 0x41}, {0x80, 0x0531}, {0x81, 0x0561}, {0xAD, 0x0577},
              {0xB0, 0x2591}, {0xB5, 0x00C1}, {0xD5, 0x0131}, {0xDB, 0x2588}, {0xDE, 0x2026}, {0xE0, 0x0548},
              {0xFD, 0x0586}, {0xFE, 0x055A}}},
    COwnPage{"Armenian_Macintosh", nullptr,
             {{0x15, 0x00A7}, {0x7E, 0x055C}, {0xB0, 0x221E}, {0xBD, 0x2126}, {0xD1, 0x2014}, {0xDC, 0x2741}}},
    COwnPage{"Hindi", nullptr,
             {{0x41, 0x41}, {0x80, 0x0905}, {0xB4, 0x0939}, {0xB5, 0x093D}, {0xD8, 0x093C}, {0xE1, 0x094D},
              {0xE7, 0x0963}, {0xE8, 0xE8}, {0xFF, 0xFF}}},
    COwnPage{"Hebrew_Macintosh", nullptr,
             {{0x80, 0x00C4}, {0x9F, 0x00FC}, {0xA0, 0x3F}, {0xA6, 0x20AA}, {0xCB, 0x05B8}, {0xD1, 0x2014},
              {0xDE, 0x05B8}, {0xE0, 0x05D0}, {0xFA, 0x05EA}, {0xFB, 0x3F}}}));

// Every character a page decodes encodes back to bytes that decode to it.
TEST(CodePageTables, ExactEncodingsDecodeBack)
{
    for (int page = 1; page < 55; ++page) {
        if (!Glyphbase::IsValidMultibyteCodePage(page))
            continue;
        char buffer[3] = {0, 0, 0};
        int characters = 0;
        for (Glyphbase::NextCodePageChar(buffer, page); buffer[0]; Glyphbase::NextCodePageChar(buffer, page)) {
            const std::string bytes(buffer);
            const char16_t u = Decode(bytes, page).first;
            if (u == 0)
                continue;
            ++characters;
            const std::string encoded = Encode(std::u16string(1, u), page);
            ASSERT_EQ(Decode(encoded, page).first, u) << Glyphbase::GetCodePageName(page) << " " << std::hex << int(u);
        }
        EXPECT_GT(characters, 100) << page;
        EXPECT_EQ(Encode(u"?", page), "?");
    }
}

TEST(CodePageTables, NamedCodesWinWhereSeveralDecodeToOneCharacter)
{
    struct CChoice {
        const char* page;
        char16_t u;
        int code;
    };
    for (const CChoice& c :
         {CChoice{"Armenian_MSDOS", 0x055A, 0xFE}, CChoice{"Armenian_Macintosh", 0x2014, 0x2D},
          CChoice{"Armenian_Macintosh", 0x2013, 0x5F}, CChoice{"Armenian_Macintosh", 0x00AB, 0xAE},
          CChoice{"Armenian_Macintosh", 0x00BB, 0xAF}, CChoice{"Armenian_Macintosh", 0x2026, 0xDE},
          CChoice{"Hebrew_Macintosh", 0x05B8, 0xDE}, CChoice{"Armenian", 0x0020, 0x20}, CChoice{"Armenian", 0x0029, 0xA4},
          CChoice{"Armenian", 0x0028, 0xA5}, CChoice{"Armenian", 0x002E, 0xA9}, CChoice{"Armenian", 0x002C, 0xAB},
          CChoice{"Armenian", 0x2026, 0xAE}, CChoice{"Latin", 0x0041, 0x41}})
        EXPECT_EQ(Encode(std::u16string(1, c.u), Page(c.page)), Byte(c.code)) << c.page << " " << std::hex << int(c.u);
}

TEST(CodePageTables, SubstitutesOfCharactersAPageLacks)
{
    struct CNearest {
        const char* page;
        std::u16string text;
        std::string bytes;
    };
    for (const CNearest& c :
         {CNearest{"Latin", u"\u0100\u0102\u0141\u0131\u0110\u0393\u0398\u03A3\u03B1\u0410", "AALi\xD0GTSa?"},
          CNearest{"Latin_ISO", u"\u02C6\u02DC\u1E00", "^~A"}, CNearest{"Cyrillic", u"\u2190\u2191\u2193", "<^v"},
          CNearest{"US_MSDOS", u"\u00A7\u00B6\u2190", "\x15\x14\x1B"},
          CNearest{"Roman_Macintosh", u"\u0406\u0456\u0100", "Ii?"},
          CNearest{"Cyrillic_Macintosh", u"\u0496", "\x86"},
          CNearest{"Chinese_Simpl_GB", u"\u00A2", "\xA1\xE9"},
          CNearest{"Latin", std::u16string(u"A\0B", 3), std::string("A\0B", 3)}})
        EXPECT_EQ(Encode(c.text, Page(c.page), true), c.bytes) << c.page;
}

TEST(CodePageTables, EnumerationVisitsEveryCharacterOfAPageOnce)
{
    const int gb = Page("Chinese_Simpl_GB");
    std::vector<std::string> expected;
    for (int b = 1; b < 256; ++b)
        if (Decode(Byte(b), gb).first)
            expected.push_back(Byte(b));
    for (int trail = 1; trail < 256; ++trail)
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            const std::string bytes = Byte(lead) + Byte(trail);
            if (Decode(bytes, gb).second == 2)
                expected.push_back(bytes);
        }
    std::vector<std::string> visited;
    char buffer[3] = {0, 0, 0};
    for (Glyphbase::NextCodePageChar(buffer, gb); buffer[0]; Glyphbase::NextCodePageChar(buffer, gb))
        visited.emplace_back(buffer);
    EXPECT_EQ(visited.size(), expected.size());
    EXPECT_EQ(visited, expected);
}

} // namespace
