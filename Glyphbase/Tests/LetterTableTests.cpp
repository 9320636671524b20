// The letter table: names, the numeric name form, the record readers, the
// table from UTF-16 values to letters, and the version and counts.

#include "GlyphbaseTestSupport.h"
#include "LetterTables.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

using namespace GlyphbaseTesting;

namespace {

// Checks the letter table from its public functions down to the sorted name index. Names, letter
// numbers and UTF-16 values are taken round in both directions, and 0 stands for no letter
// throughout. Numbers run from 0 to 7699 with empty slots among them, so the loops over the whole
// table ask IsValidLetter where a reader would fail or give no useful answer. The remaining tests
// fix the case, direction and mirror data, the naming of ideographs, and the version and counts.
struct CNameCase {
    const char* name;
    short letter; // 0: not a letter name
};

// GoogleTest finds this function by the argument's namespace and prints the name of a failing case
// instead of its bytes.
void PrintTo(const CNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class LetterNameLookup : public ::testing::TestWithParam<CNameCase> {};

TEST_P(LetterNameLookup, ResolveOrFailAsInternalErrors)
{
    const CNameCase& c = GetParam();
    // The query answers false for a bad name, where the lookup raises an error. A null pointer is
    // an error for both.
    EXPECT_EQ(Glyphbase::IsValidLetterName(c.name), c.letter != 0);
    if (c.letter == 0) {
        ExpectInternalError(u"Glyphbase", [&] { Glyphbase::GetLetter(c.name); });
        return;
    }
    EXPECT_EQ(Glyphbase::GetLetter(c.name), c.letter);
}

// The numeric form takes hex digits in either case but only a lowercase x. It fails on no digits,
// on seven digits, on a character that is not hex, and on values without a letter such as the
// surrogate 0xd800. Ordinary names have to match byte for byte, so a change of case or a trailing
// blank is refused.
INSTANTIATE_TEST_SUITE_P(Table, LetterNameLookup, ::testing::Values(
    CNameCase{"A", 35}, CNameCase{"A`", 92}, CNameCase{"Sigma", 547}, CNameCase{"sigma1", 628},
    CNameCase{"SPACE", 2}, CNameCase{"UNKNOWN", 1}, CNameCase{"grave", 213}, CNameCase{"`", 213},
    CNameCase{"ocr_\\\\", 3145}, CNameCase{"_\xC0", 146}, CNameCase{"_\xC5:", 152},
    // The numeric form reads the value's letter, whatever its own name.
    CNameCase{"0x41", 35}, CNameCase{"\\x41", 35}, CNameCase{"0x9dd3", 7600}, CNameCase{"0x9DD3", 7600},
    CNameCase{"0xfffd", 1}, CNameCase{"0x20", 2}, CNameCase{"0x5516", 3200},
    CNameCase{"0x", 0}, CNameCase{"0x1234567", 0}, CNameCase{"0xg1", 0}, CNameCase{"0x4g", 0},
    CNameCase{"0xd800", 0}, CNameCase{"0x0", 0}, CNameCase{"1x41", 0}, CNameCase{"0X41", 0},
    CNameCase{"space", 0}, CNameCase{"", 0}, CNameCase{"Sigma ", 0}));

TEST(LetterTable, NullNamesAreInternalErrors)
{
    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLetter(nullptr); });
    ExpectInternalError(u"Glyphbase", [] { Glyphbase::IsValidLetterName(nullptr); });
}

TEST(LetterTable, EmptySlotsAndNumbersOutsideTheTable)
{
    for (short letter : {0, 249, 558, 559, 567, 572, 3192, 3199, 7700, -1, 8191})
        EXPECT_FALSE(Glyphbase::IsValidLetter(letter)) << letter;
    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLetterName(249); });
    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLetterName(7700); });
    // The plain readers answer 0 outside the table instead of reading past it.
    for (short letter : {-1, 7700, 32767, -32768}) {
        EXPECT_EQ(Glyphbase::GetUnicodeFromLetter(letter), 0);
        EXPECT_EQ(Glyphbase::GetBidiCategory(letter), BC_L);
        EXPECT_EQ(Glyphbase::GetMirroredPair(letter), 0);
        EXPECT_EQ(Glyphbase::LinguisticLetterCase(letter), LC_NoCase);
    }
    // An empty slot inside the table also has no partner. A valid letter without one answers with
    // itself instead.
    EXPECT_EQ(Glyphbase::GetMirroredPair(249), 0);
}

