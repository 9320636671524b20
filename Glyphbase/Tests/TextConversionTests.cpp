// Text between code pages, UTF-16 and letters, and letter sets of a code
// page's characters.

#include "GlyphbaseTestSupport.h"
#include "LetterSet.h"

#include "CharSet.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

std::u16string Units(const NObj::CUnicodeString& s)
{
    return std::u16string(s.Ptr(), s.Length());
}

std::string Chars(const NObj::CString& s)
{
    return std::string(s.Ptr(), s.Length());
}

class TextConversions : public NamedChecks {};

TEST_P(TextConversions, Hold)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, TextConversions, ::testing::Values(
    CNamedCheck{"to UTF-16",
                    [] {
                        EXPECT_EQ(Units(Glyphbase::TranslateToUnicode("\x41\xB0\xA1", 3, 44)), u"A\u554A");
                        EXPECT_EQ(Units(Glyphbase::TranslateToUnicode("", 0, 1)), u"");
                        EXPECT_EQ(Units(Glyphbase::TranslateToUnicode("a\0b", 3, 1)), std::u16string(u"a\0b", 3));
                        // A second code of a character; a pair the page lacks is "?"
                        // and the trail byte is read again on its own.
                        EXPECT_EQ(Units(Glyphbase::TranslateToUnicode("\x41\x87\x90\x42", 4, 49)), u"A\u2252B");
                        EXPECT_EQ(Units(Glyphbase::TranslateToUnicode("\x85\x40X", 3, 49)), u"?@X");
                        ExpectInternalError(u"Glyphbase", [] { Glyphbase::TranslateToUnicode("a", -1, 1); });
                        ExpectInternalError(u"Glyphbase", [] { Glyphbase::TranslateToUnicode("a", 1, 15); });
                        ExpectInternalError(u"Glyphbase", [] { Glyphbase::TranslateToUnicode(nullptr, 1, 1); });
                        char16_t out[3] = {1, 1, 1};
                        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::TranslateToUnicode("ab", out, 2, 44); });
                        EXPECT_EQ(out[0], 1);
                        Glyphbase::TranslateToUnicode("\xC0\x80", out, 2, 2);
                        EXPECT_EQ(std::u16string(out, 2), u"\u0410\u0402");
                    }},
    CNamedCheck{"from UTF-16, exactly",
                    [] {
                        NObj::CString out;
                        EXPECT_FALSE(Glyphbase::TranslateUnicodeToChars(u"A\u0410", out, 2, 0, 1));
                        EXPECT_EQ(Chars(out), "A?");
                        EXPECT_FALSE(Glyphbase::TranslateUnicodeToChars(u"A\u0410", out, 2, '#', 1));
                        EXPECT_EQ(Chars(out), "A#");
                        EXPECT_TRUE(Glyphbase::TranslateUnicodeToChars(u"A\u0410", out, 2, 0, 2));
                        EXPECT_EQ(Chars(out), "A\xC0");
                        // U+0000 is the byte 0 it decodes from, exactly.
                        const char16_t zero[] = {u'a', 0, u'b'};
                        EXPECT_TRUE(Glyphbase::TranslateUnicodeToChars(zero, out, 3, 0, 1));
                        EXPECT_EQ(Chars(out), std::string("a\0b", 3));
                        EXPECT_TRUE(Glyphbase::TranslateUnicodeToChars(zero, out, 3, 0, 49));
                        EXPECT_EQ(Chars(out), std::string("a\0b", 3));
                        char buffer[2] = {'x', 'x'};
                        EXPECT_FALSE(Glyphbase::TranslateUnicodeToChars(u"A\u0410", buffer, 2, 1));
                        EXPECT_EQ(std::string(buffer, 2), "A?");
                        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::TranslateUnicodeToChars(u"A", buffer, 1, 44); });
                        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::TranslateUnicodeToChars(u"A", out, -1, 0, 1); });
                    }},
    CNamedCheck{"from UTF-16, inexactly",
                    [] {
                        EXPECT_EQ(Chars(Glyphbase::TranslateUnicodeToCharsInexact(u"\u0100\u0410", 2, 1)), "A?");
                        ExpectInternalError(u"Glyphbase", [] { Glyphbase::TranslateUnicodeToCharsInexact(u"A", 1, 0); });
                    }},
    CNamedCheck{"between code pages",
                    [] {
                        // "Привет" in windows-1251.
                        const NObj::CString russian("\xCF\xF0\xE8\xE2\xE5\xF2");
                        EXPECT_EQ(Chars(Glyphbase::TranslateToCodePage(russian, 2, 1)), "??????");
                        const NObj::CString same = Glyphbase::TranslateToCodePage(russian, 2, 2);
                        EXPECT_EQ(same.Ptr(), russian.Ptr());
                        EXPECT_EQ(Chars(Glyphbase::TranslateToCodePage(russian, 2, 8)), "\x8F\xE0\xA8\xA2\xA5\xE2");
                        const NObj::CString empty;
                        EXPECT_EQ(Glyphbase::TranslateToCodePage(empty, 2, 15).Length(), 0);
                    }},
    CNamedCheck{"letters",
                    [] {
                        short letters[2] = {7, 7};
                        EXPECT_FALSE(Glyphbase::TranslateUnicodesToLetters(u"A\uFFFF", letters, 2));
                        EXPECT_EQ(letters[0], 35);
                        EXPECT_EQ(letters[1], 0);
                        EXPECT_TRUE(Glyphbase::TranslateUnicodesToLetters(u"A ", letters, 2));
                        char16_t units[3] = {1, 1, 1};
                        const short some[] = {35, 146, 7700};
                        Glyphbase::TranslateLettersToUnicode(some, units, 3);
                        EXPECT_EQ(std::u16string(units, 3), std::u16string(u"A\u0410\0", 3));
                        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::TranslateLettersToUnicode(some, units, -1); });
                    }},
    CNamedCheck{"single characters",
                    [] {
                        const char text[] = "ab";
                        const char* cursor = text + 2;
                        EXPECT_EQ(Glyphbase::CharNextW(cursor, 1, text + 2), 0);
                        EXPECT_EQ(cursor, text + 2);
                        EXPECT_EQ(Glyphbase::CharNextW(cursor, 1, nullptr), 0);
                        cursor = text;
                        EXPECT_EQ(Glyphbase::CharNextW(cursor, 1, nullptr), u'a');
                        EXPECT_EQ(cursor, text + 1);
                        EXPECT_EQ(Glyphbase::GetCharFromLetter(L("A"), 1), 'A');
                        EXPECT_EQ(Glyphbase::GetCharFromLetter(L("_\xC0"), 1), 0);
                        EXPECT_EQ(Glyphbase::GetNearestCharFromLetter(L("_\xC0"), 1), '?');
                        EXPECT_EQ(Glyphbase::GetNearestCharFromLetter(L("A/"), 6), 'A');
                        EXPECT_EQ(Glyphbase::GetLetterFromChar('\xC0', 2), L("_\xC0"));
                        EXPECT_EQ(Glyphbase::GetLetterFromChar('\x98', 1), L("tilde"));
                        ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLetterFromChar('A', 44); });
                        ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetCharFromLetter(35, 44); });
                    }},
    CNamedCheck{"letter sets of characters",
                    [] {
                        NObj::CCharSet zero("");
                        zero.Add(0);
                        EXPECT_EQ(CLetterSet(zero, 1).LettersCount(), 0);
                        const CLetterSet abc(NObj::CCharSet("abc\xC0"), 2);
                        EXPECT_EQ(abc.LettersCount(), 4);
                        EXPECT_TRUE(abc.Has(L("_\xC0")));
                        ExpectInternalError(u"Glyphbase", [] { CLetterSet(NObj::CCharSet("a"), 44); });

                        CLetterSet set = abc;
                        set |= 0;
                        NObj::CCharSet chars("xyz");
                        set.TranslateToChars(1, chars);
                        for (int c = 0; c < 256; ++c)
                            EXPECT_EQ(chars.Has(static_cast<unsigned char>(c)), c == 'a' || c == 'b' || c == 'c') << c;
                        NObj::CCharSet kept("q");
                        ExpectInternalError(u"Glyphbase", [&] { set.TranslateToChars(44, kept); });
                        EXPECT_TRUE(kept.Has('q'));
                    }}));

