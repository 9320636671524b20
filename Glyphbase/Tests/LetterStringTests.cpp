// Letter strings: bodies and their sizes, the operations at their edges,
// copy on write, letters taken from a string's own body, and counting
// across threads.

#include "GlyphbaseTestSupport.h"
#include "LetterSet.h"
#include "LetterString.h"

#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

// Checks CLetterString and the counted body behind it, CLetterStringBody. Copies of a string point
// to one body until one of them is written, and that one then moves to a body of its own; the
// empty results checked here point to one static body. The tests therefore compare body pointers
// as well as letters to tell sharing from copying. Refused calls have to raise an internal error
// under the module name held here. A body taken directly from MakeNew carries one count, which the
// test gives back with DecRef.
const char16_t* const kLetstr = u"LETSTR";
CLetterStringBody* const kEmpty = &CLetterStringBody::emptyStringBody;

// Goes by the stored length and not by the first 0, so a 0 inside the string would show up in the
// result.
std::vector<short> Letters(const CLetterString& s)
{
    return std::vector<short>(s.Ptr(), s.Ptr() + s.Length());
}

// Takes the vector by value to append the closing 0 that the constructor reads up to. The vector
// dies on return, so the string has to hold its own copy of the letters.
CLetterString Of(std::vector<short> letters)
{
    letters.push_back(0);
    return CLetterString(letters.data());
}

TEST(LetterString, EmptyResultsShareTheEmptyBody)
{
    const short abc[] = {35, 36, 37, 0};
    const CLetterString s(abc);
    // Nine ways to end up with no letters, among them a start right at the end of the three-letter
    // string and a pointer to the closing 0 itself.
    for (const CLetterString& empty : {CLetterString(), CLetterString(short(35), 0), CLetterString(abc, 0), s.Mid(3, 0),
                                       s.Mid(1, 0), CLetterString() + CLetterString(), s.Mid(3), s.Left(0),
                                       CLetterString(abc + 3)}) {
        EXPECT_EQ(empty.GetBody(), kEmpty);
        EXPECT_EQ(empty.Length(), 0);
        EXPECT_EQ(empty.Ptr()[0], 0);
    }
    // Two bytes are the room for the closing 0 alone. Once the strings above are gone, the count
    // has to be back at one.
    EXPECT_EQ(kEmpty->AllocatedSize(), 2);
    EXPECT_TRUE(kEmpty->IsUnique());
}

TEST(LetterString, BodiesAreTheAskedRoomRoundedUpTo16Bytes)
{
    struct CSize {
        int letters;
        int bytes;
    };
    // A body takes 12 bytes of header and 2 for each letter and the closing 0, rounded up to 16.
    // Nine letters need 12 + 20 = 32 exactly, while 255 need 12 + 512 = 524 and get 528.
    for (const CSize& c : {CSize{0, 16}, CSize{1, 16}, CSize{9, 32}, CSize{255, 528}}) {
        CLetterStringBody* body = CLetterStringBody::MakeNew(c.letters);
        EXPECT_EQ(body->AllocatedSize() + CLetterStringBody::kHeaderSize, c.bytes) << c.letters;
        EXPECT_EQ(body->Length(), c.letters);
        body->DecRef();
    }
    CLetterString s;
    s.GetBuffer(9);
    EXPECT_EQ(s.GetBody()->AllocatedSize(), 32 - 12);
    EXPECT_EQ(CLetterStringBody::AllocationFor(1 << 29), (1 << 30) + 16);
    // This is the largest count that fits an int: 12 + 2 * (2^30 - 14) is 2^31 - 16, already a
    // multiple of 16. One letter more rounds up to 2^31, and -1 reports that instead of a wrapped
    // size.
    EXPECT_EQ(CLetterStringBody::AllocationFor((1 << 30) - 15), INT_MAX - 15);
    EXPECT_EQ(CLetterStringBody::AllocationFor((1 << 30) - 7), -1);
}

// The peak of the process's virtual memory, in kB.
long VirtualPeak()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

