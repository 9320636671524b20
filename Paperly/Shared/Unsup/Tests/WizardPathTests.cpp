#include "WizardPath.h"

#include "Exceptions.h"
#include "LibraryMessages.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;

namespace {

using TLog = std::vector<std::string>;

// Sheet and pages write every step into one log; a step named in refuse
// answers false, one named in raise throws a check.
struct CWizardWorld {
    TLog log;
    std::set<std::string> refuse, raise;
    std::vector<int> buttons;
    std::vector<TWizardPageId> activated;

    bool Step(const std::string& step)
    {
        log.push_back(step);
        if (raise.count(step))
            GenerateCheck(ERR_DIVIDE_ZERO);
        return !refuse.count(step);
    }
};

struct CSheet : IWizardSheet {
    explicit CSheet(CWizardWorld& w) : world(w) {}
    static std::string N(TWizardPageId id) { return std::to_string(id); }
    bool OnPageEnter(TWizardPageId id) override { return world.Step("sheet enter " + N(id)); }
    void OnPageEnterUndone(TWizardPageId id) override { world.Step("sheet enter undone " + N(id)); }
    bool OnPageCommit(TWizardPageId id) override { return world.Step("sheet commit " + N(id)); }
    void OnPageCommitUndone(TWizardPageId id) override { world.Step("sheet commit undone " + N(id)); }
    void OnPageDiscard(TWizardPageId id) override { world.Step("sheet discard " + N(id)); }
    bool ActivatePage(TWizardPageId id) override
    {
        world.activated.push_back(id);
        return true;
    }
    void PostWizardButtons(int flags) override { world.buttons.push_back(flags); }
    CWizardWorld& world;
};

struct CPage : IWizardPage {
    CPage(CWizardWorld& w, TWizardPageId i) : world(w), id(i) {}
    std::string N() const { return std::to_string(id); }
    TWizardPageId GetPageId() const override { return id; }
    bool OnWizardEnter() override { return world.Step("enter " + N()); }
    void OnWizardEnterUndone() override { world.Step("enter undone " + N()); }
    bool UpdateDialogData(bool save) override { return world.Step((save ? "read " : "show ") + N()); }
    bool OnWizardLeave() override
    {
        if (onLeave)
            onLeave();
        return world.Step("leave " + N());
    }
    void OnWizardLeaveUndone() override { world.Step("leave undone " + N()); }
    void OnWizardDiscard() override { world.Step("discard " + N()); }
    bool HasWindow() const override { return hasWindow; }
    CWizardWorld& world;
    TWizardPageId id;
    bool hasWindow = false;
    std::function<void()> onLeave;
};

// Three pages; the sheet's window shows the first. A page gets its window
// when the sheet first shows it.
class WizardPath : public ::testing::Test {
protected:
    WizardPath()
    {
        for (CPage* p : {&p1, &p2, &p3})
            path.AddPage(p);
        path.BeginSheet();
        Show(p1);
    }
    void Show(CPage& page)
    {
        page.hasWindow = true;
        path.PageCreated(&page);
    }
    // Next as the sheet runs it: a page shown for the first time is created.
    TWizardPageId Next(CPage& page)
    {
        const TWizardPageId shown = path.WizardNext(&page);
        if (CPage* next = shown == wizardPageEnd ? nullptr : static_cast<CPage*>(path.FindPage(shown)))
            if (!next->hasWindow)
                Show(*next);
        return shown;
    }
    std::vector<int> States() const { return {path.GetState(&p1), path.GetState(&p2), path.GetState(&p3)}; }
    TLog Take()
    {
        TLog taken;
        taken.swap(world.log);
        return taken;
    }

