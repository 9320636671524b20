// Case and letter conversion: single letters by language and place in a
// word, and letter strings from and to text and in another case.

#include "GlyphbaseTestSupport.h"
#include "LetterSet.h"
#include "LetterString.h"

#include <unicode/ustring.h>

#include <string>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

// The letters of a 0-ended sequence, by name.
std::vector<std::string> Names(const short* letters)
{
    std::vector<std::string> names;
    for (; letters && *letters; ++letters)
        names.push_back(Glyphbase::IsValidLetter(*letters) ? Glyphbase::GetLetterName(*letters) : "?");
    return names;
}

std::vector<std::string> Names(const CLetterString& s)
{
    return Names(s.Ptr());
}

// The UTF-16 values of a 0-ended sequence.
std::u16string Units(const short* letters)
{
    std::u16string units;
    for (; *letters; ++letters)
        units += Glyphbase::GetUnicodeFromLetter(*letters);
    return units;
}

using TNames = std::vector<std::string>;

class LetterConversion : public NamedChecks {};

TEST_P(LetterConversion, Holds)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, LetterConversion, ::testing::Values(
    CNamedCheck{"position flags",
                [] {
                    EXPECT_EQ(Glyphbase::GetPositionFlags(L("SPACE"), L("SPACE")), 3u);
                    EXPECT_EQ(Glyphbase::GetPositionFlags(L("a"), L("B")), 0u);
                    EXPECT_EQ(Glyphbase::GetPositionFlags(0, L("_\xE0")), PF_NoLetterBefore);
                    EXPECT_EQ(Glyphbase::GetPositionFlags(L("b"), L(",")), PF_NoLetterAfter);
                }},
    CNamedCheck{"Greek final sigma",
                [] {
                    EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("Sigma"), 20, 2), L("sigma1"));
                    EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("Sigma"), 20, 3), L("sigma1"));
                    EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("Sigma"), 20, 0), L("sigma"));
                    EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("Sigma"), 20, 1), L("sigma"));
                    EXPECT_EQ(Glyphbase::LinguisticUpperCase(L("sigma1"), 20, 0), L("Sigma"));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(2, L("Sigma"), 20, 2)), TNames{"sigma1"});
                }},
    CNamedCheck{"the dotted and dotless I",
                [] {
                    EXPECT_EQ(Glyphbase::LinguisticUpperCase(L("i"), 66, 0), L("I."));
                    EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("I"), 138, 0), L("i."));
                    EXPECT_EQ(Glyphbase::LinguisticUpperCase(L("i"), 1, 0), L("I"));
                    EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("I."), 1, 0), L("i"));
                    EXPECT_EQ(Glyphbase::LinguisticUpperCase(L("i."), 1, 0), L("I"));
                    EXPECT_EQ(Glyphbase::LinguisticUpperCase(L("ss"), 1, 0), L("ss"));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(1, L("i"), 66, 0)), TNames{"I."});
                }},
    CNamedCheck{"title case is upper case and User keeps every letter",
                [] {
                    for (short l = 0; l < Glyphbase::GetLetterCount(); ++l) {
                        ASSERT_EQ(Glyphbase::LinguisticTitleCase(l, 1, 0), Glyphbase::LinguisticUpperCase(l, 1, 0)) << l;
                        ASSERT_EQ(Glyphbase::LinguisticTitleCase(l, 66, 3), Glyphbase::LinguisticUpperCase(l, 66, 3)) << l;
                        const short kept = Glyphbase::IsValidLetter(l) ? l : 0;
                        ASSERT_EQ(Glyphbase::LinguisticUpperCase(l, 110, 0), kept) << l;
                        ASSERT_EQ(Glyphbase::LinguisticLowerCase(l, 1, 2) == 0, !Glyphbase::IsValidLetter(l)) << l;
                    }
                }},
    CNamedCheck{"case difference only",
                [] {
                    EXPECT_TRUE(Glyphbase::LinguisticCaseDifferenceOnly(L("A"), L("a"), 1, 0));
                    EXPECT_TRUE(Glyphbase::LinguisticCaseDifferenceOnly(L("a"), L("A"), 1, 0));
                    EXPECT_FALSE(Glyphbase::LinguisticCaseDifferenceOnly(L("A"), L("A`"), 1, 0));
                    EXPECT_TRUE(Glyphbase::LinguisticCaseDifferenceOnly(L("A`"), L("A`"), 1, 0));
                    EXPECT_FALSE(Glyphbase::LinguisticCaseDifferenceOnly(L("i"), L("I"), 66, 0));
                }},
    CNamedCheck{"conversion flags",
                [] {
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(1, L("ss"), 1, 0)), (TNames{"S", "S"}));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(8, L("ss"), 1, 0)), (TNames{"s", "s"}));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(0x80000001, L("e/"), 42, 0)), TNames{"E"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(1, L("e/"), 42, 0)), TNames{"E/"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(0x80000002, L("E/"), 42, 0)), TNames{"e/"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(4, L("e/"), 42, 0)), TNames{"e/"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(5, L("c,"), 42, 0)), TNames{"C,"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(4, L("D-1"), 20, 0)), TNames{"D"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(4, L("E:"), 287, 0)), TNames{"E"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(4, L("E:"), 42, 0)), TNames{"E:"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(8, L("A:"), 15, 0)), (TNames{"A", "E"}));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(9, L("a:"), 15, 0)), (TNames{"A", "E"}));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(8, L("A:"), 1, 0)), TNames{"A:"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(8, L("A:"), Language("GermanLaw"), 0)), TNames{"A:"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(10, L("AE"), 1, 0)), (TNames{"a", "e"}));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(9, L("fi"), 1, 0)), (TNames{"F", "I"}));
                    // "_Е:" and "_Гу" (U+0401 and U+0490) in Russian and Ukrainian.
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(4, L("_\xC5:"), 59, 0)), TNames{"_\xC5"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(4, L("_\xC5:"), 1, 0)), TNames{"_\xC5:"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(6, L("_\xC3\xF3"), 78, 0)), TNames{"_\xE3"});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(15, L("A"), 110, 0)), TNames{});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(9, L("ss"), 110, 0)), TNames{"ss"});
                }},
    CNamedCheck{"optional accents and default formatting",
                [] {
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("_\xE5"), 59, 0)), (TNames{"_\xE5", "_\xE5:"}));
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("_\xE5"), 1, 0)), TNames{"_\xE5"});
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("A"), 42, 3)),
                              (TNames{"A", "A`", "A^", "A/", "A-", "A(", "A,"}));
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("Alpha"), 20, 1)), (TNames{"Alpha", "Aton"}));
                    EXPECT_EQ(Units(Glyphbase::GetLettersWithOptionalAccents(L("E"), 42, 2)),
                              u"E\u00C8\u00C9\u00CA\u0112\u0114\u0116\u0118\u011A");
                    EXPECT_EQ(Units(Glyphbase::GetLettersWithOptionalAccents(L("E"), 287, 0)),
                              u"E\u00C8\u00C9\u00CA\u0112\u0114\u0116\u0118\u011A\u00CB");
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("I"), 287, 0)).back(), "I:");
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("a"), 42, 0)), TNames{"a"});
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(249, 42, 0)), TNames{});
                    EXPECT_EQ(Glyphbase::GetDefaultFormatting(20), 4u);
                    EXPECT_EQ(Glyphbase::GetDefaultFormatting(287), 4u);
                    EXPECT_EQ(Glyphbase::GetDefaultFormatting(43), 0u);
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetDefaultFormatting(125); });
                }},
    CNamedCheck{"nothing is read outside the tables",
                [] {
                    for (short letter : {short(9000), short(-5), short(7700)}) {
                        EXPECT_EQ(Glyphbase::LinguisticUpperCase(letter, 1, 0), letter);
                        EXPECT_EQ(Names(Glyphbase::ConvertLetter(1, letter, 1, 0)), TNames{});
                        EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(letter, 1, 0)), TNames{});
                    }
                    for (short language : {short(400), short(-1), short(296), short(125)}) {
                        EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("A"), language, 0), L("A"));
                        EXPECT_TRUE(Glyphbase::LinguisticCaseDifferenceOnly(L("A"), L("A"), language, 0));
                        EXPECT_EQ(Names(Glyphbase::ConvertLetter(0x80000001, L("a"), language, 0)), TNames{});
                        EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("a"), language, 0)), TNames{});
                    }
                    EXPECT_EQ(Glyphbase::LinguisticLowerCase(L("A"), 1, 4), L("A"));
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(1, L("a"), 1, 4)), TNames{});
                    EXPECT_EQ(Names(Glyphbase::ConvertLetter(3, L("a"), 1, 0)), TNames{});
                    EXPECT_EQ(Names(Glyphbase::GetLettersWithOptionalAccents(L("a"), 1, 4)), TNames{});
                }}));

