#include "Unicode/Utf.h"

using namespace Unicode;

TEST(Utf, RoundTripsEveryLengthOfSequence)
{
    const std::u16string text = u"a\u00E9\u0105\u20AC\U0001F600z";
    auto narrow = Utf16ToUtf8(text);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(*narrow, "a\xC3\xA9\xC4\x85\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(Utf8ToUtf16(*narrow), text);
}

TEST(Utf, LoneSurrogatesAreRefusedOrReplaced)
{
    const std::u16string lone[] = {std::u16string(1, char16_t(0xD800)) + u"x", u"x" + std::u16string(1, char16_t(0xDC00))};
    for (const auto& text : lone) {
        EXPECT_FALSE(Utf16ToUtf8(text));
        EXPECT_NE(Utf16ToUtf8Lenient(text).find("\xEF\xBF\xBD"), std::string::npos);
    }
}

TEST(Utf, BrokenUtf8BecomesReplacementCharacters)
{
    struct Case { std::string in; std::u16string out; };
    const Case cases[] = {
        {"\xC3", u"\uFFFD"},                 // cut short
        {"\xC3(", u"\uFFFD("},               // continuation missing
        {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xFF" "a", u"\uFFFDa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
        EXPECT_FALSE(Utf8ToUtf16Strict(c.in)) << c.in;
    }
    EXPECT_EQ(Utf8ToUtf16Strict("\xC4\x85"), u"\u0105");
}

// Runs of ASCII of every length around other sequences, so that the word-wide
// path meets them at every offset.
TEST(Utf, AsciiRunsOfEveryLengthAroundOtherSequences)
{
    for (std::size_t n = 0; n < 20; ++n) {
        const std::string run(n, 'q');
        const std::u16string wide(n, u'q');
        const std::string in = run + "\xC3\xA9" + run + "\xFF" + run + "\xF0\x9F\x98\x80" + run;
        const std::u16string out = wide + u"\u00E9" + wide + u"\uFFFD" + wide + u"\U0001F600" + wide;
        EXPECT_EQ(Utf8ToUtf16(in), out) << n;
        EXPECT_EQ(Utf16ToUtf8Lenient(out), run + "\xC3\xA9" + run + "\xEF\xBF\xBD" + run + "\xF0\x9F\x98\x80" + run);
    }
}