TEST(LetterString, ARoomBeyond32BitsRaisesTheMemoryExceptionWithoutAllocating)
{
    const long before = VirtualPeak();
    // With 2^30 - 7 letters the sum is exactly 2^31 before rounding; with INT_MAX, adding one for
    // the closing 0 already leaves the range of an int.
    for (int n : {1 << 30, (1 << 30) - 7, INT_MAX}) {
        EXPECT_TRUE(NObj::Testing::Caught<NObj::CMemoryException>([&] { CLetterStringBody::MakeNew(n); }));
        EXPECT_TRUE(NObj::Testing::Caught<NObj::CMemoryException>([&] { CLetterString(short(35), n); }));
        CLetterString s;
        EXPECT_TRUE(NObj::Testing::Caught<NObj::CMemoryException>([&] { s.GetBuffer(n); }));
        // A failed request leaves the string on the body it had.
        EXPECT_EQ(s.GetBody(), kEmpty);
    }
    // Nothing near the 2 GB asked for was ever mapped.
    EXPECT_LT(VirtualPeak() - before, 256 * 1024);
}

class LetterStringEdges : public NamedChecks {};

TEST_P(LetterStringEdges, Hold)
{
    GetParam().run();
}

const std::vector<short> kFive = {35, 36, 37, 38, 39};

