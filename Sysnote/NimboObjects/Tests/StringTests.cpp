#include "Helpers.h"
#include "NumberLocales.h"

#include "StringExt.h"
#include "UnicodeString.h"

#include "MfcCore/Archive.h"
#include "MfcCore/MemFile.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace NimboObjects;
using SysnoteTests::Raised;

namespace {

struct CNumberCase {
    const char* what;
    std::function<long long()> actual;
    long long expected;
};

void Check(const CNumberCase* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(cases[i].actual(), cases[i].expected) << cases[i].what;
}

CStringExt Bytes(int n)
{
    return CStringExt(std::string(static_cast<std::size_t>(n), 'x').c_str());
}

CUnicodeString Units(int n)
{
    return CUnicodeString(std::u16string(static_cast<std::size_t>(n), u'x').c_str());
}

// A string of length n in a body made for made characters.
template <class S>
S Grown(int made, int n, S (*make)(int))
{
    S s = make(made);
    s.GetBuffer(n);
    s.ReleaseBuffer(n);
    return s;
}

} // namespace

TEST(CStringExt, BodiesCapacitiesAndGrowth)
{
    const CNumberCase cases[] = {
        {"19 characters fill the first pool", [] { return Bytes(19).Capacity(); }, 20},
        {"20 characters take the second", [] { return Bytes(20).Capacity(); }, 52},
        {"500 characters the last pool", [] { return Bytes(499).Capacity(); }, 500},
        {"above the pools: rounded to 16", [] { return Bytes(600).Capacity(); }, 612},
        {"GetBuffer(600) at capacity 500 asks for 600",
         [] {
             CStringExt s = Bytes(499);
             s.GetBuffer(600);
             return s.Capacity();
         },
         CStringExt::CapacityFor(600)},
        {"GetBuffer(550) at capacity 500 asks for a fifth more: 600",
         [] {
             CStringExt s = Bytes(499);
             s.GetBuffer(550);
             return s.Capacity();
         },
         CStringExt::CapacityFor(600)},
        {"FreeExtra of 10 characters in 52 shrinks to 20",
         [] {
             CStringExt s = Grown<CStringExt>(30, 10, Bytes);
             s.FreeExtra();
             return s.Capacity();
         },
         20},
        {"FreeExtra of 40 characters in 52 keeps the body",
         [] {
             CStringExt s = Grown<CStringExt>(45, 40, Bytes);
             const CStringExtBody* before = s.Body();
             s.FreeExtra();
             return static_cast<long long>(s.Body() == before && s.Capacity() == 52);
         },
         1},
        {"five bytes with a zero third, count 5", [] { return CStringExt("ab\0cd", 5).GetLength(); }, 2},
        {"GetBuffer(0) on the empty body gives a private body of 20",
         [] {
             CStringExt s;
             s.GetBuffer(0);
             return static_cast<long long>(s.Capacity() * 10 + (s.Body() != CStringExt().Body()));
         },
         201},
    };
    Check(cases, std::size(cases));

    // Every empty string shares one body.
    const CStringExt a("");
    const CStringExt b("xyz", 0);
    const CStringExt c(static_cast<const char16_t*>(nullptr));
    const CStringExt d('q', 0);
    EXPECT_EQ(a.Body(), b.Body());
    EXPECT_EQ(a.Body(), c.Body());
    EXPECT_EQ(a.Body(), d.Body());
    EXPECT_EQ(a.Body(), CStringExt().Body());
}

