/*
 * Checks how radio groups gather their checkmarks and how a group's value follows from the marks.
 * UpdateRadioGroups compares the checkmarks with the group boxes and links both sides: the group
 * lists its members, and each member points back to its group. The group's text is then read from
 * the members' marks, and setting the text changes those marks. Later tests delete members and
 * groups to see that both ends of the link are released and that undo restores them.
 */
#include "BlockTestSupport.h"
#include "FormRadioGroupBlock.h"
#include "QwMessages.h"
#include "ShellBlocks.h"

using namespace NObj;
using namespace NObj::Testing;
using namespace FormTesting;

namespace {

// Gives null for a block of another kind; the tests call it on blocks they created as radio
// groups.
IFormRadioGroupBlock* Group(IBlock* block)
{
    return dynamic_cast<IFormRadioGroupBlock*>(block);
}

CFormCheckmarkBlock* Checkmark(IBlock* block)
{
    return dynamic_cast<CFormCheckmarkBlock*>(block);
}

// The names of the group's members in member order, joined by ",".
std::u16string Members(IFormRadioGroupBlock* group)
{
    std::u16string names;
    for (int i = 0; i < group->GetItemCount(); ++i)
        names += (i ? u"," : u"") + Text(dynamic_cast<IBlock*>(group->GetItem(i))->GetName());
    return names;
}

// The text in what is used directly as the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct CEdgeCase {
    const char* what;
    CRect checkmark;
    bool joins;
};

class RadioGroupEdge : public ::testing::TestWithParam<CEdgeCase> {};

// The group's box is (100, 100, 200, 200); the centre decides.
TEST_P(RadioGroupEdge, CentreInsideTheBoxJoins)
{
    CTestPage page;
    IBlock* group = page.Add(BLOCK_RADIO_GROUP, u"G", CRect(100, 100, 200, 200));
    IBlock* checkmark = page.Add(BLOCK_CHECKMARK, u"C", GetParam().checkmark);
    page.Blocks()->UpdateRadioGroups();
    EXPECT_EQ(Group(group)->GetItemCount(), GetParam().joins ? 1 : 0);
    EXPECT_EQ(Checkmark(checkmark)->GetRadioGroup(), GetParam().joins ? Group(group) : nullptr);
}