TEST(LetterTable, EveryNameAndValueLeadsBackToItsLetter)
{
    int valid = 0;
    std::set<std::string> names;
    for (short letter = 0; letter < 7700; ++letter) {
        if (!Glyphbase::IsValidLetter(letter))
            continue;
        ++valid;
        const char* name = Glyphbase::GetLetterName(letter);
        // The set drops duplicates, so reaching 7682 entries at the end shows that no two letters
        // share a name.
        names.insert(name);
        EXPECT_EQ(Glyphbase::GetLetter(name), letter) << name;
        // The way back can hold for each letter only if no two letters share a UTF-16 value.
        EXPECT_EQ(Glyphbase::GetLetterFromUnicode(Glyphbase::GetUnicodeFromLetter(letter)), letter) << letter;
    }
    EXPECT_EQ(valid, 7682);
    EXPECT_EQ(names.size(), 7682u);
}

TEST(LetterTable, UnitsWithoutALetterGiveZero)
{
    std::set<char16_t> values;
    for (short letter = 1; letter < 7700; ++letter)
        if (Glyphbase::IsValidLetter(letter))
            values.insert(Glyphbase::GetUnicodeFromLetter(letter));
    // Goes through all 65536 units, so a wrong entry for a unit that no letter uses is caught as
    // well as a wrong value.
    for (unsigned u = 0; u < 0x10000; ++u) {
        const short letter = Glyphbase::GetLetterFromUnicode(static_cast<char16_t>(u));
        if (values.count(static_cast<char16_t>(u))) {
            EXPECT_EQ(Glyphbase::GetUnicodeFromLetter(letter), u);
        } else {
            EXPECT_EQ(letter, 0) << std::hex << u;
        }
    }
    EXPECT_EQ(Glyphbase::GetLetterFromUnicode(0xFFFD), 1);
    EXPECT_EQ(Glyphbase::GetLetterFromUnicode(0x0020), 2);
    EXPECT_EQ(Glyphbase::GetLetterFromUnicode(0x0000), 0);
}

TEST(LetterTable, NameIndexHoldsEveryNameAndTheAliasesInByteOrder)
{
    using namespace GlyphbaseTables;
    // The 7682 names and the 11 aliases listed below make 7693 entries.
    ASSERT_EQ(LetterNameIndexSize, 7693);
    // An entry holds an offset into one block of names. The strict comparison rules out duplicates
    // as well as disorder, and strcmp compares bytes as unsigned, so names with bytes such as C0
    // come after the ASCII ones.
    for (int i = 1; i < LetterNameIndexSize; ++i)
        EXPECT_LT(std::strcmp(LetterNames + LetterNameIndex[i - 1].name, LetterNames + LetterNameIndex[i].name), 0);
    struct CAlias {
        const char* alias;
        const char* name;
    };
    for (const CAlias& a : {CAlias{"\"4", "dacute"}, CAlias{"'4", "acute"}, CAlias{"(s", "breve"}, CAlias{",1", "cedilla"},
                            CAlias{",s", "ogonek"}, CAlias{".s", "dota"}, CAlias{":1", "diaer"}, CAlias{"^1", "circum"},
                            CAlias{"grave", "`"}, CAlias{"vs", "caron"}, CAlias{"~1", "tilde"}})
        EXPECT_EQ(L(a.alias), L(a.name)) << a.alias;
}

struct CRecordCase {
    char16_t unicode;
    LetterCase letterCase;
    TBidirectionalCategory bidi;
};

class LetterRecords : public ::testing::TestWithParam<CRecordCase> {};