TEST(CStringExt, NumbersInAndOut)
{
    struct CParse {
        const char* text;
        int radix;
        bool ok;
        int value;
    };
    const CParse parses[] = {
        {" 42 ", 10, true, 42}, {"\t-7\n", 10, true, -7}, {"42x", 10, false, 42}, {"", 10, false, 0},
        {"   ", 10, false, 0},  {"0x1A", 16, true, 26},   {"ff", 16, true, 255},  {"99999999999", 10, true, 2147483647},
    };
    for (const CParse& p : parses) {
        int value = 0;
        EXPECT_EQ(CStringExt(p.text).Value(value, p.radix), p.ok) << p.text;
        EXPECT_EQ(value, p.value) << p.text;
        int wide = 0;
        EXPECT_EQ(CStringExt(p.text).UnicodeStr().Value(wide, p.radix), p.ok) << p.text;
        EXPECT_EQ(wide, p.value) << p.text;
    }
    unsigned int u = 0;
    EXPECT_TRUE(CStringExt("-1").Value(u));
    EXPECT_EQ(u, 0xFFFFFFFFu); // as the 32-bit run time has it
    double d = 0;
    EXPECT_TRUE(CStringExt(" 2.5 ").Value(d));
    EXPECT_EQ(d, 2.5);

    struct CFraction {
        const char* text;
        int numerator;
        int denominator;
    };
    const CFraction fractions[] = {{"3/-4", -3, 4}, {"6/-4", -6, 4}, {"7", 7, 1}, {" 2 / 3 ", 2, 3}};
    for (const CFraction& f : fractions) {
        rational r;
        ASSERT_TRUE(CStringExt(f.text).Value(r)) << f.text;
        EXPECT_EQ(r.Numerator(), f.numerator) << f.text;
        EXPECT_EQ(r.Denominator(), f.denominator) << f.text;
        rational w;
        ASSERT_TRUE(CUnicodeString(f.text).Value(w)) << f.text;
        EXPECT_EQ(w, r) << f.text;
    }
    for (const char* zero : {"3/0", "1/ 0"}) {
        rational r;
        auto e = Raised<CNimboException>([&] { CStringExt(zero).Value(r); });
        ASSERT_TRUE(e) << zero;
        EXPECT_EQ(e->Message(), &ERR_DIVIDE_ZERO);
    }
    EXPECT_TRUE(Raised<CNimboException>([] { rational(INT32_MIN, 1); }));
    rational r;
    EXPECT_FALSE(CStringExt("1/x").Value(r));

    EXPECT_STREQ(CStringExt::Str(rational(5, 1)).Ptr(), "5");
    EXPECT_STREQ(CStringExt::Str(rational(1, 3)).Ptr(), "1/3");
    EXPECT_STREQ(CStringExt::Str(-255, 16).Ptr(), "ffffff01");
    EXPECT_STREQ(CStringExt::Str(-255).Ptr(), "-255");
    EXPECT_STREQ(CStringExt::Str(4294967295u, 2).Ptr(), std::string(32, '1').c_str());
    EXPECT_STREQ(CStringExt::Str(1.0 / 3).Ptr(), "0.3333333333");
    EXPECT_EQ(CUnicodeString::UnicodeStr(rational(1, 3)), u"1/3");
    EXPECT_EQ(CUnicodeString::UnicodeStr(255ul, 16), u"ff");

    // Reports and settings carry the point whatever the user's locale.
    for (const char* name : LocaleTesting::kCommaLocales) {
        SCOPED_TRACE(name);
        LocaleTesting::CProcessLocale user(name);
        EXPECT_STREQ(CStringExt::Str(1.0 / 3).Ptr(), "0.3333333333");
        EXPECT_STREQ(CStringExt::FormatStr("%.2f", 2.5).Ptr(), "2.50");
        EXPECT_EQ(CUnicodeString::Sprintf(u"%.1f", 0.5), u"0.5");
        double point = 0;
        EXPECT_TRUE(CStringExt(" 2.5 ").Value(point));
        EXPECT_EQ(point, 2.5);
        EXPECT_TRUE(CUnicodeString(u"-0.25").Value(point));
        EXPECT_EQ(point, -0.25);
    }
}

