// The Unicode script table: slots, names, ranges and display names.

#include "GlyphbaseTestSupport.h"

using namespace GlyphbaseTesting;

namespace {

struct CScriptCase {
    short script;
    const char* name;
    char16_t first;
    char16_t last;
};

void PrintTo(const CScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnicodeScripts : public ::testing::TestWithParam<CScriptCase> {};

TEST_P(UnicodeScripts, NamesAndRanges)
{
    const CScriptCase& c = GetParam();
    EXPECT_EQ(Glyphbase::GetUnicodeScript(c.name), c.script);
    EXPECT_STREQ(Glyphbase::GetUnicodeScriptName(c.script), c.name);
    char16_t first = 0, last = 0;
    Glyphbase::GetUnicodeScriptSymbolsRange(c.script, first, last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
}

// The given ranges, and blocks found by name, renamed ones among them.
INSTANTIATE_TEST_SUITE_P(Table, UnicodeScripts, ::testing::Values(
    CScriptCase{1, "BasicLatin", 0x0000, 0x007F}, CScriptCase{2, "Latin1Supplement", 0x0080, 0x00FF},
    CScriptCase{8, "Greek", 0x0370, 0x03FF}, CScriptCase{9, "Cyrillic", 0x0400, 0x04FF},
    CScriptCase{43, "CombiningMarksForSymbols", 0x20D0, 0x20FF}, CScriptCase{58, "CJKRadicalsSupplement", 0x2E80, 0x2EFF},
    CScriptCase{70, "CJKUnifiedIdeographsExtensionA", 0x3400, 0x4DB5},
    CScriptCase{71, "CJKUnifiedIdeographs", 0x4E00, 0x9FFF}, CScriptCase{74, "HangulSyllables", 0xAC00, 0xD7A3},
    CScriptCase{78, "PrivateUse", 0xE000, 0xF8FF}, CScriptCase{85, "ArabicPresentationFormsB", 0xFE70, 0xFEFE},
    CScriptCase{87, "HalfwidthAndFullwidthForms", 0xFF00, 0xFFEF}));

TEST(UnicodeScriptTable, EmptySlotsAndUnknownNames)
{
    int named = 0;
    for (short script = -1; script <= 88; ++script)
        named += Glyphbase::IsValidUnicodeScript(script);
    EXPECT_EQ(named, 83);
    for (short script : {0, 75, 76, 77, 86, 88, -1}) {
        EXPECT_FALSE(Glyphbase::IsValidUnicodeScript(script)) << script;
        char16_t first = 1, last = 1;
        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::GetUnicodeScriptSymbolsRange(script, first, last); });
        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::GetUnicodeScriptName(script); });
        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::GetExternalUnicodeScriptName(script); });
    }
    EXPECT_TRUE(Glyphbase::IsValidUnicodeScriptName("Cyrillic"));
    for (const char* name : {"cyrillic", "Greek and Coptic", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(Glyphbase::IsValidUnicodeScriptName(name));
    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetUnicodeScript("cyrillic"); });
}

TEST(UnicodeScriptTable, DisplayNamesAreTheScriptsMessages)
{
    // No resource module holds these texts yet: the identifier stands in.
    EXPECT_EQ(NObj::Testing::Text(Glyphbase::GetExternalUnicodeScriptName(9)), u"MSG_SCRIPT_CYRILLIC");
    EXPECT_EQ(NObj::Testing::Text(Glyphbase::GetExternalUnicodeScriptName(2)), u"MSG_SCRIPT_LATIN1_SUPPLEMENT");
    EXPECT_EQ(NObj::Testing::Text(Glyphbase::GetExternalUnicodeScriptName(58)), u"MSG_SCRIPT_CJKRADICALS_SUPPLEMENT");
    EXPECT_EQ(NObj::Testing::Text(Glyphbase::GetExternalUnicodeScriptName(87)),
              u"MSG_SCRIPT_HALFWIDTH_AND_FULLWIDTH_FORMS");
}

} // namespace