INSTANTIATE_TEST_SUITE_P(Table, LetterStringEdges, ::testing::Values(
    CNamedCheck{"a count stops at the first 0",
              [] {
                  // The count is an upper limit: the 0 at index 1 ends the string before three
                  // letters are taken.
                  const short codes[] = {35, 0, 36};
                  EXPECT_EQ(CLetterString(codes, 3).Length(), 1);
              }},
    CNamedCheck{"StrDel to the end",
              [] {
                  CLetterString s = Of(kFive);
                  s.StrDel(2);
                  EXPECT_EQ(Letters(s), (std::vector<short>{35, 36}));
                  s = Of(kFive);
                  // A position equal to the length is allowed and deletes nothing; one further
                  // raises the error and leaves the letters alone.
                  s.StrDel(5);
                  EXPECT_EQ(Letters(s), kFive);
                  ExpectInternalError(kLetstr, [&] { s.StrDel(6); });
                  ExpectInternalError(kLetstr, [&] { s.StrDel(-1); });
                  EXPECT_EQ(Letters(s), kFive);
              }},
    CNamedCheck{"StrDel of a run",
              [] {
                  CLetterString s = Of(kFive);
                  s.StrDel(1, 3);
                  EXPECT_EQ(Letters(s), (std::vector<short>{35, 39}));
                  EXPECT_EQ(s.Ptr()[2], 0);
                  // Two letters are left, so only one follows position 1. A run longer than the
                  // rest is refused, not shortened.
                  ExpectInternalError(kLetstr, [&] { s.StrDel(1, 2); });
                  s.StrDel(2, 0);
                  EXPECT_EQ(s.Length(), 2);
              }},
    CNamedCheck{"searches",
              [] {
                  const CLetterString s = Of({35, 36, 35, 37});
                  // CharPos can find the closing 0, at the index equal to the length, while
                  // ReverseFind below looks at the letters only and answers -1 for 0.
                  EXPECT_EQ(s.CharPos(0, 0), 4);
                  EXPECT_EQ(s.CharPos(35, 1), 2);
                  EXPECT_EQ(s.CharPos(38, 0), -1);
                  ExpectInternalError(kLetstr, [&] { s.CharPos(35, 5); });
                  EXPECT_EQ(s.ReverseFind(0), -1);
                  EXPECT_EQ(s.ReverseFind(35), 2);
                  const short none[] = {0};
                  const short run[] = {35, 37, 0};
                  const short absent[] = {37, 38, 0};
                  // An empty run matches at the very start.
                  EXPECT_EQ(s.Find(none), 0);
                  EXPECT_EQ(s.Find(run), 2);
                  EXPECT_EQ(s.Find(absent), -1);
                  EXPECT_EQ(s.Find(short(37)), 3);
                  CLetterSet set;
                  set |= 37;
                  EXPECT_EQ(s.FindOneOf(set), 3);
                  EXPECT_EQ(s.CommonPref(run), 1);
                  EXPECT_EQ(s.CommonPref(s), 4);
                  ExpectInternalError(kLetstr, [&] { s.CommonPref(static_cast<const short*>(nullptr)); });
              }},
    CNamedCheck{"spans",
              [] {
                  CLetterSet digits;
                  for (short l = 28; l <= 37; ++l)
                      digits |= l;
                  const CLetterString s = Of({28, 29, 40, 30});
                  // From index 0 the letters 28 and 29 are in the set and 40 is not, which gives
                  // 2. From index 2 only 40 lies outside before 30 comes, which gives 1.
                  EXPECT_EQ(s.Strspn(digits, 0), 2);
                  EXPECT_EQ(s.Strcspn(digits, 2), 1);
                  EXPECT_EQ(Letters(s.SpanIncluding(digits, 0)), (std::vector<short>{28, 29}));
                  EXPECT_EQ(Letters(s.SpanExcluding(digits, 2)), (std::vector<short>{40}));
                  // A span has to start on a letter, so the length itself is refused as a start.
                  // An empty string therefore has no valid start, not even 0, while Mid accepts
                  // it.
                  ExpectInternalError(kLetstr, [&] { s.Strspn(digits, 4); });
                  const CLetterString empty;
                  ExpectInternalError(kLetstr, [&] { empty.Strspn(digits, 0); });
                  EXPECT_EQ(empty.Mid(0).GetBody(), kEmpty);
              }},
    CNamedCheck{"SetAt and GetAt",
              [] {
                  CLetterString s = Of({35, 36});
                  // Writing is limited to existing letters, and a 0 is refused as a letter;
                  // reading may go one further and gets the closing 0.
                  ExpectInternalError(kLetstr, [&] { s.SetAt(2, 40); });
                  ExpectInternalError(kLetstr, [&] { s.SetAt(0, 0); });
                  EXPECT_EQ(s.GetAt(2), 0);
                  s.SetAt(1, 40);
                  EXPECT_EQ(Letters(s), (std::vector<short>{35, 40}));
              }},
    CNamedCheck{"parts",
              [] {
                  const CLetterString s = Of(kFive);
                  EXPECT_EQ(Letters(s.Mid(1, 2)), (std::vector<short>{36, 37}));
                  EXPECT_EQ(Letters(s.Left(2)), (std::vector<short>{35, 36}));
                  EXPECT_EQ(Letters(s.Right(2)), (std::vector<short>{38, 39}));
                  // Two letters and the 0 need 12 + 6 = 18 bytes, so the body is 32 bytes and 20
                  // remain after the header.
                  EXPECT_EQ(s.Mid(1, 2).GetBody()->AllocatedSize(), 32 - 12);
                  ExpectInternalError(kLetstr, [&] { s.Mid(6); });
                  // Two plus four passes the length of five. Parts are not cut down to what is
                  // there.
                  ExpectInternalError(kLetstr, [&] { s.Mid(2, 4); });
                  ExpectInternalError(kLetstr, [&] { s.Right(6); });
              }},
    CNamedCheck{"counts and letters refused by the constructors",
              [] {
                  ExpectInternalError(kLetstr, [] { CLetterString(short(35), -1); });
                  ExpectInternalError(kLetstr, [] { CLetterString(short(0), 2); });
                  const short codes[] = {35, 0};
                  ExpectInternalError(kLetstr, [&] { CLetterString(codes, -1); });
                  ExpectInternalError(kLetstr, [] { CLetterString(static_cast<const short*>(nullptr)); });
                  EXPECT_EQ(Letters(CLetterString(short(40), 3)), (std::vector<short>{40, 40, 40}));
              }},
    CNamedCheck{"concatenation and insertion",
              [] {
                  CLetterString s = Of({35, 36});
                  s += s;
                  EXPECT_EQ(Letters(s), (std::vector<short>{35, 36, 35, 36}));
                  // An appended 0 counts as a letter and raises the length, although the
                  // constructor that repeats a letter refuses it.
                  s += short(0);
                  EXPECT_EQ(s.Length(), 5);
                  CLetterString t = Of({35});
                  t.StrIns(Of({40, 41}), 1);
                  t.CharIns(42, 0);
                  EXPECT_EQ(Letters(t), (std::vector<short>{42, 35, 40, 41}));
                  // The length is 4, so 4 would be the last position for an insertion.
                  ExpectInternalError(kLetstr, [&] { t.CharIns(42, 5); });
                  EXPECT_EQ(Letters(short(1) + t + short(2)), (std::vector<short>{1, 42, 35, 40, 41, 2}));
                  const short tail[] = {7, 0};
                  EXPECT_EQ(Letters(tail + Of({8}) + tail), (std::vector<short>{7, 8, 7}));
              }},
    CNamedCheck{"buffers",
              [] {
                  CLetterString empty;
                  // Asking for no room on an empty string hands out the shared body's own buffer,
                  // so nothing may be written through it.
                  EXPECT_EQ(empty.GetBuffer(0), kEmpty->Body());
                  EXPECT_EQ(empty.GetBufferSetLength(0), kEmpty->Body());
                  EXPECT_EQ(empty.GetBody(), kEmpty);
                  CLetterString s;
                  short* buffer = s.GetBuffer(3);
                  buffer[0] = 35;
                  buffer[1] = 36;
                  buffer[2] = 0;
                  // Without an argument the length is taken from the first 0 in the buffer, so the
                  // caller has to write one before this call.
                  s.ReleaseBuffer();
                  EXPECT_EQ(Letters(s), (std::vector<short>{35, 36}));
                  ExpectInternalError(kLetstr, [&] { s.ReleaseBuffer(10); }); // room for 9 and the 0
                  ExpectInternalError(kLetstr, [&] { s.GetBuffer(-1); });
                  s.GetBufferSetLength(1);
                  EXPECT_EQ(Letters(s), (std::vector<short>{35}));
              }},
    CNamedCheck{"FreeExtra trims more than 16 bytes only",
              [] {
                  CLetterString s;
                  // Forty letters take 12 + 82 = 94 bytes, rounded to 96. The single letter added
                  // below needs 16, so FreeExtra would save 80 and moves it to a smaller body with
                  // 4 bytes after the header.
                  s.GetBuffer(40);
                  s.ReleaseBuffer(0);
                  s += short(35);
                  const CLetterStringBody* wide = s.GetBody();
                  s.FreeExtra();
                  EXPECT_NE(s.GetBody(), wide);
                  EXPECT_EQ(s.GetBody()->AllocatedSize(), 4);
                  EXPECT_EQ(Letters(s), (std::vector<short>{35}));
                  s.GetBuffer(8); // 32 bytes where 16 would do: no trim
                  const CLetterStringBody* near = s.GetBody();
                  // The saving would be exactly 16 bytes, which is not more than the limit, so the
                  // body stays.
                  s.FreeExtra();
                  EXPECT_EQ(s.GetBody(), near);
                  s.StrDel(0);
                  s.FreeExtra();
                  EXPECT_EQ(s.GetBody(), kEmpty);
              }},
    CNamedCheck{"reverse",
              [] {
                  CLetterString s = Of({1, 2, 3});
                  // The second string shares the body, so reversing in place without a separate
                  // body would turn this one round too.
                  const CLetterString copy = s;
                  s.MakeReverse();
                  EXPECT_EQ(Letters(s), (std::vector<short>{3, 2, 1}));
                  EXPECT_EQ(Letters(copy), (std::vector<short>{1, 2, 3}));
              }},
    CNamedCheck{"array functions",
              [] {
                  const short s[] = {5, 6, 5, 0};
                  EXPECT_EQ(CLetterString::StrLen(s), 3);
                  EXPECT_EQ(CLetterString::StrChr(s, 5), s);
                  // The array searches count the closing 0 as part of the array, in both
                  // directions.
                  EXPECT_EQ(CLetterString::StrChr(s, 0), s + 3);
                  EXPECT_EQ(CLetterString::StrChr(s, 7), nullptr);
                  EXPECT_EQ(CLetterString::StrRChr(s, 5), s + 2);
                  EXPECT_EQ(CLetterString::StrRChr(s, 0), s + 3);
                  short dst[5] = {9, 9, 9, 9, 9};
                  // Fills the rest of the count with 0, as strncpy does. The shorter copy below
                  // uses up its count on letters, so it writes no closing 0 and the third element
                  // keeps its 9.
                  CLetterString::StrNCpy(dst, s, 5);
                  EXPECT_EQ(std::vector<short>(dst, dst + 5), (std::vector<short>{5, 6, 5, 0, 0}));
                  short cut[3] = {9, 9, 9};
                  CLetterString::StrNCpy(cut, s, 2);
                  EXPECT_EQ(std::vector<short>(cut, cut + 3), (std::vector<short>{5, 6, 9}));
                  CLetterString::StrCpy(dst, s + 1);
                  EXPECT_EQ(std::vector<short>(dst, dst + 3), (std::vector<short>{6, 5, 0}));
                  const short t[] = {5, 8, 0};
                  const short negative[] = {5, -3, 0};
                  // The result is the difference of the first two letters that differ, taken as
                  // signed values: -3 sorts below 8 and gives 8 + 3 = 11.
                  EXPECT_EQ(CLetterString::StrCmp(s, t), 6 - 8);
                  EXPECT_EQ(CLetterString::StrCmp(s, s), 0);
                  EXPECT_EQ(CLetterString::StrCmp(t, negative), 8 + 3);
                  EXPECT_EQ(CLetterString::StrNCmp(s, t, 1), 0);
                  EXPECT_LT(CLetterString::StrNCmp(s, t, 2), 0);
                  const CLetterString a = Of({1, 2}), b = Of({1, 3});
                  EXPECT_LT(CLetterString::Compare(&a, &b), 0);
              }}));

