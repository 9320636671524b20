// Letter sets and strings as letter-name texts and in archives: parsing
// with error offsets, the texts written, the archive layouts, and damaged
// archives from stored files.

#include "GlyphbaseTestSupport.h"
#include "LetterSet.h"
#include "LetterString.h"

#include "Archive.h"
#include "File.h"
#include "LibraryMessages.h"
#include "MemoryFile.h"

#include <string>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

// Copies by length, so a zero inside the text would show up in a comparison and not cut it short.
std::string Text(const NObj::CString& s)
{
    return std::string(s.Ptr(), s.Length());
}

// The walk ends at -1 and not at 0, so it would list a member with the code 0 as well.
std::vector<short> Members(const CLetterSet& set)
{
    std::vector<short> members;
    for (short l = set.FindFirstElement(); l != -1; l = set.FindNextElement(l))
        members.push_back(l);
    return members;
}

// Takes Length() letters, without the zero that ends the string, so the result compares directly
// with a list of codes.
std::vector<short> Letters(const CLetterString& s)
{
    return std::vector<short>(s.Ptr(), s.Ptr() + s.Length());
}

// The bytes a value writes to an archive.
template <class T>
std::vector<unsigned char> Stored(const T& value)
{
    NObj::CMemoryFile file;
    {
        // The archive is closed and destroyed before the bytes are copied, so that nothing it
        // still holds back is missing from the file.
        NObj::CArchive ar(&file, NObj::CArchive::store);
        ar << value;
        ar.Close();
    }
    return std::vector<unsigned char>(file.GetData(), file.GetData() + file.GetLength());
}