TEST_P(LetterRecords, CaseAndBidiFollowTheUcdWithTheTablesExceptions)
{
    const CRecordCase& c = GetParam();
    const short letter = Glyphbase::GetLetterFromUnicode(c.unicode);
    // Stops the case here, because the readers could give LC_NoCase and BC_L for a number without
    // a letter, and several rows expect just that pair.
    ASSERT_NE(letter, 0);
    EXPECT_EQ(Glyphbase::LinguisticLetterCase(letter), c.letterCase);
    EXPECT_EQ(Glyphbase::GetBidiCategory(letter), c.bidi);
}

// In the second group the table departs from Unicode: U+00B5 and U+2126 are cased letters there
// but have no case here. The private-use values E012 to E015 alternate between capital and small.
// U+4E00 keeps BC_L, while its neighbour in the list, U+4E8C, is BC_Ideograph.
INSTANTIATE_TEST_SUITE_P(Table, LetterRecords, ::testing::Values(
    CRecordCase{u'A', LC_Capital, BC_L}, CRecordCase{u'a', LC_Small, BC_L}, CRecordCase{u'0', LC_NoCase, BC_EN},
    CRecordCase{u' ', LC_NoCase, BC_WS}, CRecordCase{u'(', LC_NoCase, BC_ON}, CRecordCase{0x0410, LC_Capital, BC_L},
    CRecordCase{0x05D0, LC_NoCase, BC_R}, CRecordCase{0x0660, LC_NoCase, BC_AN}, CRecordCase{0x0001, LC_NoCase, BC_BN},
    CRecordCase{0x00DF, LC_Small, BC_L}, CRecordCase{0x0901, LC_NoCase, BC_NSM},
    // Exceptions of the table.
    CRecordCase{0x00AA, LC_NoCase, BC_L}, CRecordCase{0x00B5, LC_NoCase, BC_L}, CRecordCase{0x00BA, LC_NoCase, BC_L},
    CRecordCase{0x2113, LC_NoCase, BC_L}, CRecordCase{0x2126, LC_NoCase, BC_L}, CRecordCase{0x04C0, LC_NoCase, BC_L},
    CRecordCase{0xE012, LC_Capital, BC_L}, CRecordCase{0xE013, LC_Small, BC_L}, CRecordCase{0xE014, LC_Capital, BC_L},
    CRecordCase{0xE015, LC_Small, BC_L}, CRecordCase{0x2212, LC_NoCase, BC_ET}, CRecordCase{0x4E00, LC_NoCase, BC_L},
    CRecordCase{0x4E8C, LC_NoCase, BC_Ideograph}, CRecordCase{0x9DD3, LC_NoCase, BC_Ideograph},
    CRecordCase{0xF8F9, LC_NoCase, BC_Ideograph}, CRecordCase{0xF8FD, LC_NoCase, BC_Ideograph}));

TEST(LetterTable, CasesCount314CapitalsAnd325SmallLetters)
{
    int capitals = 0, small = 0;
    for (short letter = 0; letter < 7700; ++letter) {
        // Each comparison adds 0 or 1. Empty slots can be passed without a check, since this
        // reader does not raise an error even outside the table.
        capitals += Glyphbase::LinguisticLetterCase(letter) == LC_Capital;
        small += Glyphbase::LinguisticLetterCase(letter) == LC_Small;
    }
    EXPECT_EQ(capitals, 314);
    EXPECT_EQ(small, 325);
}

