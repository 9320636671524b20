/*
 * Checks the ordered collection of a page's fields: reordering, insertion, deletion, naming and
 * storage. A change is judged by the order of names, by the letters the page's sink collects and
 * by the number of undo steps, so a test notices a missing or doubled notification as well as a
 * wrong order. Fields must also know their new positions, which is why IndexOf is compared with
 * GetAt. The storage tests write a collection to bytes and read it with the same Serialize method.
 */
#include "BlockTestSupport.h"
#include "FormRadioGroupBlock.h"
#include "FormTextBlock.h"
#include "ShellBlocks.h"

#include "Archive.h"

using namespace NObj;
using namespace NObj::Testing;
using namespace FormTesting;

namespace {

// A page with text fields A, B, C on an undo stack.
class BlocksTest : public ::testing::Test {
protected:
    // The fields are added before Attach, so the tests start with no undo steps and no recorded
    // calls and can compare absolute numbers.
    void SetUp() override
    {
        for (const char16_t* name : {u"A", u"B", u"C"})
            page.Add(BLOCK_TEXT, name);
        page.Attach();
    }
    CShellBlocks* blocks() { return page.Blocks(); }
    CTestPage page;
};

// Entry i is the new position of the field now at i. Order({2, 0, 1}) sends A to 2, B to 0 and C
// to 1, which gives "B,C,A".
CArray<int> Order(std::initializer_list<int> entries)
{
    CArray<int> order;
    for (int entry : entries)
        order.Add(entry);
    return order;
}

// The member calls holds one "n" per reordering that changed something. Where nothing moves, calls
// is empty and steps is 0, and the test then skips undo and redo.
struct CReorderCase {
    const char* what;
    std::function<void(CShellBlocks*)> change;
    const char16_t* after;
    const char* calls;
    int steps;
};

class Reorder : public BlocksTest, public ::testing::WithParamInterface<CReorderCase> {};

TEST_P(Reorder, ChangesTheOrderAndOneUndoRestoresIt)
{
    const CReorderCase& c = GetParam();
    c.change(blocks());
    EXPECT_EQ(page.Names(), c.after);
    EXPECT_EQ(page.sink.calls, c.calls);
    EXPECT_EQ(page.Steps(), c.steps);
    // After a reordering, looking up a field must give the place where it now stands.
    for (int i = 0; i < blocks()->Size(); ++i)
        EXPECT_EQ(blocks()->IndexOf(blocks()->GetAt(i)), i);
    if (c.steps) {
        page.stack->Undo();
        EXPECT_EQ(page.Names(), u"A,B,C");
        page.stack->Redo();
        EXPECT_EQ(page.Names(), c.after);
    }
}

// In "two moves" the first gives C,A,B and the second takes B from position 2 to 1, giving C,B,A.
// The sink hears of both, but one Undo takes back the pair.
INSTANTIATE_TEST_SUITE_P(
    Collection, Reorder,
    ::testing::Values(
        CReorderCase{"move last to first", [](CShellBlocks* b) { b->Move(2, 0); }, u"C,A,B", "n", 1},
        CReorderCase{"move first to last", [](CShellBlocks* b) { b->Move(0, 2); }, u"B,C,A", "n", 1},
        CReorderCase{"move to itself", [](CShellBlocks* b) { b->Move(1, 1); }, u"A,B,C", "", 0},
        // Without a group of their own both moves merge into one step.
        CReorderCase{"two moves", [](CShellBlocks* b) { b->Move(2, 0); b->Move(2, 1); }, u"C,B,A", "nn", 1},
        CReorderCase{"three-cycle", [](CShellBlocks* b) { b->Renumber(Order({2, 0, 1})); }, u"B,C,A", "n", 1},
        CReorderCase{"swap", [](CShellBlocks* b) { b->Renumber(Order({1, 0, 2})); }, u"B,A,C", "n", 1},
        CReorderCase{"identity", [](CShellBlocks* b) { b->Renumber(Order({0, 1, 2})); }, u"A,B,C", "", 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "move last to first"
        // becomes "move_last_to_first". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The orders are too short, name position 0 twice, or name position 3 where only 0 to 2 exist.
// They must be refused before the first change, so names, notifications and undo stack stay as
// they were.
TEST_F(BlocksTest, BadOrdersAreInternalErrorsAndChangeNothing)
{
    EXPECT_TRUE(Caught<CInternalError>([&] { blocks()->Renumber(Order({0, 1})); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { blocks()->Renumber(Order({0, 0, 1})); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { blocks()->Renumber(Order({0, 1, 3})); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { blocks()->Move(0, 3); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { blocks()->Move(-1, 0); }));
    EXPECT_EQ(page.Names(), u"A,B,C");
    EXPECT_EQ(page.sink.calls, "");
    EXPECT_FALSE(page.stack->CanUndo());
}

TEST_F(BlocksTest, DeleteShiftsPositionsAndUndoPutsTheFieldBack)
{
    // Held by a counted pointer, since A leaves the collection; B and C stay in it, so plain
    // pointers do. Undo must bring back this same object, not a copy.
    CPtr<IBlock> a = blocks()->GetAt(0);
    IBlock* b = blocks()->GetAt(1);
    IBlock* c = blocks()->GetAt(2);
    blocks()->Delete(0);
    EXPECT_EQ(page.Names(), u"B,C");
    EXPECT_EQ(blocks()->IndexOf(b), 0);
    EXPECT_EQ(blocks()->IndexOf(c), 1);
    EXPECT_EQ(blocks()->IndexOf(a), -1);
    EXPECT_EQ(a->GetOwner(), nullptr);
    EXPECT_EQ(page.sink.calls, "d");
    page.stack->Undo();
    EXPECT_EQ(page.Names(), u"A,B,C");
    EXPECT_EQ(blocks()->GetAt(0), a.Get());
    EXPECT_EQ(a->GetOwner(), static_cast<ILayout*>(page.layout.Get()));
    EXPECT_EQ(blocks()->IndexOf(c), 2);
    EXPECT_EQ(page.sink.calls, "di");
    page.stack->Redo();
    EXPECT_EQ(page.Names(), u"B,C");
}

TEST_F(BlocksTest, DeleteAllIsOneStep)
{
    blocks()->DeleteAll();
    EXPECT_EQ(blocks()->Size(), 0);
    // Each field is announced on its own, but the three deletions form one undo step.
    EXPECT_EQ(page.sink.calls, "ddd");
    EXPECT_EQ(page.Steps(), 1);
    page.stack->Undo();
    EXPECT_EQ(page.Names(), u"A,B,C");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(blocks()->IndexOf(blocks()->GetAt(i)), i);
}

TEST_F(BlocksTest, InsertCopyTakesTheContentNotThePrototype)
{
    CPtr<CFormTextBlock> prototype = new CFormTextBlock;
    prototype->SetText(u"hello", 0);
    // The copy gets a fresh name of its own, Text1, and only its content comes from the prototype.
    IBlock* inserted = blocks()->InsertCopy(prototype, 1);
    EXPECT_NE(inserted, static_cast<IBlock*>(prototype.Get()));
    EXPECT_EQ(page.Names(), u"A,Text1,B,C");
    EXPECT_EQ(Text(inserted->GetText()), u"hello");
    EXPECT_EQ(blocks()->IndexOf(blocks()->GetAt(3)), 3);
    EXPECT_EQ(page.sink.calls, "i");
    // The copy is recorded as one insertion only.
    EXPECT_EQ(page.Steps(), 1);
    // The copy is connected to the undo stack, so changing its text is a second step. The first
    // Undo takes back the text, the second the insertion.
    inserted->SetText(u"changed", 0);
    EXPECT_EQ(page.Steps(), 2);
    page.stack->Undo();
    page.stack->Undo();
    EXPECT_EQ(page.Names(), u"A,B,C");
}

TEST_F(BlocksTest, FindByNameIgnoresCase)
{
    EXPECT_EQ(blocks()->FindByName(CUnicodeString(u"b")), 1);
    EXPECT_EQ(blocks()->FindByName(CUnicodeString(u"C")), 2);
    EXPECT_EQ(blocks()->FindByName(CUnicodeString(u"D")), -1);
    // An empty name matches only a field without a name, and this page has none.
    EXPECT_EQ(blocks()->FindByName(CUnicodeString()), -1);
}

TEST(BlockNames, UniqueNamesSkipTakenOnesAndNeverComeBack)
{
    CTestPage page;
    page.Add(BLOCK_TEXT, u"Text1");
    page.Add(BLOCK_TEXT, u"TEXT2");
    // TEXT2 blocks Text2 because case is ignored. Each call uses up its number even if no field is
    // created, so the next result is Text4, and deleting Text1 does not free a number. The kinds
    // count separately.
    EXPECT_EQ(Text(page.Blocks()->MakeUniqueName(BLOCK_TEXT)), u"Text3");
    EXPECT_EQ(Text(page.Blocks()->MakeUniqueName(BLOCK_TEXT)), u"Text4");
    page.Blocks()->Delete(0);
    EXPECT_EQ(Text(page.Blocks()->MakeUniqueName(BLOCK_TEXT)), u"Text5");
    EXPECT_EQ(Text(page.Blocks()->MakeUniqueName(BLOCK_RADIO_GROUP)), u"CheckmarkGroup1");
    EXPECT_EQ(Text(page.Blocks()->MakeUniqueName(BLOCK_CHECKMARK)), u"Checkmark1");
    EXPECT_EQ(Text(page.Blocks()->MakeUniqueName(BLOCK_DATE)), u"Date1");
    EXPECT_EQ(Text(page.Blocks()->MakeUniqueName(BLOCK_NUMBER)), u"Number1");
    // These kinds have no name to build on, so the call throws.
    for (int kind : {int(BLOCK_LIST), 6, -1})
        EXPECT_TRUE(Caught<CInternalError>([&] { page.Blocks()->MakeUniqueName(kind); })) << kind;
}

TEST(BlockNames, EmptyNameFindsTheFirstUnnamedField)
{
    CTestPage page;
    page.Add(BLOCK_TEXT, u"A");
    // InsertBlock leaves the name empty, which lets the lookup below find the field at position 1.
    CPtr<CShellBlock> unnamed = CreateBlockOfKind(BLOCK_TEXT, nullptr);
    page.Blocks()->InsertBlock(unnamed, 1);
    EXPECT_EQ(page.Blocks()->FindByName(CUnicodeString()), 1);
}

CArchiveBytes StoreBlocks(CShellBlocks* blocks)
{
    return StoreToBytes([blocks](CArchive& archive) { blocks->Serialize(archive); });
}

TEST(BlocksStream, RoundTripKeepsKindsNamesAndCounters)
{
    CTestPage page;
    // Fields added with an empty name are named at once, here Text1 and below CheckmarkGroup1. The
    // one put in with InsertBlock stays unnamed until loading makes it Text2, so the next free
    // name afterwards is Text3.
    page.Add(BLOCK_TEXT, u"");
    page.Add(BLOCK_CHECKMARK, u"Yes", CRect(10, 10, 20, 20));
    page.Add(BLOCK_RADIO_GROUP, u"", CRect(0, 0, 100, 100));
    // A field stored without a name is named when it is read.
    CPtr<CShellBlock> unnamed = CreateBlockOfKind(BLOCK_TEXT, nullptr);
    page.Blocks()->InsertBlock(unnamed, 3);
    page.Add(BLOCK_DATE, u"D");
    page.Add(BLOCK_NUMBER, u"N");
    page.Add(BLOCK_LIST, u"L");
    const CArchiveBytes bytes = StoreBlocks(page.Blocks());

    CTestPage loaded;
    LoadFromBytes(bytes, [&](CArchive& archive) { loaded.Blocks()->Serialize(archive); });
    EXPECT_EQ(loaded.Names(), u"Text1,Yes,CheckmarkGroup1,Text2,D,N,L");
    // Must list the kinds in the order in which the fields were added above.
    const int kinds[] = {BLOCK_TEXT, BLOCK_CHECKMARK, BLOCK_RADIO_GROUP, BLOCK_TEXT, BLOCK_DATE, BLOCK_NUMBER, BLOCK_LIST};
    for (int i = 0; i < loaded.Blocks()->Size(); ++i)
        EXPECT_EQ(loaded.Blocks()->GetAt(i)->GetKind(), kinds[i]) << i;
    EXPECT_EQ(loaded.Blocks()->GetAt(3)->GetOwner(), static_cast<ILayout*>(loaded.layout.Get()));
    EXPECT_EQ(Text(loaded.Blocks()->MakeUniqueName(BLOCK_TEXT)), u"Text3");
    // Membership is rebuilt from the boxes.
    auto* group = dynamic_cast<IFormRadioGroupBlock*>(loaded.Blocks()->GetAt(2));
    // Yes has its centre at (15, 15), inside the group's box. The assertion stops the test if the
    // group is empty, because the next line reads member 0.
    ASSERT_EQ(group->GetItemCount(), 1);
    EXPECT_EQ(Text(dynamic_cast<IBlock*>(group->GetItem(0))->GetName()), u"Yes");
}

TEST(BlocksStream, LoadingIntoAnAttachedCollectionIsRefused)
{
    CTestPage page;
    page.Add(BLOCK_TEXT, u"A");
    // The bytes are valid, so the refusal can come only from the attached undo stack. It is an
    // internal error, whereas damaged data raises a CCheckException.
    const CArchiveBytes bytes = StoreBlocks(page.Blocks());
    page.Attach();
    EXPECT_TRUE(Caught<CInternalError>(
        [&] { LoadFromBytes(bytes, [&](CArchive& archive) { page.Blocks()->Serialize(archive); }); }));
}

TEST(BlocksStream, UnknownKindIsADamagedStream)
{
    // The stream is written by hand, because a collection could not store a block of a kind that
    // does not exist. The last value, 9, is that unknown kind.
    const CArchiveBytes bytes = StoreToBytes([](CArchive& archive) {
        archive.SerializeVersion(1);
        for (int i = 0; i < 6; ++i)
            archive.WriteSmallValue(0);
        archive.WriteSmallValue(1);
        archive.WriteSmallValue(9);
    });
    CTestPage page;
    EXPECT_TRUE(Caught<CCheckException>(
        [&] { LoadFromBytes(bytes, [&](CArchive& archive) { page.Blocks()->Serialize(archive); }); }));
}

} // namespace