class StringConversion : public NamedChecks {};

TEST_P(StringConversion, Holds)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, StringConversion, ::testing::Values(
    CNamedCheck{"empty texts",
                [] {
                    EXPECT_EQ(CLetterString(u"", 0).GetBody(), &CLetterStringBody::emptyStringBody);
                    EXPECT_EQ(CLetterString("", 1).GetBody(), &CLetterStringBody::emptyStringBody);
                    ExpectInternalError(u"LETSTR", [] { CLetterString(static_cast<const char*>(nullptr), 1); });
                    ExpectInternalError(u"LETSTR", [] { CLetterString::LinguisticUpperCase(nullptr, 1, 0); });
                }},
    CNamedCheck{"units without a letter",
                [] {
                    const char16_t text[] = {0x41, 0xD800, 0x42, 0};
                    EXPECT_EQ(Names(CLetterString(text, 0)), (TNames{"A", "UNKNOWN", "B"}));
                    EXPECT_EQ(Names(CLetterString(text, L("?"))), (TNames{"A", "?", "B"}));
                    EXPECT_EQ(Names(CLetterString("\xC0z", 2)), (TNames{"_\xC0", "z"}));
                }},
    CNamedCheck{"a word's case by its letters' places",
                [] {
                    CLetterString sigma(L("Sigma"), 1);
                    sigma.LinguisticLowerCase(20, 3);
                    EXPECT_EQ(Names(sigma), TNames{"sigma1"});
                    CLetterString inside(L("Sigma"), 1);
                    inside.LinguisticLowerCase(20, 0);
                    EXPECT_EQ(Names(inside), TNames{"sigma"});
                    // "ΟΔΟΣ" as a whole word, and as its start.
                    CLetterString word(u"\u039F\u0394\u039F\u03A3", 0);
                    CLetterString start = word;
                    word.LinguisticLowerCase(20, 3);
                    EXPECT_EQ(Names(word), (TNames{"omicron", "delta", "omicron", "sigma1"}));
                    start.LinguisticLowerCase(20, PF_NoLetterBefore);
                    EXPECT_EQ(Names(start).back(), "sigma");
                    EXPECT_EQ(Names(CLetterString(u"\u039F\u0394\u039F\u03A3", 0)).back(), "Sigma");
                    // A sigma before a blank ends its word.
                    CLetterString words(u"\u03A3\u03A3 \u03A3", 0);
                    words.LinguisticLowerCase(20, 0);
                    EXPECT_EQ(Names(words), (TNames{"sigma", "sigma1", "SPACE", "sigma"}));
                }},
    CNamedCheck{"letter conversion of strings",
                [] {
                    const CLetterString german(u"Stra\u00DFe \u00C4", 0);
                    EXPECT_EQ(Names(german.ConvertString(CLF_Upper, 15, 3)),
                              (TNames{"S", "T", "R", "A", "S", "S", "E", "SPACE", "A:"}));
                    EXPECT_EQ(Names(german.ConvertString(CLF_SplitLigatures | CLF_Lower, 15, 3)),
                              (TNames{"s", "t", "r", "a", "s", "s", "e", "SPACE", "a", "e"}));
                    const CLetterString greek(u"\u03A3\u03A3", 0);
                    EXPECT_EQ(Names(greek.ConvertString(CLF_Lower, 20, 3)), (TNames{"sigma", "sigma1"}));
                    EXPECT_EQ(Names(greek.ConvertString(CLF_Lower, 20, 0)), (TNames{"sigma", "sigma"}));
                    EXPECT_EQ(Names(CLetterString(L("Sigma"), 1).ConvertString(CLF_Lower, 20, 2)), TNames{"sigma1"});
                    const short none[] = {249, 558, 0};
                    EXPECT_EQ(CLetterString(none, 2).ConvertString(CLF_Upper, 1, 0).GetBody(),
                              &CLetterStringBody::emptyStringBody);
                    EXPECT_TRUE(CLetterString(u"ab", 0).ConvertString(3, 1, 0).IsEmpty());
                }},
    CNamedCheck{"text in code pages",
                [] {
                    const CLetterString s(u"A\u0410\u0100", 0);
                    EXPECT_EQ(std::string(s.GetPreciseText(1).Ptr()), "");
                    EXPECT_EQ(std::string(s.GetTextUsingDefaultChar(1, '#').Ptr()), "A##");
                    EXPECT_EQ(std::string(s.GetTextUsingDefaultChar(1, 0).Ptr()), "A??");
                    EXPECT_EQ(std::string(s.GetText(1).Ptr()), "A?A");
                    EXPECT_EQ(std::string(s.GetPreciseText(2).Ptr()), "");
                    EXPECT_EQ(std::string(CLetterString(u"A\u0410", 0).GetPreciseText(2).Ptr()), "A\xC0");
                    EXPECT_EQ(std::string(CLetterString().GetText(1).Ptr()), "");
                    const short invalid[] = {L("A"), 249, 0};
                    ExpectInternalError(u"LETSTR", [&] { CLetterString(invalid).GetUnicodeText(); });
                }},
    CNamedCheck{"every letter there and back through UTF-16",
                [] {
                    std::vector<short> letters;
                    for (short l = Glyphbase::ValidLetters.FindFirstElement(); l != -1;
                         l = Glyphbase::ValidLetters.FindNextElement(l))
                        letters.push_back(l);
                    letters.push_back(0);
                    const CLetterString all(letters.data());
                    const CLetterString back(all.GetUnicodeText().Ptr(), 0);
                    EXPECT_EQ(back.Length(), 7682);
                    EXPECT_EQ(CLetterString::StrCmp(back.Ptr(), all.Ptr()), 0);
                }}));