// Every single-byte page decodes each byte to one unit, alone or in a text,
// and its derived set holds exactly the letters of those units.
TEST(TextConversion, SingleBytePagesDecodeEveryByteToOneUnit)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (int page = 0; page < Glyphbase::GetCodePageCount(); ++page) {
        if (!Glyphbase::IsValidCodePage(page))
            continue;
        const std::u16string text = Units(Glyphbase::TranslateToUnicode(all.data(), 256, page));
        ASSERT_EQ(text.size(), 256u);
        char16_t buffer[256];
        Glyphbase::TranslateToUnicode(all.data(), buffer, 256, page);
        EXPECT_EQ(std::u16string(buffer, 256), text);
        CLetterSet letters;
        for (int b = 1; b < 256; ++b)
            if (const short letter = Glyphbase::GetLetterFromUnicode(text[b]))
                letters |= letter;
        const CLetterSet& derived = Glyphbase::GetLetterSetFromCodePage(page);
        EXPECT_TRUE(derived.Has(letters) && letters.Has(derived)) << Glyphbase::GetCodePageName(page);
    }
}

// The buffer form decodes in the caller: a page number of any value, and
// every other bad argument, is refused before a byte is read or written.
TEST(TextConversion, BufferFormRefusesWhatItCannotDecode)
{
    struct CCase {
        const char* text;
        bool out;
        int length;
        int page;
    };
    std::vector<CCase> cases = {{nullptr, true, 1, 2}, {"\xC0", false, 1, 2}, {"\xC0", true, -1, 2}};
    std::vector<int> pages = {INT_MIN, 1 << 20, INT_MAX};
    for (int page = -1; page <= 65; ++page)
        pages.push_back(page);
    for (const int page : pages)
        if (!Glyphbase::IsValidCodePage(page))
            cases.push_back({"\xC0", true, 1, page});
    for (const CCase& c : cases) {
        char16_t out[1] = {1};
        ExpectInternalError(u"Glyphbase",
                            [&] { Glyphbase::TranslateToUnicode(c.text, c.out ? out : nullptr, c.length, c.page); });
        EXPECT_EQ(out[0], 1) << c.page;
    }
}

} // namespace