TEST(CStringExt, TextsEditsAndParameters)
{
    struct CText {
        const char* what;
        std::function<CStringExt()> actual;
        const char* expected;
    };
    const CText cases[] = {
        {"two parameters on %2%1%0", [] { return CStringExt("%2%1%0").SubstParam("A", "B"); }, "BA"},
        {"one parameter, a missing one and a final %",
         [] { return CStringExt("%0 word %1 %").SubstParam("P"); }, "P word  %"},
        {"parameters are not scanned again", [] { return CStringExt("<%0>").SubstParam("%0"); }, "<%0>"},
        {"%% is no escape", [] { return CStringExt("%%0").SubstParam("x"); }, "%x"},
        {"trim both ends", [] { CStringExt s(" \t a b \r\n"); s.Trim(); return s; }, "a b"},
        {"appending itself", [] { CStringExt s("ab"); s += s; return s; }, "abab"},
        {"inserting a piece of itself", [] { CStringExt s("abc"); s.Insert(1, s.Ptr() + 1, 2); return s; }, "abcbc"},
        {"delete inside", [] { CStringExt s("abcdef"); s.Delete(1, 3); return s; }, "aef"},
        {"right and mid", [] { return CStringExt("abcdef").Right(2) + CStringExt("abcdef").Mid(1, 2); }, "efbc"},
        {"upper case through Unicode", [] { CStringExt s("\xC5\xBE\xC4\x85sis"); s.MakeUpper(); return s; },
         "\xC5\xBD\xC4\x84SIS"},
        {"a byte of no character keeps its case", [] { CStringExt s("a\xFFz"); s.MakeUpper(); return s; }, "A\xFFZ"},
        {"reverse by bytes", [] { CStringExt s("abc"); s.MakeReverse(); return s; }, "cba"},
        {"formatting beyond the first buffer",
         [] { return CStringExt::FormatStr("%s|%d", std::string(300, 'y').c_str(), 7).Right(4); }, "yy|7"},
        {"UTF-16 into the page", [] { return CStringExt(u"\u017E\U0001F600"); }, "\xC5\xBE\xF0\x9F\x98\x80"},
    };
    for (const CText& c : cases)
        EXPECT_STREQ(c.actual().Ptr(), c.expected) << c.what;

    EXPECT_EQ(CStringExt("\xC5\xBE\xC4\x85sis").CompareNoCase("\xC5\xBD\xC4\x84SIS"), 0);
    EXPECT_LT(CStringExt("abc").CompareSubstrNoCase(1, "BD", 2), 0);
    EXPECT_EQ(CStringExt("abcd").CommonPref("abx"), 2);
    EXPECT_EQ(CStringExt("a\\b\\c").ReverseFind('\\'), 3);
    EXPECT_EQ(HashKey("ab"), 97u * 33 + 98);
    EXPECT_EQ(HashKey("\xFF"), 0xFFFFFFFFu); // bytes count as signed
}

TEST(CStringExt, BinaryFormAtTheLengthLimits)
{
    for (int n : {0, 254, 255, 70000}) {
        Mfc::CMemFile file;
        {
            Mfc::CArchive out(&file, Mfc::CArchive::store);
            out << Bytes(n) << Units(n);
        }
        const std::uint64_t prefix = n <= 254 ? 1 : 5;
        EXPECT_EQ(file.GetLength(), 2 * prefix + 3u * static_cast<unsigned>(n)) << n;
        file.SeekToBegin();
        std::uint8_t first = 0;
        file.Read(&first, 1);
        EXPECT_EQ(first, n <= 254 ? n : 255) << n;
        file.SeekToBegin();
        Mfc::CArchive in(&file, Mfc::CArchive::load);
        CStringExt text("old");
        CUnicodeString wide(u"old");
        in >> text >> wide;
        EXPECT_EQ(text, Bytes(n)) << n;
        EXPECT_EQ(wide, Units(n)) << n;
    }
    // A text shorter than it says: empty, and the end-of-file exception.
    Mfc::CMemFile file;
    {
        Mfc::CArchive out(&file, Mfc::CArchive::store);
        out << std::uint8_t(5);
        out.Write("abc", 3);
    }
    file.SeekToBegin();
    Mfc::CArchive in(&file, Mfc::CArchive::load);
    CStringExt text("old");
    auto e = Raised<Mfc::CArchiveException>([&] { in >> text; });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_cause, Mfc::CArchiveException::endOfFile);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CUnicodeString, BodiesCapacitiesAndGrowth)
{
    const CNumberCase cases[] = {
        {"one unit", [] { return Units(1).Capacity(); }, 20},
        {"nine units still fit the first pool", [] { return Units(9).Capacity(); }, 20},
        {"250 units: 528 bytes in all, beyond the pools", [] { return Units(250).Capacity(); }, 516},
        {"297 units in 596 bytes, plus one, grow to 357 units",
         [] {
             CUnicodeString s = Grown<CUnicodeString>(292, 297, Units);
             EXPECT_EQ(s.Capacity(), 596);
             s += u'y';
             return s.Capacity();
         },
         CUnicodeString::CapacityFor(357)},
        {"GetBuffer on a private body with room keeps it",
         [] {
             CUnicodeString s = Units(5);
             const CUnicodeStringBody* before = s.Body();
             s.GetBuffer(8);
             return static_cast<long long>(s.Body() == before);
         },
         1},
        {"GetBuffer on a shared body with room copies it",
         [] {
             CUnicodeString s = Units(5);
             const CUnicodeString copy = s;
             s.GetBuffer(5);
             return static_cast<long long>(s.Body() != copy.Body());
         },
         1},
        {"FreeExtra of 5 units in a 52-byte body shrinks it to 20",
         [] {
             CUnicodeString s = Grown<CUnicodeString>(20, 5, Units);
             s.FreeExtra();
             return s.Capacity();
         },
         20},
        {"FreeExtra of 20 units in a 52-byte body keeps it",
         [] {
             CUnicodeString s = Grown<CUnicodeString>(20, 19, Units);
             s.FreeExtra();
             return s.Capacity();
         },
         52},
        {"five units with a zero third, count 5", [] { return CUnicodeString(u"ab\0cd", 5).GetLength(); }, 2},
        {"a unit repeated", [] { return CUnicodeString(u'z', 3).GetLength(); }, 3},
    };
    Check(cases, std::size(cases));
    EXPECT_EQ(CUnicodeString(u"").Body(), CUnicodeString().Body());
    EXPECT_EQ(CUnicodeString(u"abc", 0).Body(), CUnicodeString().Body());
    EXPECT_EQ(CUnicodeString(u'z', 0).Body(), CUnicodeString().Body());
}