// The first four centres lie exactly on an edge. "left" has its centre at (100, 150) and joins,
// "right" at (200, 150) does not: the left and top edges belong to the box, the right and bottom
// ones do not.
INSTANTIATE_TEST_SUITE_P(Membership, RadioGroupEdge,
                         ::testing::Values(CEdgeCase{"left", CRect(90, 140, 110, 160), true},
                                           CEdgeCase{"top", CRect(140, 90, 160, 110), true},
                                           CEdgeCase{"right", CRect(190, 140, 210, 160), false},
                                           CEdgeCase{"bottom", CRect(140, 190, 160, 210), false},
                                           CEdgeCase{"inside", CRect(140, 140, 160, 160), true},
                                           CEdgeCase{"outside", CRect(0, 0, 10, 10), false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(RadioGroupMembership, OverlappingGroupsTheLowerPositionWins)
{
    CTestPage page;
    IBlock* first = page.Add(BLOCK_RADIO_GROUP, u"G1", CRect(0, 0, 100, 100));
    IBlock* second = page.Add(BLOCK_RADIO_GROUP, u"G2", CRect(50, 50, 150, 150));
    page.Add(BLOCK_CHECKMARK, u"Both", CRect(60, 60, 80, 80));
    page.Add(BLOCK_CHECKMARK, u"Second", CRect(110, 110, 130, 130));
    // The centre of Both, (70, 70), lies in both boxes, and that of Second, (120, 120), only in
    // G2. G1 stands at position 0 and therefore takes Both until the move below puts G2 in front.
    page.Blocks()->UpdateRadioGroups();
    EXPECT_EQ(Members(Group(first)), u"Both");
    EXPECT_EQ(Members(Group(second)), u"Second");
    // Moving the groups swaps who wins.
    page.Blocks()->Move(1, 0);
    page.Blocks()->UpdateRadioGroups();
    EXPECT_EQ(Members(Group(first)), u"");
    EXPECT_EQ(Members(Group(second)), u"Both,Second");
}

TEST(RadioGroupMembership, MembersFollowTheFieldOrder)
{
    CTestPage page;
    IBlock* group = page.Add(BLOCK_RADIO_GROUP, u"G", CRect(0, 0, 100, 100));
    page.Add(BLOCK_CHECKMARK, u"A", CRect(10, 10, 20, 20));
    page.Add(BLOCK_CHECKMARK, u"B", CRect(30, 10, 40, 20));
    page.Blocks()->UpdateRadioGroups();
    // B moves from position 2 to 1, ahead of A. The member order follows without another call of
    // UpdateRadioGroups.
    page.Blocks()->Move(2, 1);
    EXPECT_EQ(Members(Group(group)), u"B,A");
    // Adding a member twice changes nothing.
    Group(group)->AddItem(Checkmark(page.Blocks()->GetAt(1)));
    EXPECT_EQ(Members(Group(group)), u"B,A");
}

// A group G with members A, B, C on an undo stack.
class RadioGroupValue : public ::testing::Test {
protected:
    // The group takes position 0 and the members 1 to 3. The three checkmarks share one box, whose
    // centre (15, 15) lies inside the group. The undo stack is attached last, after the page is
    // complete.
    void SetUp() override
    {
        group = page.Add(BLOCK_RADIO_GROUP, u"G", CRect(0, 0, 100, 100));
        for (const char16_t* name : {u"A", u"B", u"C"})
            page.Add(BLOCK_CHECKMARK, name, CRect(10, 10, 20, 20));
        page.Blocks()->UpdateRadioGroups();
        page.Attach();
    }
    // Goes by the current position, not by name: once B is deleted, member(1) is C. It relies on
    // the group standing at position 0.
    CFormCheckmarkBlock* member(int i) { return Checkmark(page.Blocks()->GetAt(1 + i)); }
    std::u16string marks()
    {
        // One digit per member in field order, so "001" means that only C is marked. All three
        // members must still be on the page.
        std::u16string all;
        for (int i = 0; i < 3; ++i)
            all += Text(member(i)->GetText());
        return all;
    }
    CStrings check()
    {
        CStrings messages;
        group->Check(messages);
        return messages;
    }
    CTestPage page;
    IBlock* group = nullptr;
};

TEST_F(RadioGroupValue, ReadsTheMarkedMember)
{
    // The text is "-1" with no mark, the member's position counted from one with a single mark,
    // and "-2" with several. Only the last case makes Check complain here.
    EXPECT_EQ(Text(group->GetText()), u"-1");
    EXPECT_TRUE(group->IsEmpty());
    member(1)->SetChecked(1);
    EXPECT_EQ(Text(group->GetText()), u"2");
    EXPECT_FALSE(group->IsEmpty());
    EXPECT_EQ(check().Size(), 0);
    member(2)->SetChecked(1);
    EXPECT_EQ(Text(group->GetText()), u"-2");
    EXPECT_EQ(Join(check()), u"Only one Checkmark in a Group should be marked.");
}

TEST_F(RadioGroupValue, SetTextMarksOneInOneStep)
{
    member(0)->SetChecked(1);
    member(1)->SetChecked(1);
    // Counted after the two marks are set, so the difference is SetText alone. It clears A and B
    // and marks C, yet a single Undo brings back "110".
    const int before = page.Steps();
    EXPECT_TRUE(group->SetText(CUnicodeString(u"3"), 0));
    EXPECT_EQ(marks(), u"001");
    EXPECT_EQ(page.Steps(), before + 1);
    page.stack->Undo();
    EXPECT_EQ(marks(), u"110");
}

TEST_F(RadioGroupValue, RefusedTextsChangeNothing)
{
    member(1)->SetChecked(1);
    const int before = page.Steps();
    // With three members the valid positions are "1" to "3", so "4" and "0" are out of range. The
    // empty text does not clear the group, and "2.0" is refused although its value would fit.
    for (const char16_t* text : {u"4", u"0", u"-3", u"x", u"", u"2.0"})
        EXPECT_FALSE(group->SetText(CUnicodeString(text), 0)) << Narrow(text);
    EXPECT_EQ(marks(), u"010");
    EXPECT_EQ(page.Steps(), before);
}

TEST_F(RadioGroupValue, MinusOneAndClearValueClearAll)
{
    member(0)->SetChecked(1);
    member(2)->SetChecked(1);
    EXPECT_TRUE(group->SetText(CUnicodeString(u"-1"), 0));
    EXPECT_EQ(marks(), u"000");
    member(1)->SetChecked(1);
    group->ClearValue();
    EXPECT_EQ(marks(), u"000");
}

TEST_F(RadioGroupValue, DefinitionListsTheMembers)
{
    EXPECT_EQ(Text(group->GetFieldDefXml()), u"\n<Rect l=\"0\" t=\"0\" r=\"100\" b=\"100\"/>\n<RadiogroupItems>"
                                              u"\n<RadiogroupItem>A</RadiogroupItem>"
                                              u"\n<RadiogroupItem>B</RadiogroupItem>"
                                              u"\n<RadiogroupItem>C</RadiogroupItem>\n</RadiogroupItems>");
}

TEST_F(RadioGroupValue, DeletedMemberLeavesTheGroupAndComesBackOnUndo)
{
    // The pointer keeps B alive after it leaves the page, so its link to the group can be checked.
    // Position 2 is B, because the group comes first.
    CPtr<CFormCheckmarkBlock> deleted = member(1);
    page.Blocks()->Delete(2);
    EXPECT_EQ(Members(Group(group)), u"A,C");
    EXPECT_EQ(deleted->GetRadioGroup(), nullptr);
    page.stack->Undo();
    EXPECT_EQ(Members(Group(group)), u"A,B,C");
    EXPECT_EQ(deleted->GetRadioGroup(), Group(group));
}

TEST_F(RadioGroupValue, ReadingAfterTheMemberIsGoneIsSafe)
{
    // Unlike the test above, this one holds no pointer to B. After the stack is cleared, a stale
    // entry in the group would point to a destroyed block.
    page.Blocks()->Delete(2);
    // Nothing but the group's own bookkeeping could keep the member now.
    page.stack->Clear();
    EXPECT_EQ(Members(Group(group)), u"A,C");
    // This is C now, the second of two members, hence the text "2".
    member(1)->SetChecked(1);
    EXPECT_EQ(Text(group->GetText()), u"2");
    EXPECT_TRUE(group->SetText(CUnicodeString(u"1"), 0));
    EXPECT_EQ(Text(group->GetFieldDefXml()).find(u"B<"), std::u16string::npos);
}

TEST_F(RadioGroupValue, DeletedGroupReleasesItsMembers)
{
    CPtr<IBlock> deleted = group;
    page.Blocks()->Delete(0);
    // With the group gone the checkmarks move up to positions 0 to 2, so member(i) would be off by
    // one here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Checkmark(page.Blocks()->GetAt(i))->GetRadioGroup(), nullptr);
    EXPECT_EQ(Group(deleted)->GetItemCount(), 0);
    page.stack->Undo();
    EXPECT_EQ(Members(Group(deleted)), u"A,B,C");
}

TEST(RadioGroupItems, NamedMemberMustBeACheckmark)
{
    CTestPage page;
    page.Add(BLOCK_CHECKMARK, u"Yes");
    page.Add(BLOCK_TEXT, u"Note");
    IBlock* group = page.Add(BLOCK_RADIO_GROUP, u"G");
    // No box decides here: the member is found by name, without regard to case. A field of the
    // wrong kind and an unknown name both raise the same error, and the group keeps the member it
    // had.
    AddRadioGroupItemByName(page.Blocks(), Group(group), CUnicodeString(u"YES"));
    EXPECT_EQ(Members(Group(group)), u"Yes");
    for (const char16_t* name : {u"Note", u"Missing"}) {
        auto caught = Caught<CCheckException>(
            [&] { AddRadioGroupItemByName(page.Blocks(), Group(group), CUnicodeString(name)); });
        ASSERT_TRUE(caught) << Narrow(name);
        EXPECT_EQ(&caught->Error(), &ERR_QW_INVALID_FORM_DATA);
    }
    EXPECT_EQ(Members(Group(group)), u"Yes");
}

} // namespace