    CWizardWorld world;
    CSheet sheet{world};
    CWizardPath path{sheet};
    CPage p1{world, 1}, p2{world, 2}, p3{world, 3};
    CRecordingHandler messages;
    CMessageHandlerSwitcher switcher{&messages};
};

TEST_F(WizardPath, NextFollowsTheNamedPageAndBackTheWayTaken)
{
    EXPECT_EQ(Take(), (TLog{"sheet enter 1", "enter 1", "show 1"}));
    path.SetNextPage(&p1, 3);
    EXPECT_EQ(Next(p1), 3);
    EXPECT_EQ(Take(), (TLog{"read 1", "leave 1", "sheet commit 1", "sheet enter 3", "enter 3", "show 3"}));
    EXPECT_EQ(States(), (std::vector<int>{6, 0, 3}));
    EXPECT_EQ(path.GetTopPage(), &p3);
    EXPECT_EQ(path.GetPrevPageId(&p3), 1);

    EXPECT_EQ(path.WizardBack(&p3), 1);
    EXPECT_EQ(Take(), (TLog{"enter undone 3", "sheet enter undone 3", "sheet commit undone 1", "leave undone 1"}));
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(path.GetTopPage(), &p1);
    EXPECT_EQ(path.GetBackTarget(), noWizardPage);
}

TEST_F(WizardPath, ARefusedLeaveKeepsThePageShown)
{
    Take();
    world.refuse = {"leave 1"};
    EXPECT_EQ(Next(p1), wizardPageEnd);
    EXPECT_EQ(Take(), (TLog{"read 1", "leave 1"}));
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
    // A refused commit takes the leave back.
    world.refuse = {"sheet commit 1"};
    EXPECT_EQ(Next(p1), wizardPageEnd);
    EXPECT_EQ(Take(), (TLog{"read 1", "leave 1", "sheet commit 1", "leave undone 1"}));
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
}

TEST_F(WizardPath, ARefusedEnterTakesTheLeftPageBackToShown)
{
    p2.hasWindow = true; // shown before: Next enters it at once
    Take();
    world.refuse = {"sheet enter 2"};
    EXPECT_EQ(Next(p1), wizardPageEnd);
    EXPECT_EQ(Take(), (TLog{"read 1", "leave 1", "sheet commit 1", "sheet enter 2", "sheet commit undone 1",
                            "leave undone 1"}));
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(path.GetTopPage(), &p1);
    EXPECT_EQ(path.GetBelowPage(&p2), nullptr);
    // Refused while showing its data, the page is taken off again.
    world.refuse = {"show 2"};
    EXPECT_EQ(Next(p1), wizardPageEnd);
    EXPECT_EQ(Take(), (TLog{"read 1", "leave 1", "sheet commit 1", "sheet enter 2", "enter 2", "show 2",
                            "enter undone 2", "sheet enter undone 2", "sheet commit undone 1", "leave undone 1"}));
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
}

TEST_F(WizardPath, AStepThatRaisesIsShownAndRefuses)
{
    Take();
    world.raise = {"leave 1"};
    EXPECT_EQ(Next(p1), wizardPageEnd);
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
    // An undo step that raises is shown too, and the page still goes down.
    world.raise = {"sheet commit undone 1"};
    EXPECT_EQ(Next(p1), 2);
    EXPECT_EQ(path.WizardBack(&p2), 1);
    EXPECT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
}

TEST_F(WizardPath, FinishDiscardsEveryPageWithoutUndoing)
{
    EXPECT_EQ(Next(p1), 2);
    EXPECT_EQ(Next(p2), 3);
    Take();
    EXPECT_TRUE(path.WizardFinish(&p3));
    EXPECT_EQ(Take(), (TLog{"read 3", "leave 3", "sheet commit 3", "sheet discard 3", "discard 3", "sheet discard 2",
                            "discard 2", "sheet discard 1", "discard 1"}));
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(path.GetTopPage(), nullptr);
}

TEST_F(WizardPath, ARefusedFinishKeepsThePageShown)
{
    EXPECT_EQ(Next(p1), 2);
    Take();
    world.refuse = {"read 2"};
    EXPECT_FALSE(path.WizardFinish(&p2));
    EXPECT_EQ(Take(), (TLog{"read 2"}));
    EXPECT_EQ(States(), (std::vector<int>{6, 3, 0}));
    EXPECT_TRUE(world.activated.empty());
}

TEST_F(WizardPath, ButtonsFollowThePlaceOnThePath)
{
    path.UpdateWizardButtons(&p1);
    EXPECT_EQ(world.buttons, std::vector<int>{wbNext});
    path.UpdateWizardButtons(&p1); // unchanged: not posted again
    EXPECT_EQ(world.buttons.size(), 1u);
    path.SetWizardButtons(wbNext, true);
    EXPECT_EQ(world.buttons.size(), 2u);

    EXPECT_EQ(Next(p1), 2);
    path.UpdateWizardButtons(&p2);
    EXPECT_EQ(world.buttons.back(), wbBack | wbNext);
    // The shown page updates its buttons when its next page changes.
    path.SetNextPage(&p2, noWizardPage);
    EXPECT_EQ(world.buttons.back(), wbBack);
    EXPECT_EQ(path.GetNextPageId(&p2), noWizardPage);
    path.SetNextPage(&p2, 3);
    EXPECT_EQ(Next(p2), 3);
    path.UpdateWizardButtons(&p3);
    EXPECT_EQ(world.buttons.back(), wbBack | wbFinish);
    EXPECT_EQ(path.GetNextPageId(&p3), wizardPageEnd);
}

TEST_F(WizardPath, NoNavigationInsideANavigation)
{
    TWizardPageId inner = noWizardPage;
    bool canCancel = true;
    p1.onLeave = [&] {
        inner = path.WizardNext(&p1);
        canCancel = path.CanCancel();
        EXPECT_EQ(path.WizardBack(&p1), wizardPageEnd);
        EXPECT_FALSE(path.WizardFinish(&p1));
    };
    EXPECT_EQ(Next(p1), 2);
    EXPECT_EQ(inner, wizardPageEnd);
    EXPECT_FALSE(canCancel);
    EXPECT_TRUE(path.CanCancel());
    EXPECT_EQ(States(), (std::vector<int>{6, 3, 0}));
}

TEST_F(WizardPath, BackTargetsAndPagesMetAgain)
{
    EXPECT_EQ(Next(p1), 2);
    EXPECT_EQ(Next(p2), 3);
    // The deeper of two back targets stays.
    path.SetBackTarget(1);
    path.SetBackTarget(2);
    EXPECT_EQ(path.GetBackTarget(), 1);
    path.GoBackTo(&p1);
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(path.GetBackTarget(), noWizardPage);

    // A page that names one already on the path drops what lies above it.
    EXPECT_EQ(Next(p1), 2);
    path.SetNextPage(&p2, 1);
    Take();
    EXPECT_EQ(Next(p2), 1);
    EXPECT_EQ(Take(), (TLog{"read 2", "leave 2", "sheet commit 2", "sheet discard 2", "discard 2", "sheet discard 1",
                            "discard 1", "sheet enter 1", "enter 1", "show 1"}));
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(path.GetPrevPageId(&p1), wizardPageEnd);
}

TEST_F(WizardPath, TheSheetsEndUndoesEveryPage)
{
    EXPECT_EQ(Next(p1), 2);
    Take();
    path.EndSheet();
    EXPECT_EQ(Take(), (TLog{"enter undone 2", "sheet enter undone 2", "sheet commit undone 1", "leave undone 1",
                            "enter undone 1", "sheet enter undone 1"}));
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(path.GetTopPage(), nullptr);
}

TEST_F(WizardPath, BrokenInvariantsAreInternalErrors)
{
    EXPECT_TRUE(Caught<CInternalError>([&] { path.PushPage(&p1); }));          // on the path already
    EXPECT_TRUE(Caught<CInternalError>([&] { path.PopPage(); }));              // the top is shown
    EXPECT_TRUE(Caught<CInternalError>([&] { path.SetBackTarget(2); }));       // not on the path
    EXPECT_TRUE(Caught<CInternalError>([&] { path.Retreat(&p2); }));           // already off
    EXPECT_TRUE(Caught<CInternalError>([&] { path.AdvanceTop(2); }));          // below its state
    EXPECT_TRUE(Caught<CInternalError>([&] { path.AddPage(nullptr); }));
    // Inside a navigation the fault is shown and the page stays.
    EXPECT_EQ(path.WizardNext(&p2), wizardPageEnd);
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 0}));
    EXPECT_TRUE(path.CanCancel());
}

} // namespace
