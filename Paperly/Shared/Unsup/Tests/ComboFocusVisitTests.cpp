#include "ComboFocusVisit.h"

#include "PrintStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NObj;

namespace {

// A toolbar combo box as far as its focus visit goes: its window text, its
// list, the views it may serve, and what it applied and posted.
struct CCombo {
    CComboFocusVisit visit;
    std::u16string windowText;
    bool dropped = false;
    std::vector<std::u16string> applied;
    int posts = 0;
};

const int viewA = 1, viewB = 2;

struct Step {
    enum TKind { focus, type, drop, enter, escape, pick, leave, leaveAfterViewChange } kind;
    std::u16string text = u"";
};

void Perform(CCombo& combo, const Step& step)
{
    switch (step.kind) {
    case Step::focus:
        combo.visit.FocusArrived(&viewA, combo.windowText.c_str());
        break;
    case Step::type:
        combo.windowText = step.text;
        break;
    case Step::drop:
        combo.dropped = true;
        break;
    case Step::enter:
    case Step::escape: {
        const auto answer = step.kind == Step::enter ? combo.visit.Enter(combo.windowText.c_str(), combo.dropped, true)
                                                     : combo.visit.Escape(combo.dropped, true);
        EXPECT_EQ(answer.consumed, combo.dropped);
        EXPECT_EQ(answer.closeList, combo.dropped);
        combo.posts += answer.postFocusToTarget;
        combo.dropped = false;
        break;
    }
    case Step::pick:
        combo.posts += combo.visit.Picked(combo.dropped, step.text.c_str());
        combo.windowText = step.text;
        combo.dropped = false;
        break;
    case Step::leave:
    case Step::leaveAfterViewChange: {
        const auto answer = combo.visit.FocusLeft(step.kind == Step::leave ? &viewA : &viewB);
        if (answer.windowText)
            combo.windowText = answer.windowText->Ptr();
        if (answer.apply)
            combo.applied.push_back(answer.apply->Ptr());
        break;
    }
    }
}

struct VisitCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::u16string> applied;
    std::u16string windowText; // at the end
    int posts;
};

class Visits : public ::testing::TestWithParam<VisitCase> {};

TEST_P(Visits, ApplyOnceWhenTheFocusHasLeft)
{
    const VisitCase& c = GetParam();
    CCombo combo;
    combo.windowText = u"100%";
    for (const Step& step : c.steps)
        Perform(combo, step);
    EXPECT_EQ(combo.applied, c.applied);
    EXPECT_EQ(combo.windowText, c.windowText);
    EXPECT_EQ(combo.posts, c.posts);
}

INSTANTIATE_TEST_SUITE_P(
    ComboFocusVisit, Visits,
    ::testing::Values(
        VisitCase{"enter",
                  {{Step::focus}, {Step::type, u"150"}, {Step::enter}, {Step::leave}, {Step::leave}},
                  {u"150"}, u"150", 1},
        VisitCase{"enter_in_the_dropped_list",
                  {{Step::focus}, {Step::drop}, {Step::type, u"150"}, {Step::enter}, {Step::leave}},
                  {u"150"}, u"150", 1},
        VisitCase{"escape_restores",
                  {{Step::focus}, {Step::type, u"150"}, {Step::escape}, {Step::leave}}, {}, u"100%", 1},
        VisitCase{"typed_without_enter_is_dropped",
                  {{Step::focus}, {Step::type, u"150"}, {Step::leave}}, {}, u"100%", 0},
        VisitCase{"unchanged_enter", {{Step::focus}, {Step::enter}, {Step::leave}}, {}, u"100%", 1},
        VisitCase{"pick", {{Step::focus}, {Step::drop}, {Step::pick, u"75%"}, {Step::leave}}, {u"75%"}, u"75%", 1},
        VisitCase{"pick_without_the_list", {{Step::focus}, {Step::pick, u"75%"}, {Step::leave}}, {}, u"100%", 0},
        // Once Enter changed the text, a pick no longer replaces it.
        VisitCase{"pick_after_typing",
                  {{Step::focus}, {Step::type, u"150"}, {Step::enter}, {Step::drop}, {Step::pick, u"75%"},
                   {Step::leave}},
                  {u"150"}, u"150", 1},
        VisitCase{"active_view_changed",
                  {{Step::focus}, {Step::type, u"150"}, {Step::enter}, {Step::leaveAfterViewChange}}, {}, u"150", 1},
        VisitCase{"second_visit",
                  {{Step::focus}, {Step::type, u"150"}, {Step::enter}, {Step::leave}, {Step::focus},
                   {Step::type, u"50"}, {Step::enter}, {Step::leave}},
                  {u"150", u"50"}, u"50", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComboFocusVisit, WithoutATargetNothingIsPostedOrApplied)
{
    CComboFocusVisit visit;
    EXPECT_EQ(visit.Enter(u"150", false, false), CComboFocusVisit::CKeyAnswer{});
    EXPECT_FALSE(visit.FocusLeft(nullptr).apply);
    visit.FocusArrived(nullptr, u"100%");
    visit.Enter(u"150", false, false);
    EXPECT_FALSE(visit.FocusLeft(nullptr).apply);
}

} // namespace
