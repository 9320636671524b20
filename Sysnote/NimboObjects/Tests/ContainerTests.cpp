/*
 * Pins how the arrays grow and own their elements, how the hash map lays out keys that share a
 * slot, and how messages without a text are named and reported. One helper makes deletions visible
 * through a shared counter, and another finds colliding keys by trial, so the map test can fill
 * one slot to its limit. The message test depends on its order: names are collected before the
 * program's module is added and again while it is in, the report is written before the module
 * goes, and a second report follows its removal.
 */
#include "Helpers.h"

#include "Array.h"
#include "Map.h"
#include "Messages.h"
#include "ResourceModules.h"

#include <string>
#include <vector>

using namespace NimboObjects;
using SysnoteTests::Raised;

namespace {

// The counter belongs to the caller and must outlive the objects; its value is the number of them
// alive at that moment.
struct CCounted {
    explicit CCounted(int& live) : m_live(live) { ++m_live; }
    ~CCounted() { --m_live; }
    int& m_live;
};

// Keys that all fall into main slot 0 of a table of 53.
std::vector<CStringExt> KeysOfSlotZero(int count)
{
    std::vector<CStringExt> keys;
    // Runs until enough keys are found, not for a fixed range; with an even spread about one
    // number in 53 passes, so 23 keys take some 1200 tries.
    for (int i = 0; static_cast<int>(keys.size()) < count; ++i) {
        const CStringExt key = CStringExt::Str(i);
        // The keys collide only while the table has 53 main slots; after growth the remainder is
        // taken by another prime and they may part.
        if (HashKey(key.Ptr()) % 53 == 0)
            keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(Arrays, GrowthAndOwnership)
{
    struct Case {
        int capacity;
        int growBy;
        int grown;
    };
    // The figures fit growth by half the capacity but at least 8, or straight to the need if that
    // is more: 40 + 20 = 60, 0 + 8 = 8, and 8 + 20 = 28. Adding nothing keeps 16.
    const Case cases[] = {{0, 1, 8}, {8, 1, 16}, {40, 1, 60}, {8, 20, 28}, {16, 0, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(GrownCapacity(c.capacity, c.capacity + c.growBy), c.grown) << c.capacity << "+" << c.growBy;
        CArray<int> array;
        array.SetBufferSize(c.capacity);
        // Filling the reserved buffer leaves no spare element, so the insertion below has to grow
        // the array exactly as GrownCapacity foretells.
        array.SetSize(c.capacity);
        array.InsertAt(array.GetSize(), c.growBy);
        EXPECT_EQ(array.Capacity(), c.grown) << c.capacity << "+" << c.growBy;
    }

    CArray<CStringExt> strings;
    strings.Add("b");
    strings.Insert(0, "a");
    strings.Insert(2, strings[0]); // a value of the array itself
    EXPECT_EQ(strings[2], CStringExt("a"));
    CArray<CStringExt> moved;
    strings.MoveTo(moved);
    EXPECT_EQ(strings.GetSize(), 0);
    EXPECT_EQ(moved.GetSize(), 3);
    // Takes out "a" and "b"; what remains is the copy of "a" inserted at index 2.
    moved.DeleteAt(0, 2);
    EXPECT_EQ(moved[0], CStringExt("a"));

    // Declared outside the block, since the destructor of the array still counts down through it.
    int live = 0;
    {
        CPointerArray<CCounted> owned;
        for (int i = 0; i < 3; ++i)
            owned.Add(new CCounted(live));
        owned.DeleteAt(3, 0); // nothing at the end: allowed
        EXPECT_EQ(live, 3);
        // The index may equal the size, 3, when the count is zero; 4 lies beyond the end and
        // raises even though nothing would be deleted.
        EXPECT_TRUE(Raised<CInternalError>([&] { owned.DeleteAt(4, 0); }));
        owned.DeleteAt(1);
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

TEST(Maps, OneSlotFillsItsGroupsBeforeTheTableGrows)
{
    EXPECT_EQ(UpperPrimeNumber(0), 53u);
    // The result is strictly above the argument, so passing the present size yields the next one.
    // Above 4294967291, the largest prime below 2^32, there is none to give.
    EXPECT_EQ(UpperPrimeNumber(53), 97u);
    EXPECT_EQ(UpperPrimeNumber(3221225473u), 4294967291u);
    EXPECT_TRUE(Raised<CInternalError>([] { UpperPrimeNumber(4294967291u); }));

    CMap<CStringExt, int> map;
    EXPECT_EQ(map.Lookup("x"), nullptr);
    const std::vector<CStringExt> keys = KeysOfSlotZero(23);
    // The main slot and seven groups of four, each but the last giving one
    // slot to the redirect: 22 keys of one slot fit.
    for (int i = 0; i < 22; ++i)
        map.GetOrAdd(keys[i])->value = i;
    EXPECT_EQ(map.HashSize(), 53);
    // Six groups hold three keys each and the last holds four, 18 + 4 = 22, so the main slot
    // itself carries only a redirect. The 28 group slots after the 53 main ones use up all 81.
    EXPECT_EQ(map.UsedSlots(), 53 + 28);
    EXPECT_EQ(map.SlotCount(), 81);
    // No slot is left for this key, so the table grows; the loop below proves that the 22 earlier
    // values survived the move.
    map.GetOrAdd(keys[22])->value = 22;
    EXPECT_EQ(map.HashSize(), 97);
    EXPECT_EQ(map.GetCount(), 23);
    for (int i = 0; i < 23; ++i) {
        ASSERT_NE(map.Lookup(keys[i]), nullptr) << i;
        EXPECT_EQ(map.Lookup(keys[i])->value, i);
    }
    EXPECT_EQ(map.GetOrAdd(keys[5]), map.Lookup(keys[5])); // found, not added
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.Lookup(keys[0]), nullptr);
    EXPECT_EQ(map.GetOrAdd("new")->value, 0); // a recycled node starts at zero
}

TEST(Messages, UndefinedNamesAreTheirOwnTextAndReported)
{
    // No call here hands this message to CollectUndefinedMessages, yet its name must be listed
    // below.
    static const CMessage local("MSG_NOWHERE_DEFINED", 2);
    EXPECT_STREQ(local.GetText().Ptr(), "MSG_NOWHERE_DEFINED");
    EXPECT_EQ(MessageID(local), 0);
    static const CMessage withParameters("%0 and %1", 2);
    // A placeholder without an argument becomes empty text instead of staying as %1.
    EXPECT_EQ(withParameters.SubstParam(u"one"), u"one and ");
    EXPECT_EQ(withParameters.SubstParam(u"one", u"two"), u"one and two");

    CArray<CStringExt> undefined;
    CollectUndefinedMessages(undefined);
    auto listed = [&](const char* name) {
        for (const CStringExt& text : undefined)
            if (text == name)
                return true;
        return false;
    };
    EXPECT_TRUE(listed("MSG_NOWHERE_DEFINED"));
    EXPECT_TRUE(listed("ERR_DIVIDE_ZERO"));

    // A module that defines ERR_DIVIDE_ZERO and a name no message carries.
    AddResourceModule(ProgramModule());
    // The list is replaced, not extended: the earlier ERR_DIVIDE_ZERO would otherwise still be
    // found.
    CollectUndefinedMessages(undefined);
    EXPECT_FALSE(listed("ERR_DIVIDE_ZERO"));
    EXPECT_EQ(ERR_DIVIDE_ZERO.GetTextCopy().UnicodeStr(), u"Dalyba i\u0161 nulio.");
    SysnoteTests::CTempFolder folder;
    const std::string report = folder / "report.txt";
    WriteMessageReport(report.c_str());
    RemoveResourceModule(ProgramModule());
    EXPECT_STREQ(ERR_DIVIDE_ZERO.GetText().Ptr(), "ERR_DIVIDE_ZERO"); // seen at once

    const std::string text = SysnoteTests::Contents(report);
    EXPECT_NE(text.find("MSG_NOWHERE_DEFINED\r\n"), std::string::npos);
    EXPECT_EQ(text.find("ERR_DIVIDE_ZERO"), std::string::npos);
    const std::string unused = "********** Unused messages ********\r\nNO_MESSAGE_CARRIES_THIS\r\n";
    // Guards the subtraction below, which would wrap round on a shorter text. Comparing the tail
    // proves that the unused names close the report.
    ASSERT_GE(text.size(), unused.size());
    EXPECT_EQ(text.substr(text.size() - unused.size()), unused);

    // Without a module every name is used: no line of stars.
    WriteMessageReport(report.c_str());
    EXPECT_EQ(SysnoteTests::Contents(report).find("*****"), std::string::npos);
}