TEST(LetterString, CopiesShareUntilOneIsWritten)
{
    CLetterString s = Of({35, 36, 37});
    const CLetterString copy = s;
    EXPECT_EQ(copy.GetBody(), s.GetBody());
    EXPECT_FALSE(s.GetBody()->IsUnique());
    // Asking for a writable buffer is what separates the two, before any letter changes. The new
    // body starts with the old letters, and the old body is left to the copy alone.
    short* buffer = s.GetBuffer(3);
    EXPECT_NE(copy.GetBody(), s.GetBody());
    buffer[0] = 40;
    EXPECT_EQ(Letters(s), (std::vector<short>{40, 36, 37}));
    EXPECT_EQ(Letters(copy), (std::vector<short>{35, 36, 37}));
    EXPECT_TRUE(copy.GetBody()->IsUnique());
}

// Letters taken from the string's own body while the operation replaces
// it: the sanitizer build shows a read of a freed body.
TEST(LetterString, LettersFromTheOwnBodySurviveItsReplacement)
{
    CLetterString s = Of({35, 36, 37});
    // The source lies inside the body that the assignment gives up, so the letters must be copied
    // before that body is released.
    s = s.Ptr() + 1;
    EXPECT_EQ(Letters(s), (std::vector<short>{36, 37}));

    s += s.Ptr();
    EXPECT_EQ(Letters(s), (std::vector<short>{36, 37, 36, 37}));

    // The string goes in after its own first letter: 36, then 36 37 36 37, then the remaining 37
    // 36 37.
    s.StrIns(s.Ptr(), 1);
    EXPECT_EQ(Letters(s), (std::vector<short>{36, 36, 37, 36, 37, 37, 36, 37}));

    CLetterString t = Of({1, 2, 3});
    const short* own = t.GetBuffer(3);
    // The source 2 3 ends at the 0 at index 3, which is also where the insertion goes. Its length
    // has to be known before anything is written there.
    t.StrIns(own + 1, 3);
    EXPECT_EQ(Letters(t), (std::vector<short>{1, 2, 3, 2, 3}));
    t.CharIns(t.GetAt(4), 0);
    EXPECT_EQ(Letters(t), (std::vector<short>{3, 1, 2, 3, 2, 3}));
    t = t;
    EXPECT_EQ(t.Length(), 6);
    // Assigns a single letter read from the string itself, which makes a string of one letter.
    t = t.GetAt(5);
    EXPECT_EQ(Letters(t), (std::vector<short>{3}));
}