// Greek words in both cases through ICU's full case mappings: the root
// locale's, and the Greek locale's, which drops the accents of capitals.
std::u16string Icu(const std::u16string& text, bool upper, const char* locale)
{
    char16_t out[256];
    UErrorCode error = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    auto* target = reinterpret_cast<UChar*>(out);
    const int32_t length = upper ? u_strToUpper(target, 256, source, int32_t(text.size()), locale, &error)
                                 : u_strToLower(target, 256, source, int32_t(text.size()), locale, &error);
    EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
    return std::u16string(out, size_t(std::max(length, 0)));
}

std::u16string Text(const CLetterString& s)
{
    const NObj::CUnicodeString text = s.GetUnicodeText();
    return std::u16string(text.Ptr(), size_t(text.Length()));
}

struct CGreekCase {
    std::u16string text;
    // Where the library differs from ICU on purpose: its lower case, and its
    // capitals without the optional accents.
    std::u16string ownLower;
    std::u16string ownUnaccented = u"";
};

const short kGreek = 20;

TEST(GreekCase, IsIcusButWhereTheLibrarySaysOtherwise)
{
    const CGreekCase cases[] = {
        {u"\u03C8\u03C5\u03C7\u03AE", u""},                                 // ψυχή
        {u"\u0386\u03BB\u03C6\u03B1 \u0388\u03C8\u03B9\u03BB\u03BF\u03BD", u""}, // Άλφα Έψιλον
        {u"\u03AC\u03BB\u03BB\u03B1 \u03AD\u03C4\u03C3\u03B9 \u03AE\u03BB\u03B9\u03BF\u03C2 \u03AF\u03C3\u03C9\u03C2 \u03CC\u03BC\u03C9\u03C2 \u03CD\u03C0\u03BD\u03BF\u03C2 \u03CE\u03C1\u03B1", u""}, // άλλα έτσι ήλιος ίσως όμως ύπνος ώρα
        {u"\u0386\u039B\u039B\u0391 \u0388\u03A4\u03A3\u0399 \u0389\u039B\u0399\u039F\u03A3 \u038A\u03A3\u03A9\u03A3 \u038C\u039C\u03A9\u03A3 \u038E\u03A0\u039D\u039F\u03A3 \u038F\u03A1\u0391", u""},
        // ICU marks an iota or upsilon after another vowel with a dialytika
        // when the accent goes, so that no diphthong is read; the library
        // drops the accent alone.
        {u"\u03AE\u03AF\u03CC\u03CD", u"", u"\u0397\u0399\u039F\u03A5"},
        {u"\u03CA\u03CB \u03AA\u03AB", u""},                                 // dialytika stay
        {u"\u039F\u0394\u039F\u03A3", u""},                                 // ΟΔΟΣ: final sigma
        {u"\u03A3\u039F\u03A6\u039F\u03A3 \u039A\u0391\u0399 \u039F\u03A3\u0399\u039F\u03A3.", u""},
        {u"\u03C3\u03BF\u03C6\u03CC\u03C2", u""},                           // σοφός
        // A capital sigma standing alone ends its word: final.
        {u"\u03A3", u"\u03C2"},
        {u"\u0391 \u03A3 \u0392", u"\u03B1 \u03C2 \u03B2"},
    };
    for (const CGreekCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        const CLetterString word(c.text.c_str(), 0);
        const std::u16string lower = c.ownLower.empty() ? Icu(c.text, false, "") : c.ownLower;
        EXPECT_EQ(Text(word.ConvertString(CLF_Lower, kGreek, 3)), lower);
        CLetterString lowered = word;
        lowered.LinguisticLowerCase(kGreek, 3);
        EXPECT_EQ(Text(lowered), lower);
        // Capitals keep their accents, unless the language's formatting
        // drops them as optional, as Greek's does.
        EXPECT_EQ(Text(word.ConvertString(CLF_Upper, kGreek, 3)), Icu(c.text, true, ""));
        CLetterString raised = word;
        raised.LinguisticUpperCase(kGreek, 3);
        EXPECT_EQ(Text(raised), Icu(c.text, true, ""));
        const std::u16string unaccented = c.ownUnaccented.empty() ? Icu(c.text, true, "el") : c.ownUnaccented;
        EXPECT_EQ(Text(word.ConvertString(CLF_Upper | CLF_UseDefaultFormatting, kGreek, 3)), unaccented);
           ;
    }
    // The differences are ICU's: the lone sigma lowers to the sigma of a
    // word's middle, and the dialytika marks the vowel.
    EXPECT_EQ(Icu(u"\u03A3", false, ""), u"\u03C3");
    EXPECT_EQ(Icu(u"\u03AE\u03AF", true, "el"), u"\u0397\u03AA");
}

} // namespace