// Reads a value from the bytes.
template <class T>
void Load(const std::vector<unsigned char>& bytes, T& value)
{
    NObj::CMemoryFile file;
    file.Write(bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end, and the archive would find nothing to read there. An
    // exception from the read below passes on to the caller, with the value as far as it was read.
    file.Seek(0, NObj::CBaseFile::begin);
    NObj::CArchive ar(&file, NObj::CArchive::load);
    ar >> value;
}

template <class T>
void ExpectBadArchive(const std::vector<unsigned char>& bytes, T& value)
{
    auto e = NObj::Testing::Caught<NObj::CCheckException>([&] { Load(bytes, value); });
    ASSERT_TRUE(e);
    // Compares addresses: it must be this very error, not one with a similar text.
    EXPECT_EQ(&e->Error(), &NObj::ERR_BAD_ARCHIVE);
    // The error carries the file's name, and a new memory file serves to get the name expected.
    EXPECT_EQ(NObj::Testing::Text(e->Param(0)), NObj::Testing::Text(NObj::CMemoryFile().GetFileName()));
}

CLetterString StringOf(short letter, int count)
{
    return CLetterString(letter, count);
}

class LetterForms : public NamedChecks {};

TEST_P(LetterForms, Hold)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, LetterForms, ::testing::Values(
    CNamedCheck{"an empty text or one of blanks is the empty set",
                [] {
                    for (const char* text : {"", "   ", " \t\n "}) {
                        // The set starts with a letter in it, so the parse must clear its target
                        // and not just add nothing.
                        CLetterSet set = CLetterSet() | 35;
                        EXPECT_TRUE(NObj::Value(text, set)) << text;
                        EXPECT_EQ(set.LettersCount(), 0) << text;
                    }
                    EXPECT_EQ(Text(NObj::Str(CLetterSet())), "");
                }},
    CNamedCheck{"@All in any case gives every valid letter, written as @ALL",
                [] {
                    CLetterSet set;
                    // The names around @all add nothing: the set already holds every valid letter,
                    // 7682 in all.
                    ASSERT_TRUE(NObj::Value("A @all b", set));
                    EXPECT_EQ(set.LettersCount(), 7682);
                    EXPECT_EQ(Text(NObj::Str(set)), "@ALL");
                    EXPECT_EQ(NObj::Testing::Text(NObj::UnicodeStr(set)), u"@ALL");
                    // One letter fewer and the short form no longer fits, so the names are written
                    // out one by one. Only the first eight characters are compared.
                    EXPECT_EQ(Text(NObj::Str(set - 35)).substr(0, 8), "UNKNOWN ");
                }},
    CNamedCheck{"@All is no letter of a string",
                [] {
                    CLetterString s;
                    // -1 can't be an offset, so a parse that leaves the two unset is noticed. The
                    // end is one past the name: 0 and 4 for the four characters of "@ALL".
                    int start = -1, end = -1;
                    EXPECT_FALSE(NObj::ValueExt("@ALL", s, start, end));
                    EXPECT_EQ(start, 0);
                    EXPECT_EQ(end, 4);
                    EXPECT_TRUE(s.IsEmpty());
                }},
    CNamedCheck{"an unknown name stops the parse at its offsets",
                [] {
                    CLetterSet set;
                    int start = -1, end = -1;
                    // The unknown name covers offsets 3 to 5, which gives 3 and 6. The A before it
                    // stays in the result, and the B after it is not read.
                    EXPECT_FALSE(NObj::ValueExt(" A xyz B", set, start, end));
                    EXPECT_EQ(start, 3);
                    EXPECT_EQ(end, 6);
                    EXPECT_EQ(Members(set), std::vector<short>{L("A")});
                    CLetterString s;
                    EXPECT_FALSE(NObj::ValueExt(u" A xyz B", s, start, end));
                    EXPECT_EQ(start, 3);
                    EXPECT_EQ(end, 6);
                    EXPECT_EQ(Letters(s), std::vector<short>{L("A")});
                }},
    CNamedCheck{"a string's text parses back to the string",
                [] {
                    // The constructor takes no length, so the array needs its closing 0.
                    const short letters[] = {L("A"), L("SPACE"), L("b"), 0};
                    const CLetterString s(letters);
                    EXPECT_EQ(Text(NObj::Str(s)), "A SPACE b");
                    CLetterString back;
                    ASSERT_TRUE(NObj::Value(NObj::Str(s).Ptr(), back));
                    EXPECT_EQ(Letters(back), Letters(s));
                    ASSERT_TRUE(NObj::Value(NObj::UnicodeStr(s).Ptr(), back));
                    EXPECT_EQ(Letters(back), Letters(s));
                }},
    CNamedCheck{"UTF-16 texts name Cyrillic letters in Cyrillic",
                [] {
                    CLetterString s;
                    ASSERT_TRUE(NObj::Value(u"_\u0410 _\u044F 0x9dd3", s));
                    // L takes names in single bytes, where 0xC0 and 0xFF are the Windows 1251
                    // codes of the Cyrillic letters U+0410 and U+044F. The UTF-16 text has the
                    // characters themselves.
                    EXPECT_EQ(Letters(s), (std::vector<short>{L("_\xC0"), L("_\xFF"), 7600}));
                    EXPECT_EQ(NObj::Testing::Text(NObj::UnicodeStr(s)), u"_\u0410 _\u044F 0x9dd3");
                }},
    CNamedCheck{"a UTF-16 token the page of names lacks fails on its offsets",
                [] {
                    CLetterSet set;
                    int start = -1, end = -1;
                    // The offsets count UTF-16 units and cover the whole token, not just the
                    // character that can't be converted: the x is at 3 and the y at 5, so the end
                    // is 6.
                    EXPECT_FALSE(NObj::ValueExt(u"A  x\u4E00y B", set, start, end));
                    EXPECT_EQ(start, 3);
                    EXPECT_EQ(end, 6);
                    EXPECT_EQ(Members(set), std::vector<short>{L("A")});
                }},
    CNamedCheck{"name constructors and null texts",
                [] {
                    // A set drops the second b and lists its members by code; a string keeps the
                    // order of the text, as the next line shows.
                    EXPECT_EQ(Members(CLetterSet("b A  b")), (std::vector<short>{L("A"), L("b")}));
                    EXPECT_EQ(Letters(CLetterString(NObj::CString("b A"))), (std::vector<short>{L("b"), L("A")}));
                    // A constructor has no result to return, so a bad name raises an internal
                    // error where Value would answer false.
                    ExpectInternalError(u"LETSET", [] { CLetterSet("A nonsense"); });
                    ExpectInternalError(u"LETSTR", [] { CLetterString("A @All"); });
                    CLetterSet set;
                    CLetterString s;
                    // The casts choose between the narrow and the UTF-16 overload, which a bare
                    // nullptr could not.
                    ExpectInternalError(u"LETSET", [&] { NObj::Value(static_cast<const char*>(nullptr), set); });
                    ExpectInternalError(u"LETSTR", [&] { NObj::Value(static_cast<const char16_t*>(nullptr), s); });
                }},
    CNamedCheck{"a string's length takes one byte up to 254 letters, else five",
                [] {
                    const std::vector<unsigned char> short254 = Stored(StringOf(L("A"), 254));
                    ASSERT_EQ(short254.size(), 1u + 508u);
                    EXPECT_EQ(short254[0], 254);
                    const std::vector<unsigned char> long255 = Stored(StringOf(L("A"), 255));
                    // The byte 255 announces a length of four bytes, lowest first, so 255 itself
                    // is the first length that needs the long form. The letters follow with two
                    // bytes each: 5 + 2 * 255 is 515 bytes.
                    ASSERT_EQ(long255.size(), 5u + 510u);
                    EXPECT_EQ(std::vector<unsigned char>(long255.begin(), long255.begin() + 7),
                              (std::vector<unsigned char>{255, 255, 0, 0, 0, 35, 0}));
                    EXPECT_EQ(Stored(CLetterString()), std::vector<unsigned char>{0});
                }},
    CNamedCheck{"a set lists its members in increasing order, little-endian, then 0",
                [] {
                    CLetterSet set;
                    set.Add(7600);
                    set.Add(35);
                    set.Add(2);
                    // The letters were added from the highest down, so the order comes from the
                    // set. 7600 is 0x1DB0 and is stored as B0 1D.
                    EXPECT_EQ(Stored(set), (std::vector<unsigned char>{2, 0, 35, 0, 0xB0, 0x1D, 0, 0}));
                    // The code 0 would end the list: it is no member a set can store.
                    EXPECT_EQ(Stored(CLetterSet() | 0 | 35), (std::vector<unsigned char>{35, 0, 0, 0}));
                }},
    CNamedCheck{"sets and strings come back from their archives",
                [] {
                    CLetterSet set;
                    ASSERT_TRUE(NObj::Value("@All", set));
                    CLetterSet setBack = CLetterSet() | 35;
                    Load(Stored(set), setBack);
                    EXPECT_EQ(Members(setBack), Members(set));
                    // Long enough to be read in several pieces.
                    const std::vector<short> valid = Members(set);
                    std::vector<short> letters;
                    // Running through the valid letters in turn makes neighbours differ, so a
                    // letter lost or doubled between two pieces would shift the rest and show in
                    // the comparison.
                    for (std::size_t i = 0; i < 100000; ++i)
                        letters.push_back(valid[i % valid.size()]);
                    letters.push_back(0);
                    const CLetterString s(letters.data());
                    // The old letters must be replaced, not added to. The empty string loaded
                    // below checks the same on a long one.
                    CLetterString back(L("B"), 3);
                    Load(Stored(s), back);
                    EXPECT_EQ(Letters(back), Letters(s));
                    Load(Stored(CLetterString()), back);
                    EXPECT_TRUE(back.IsEmpty());
                }},
    CNamedCheck{"damaged archives are bad archives",
                [] {
                    CLetterSet set;
                    // 249 is the code of no letter. The 35 read before it stays in the set, and
                    // the checks after this one start from a set already filled.
                    ExpectBadArchive({35, 0, 249, 0, 0, 0}, set);
                    EXPECT_EQ(Members(set), std::vector<short>{35});
                    ExpectBadArchive({35, 0, 0x20, 0x1E, 0, 0}, set); // 7712
                    ExpectBadArchive({35, 0, 36, 0}, set);             // no end
                    CLetterString s;
                    // 2^31 letters, and 2^31 - 1, in 12 bytes.
                    ExpectBadArchive({255, 0, 0, 0, 0x80, 35, 0, 36, 0, 37, 0, 38}, s);
                    // Twice this count no longer fits a signed 32-bit number of bytes. Both
                    // lengths must be refused against the few bytes there are, before the string
                    // takes any letter.
                    ExpectBadArchive({255, 0xFF, 0xFF, 0xFF, 0x7F, 35, 0, 36, 0, 37, 0, 38}, s);
                    EXPECT_TRUE(s.IsEmpty());
                    // More letters than the data hold, and a letter that is none.
                    ExpectBadArchive({6, 35, 0, 36, 0, 37, 0, 38, 0, 39, 0}, s);
                    // Four letters need eight bytes and only seven follow, so the last one is cut
                    // in half.
                    ExpectBadArchive({4, 35, 0, 36, 0, 37, 0, 38}, s);
                    ExpectBadArchive({3, 35, 0, 0xF9, 0, 36, 0}, s);
                    // Unlike the set, the string keeps the whole piece it read, the invalid 249
                    // and the letter after it included. After a failed load its contents are not
                    // all valid letters.
                    EXPECT_EQ(Letters(s), (std::vector<short>{35, 249, 36}));
                }},
    CNamedCheck{"a text stream receives the string's names",
                [] {
                    NObj::CMemoryFile file;
                    {
                        // The stream is flushed and destroyed before the file's bytes are looked
                        // at.
                        NObj::CTextStream stream(&file, NObj::CTextStream::unicode);
                        const short letters[] = {L("A"), L("_\xC0"), 0};
                        stream << CLetterString(letters);
                        stream.Flush();
                    }
                    const std::u16string written(reinterpret_cast<const char16_t*>(file.GetData()),
                                                 static_cast<std::size_t>(file.GetLength()) / 2);
                    // Only the last four units are compared, so whatever the stream may put before
                    // the text doesn't matter.
                    EXPECT_EQ(written.substr(written.size() - 4), u"A _\u0410");
                }}));

} // namespace