TEST(LetterString, ThreadsCopyingOneStringLeaveItsCountAtOne)
{
    const CLetterString shared = Of({35, 36});
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // Each round raises the shared count twice, by construction and by assignment, and
            // lowers it twice when the copies die. Over eight threads that is 16 million raises; a
            // count that is not atomic would lose some and end away from one.
            for (int i = 0; i < 1000000; ++i) {
                CLetterString copy(shared);
                CLetterString other;
                other = copy;
            }
        });
    // The threads hold the string by reference, so they must end before it is read below and
    // destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(shared.GetBody()->IsUnique());
}

TEST(LetterString, BodiesReleasedTooOftenOrEmptyAreNotFreed)
{
    // The empty body is static and must not reach the allocator, so destroying it is an error
    // whatever its count.
    ExpectInternalError(kLetstr, [] { CLetterStringBody::emptyStringBody.destroy(); });
    CLetterStringBody* body = CLetterStringBody::MakeNew(2);
    ExpectInternalError(kLetstr, [&] { body->destroy(); }); // still counted
    ExpectInternalError(kLetstr, [&] { body->SetLength(10); }); // room for 9 and the 0
    ExpectInternalError(kLetstr, [] { CLetterStringBody::MakeNew(-1); });
    // The refused calls left the body and its count intact, so this release is the one that ends
    // it.
    body->DecRef();
}

} // namespace
