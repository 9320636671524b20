/*
 * Exercises the table of files held in memory, stepping and searching in multibyte text, and the
 * linked list with its two sorts. The table is a single instance for the process, so entries
 * outlive a test; the tests that run in this process remove or move away what they create. A view
 * on an entry belongs to the caller and must be closed before the entry can go. The text test
 * picks code pages through an environment variable and sets it back.
 */
#include "Helpers.h"

#include "List.h"
#include "Mbcs.h"
#include "MemoryFiles.h"

#include <memory>
#include <vector>

using namespace NimboObjects;
using SysnoteTests::Raised;

namespace {

CMemoryFilesTable& Table()
{
    return CMemoryFilesTable::Instance();
}

// A new view starts at the first byte, so one Read of the full length gives the whole entry.
// Closing the view here leaves the entry free to be removed.
std::string Read(const CStringExt& name)
{
    std::unique_ptr<CMemFileExt> view(Table().OpenFile(name));
    std::string bytes(static_cast<std::size_t>(view->GetLength()), '\0');
    view->Read(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return bytes;
}

void Write(const CStringExt& name, const std::string& bytes)
{
    std::unique_ptr<CMemFileExt> view(Table().OpenFile(name));
    // Without this a shorter text would leave the tail of the former one behind it.
    view->SetLength(0);
    view->Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

} // namespace

TEST(MemoryFiles, NamesAreNumberedFromZeroInAFreshProcess)
{
    // Numbers are handed out per process and other tests take some too; a plain fork would inherit
    // the count, while this style runs the program again from its start.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts afresh
    // A failed expectation inside the child would not reach this process, so the exit code carries
    // the result. The && runs the three creations in order.
    EXPECT_EXIT(
        {
            const bool numbered = Table().CreateFile() == "?0" && Table().CreateFile() == "?1" &&
                                  Table().CreateFile() == "?2";
            std::exit(numbered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MemoryFiles, EntriesAreKnownOnlyWhileTheyExist)
{
    const CStringExt name = Table().CreateFile();
    EXPECT_TRUE(Table().Exists(name));
    EXPECT_FALSE(Table().Exists("?x"));
    EXPECT_FALSE(Table().Exists("abc"));
    EXPECT_FALSE(Table().Exists(""));
    {
        std::unique_ptr<CMemFileExt> open(Table().OpenFile(name));
        // An open view blocks the removal with an exception and leaves the entry in place; once
        // the scope has closed the view, the same call succeeds.
        auto denied = Raised<Mfc::CFileException>([&] { Table().Remove(name); });
        ASSERT_TRUE(denied);
        EXPECT_EQ(denied->m_cause, Mfc::CFileException::accessDenied);
        EXPECT_EQ(denied->m_strFileName, name.Ptr());
        EXPECT_TRUE(Table().Exists(name));
    }
    EXPECT_TRUE(Table().Remove(name));
    EXPECT_FALSE(Table().Exists(name));
    EXPECT_FALSE(Table().Remove(name));
    EXPECT_TRUE(Raised<CInternalError>([&] { delete Table().OpenFile(name); }));
}

TEST(MemoryFiles, AViewGrowsInStepsAndLeavesItsLengthWithTheEntry)
{
    const CStringExt name = Table().CreateFile();
    {
        std::unique_ptr<CMemFileExt> view(Table().OpenFile(name));
        const std::string bytes(3000, 'm');
        view->Write(bytes.data(), 3000);
        EXPECT_EQ(view->BufferSize(), 3072u); // asked for in steps of 1024
    }
    std::unique_ptr<CMemFileExt> again(Table().OpenFile(name));
    EXPECT_EQ(again->GetLength(), 3000u);
    EXPECT_EQ(again->BufferSize(), 3072u); // 1024 + max(512, 1024, 2048)
    // Remove below refuses while a view is open.
    again.reset();
    EXPECT_EQ(Read(name), std::string(3000, 'm'));
    EXPECT_TRUE(Table().Remove(name));
}

TEST(MemoryFiles, CopyAndMoveBetweenMemoryAndDisk)
{
    SysnoteTests::CTempFolder folder;
    const CStringExt disk((folder / "disk.bin").c_str());
    const CStringExt other((folder / "other.bin").c_str());
    SysnoteTests::Put(disk.Ptr(), "from disk");

    // Two disk names are no business of the table: it answers false and writes nothing.
    EXPECT_FALSE(Table().Copy(disk, other));
    EXPECT_FALSE(std::filesystem::exists(other.Ptr()));

    const CStringExt a = Table().CreateFile();
    const CStringExt b = Table().CreateFile();
    EXPECT_TRUE(Table().Copy(disk, a));
    EXPECT_EQ(Read(a), "from disk");
    Write(a, std::string(1500, 'a')); // beyond the bytes inside the entry
    EXPECT_TRUE(Table().Copy(a, b));
    EXPECT_EQ(Read(b), std::string(1500, 'a'));
    EXPECT_TRUE(Table().Move(b, other));
    EXPECT_FALSE(Table().Exists(b));
    EXPECT_EQ(SysnoteTests::Contents(other.Ptr()), std::string(1500, 'a'));
    // The 9 bytes replace the 1500 already in the entry, so no old tail may show in the read
    // below.
    EXPECT_TRUE(Table().Move(disk, a));
    EXPECT_FALSE(std::filesystem::exists(disk.Ptr()));
    EXPECT_EQ(Read(a), "from disk");

    // A missing disk file: the file exception names it.
    auto missing = Raised<Mfc::CFileException>([&] { Table().Copy(CStringExt((folder / "none").c_str()), a); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_cause, Mfc::CFileException::fileNotFound);
    EXPECT_EQ(missing->m_strFileName, folder / "none");
    EXPECT_TRUE(Table().Remove(a));
}

TEST(Mbcs, CharactersAreSteppedInTheAnsiCodePage)
{
    // Seven bytes: two characters of two bytes each, then three of one, so characters start at 0,
    // 2, 4, 5 and 6.
    const CStringExt goose("\xC5\xBE\xC4\x85sis"); // "žąsis" in UTF-8
    std::vector<int> steps;
    for (int i = 0; i < goose.GetLength(); i = MbcsNext(goose, i))
        steps.push_back(i);
    EXPECT_EQ(steps, (std::vector<int>{0, 2, 4, 5, 6}));
    EXPECT_EQ(MbcsPrev(goose, 4), 2);
    EXPECT_EQ(MbcsPrev(goose, 7), 6);
    EXPECT_EQ(MbcsFind(goose, "\xC4\x85"), 2);
    EXPECT_EQ(MbcsFind(goose, "s", 5), 6);
    EXPECT_EQ(MbcsReverseFind(goose, "s"), 6);
    EXPECT_EQ(MbcsFindString(goose, "sis"), 4);
    EXPECT_EQ(MbcsFindOneOf(goose, "is\xC4\x85"), 2);
    EXPECT_EQ(MbcsSpanExcluding(goose, "s"), CStringExt("\xC5\xBE\xC4\x85"));
    EXPECT_EQ(MbcsSpanIncluding(goose, "\xC5\xBE\xC4\x85", 0), CStringExt("\xC5\xBE\xC4\x85"));
    EXPECT_TRUE(MbcsIsValid(goose));
    EXPECT_FALSE(MbcsIsValid(CStringExt("caf\xE9")));
    CStringExt zero("abc");
    zero.GetBuffer(3)[1] = 0; // the stored length no longer the byte length
    EXPECT_FALSE(MbcsIsValid(zero));

    // Stepping back from the start, forward from the end, or searching from 8 in 7 bytes breaks
    // the range these functions demand.
    EXPECT_TRUE(Raised<CInternalError>([&] { MbcsPrev(goose, 0); }));
    EXPECT_TRUE(Raised<CInternalError>([&] { MbcsNext(goose, goose.GetLength()); }));
    EXPECT_TRUE(Raised<CInternalError>([&] { MbcsFind(goose, "s", 8); }));

    // The same bytes are single characters in windows-1257.
    setenv("PAPERLY_ANSI_CODEPAGE", "1257", 1);
    EXPECT_EQ(MbcsNext(goose, 0), 1);
    EXPECT_EQ(MbcsPrev(goose, 4), 3);
    setenv("PAPERLY_ANSI_CODEPAGE", "932", 1);
    const CStringExt sjis("\x95\x5C\x5C"); // a trail byte that looks like a backslash, then one
    // 95 5C is one character here, so the 5C at 1 is no match and the answer is the one at 2.
    EXPECT_EQ(MbcsFind(sjis, "\\"), 2);
    // The environment belongs to the whole process; later tests count on UTF-8.
    setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
}

namespace {

struct CNumberNode : CListNode {
    explicit CNumberNode(int v) : value(v) {}
    int value;
};

// The subtraction cannot overflow for the small values used here; a negative result puts a first.
int ByValue(const CListNode* a, const CListNode* b)
{
    return static_cast<const CNumberNode*>(a)->value - static_cast<const CNumberNode*>(b)->value;
}

std::vector<int> Values(const CList& list)
{
    std::vector<int> values;
    for (const CListNode* n = list.First(); n; n = n->Next())
        values.push_back(static_cast<const CNumberNode*>(n)->value);
    return values;
}

} // namespace

TEST(Lists, BothSortsOrderEveryShape)
{
    // Empty, single, reversed and with many repeats. The check afterwards compares values, so the
    // order among equal nodes is left open.
    const std::vector<std::vector<int>> shapes = {
        {}, {1}, {2, 1}, {3, 1, 2}, {5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6},
        {7, 7, 1, 7, 1, 9, 0, 3, 3, 8, 2, 6, 5, 4, 4, 1, 0, 12, 11, 10, 9},
    };
    for (bool byArray : {false, true})
        for (const std::vector<int>& shape : shapes) {
            CList list;
            for (int v : shape)
                list.Append(new CNumberNode(v));
            byArray ? list.SortByArray(ByValue) : list.Sort(ByValue);
            std::vector<int> sorted = shape;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(Values(list), sorted) << byArray;
            EXPECT_EQ(list.Count(), static_cast<int>(shape.size()));
        }

    CList a;
    CList b;
    a.Append(new CNumberNode(2));
    b.Append(new CNumberNode(1));
    b.Append(new CNumberNode(0));
    a.PrependAll(b);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(b.Count(), 0);
    delete a.First(); // a node leaves its list when destroyed
    EXPECT_EQ(Values(a), (std::vector<int>{0, 2}));
}