TEST(LetterTable, OnlyTheNamedPairsMirror)
{
    struct CPair {
        const char* a;
        const char* b;
    };
    // Collects both halves of the 16 pairs, 32 letters, so that the loop below can hold all other
    // valid letters to mirroring to themselves.
    std::set<short> paired;
    for (const CPair& p : {CPair{"(", ")"}, CPair{"<", ">"}, CPair{"[", "]"}, CPair{"bl", "br"}, CPair{"<<", ">>"},
                           CPair{"<1", ">1"}, CPair{"<=", ">="}, CPair{"j_(angle", "j_)angle"},
                           CPair{"j_((angle", "j_))angle"}, CPair{"j_(corner", "j_)corner"},
                           CPair{"j_(white_corner", "j_)white_corner"}, CPair{"math_subset", "math_superset"},
                           CPair{"math_not_subset", "math_not_superset"}, CPair{"math_subset_=", "math_superset_="},
                           CPair{"math_element", "math_contains"}, CPair{"math_not_element", "math_not_contain"}}) {
        EXPECT_EQ(Glyphbase::GetMirroredPair(L(p.a)), L(p.b)) << p.a;
        EXPECT_EQ(Glyphbase::GetMirroredPair(L(p.b)), L(p.a)) << p.b;
        paired.insert(L(p.a));
        paired.insert(L(p.b));
    }
    // Empty slots are left out because they answer 0 and not their own number.
    for (short letter = 1; letter < 7700; ++letter)
        if (Glyphbase::IsValidLetter(letter) && !paired.count(letter)) {
            EXPECT_EQ(Glyphbase::GetMirroredPair(letter), letter) << Glyphbase::GetLetterName(letter);
        }
}

TEST(LetterTable, IdeographsFollowTheTablesRule)
{
    // The given readings, then Joyo kanji named by reading, then "0x" names.
    EXPECT_EQ(std::string(Glyphbase::GetLetterName(1209)), "j_ju-");
    EXPECT_EQ(Glyphbase::GetUnicodeFromLetter(1221), 0x5927);
    // There is no validity check in this loop or the next: GetLetterName raises an error on an
    // empty slot, so both ranges must be without gaps. Searching backwards from position 0 can
    // match only at the start, which makes it a prefix test.
    for (short letter = 1200; letter <= 3077; ++letter) {
        EXPECT_EQ(std::string(Glyphbase::GetLetterName(letter)).rfind("j_", 0), 0u) << letter;
        EXPECT_GE(Glyphbase::GetUnicodeFromLetter(letter), 0x4E00);
        EXPECT_LE(Glyphbase::GetUnicodeFromLetter(letter), 0x9FFF);
    }
    char expected[16];
    for (short letter = 3200; letter <= 7674; ++letter) {
        // The name is the value in lowercase hex, the same spelling that the numeric form reads;
        // 7600 is named 0x9dd3, for example. A 16-bit value needs at most seven characters with
        // the closing 0.
        std::snprintf(expected, sizeof expected, "0x%x", Glyphbase::GetUnicodeFromLetter(letter));
        EXPECT_STREQ(Glyphbase::GetLetterName(letter), expected);
    }
    EXPECT_STREQ(Glyphbase::GetLetterName(3201), "0x5a03");
    EXPECT_STREQ(Glyphbase::GetLetterName(3202), "0x963f");
}

TEST(LetterTable, VersionAndCounts)
{
    EXPECT_EQ(Glyphbase::GetVersion(), 336);
    // Counts the slots, empty ones included, and so exceeds the 7682 valid letters by 18.
    EXPECT_EQ(Glyphbase::GetLetterCount(), 7700);
    EXPECT_EQ(Glyphbase::GetUnicodeScriptsCount(), 88);
    EXPECT_EQ(Glyphbase::GetLanguagesCount(), 296);
    EXPECT_EQ(Glyphbase::GetCodePageCount(), 55);
    struct CVersion {
        int version;
        bool compatible;
    };
    // Versions from 0 up to the current 336 are accepted. 0x10150 has 336 in its low 16 bits and
    // is still refused, so the whole number has to be compared and not just its lower half.
    for (const CVersion& c : {CVersion{0, true}, CVersion{1, true}, CVersion{336, true}, CVersion{337, false},
                              CVersion{0x10150, false}, CVersion{0x10000, false}, CVersion{-1, false},
                              CVersion{0xFFFF, false}})
        EXPECT_EQ(Glyphbase::IsCompatibleVersion(c.version), c.compatible) << c.version;
}

} // namespace
