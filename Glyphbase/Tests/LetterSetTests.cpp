// Letter sets: members through every way of adding and removing, the walk,
// the count and the validating forms.

#include "GlyphbaseTestSupport.h"
#include "LetterSet.h"

#include <functional>
#include <type_traits>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

// Checks CLetterSet against plain lists of codes. Each table case builds a set through a stored
// function, and the parameterized test compares the walk, the count and the single-letter query
// with the listed members. The walk starts at FindFirstElement and follows FindNextElement until
// -1, so the lists are written in increasing order. The separate tests take the ends of the code
// range, the validating Add and the full set of valid letters. The assertion here holds a set to
// being copyable byte by byte.
static_assert(std::is_trivially_copyable_v<CLetterSet>);

// Ends on -1 and not on 0, because code 0 can be a member.
std::vector<short> Walk(const CLetterSet& set)
{
    std::vector<short> members;
    for (short l = set.FindFirstElement(); l != -1; l = set.FindNextElement(l))
        members.push_back(l);
    return members;
}

// Builds with the unchecked operator, so codes that are not valid letters, such as 0, 249 or 7700,
// still become members; codes outside 0 to 8191 drop out silently.
CLetterSet Of(std::initializer_list<int> codes)
{
    CLetterSet set;
    for (int code : codes)
        set |= code;
    return set;
}

struct CSetCase {
    const char* what;
    std::function<CLetterSet()> make;
    std::vector<short> members;
};

void PrintTo(const CSetCase& c, std::ostream* os)
{
    *os << c.what;
}

class LetterSets : public ::testing::TestWithParam<CSetCase> {};

TEST_P(LetterSets, HoldExactlyTheirMembersInIncreasingOrder)
{
    const CSetCase& c = GetParam();
    const CLetterSet set = c.make();
    EXPECT_EQ(Walk(set), c.members);
    EXPECT_EQ(set.LettersCount(), static_cast<int>(c.members.size()));
    for (short l : c.members)
        EXPECT_TRUE(set.Has(l)) << l;
}

const short kLetters[] = {35, 2, 7699, 36, 0};
// 249 is an empty slot of the letter table: adding stops there with an error, 35 and 36 stay in
// the set, and 37 is not reached.
const short kStoppingArray[] = {35, 36, 249, 37, 0};

INSTANTIATE_TEST_SUITE_P(Table, LetterSets, ::testing::Values(
    CSetCase{"empty", [] { return CLetterSet(); }, {}},
    CSetCase{"only code 0", [] { return Of({0}); }, {0}},
    CSetCase{"unchecked codes", [] { return Of({8191, 7700, 249, 0, 31, 32}); }, {0, 31, 32, 249, 7700, 8191}},
    CSetCase{"codes outside the bits change nothing", [] { return Of({8192, -1, 40000}); }, {}},
    CSetCase{"from an array", [] { return CLetterSet(kLetters); }, {2, 35, 36, 7699}},
    CSetCase{"an invalid letter stops the array",
             [] {
                 CLetterSet set;
                 ExpectInternalError(u"Glyphbase", [&] { set.Add(kStoppingArray); });
                 return set;
             },
             {35, 36}},
    CSetCase{"union", [] { return Of({1, 2}) | Of({2, 3}); }, {1, 2, 3}},
    CSetCase{"intersection", [] { return Of({1, 2, 64}) & Of({2, 64, 65}); }, {2, 64}},
    CSetCase{"difference", [] { return Of({1, 2, 64}) - Of({2, 3}); }, {1, 64}},
    CSetCase{"one code added and removed", [] { return (Of({1, 2}) | 300) - 1; }, {2, 300}},
    CSetCase{"in place",
             [] {
                 // The set goes from {5, 6, 7, 8} to {6, 7, 8}, {6, 8}, {6, 8, 100} and {6, 100};
                 // the last two removals name only codes it does not hold.
                 CLetterSet set = Of({5, 6, 7, 8});
                 set.Intersect(Of({6, 7, 8, 9}));
                 set.Subtract(Of({7}));
                 set.Add(Of({100}));
                 set.Delete(8);
                 set.Delete(kLetters);
                 set -= 4000; // not a member
                 return set;
             },
             {6, 100}},
    CSetCase{"all deleted",
             [] {
                 CLetterSet set = Of({0, 1, 8191});
                 set.DeleteAll();
                 return set;
             },
             {}}));

TEST(LetterSet, WalkAndQueriesAtTheEdges)
{
    const CLetterSet empty;
    EXPECT_EQ(empty.FindFirstElement(), -1);
    EXPECT_EQ(Of({8191}).FindNextElement(8191), -1);
    EXPECT_EQ(Of({8191}).FindNextElement(8190), 8191);
    const short none[] = {0};
    const CLetterSet some = Of({35, 36});
    // An empty list is contained in a set, yet offers no letter for HasOne to find.
    EXPECT_TRUE(some.Has(none));
    EXPECT_FALSE(some.HasOne(none));
    const short both[] = {35, 36, 0};
    const short oneOfThem[] = {37, 36, 0};
    EXPECT_TRUE(some.Has(both));
    EXPECT_FALSE(some.Has(oneOfThem));
    EXPECT_TRUE(some.HasOne(oneOfThem));
    EXPECT_TRUE(some.Has(empty));
    EXPECT_TRUE(empty.Has(empty));
    EXPECT_FALSE(empty.Has(some));
    EXPECT_TRUE(some.Has(Of({36})));
    EXPECT_FALSE(some.Has(Of({36, 7700})));
    EXPECT_FALSE(some.Has(short(-1)));
}

TEST(LetterSet, AddAdmitsOnlyValidLetters)
{
    for (short letter : {7700, -1, 249, 0}) {
        CLetterSet set;
        ExpectInternalError(u"Glyphbase", [&] { set.Add(letter); });
        EXPECT_EQ(set.LettersCount(), 0) << letter;
    }
    CLetterSet set;
    set.Add(short(7699));
    // The operator skips the validity check, so 7700 enters here although Add refused it above.
    set |= 7700;
    EXPECT_EQ(Walk(set), (std::vector<short>{7699, 7700}));
}

TEST(LetterSet, AllValidLetters)
{
    CLetterSet all;
    all.AddAllValid();
    // Of the 7700 numbers from 0 to 7699, 18 are empty slots.
    EXPECT_EQ(all.LettersCount(), 7682);
    std::vector<short> valid;
    for (short l = 0; l < 7700; ++l)
        if (Glyphbase::IsValidLetter(l))
            valid.push_back(l);
    EXPECT_EQ(Walk(all), valid);
}

} // namespace
