#include "Unicode/CodePage.h"

#include <cstdlib>
#include <vector>

using namespace Unicode;

namespace {

// "žąsis" in UTF-8 and in windows-1257.
const std::string gooseUtf8 = "\xC5\xBE\xC4\x85sis";
const std::string goose1257 = "\xFE\xE0sis";

} // namespace

TEST(CodePage, LocaleCharsetsAndTheOverride)
{
    struct Case {
        const char* charset;
        unsigned int page;
    };
    const Case cases[] = {
        {"UTF-8", 65001}, {"utf8", 65001}, {"ISO-8859-13", 1257}, {"windows-1257", 1257},
        {"ANSI_X3.4-1968", 65001}, {"EUC-JP", 932}, {"KOI8-R", 1251}, {"", 65001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePageOfCharset(c.charset), c.page) << c.charset;

    setenv("PAPERLY_ANSI_CODEPAGE", "1257", 1);
    EXPECT_EQ(AnsiCodePage(), 1257u);
    setenv("PAPERLY_ANSI_CODEPAGE", "4711", 1); // unknown: the locale's
    const unsigned int fromLocale = AnsiCodePage();
    unsetenv("PAPERLY_ANSI_CODEPAGE");
    EXPECT_EQ(fromLocale, AnsiCodePage());
}

TEST(CodePage, ConversionsStrictAndLenient)
{
    EXPECT_EQ(ToUtf16Strict(goose1257, 1257), u"\u017E\u0105sis");
    EXPECT_EQ(ToUtf16Strict(gooseUtf8, 65001), u"\u017E\u0105sis");
    EXPECT_EQ(FromUtf16(u"\u017E\u0105sis", 1257), goose1257);
    EXPECT_EQ(FromUtf16(u"\u017E\u4E2D", 1257), "\xFE?"); // the page has no CJK
    EXPECT_EQ(FromUtf16(u"a\U0001F600b", 1252), "a?b");    // one "?" for a pair

    // Latin-1 bytes are no UTF-8: refused whole, or one U+FFFD a byte.
    const std::string latin1 = "caf\xE9-\xE8";
    EXPECT_FALSE(ToUtf16Strict(latin1, 65001));
    EXPECT_EQ(ToUtf16(latin1, 65001), u"caf\uFFFD-\uFFFD");
    EXPECT_FALSE(ToUtf16Strict("\x81", 1252)); // a hole of windows-1252
    EXPECT_EQ(ToUtf16("a\x81", 1252), u"a\uFFFD");
    EXPECT_FALSE(ToUtf16Strict("x", 4711));
}

TEST(CodePage, CharactersAreSteppedByThePage)
{
    struct Case {
        std::string text;
        unsigned int page;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {gooseUtf8, 65001, {2, 2, 1, 1, 1}},
        {goose1257, 1257, {1, 1, 1, 1, 1}},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 65001, {3, 4}},
        {"\xC3(\xE2\x82", 65001, {1, 1, 1, 1}},        // broken sequences: a byte each
        {"\x82\xA0" "a\x5C", 932, {2, 1, 1}},           // a Shift-JIS pair, then ASCII
        {"\x95\x5C", 932, {2}},                         // a trail byte that looks like "\"
        {"\x81", 936, {1}},                             // a lead byte at the end
        {"\xB0\xA1\xB0", 949, {2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> lengths;
        for (std::size_t i = 0; i < c.text.size(); i += lengths.back())
            lengths.push_back(CharLength(c.text, i, c.page));
        EXPECT_EQ(lengths, c.lengths) << c.page << " " << c.text;
    }
    EXPECT_EQ(CharLength("ab", 2, 65001), 0u);
}

TEST(CodePage, CaseChangesAndComparesCharacterByCharacter)
{
    EXPECT_EQ(ChangeCase(gooseUtf8, 65001, true), "\xC5\xBD\xC4\x84SIS");
    EXPECT_EQ(ChangeCase(goose1257, 1257, true), "\xDE\xC0SIS");
    EXPECT_EQ(ChangeCase("\xDE\xC0SIS", 1257, false), goose1257);
    // A byte that is no character stays; so does a letter the page lacks the other case of.
    EXPECT_EQ(ChangeCase("a\xFF" "b", 65001, true), "A\xFF" "B");
    EXPECT_EQ(ChangeCase("\xFF", 1252, true), "\x9F");  // windows-1252 has the capital of y with diaeresis,
    EXPECT_EQ(ChangeCase("\xFF", 28591, true), "\xFF"); // Latin-1 has not
    EXPECT_EQ(ChangeCase("\x82\xA0x", 932, true), "\x82\xA0X");

    EXPECT_EQ(CompareNoCase(gooseUtf8, "\xC5\xBD\xC4\x84SIS", 65001), 0);
    EXPECT_EQ(CompareNoCase(goose1257, "\xDE\xC0SIS", 1257), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD", 65001), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC", 65001), 0);
    EXPECT_LT(CompareNoCase("", "a", 65001), 0);
    EXPECT_NE(CompareNoCase("a\xFF", "a\xFE", 65001), 0);
    EXPECT_EQ(ToUpper(u'\u0105'), u'\u0104');
    EXPECT_EQ(ToLower(u'\u017D'), u'\u017E');
    EXPECT_EQ(ToUpper(char16_t(0xD800)), char16_t(0xD800));
}
