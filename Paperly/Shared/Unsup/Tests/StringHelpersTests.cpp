#include "StringHelpers.h"

#include "CaseNames.h"
#include "FileTestSupport.h"
#include "PrintStrings.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;

namespace {

struct SplitCase {
    const char16_t* text;
    const char16_t* separator;
    bool keepEmpty;
    std::vector<std::u16string> pieces;
    int separators;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, PiecesBetweenSeparators)
{
    const SplitCase& c = GetParam();
    CArray<CUnicodeString> pieces;
    pieces.Add(u"old");
    EXPECT_EQ(SplitString(pieces, c.text, c.separator, c.keepEmpty), c.separators);
    std::vector<std::u16string> got;
    for (const CUnicodeString& p : pieces)
        got.push_back(p.Ptr());
    EXPECT_EQ(got, c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    SplitString, Split,
    ::testing::Values(SplitCase{u"a;;b", u";", false, {u"a", u"b"}, 2},
                      SplitCase{u"a;;b", u";", true, {u"a", u"", u"b"}, 2},
                      SplitCase{u";a;", u";", false, {u"a"}, 2}, SplitCase{u";a;", u";", true, {u"", u"a", u""}, 2},
                      SplitCase{u"abc", u";", true, {u"abc"}, 0}, SplitCase{u"", u";", false, {}, 0},
                      SplitCase{u"", u";", true, {u""}, 0},
                      SplitCase{u"a\r\nb\r\n", u"\r\n", false, {u"a", u"b"}, 2},
                      SplitCase{u"a::::b", u"::", true, {u"a", u"", u"b"}, 2},
                      SplitCase{u"a:::b", u"::", true, {u"a", u":b"}, 1}),
    [](const auto& info) {
        return PaperlyTesting::CaseName(info.param.text, info.index) + (info.param.keepEmpty ? "_keep" : "");
    });

TEST(SplitString, EmptySeparatorIsAnInternalError)
{
    CArray<CUnicodeString> pieces;
    EXPECT_TRUE(Caught<CInternalError>([&] { SplitString(pieces, u"a;b", u"", true); }));
}

TEST(GuidToString, RegistryForm)
{
    const GUID guid = {0x2F24DA93, 0x19B4, 0x4BF7, {0x8C, 0x37, 0x32, 0x47, 0xDD, 0x40, 0x79, 0x1A}};
    EXPECT_EQ(GuidToString(guid), CUnicodeString(u"{2F24DA93-19B4-4BF7-8C37-3247DD40791A}"));
    const GUID small = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 0x0A}};
    EXPECT_EQ(GuidToString(small), CUnicodeString(u"{00000001-0002-0003-0000-00000000000A}"));
}

class TextFiles : public CScratchFolder {};

TEST_F(TextFiles, UnicodeWithByteOrderMark)
{
    WriteUnicodeTextFile(UPath("u.txt"), u"AB");
    EXPECT_EQ(ReadBytes("u.txt"), std::string("\xFF\xFE\x41\x00\x42\x00", 6));
    WriteUnicodeTextFile(UPath("u.txt"), u"\u0160");
    EXPECT_EQ(ReadBytes("u.txt"), std::string("\xFF\xFE\x60\x01", 4));
    WriteUnicodeTextFile(UPath("empty.txt"), u"");
    EXPECT_EQ(ReadBytes("empty.txt"), std::string("\xFF\xFE", 2));
}

TEST_F(TextFiles, AnsiInTheCodePage)
{
    setenv("PAPERLY_ANSI_CODEPAGE", "1257", 1);
    WriteAnsiTextFile(UPath("a.txt"), u"\u0160iauliai\r\n");
    unsetenv("PAPERLY_ANSI_CODEPAGE");
    EXPECT_EQ(ReadBytes("a.txt"), std::string("\xD0iauliai\r\n"));
}

int Ascending(const CUnicodeString& a, const CUnicodeString& b)
{
    return a.Compare(b);
}

int Descending(const CUnicodeString& a, const CUnicodeString& b)
{
    return b.Compare(a);
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> items, TStringCompare compare)
{
    std::vector<CUnicodeString> strings;
    for (const std::u16string& item : items)
        strings.emplace_back(item.c_str());
    QuickSort(strings.data(), static_cast<int>(strings.size()), compare);
    std::vector<std::u16string> sorted;
    for (const CUnicodeString& s : strings)
        sorted.emplace_back(s.Ptr());
    return sorted;
}

// Short arrays with few distinct keys: both the selection of small parts and
// the partition around equal pivots are met many times over.
TEST(QuickSort, AgreesWithTheStandardSort)
{
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::u16string keys[] = {u"", u"a", u"b", u"c", u"aa", u"ab", u"\u0160"};
    for (int round = 0; round < 1000; ++round) {
        std::vector<std::u16string> items(random() % 51);
        for (std::u16string& item : items)
            item = keys[random() % std::size(keys)];
        std::vector<std::u16string> expected = items;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(Sorted(items, &Ascending), expected) << "round " << round;
        std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(Sorted(items, &Descending), expected) << "round " << round;
    }
}

TEST(QuickSort, LongOrderedAndEqualRuns)
{
    std::vector<std::u16string> ordered, reversed, equal(20000, u"same");
    for (int i = 0; i < 20000; ++i)
        ordered.push_back(std::u16string(CUnicodeString::Sprintf(u"%05d", i).Ptr()));
    reversed.assign(ordered.rbegin(), ordered.rend());
    EXPECT_EQ(Sorted(ordered, &Ascending), ordered);
    EXPECT_EQ(Sorted(reversed, &Ascending), ordered);
    EXPECT_EQ(Sorted(equal, &Ascending), equal);
    EXPECT_EQ(Sorted({}, &Ascending), std::vector<std::u16string>());
    EXPECT_EQ(Sorted({u"b"}, &Ascending), std::vector<std::u16string>{u"b"});
}

TEST_F(TextFiles, MissingFolderIsAFileException)
{
    EXPECT_TRUE(Caught<CFileException>([&] { WriteAnsiTextFile(UPath("none/a.txt"), u"x"); }));
}

} // namespace