TEST(CUnicodeString, TextsConversionsAndParameters)
{
    EXPECT_EQ(CUnicodeString(u"%0 and %1").SubstParam(u"x"), u"x and ");
    EXPECT_EQ(CUnicodeString(u"%2%1%0").SubstParam(u"A", u"B"), u"BA");
    EXPECT_EQ(CUnicodeString::Sprintf(u"%s=%d, %hs, %5.1f|%-3c|", u"\u017E", 42, "\xC4\x85", 2.25, u'\u0105'),
              u"\u017E=42, \u0105,   2.2|\u0105  |");
    CUnicodeString trimmed(u"\u3000 x \u2029");
    trimmed.Trim();
    EXPECT_EQ(trimmed, u"x");
    CUnicodeString upper(u"\u017E\u0105sis");
    upper.MakeUpper();
    EXPECT_EQ(upper, u"\u017D\u0104SIS");
    EXPECT_EQ(CUnicodeString(u"Ab").CompareNoCase(u"aB"), 0);
    EXPECT_LT(CUnicodeString(u"a").CompareNoCase(u"ab"), 0);

    // 8-bit text that is not valid in the page is empty here, and kept,
    // one U+FFFD a byte, where it is to be shown.
    const CStringExt latin1("caf\xE9");
    EXPECT_TRUE(latin1.UnicodeStr().IsEmpty());
    EXPECT_EQ(latin1.UnicodeStrLenient(), u"caf\uFFFD");
    EXPECT_EQ(CUnicodeString("\xC5\xBE"), u"\u017E");
    EXPECT_STREQ(CUnicodeString(u"\u017E\u4E2D").CreateString().Ptr(), "\xC5\xBE\xE4\xB8\xAD");
    setenv("PAPERLY_ANSI_CODEPAGE", "1257", 1);
    EXPECT_STREQ(CUnicodeString(u"\u017E\u4E2D").CreateString().Ptr(), "\xFE?");
    EXPECT_EQ(CUnicodeString("\xFE"), u"\u017E");
    setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
}

TEST(Strings, CopiesShareUntilWrittenAndAreReleasedAnywhere)
{
    CStringExt a("shared text");
    CStringExt b = a;
    EXPECT_EQ(a.Body(), b.Body());
    EXPECT_EQ(a.Body()->refs.load(), 2);
    b.SetAt(0, 'S');
    EXPECT_NE(a.Body(), b.Body());
    EXPECT_STREQ(a.Ptr(), "shared text");
    EXPECT_STREQ(b.Ptr(), "Shared text");
    EXPECT_EQ(a.Body()->refs.load(), 1);

    CUnicodeString w(u"wide");
    std::vector<CUnicodeString> copies(8, w);
    EXPECT_EQ(w.Body()->refs.load(), 9);
    std::thread([moved = std::move(copies)]() mutable { moved.clear(); }).join();
    CStringExt c2 = a;
    std::thread([&c2] { c2 = CStringExt(); }).join();
    EXPECT_EQ(w.Body()->refs.load(), 1);
    EXPECT_EQ(a.Body()->refs.load(), 1);
}
