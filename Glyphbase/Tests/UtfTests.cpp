// UTF conversions: where each stops on malformed input, the encoded
// surrogates the decoder takes, byte order, and random round trips.

#include "GlyphbaseTestSupport.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace GlyphbaseTesting;
using NObj::CString;
using NObj::CUnicodeString;

namespace {

CString Bytes(std::vector<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return CString(s.data(), static_cast<int>(s.size()));
}

std::vector<int> BytesOf(const CString& s)
{
    std::vector<int> out;
    for (int i = 0; i < s.Length(); ++i)
        out.push_back(static_cast<unsigned char>(s[i]));
    return out;
}

CUnicodeString Units(const std::u16string& units)
{
    return CUnicodeString(units.data(), static_cast<int>(units.size()));
}

std::u16string UnitsOf(const CUnicodeString& s)
{
    return std::u16string(s.Ptr(), s.Length());
}

CUtf32Array Array(std::vector<uint32_t> elements)
{
    CUtf32Array a;
    for (uint32_t e : elements)
        a.Add(e);
    return a;
}

std::vector<uint32_t> ElementsOf(const CUtf32Array& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}

struct CUtf8Case {
    std::vector<int> bytes;
    std::u16string utf16;          // what Utf8ToUtf16 gives
    int utf16Result;
    std::vector<uint32_t> utf32;   // what Utf8ToUtf32 gives, its 0 included
    int utf32Result;
};

class Utf8Decoding : public ::testing::TestWithParam<CUtf8Case> {};

TEST_P(Utf8Decoding, StopsAtTheFirstBadSequence)
{
    const CUtf8Case& c = GetParam();
    CUnicodeString utf16 = u"old";
    EXPECT_EQ(Glyphbase::Utf8ToUtf16(Bytes(c.bytes), utf16), c.utf16Result);
    EXPECT_EQ(UnitsOf(utf16), c.utf16);
    CUtf32Array utf32 = Array({7, 7});
    EXPECT_EQ(Glyphbase::Utf8ToUtf32(Bytes(c.bytes), utf32), c.utf32Result);
    EXPECT_EQ(ElementsOf(utf32), c.utf32);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Decoding, ::testing::Values(
    CUtf8Case{{0x41, 0xC3, 0xA9}, u"A\u00E9", 3, {0x41, 0xE9, 0}, 3},
    CUtf8Case{{0x41, 0xC0, 0x80}, u"A", 1, {0x41, 0}, 1},
    CUtf8Case{{0x41, 0xE2, 0x82}, u"A", 1, {0x41, 0}, 1},
    CUtf8Case{{0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}, u"\xD800\xDC00", 6, {0x10000, 0}, 6},
    CUtf8Case{{0xED, 0xA0, 0x80}, u"\xD800", 3, {0}, 0},
    CUtf8Case{{0xED, 0xB0, 0x80}, u"\xDC00", 3, {0xDC00, 0}, 3},
    // A high surrogate followed by anything but a low one, or by nothing valid.
    CUtf8Case{{0x41, 0xED, 0xA0, 0x80, 0x42}, u"A\xD800" u"B", 5, {0x41, 0}, 4},
    CUtf8Case{{0x41, 0xED, 0xA0, 0x80, 0xFF}, u"A\xD800", 4, {0x41, 0}, 1},
    CUtf8Case{{0xF0, 0x9F, 0x98, 0x80}, u"\xD83D\xDE00", 4, {0x1F600, 0}, 4},
    CUtf8Case{{0xF4, 0x8F, 0xBF, 0xBF}, u"\xDBFF\xDFFF", 4, {0x10FFFF, 0}, 4},
    CUtf8Case{{0xF4, 0x90, 0x80, 0x80}, u"", 0, {0}, 0},
    CUtf8Case{{0xE0, 0x9F, 0xBF}, u"", 0, {0}, 0},
    CUtf8Case{{0xE0, 0xA0, 0x80}, u"\u0800", 3, {0x800, 0}, 3},
    CUtf8Case{{0xF0, 0x8F, 0xBF, 0xBF}, u"", 0, {0}, 0},
    CUtf8Case{{0xC2, 0x80, 0xDF, 0xBF}, u"\u0080\u07FF", 4, {0x80, 0x7FF, 0}, 4},
    CUtf8Case{{0x80}, u"", 0, {0}, 0},
    CUtf8Case{{0xC1, 0xBF}, u"", 0, {0}, 0},
    CUtf8Case{{0xF5, 0x80, 0x80, 0x80}, u"", 0, {0}, 0},
    CUtf8Case{{0xC3, 0x41}, u"", 0, {0}, 0},
    CUtf8Case{{}, u"", 0, {0}, 0}));

struct CUtf16Case {
    std::u16string units;
    std::vector<int> utf8;
    std::vector<uint32_t> utf32;
    int result; // of both
};

class Utf16Reading : public ::testing::TestWithParam<CUtf16Case> {};

TEST_P(Utf16Reading, StopsAtALoneSurrogate)
{
    const CUtf16Case& c = GetParam();
    CString utf8 = "old";
    EXPECT_EQ(Glyphbase::Utf16ToUtf8(Units(c.units), utf8), c.result);
    EXPECT_EQ(BytesOf(utf8), c.utf8);
    CUtf32Array utf32 = Array({7});
    EXPECT_EQ(Glyphbase::Utf16ToUtf32(Units(c.units), utf32), c.result);
    EXPECT_EQ(ElementsOf(utf32), c.utf32);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Reading, ::testing::Values(
    CUtf16Case{u"A\xDC00" u"B", {0x41}, {0x41, 0}, 1},
    CUtf16Case{u"A\xD800", {0x41}, {0x41, 0}, 1},
    CUtf16Case{u"A\xD800" u"B", {0x41}, {0x41, 0}, 1},
    CUtf16Case{u"\xD83D\xDE00!", {0xF0, 0x9F, 0x98, 0x80, 0x21}, {0x1F600, 0x21, 0}, 3},
    CUtf16Case{u"\u00E9\u20AC", {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {0xE9, 0x20AC, 0}, 2},
    CUtf16Case{u"", {}, {0}, 0}));

TEST(Utf, Utf32Writing)
{
    CString utf8;
    EXPECT_EQ(Glyphbase::Utf32ToUtf8(Array({0x41, 0, 0x42}), utf8), 1);
    EXPECT_EQ(BytesOf(utf8), (std::vector<int>{0x41}));
    // Surrogate values are written in three bytes, like any other value.
    EXPECT_EQ(Glyphbase::Utf32ToUtf8(Array({0xD800, 0x10FFFF}), utf8), 2);
    EXPECT_EQ(BytesOf(utf8), (std::vector<int>{0xED, 0xA0, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}));

    CUnicodeString utf16 = u"old";
    EXPECT_EQ(Glyphbase::Utf32ToUtf16(Array({0}), utf16), 0);
    EXPECT_EQ(UnitsOf(utf16), u"");
    EXPECT_EQ(Glyphbase::Utf32ToUtf16(Array({0x10000, 0xDC00, 0x41}), utf16), 3);
    EXPECT_EQ(UnitsOf(utf16), u"\xD800\xDC00\xDC00" u"A");

    ExpectInternalError(u"UtfConvertor", [&] { Glyphbase::Utf32ToUtf8(Array({0x110000, 0}), utf8); });
    ExpectInternalError(u"UtfConvertor", [&] { Glyphbase::Utf32ToUtf16(Array({0x110000, 0}), utf16); });
}

TEST(Utf, OneCharacterIsAppended)
{
    CUnicodeString out = u"x";
    const char e[] = {'\xC3', '\xA9'};
    EXPECT_EQ(Glyphbase::Utf8ToUtf16(e, 2, out), 2);
    EXPECT_EQ(UnitsOf(out), u"x\u00E9");
    EXPECT_EQ(Glyphbase::Utf8ToUtf16(e, 1, out), 0);
    EXPECT_EQ(UnitsOf(out), u"x\u00E9");
    const char smile[] = {'\xF0', '\x9F', '\x98', '\x80', 'A'};
    EXPECT_EQ(Glyphbase::Utf8ToUtf16(smile, 5, out), 4);
    EXPECT_EQ(UnitsOf(out), u"x\u00E9\xD83D\xDE00");
    ExpectInternalError(u"UtfConvertor", [&] { Glyphbase::Utf8ToUtf16(e, 0, out); });
    ExpectInternalError(u"UtfConvertor", [&] { Glyphbase::Utf8ToUtf16(nullptr, 2, out); });
}

TEST(Utf, ByteOrderSwappedTwiceIsUnchanged)
{
    const CUnicodeString text = u"A\u0410\xD83D\xDE00";
    CUnicodeString s = text;
    Glyphbase::ChangeUTF16ByteOrder(s);
    EXPECT_EQ(UnitsOf(s), u"\x4100\x1004\x3DD8\x00DE");
    EXPECT_EQ(UnitsOf(text), u"A\u0410\xD83D\xDE00"); // the shared body was not written
    Glyphbase::ChangeUTF16ByteOrder(s);
    EXPECT_EQ(UnitsOf(s), UnitsOf(text));
    CUnicodeString empty;
    Glyphbase::ChangeUTF16ByteOrder(empty);
    EXPECT_TRUE(empty.IsEmpty());

    CUtf32Array a = Array({0x12345678, 0x41, 0});
    Glyphbase::ChangeUTF32ByteOrder(a);
    EXPECT_EQ(ElementsOf(a), (std::vector<uint32_t>{0x78563412, 0x41000000, 0}));
    Glyphbase::ChangeUTF32ByteOrder(a);
    EXPECT_EQ(ElementsOf(a), (std::vector<uint32_t>{0x12345678, 0x41, 0}));
}

TEST(Utf, RandomCodePointsSurviveEveryForm)
{
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Mostly short values, so that every sequence length is common.
    std::uniform_int_distribution<uint32_t> length(1, 4);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint32_t> points;
        for (int i = 0; i < 64; ++i) {
            static const uint32_t kLimit[5] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
            uint32_t c = std::uniform_int_distribution<uint32_t>(1, kLimit[length(random)])(random);
            if (c >= 0xD800 && c <= 0xDFFF)
                c -= 0x800;
            points.push_back(c);
        }
        points.push_back(0);
        CString utf8;
        CUnicodeString utf16;
        CUtf32Array back;
        ASSERT_EQ(Glyphbase::Utf32ToUtf8(Array(points), utf8), 64);
        ASSERT_EQ(Glyphbase::Utf8ToUtf16(utf8, utf16), utf8.Length());
        ASSERT_EQ(Glyphbase::Utf16ToUtf32(utf16, back), utf16.Length());
        ASSERT_EQ(ElementsOf(back), points);
    }
}

} // namespace
