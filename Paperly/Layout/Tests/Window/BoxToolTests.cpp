// The box tools and their edit operations over real fields, driven as the
// box view drives the current tool.

#include "BoxTestSupport.h"

#include "Reports.h"

#include <gtest/gtest.h>

using namespace BoxTest;
using NObj::Testing::Text;

namespace {

// Operations that note what was done to them.
struct CJournal {
    std::string entries;
};

class CNotedClick : public CClickOperation {
public:
    CNotedClick(IBoxView* view, CJournal& journal) : CClickOperation(view, CPoint()), m_journal(journal) {}
    ~CNotedClick() override { m_journal.entries += "~click "; }
    void Execute() override { m_journal.entries += "execute "; }
    void Complete() override { m_journal.entries += "complete "; }
    void Cancel() override { m_journal.entries += "cancel "; }

private:
    CJournal& m_journal;
};

class CNotedDrag : public CDragOperation {
public:
    CNotedDrag(IBoxView* view, CJournal& journal) : CDragOperation(view, CPoint(10, 10), 0), m_journal(journal) {}
    ~CNotedDrag() override { m_journal.entries += "~drag "; }
    void Begin() override { m_journal.entries += "begin "; }
    void Finish() override { m_journal.entries += "finish "; }

private:
    CJournal& m_journal;
};

class CNotingTool : public CBoxEditorTool {
public:
    CNotingTool(IBoxView* view, CJournal& journal) : CBoxEditorTool(view), m_journal(journal) {}
    void CreateOperations(CPoint, int, std::unique_ptr<CClickOperation>& click,
                          std::unique_ptr<CDragOperation>& drag) override
    {
        click = std::make_unique<CNotedClick>(m_view, m_journal);
        drag = std::make_unique<CNotedDrag>(m_view, m_journal);
    }

private:
    CJournal& m_journal;
};

class BoxTools : public BoxTestBase {
protected:
    void SetUp() override
    {
        BoxTestBase::SetUp();
        if (IsSkipped())
            return;
        Add(BLOCK_TEXT, u"Name", CRect(20, 20, 120, 60));
        Add(BLOCK_TEXT, u"Sum", CRect(150, 20, 250, 60));
        Add(BLOCK_DATE, u"When", CRect(20, 100, 120, 140));
        Show(&view);
    }
    template <class T, class... A>
    T& Use(A&&... args)
    {
        tool = std::make_unique<T>(&view, std::forward<A>(args)...);
        view.tool = tool.get();
        mouse = std::make_unique<CMouse>(*tool);
        return static_cast<T&>(*tool);
    }

    // Before the tool, which outlives what it notes otherwise.
    CJournal journal;
    std::unique_ptr<CBoxEditorTool> tool;
    std::unique_ptr<CMouse> mouse;
};

TEST_F(BoxTools, CallsOutsideTheirStateAreInternalErrors)
{
    CNotingTool& noting = Use<CNotingTool>(journal);
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.ButtonUp(0, 0, 0); }));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.CancelClick(); }));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.DragTo(CPoint(1, 1), 0); }));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.EndDrag(); }));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.CancelDrag(); }));
    noting.Hover(10, 10, 0);
    ASSERT_TRUE(noting.ButtonDown(0, 0, 0));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.Hover(10, 10, 0); }));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.ButtonDown(0, 0, 0); }));
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { noting.BeginDrag(); }));

    CBoxBoundChangeTool listTool(&view, BLOCK_LIST);
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { listTool.GetStatusText(); }));
}

TEST_F(BoxTools, AClickWithinTheThresholdRunsOnlyTheClickOperation)
{
    Use<CNotingTool>(journal);
    mouse->Press(CPoint(10, 10));
    mouse->Move(CPoint(12, 12));
    mouse->Release(CPoint(12, 12));
    mouse->Hover(CPoint(30, 30));
    EXPECT_EQ(journal.entries, "execute complete ~click ~drag ");

    journal.entries.clear();
    mouse->Press(CPoint(10, 10));
    mouse->Move(CPoint(13, 10));
    mouse->Release(CPoint(20, 10));
    // The press's hover drops what the last hover made.
    EXPECT_EQ(journal.entries, "~click ~drag execute cancel ~click begin finish ~drag ");
}

TEST_F(BoxTools, TheSelectionToolShowsTheBordersCursorsAndTheKeysPrompts)
{
    CBoxMoveTool& select = Use<CBoxMoveTool>();
    struct {
        CPoint at;
        int cursor;
    } cases[] = {
        {CPoint(70, 20), 110}, {CPoint(20, 40), 111}, {CPoint(21, 21), 112},
        {CPoint(119, 21), 113}, {CPoint(70, 40), 108}, {CPoint(280, 180), 108},
    };
    for (const auto& c : cases) {
        mouse->Hover(c.at);
        EXPECT_EQ(select.GetCursor(), c.cursor) << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(Text(select.GetStatusText()), Text(MSG_SH_SELECT_PROMT.UnicodeStr()));
    mouse->Hover(CPoint(70, 20), kAltHeld);
    EXPECT_EQ(Text(select.GetStatusText()), Text(MSG_SH_MOVE_PROMT.UnicodeStr()));
    EXPECT_NE(dynamic_cast<const CMoveOperation*>(select.GetDragOperation()), nullptr);
    EXPECT_EQ(select.GetCursor(), 114);
    mouse->Hover(CPoint(70, 20), kShiftHeld);
    EXPECT_EQ(Text(select.GetStatusText()), Text(MSG_SH_ADD_TO_SELECTION_PROMT.UnicodeStr()));
    mouse->Hover(CPoint(70, 20), kCtrlHeld);
    EXPECT_EQ(Text(select.GetStatusText()), Text(MSG_SH_INVERT_SELECTION_PROMT.UnicodeStr()));

    EXPECT_TRUE(select.IsEnabled());
    while (page.Blocks()->Size() > 0)
        page.Blocks()->Delete(0);
    EXPECT_FALSE(select.IsEnabled());
}

TEST_F(BoxTools, ClicksSelectAloneOrToggleWithShift)
{
    Use<CBoxMoveTool>();
    mouse->Click(CPoint(70, 40));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    mouse->Click(CPoint(200, 40), kShiftHeld);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    mouse->Click(CPoint(70, 40), kShiftHeld);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));
    mouse->Click(CPoint(70, 120), kCtrlHeld);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, true}));
    mouse->Click(CPoint(280, 180));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
}

TEST_F(BoxTools, BandsSelectByMode)
{
    Use<CBoxMoveTool>();
    const CPoint start(10, 10);
    auto band = [&](int modifiers, std::vector<CPoint> path) {
        mouse->Press(start, modifiers);
        for (const CPoint& p : path)
            mouse->Move(p, modifiers);
    };
    // Replace: shrinking away from a box deselects it.
    band(0, {CPoint(260, 70), CPoint(130, 70)});
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    mouse->Release(CPoint(130, 70));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));

    // Toggle: once in, once back, however often the mouse moves.
    band(kCtrlHeld, {CPoint(260, 70), CPoint(261, 71), CPoint(262, 72)});
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));
    mouse->Move(CPoint(15, 15), kCtrlHeld);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    mouse->Release(CPoint(15, 15), kCtrlHeld);

    // Add: a box selected before the drag stays selected after the band
    // leaves it; one the band selected is deselected again.
    band(kShiftHeld, {CPoint(260, 150)});
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, true}));
    mouse->Move(CPoint(15, 15), kShiftHeld);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    // Cancelling keeps what the last move left.
    mouse->Move(CPoint(130, 150), kShiftHeld);
    view.CancelMouseAction();
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, true}));
}

TEST_F(BoxTools, TheTextToolCreatesAFieldFromSevenPixelsAndBandsWithShift)
{
    CBoxBoundChangeTool& text = Use<CBoxBoundChangeTool>(BLOCK_TEXT);
    EXPECT_EQ(Text(text.GetStatusText()), Text(MSG_SH_CREATE_TEXT_PROMT.UnicodeStr()));
    const int steps = Steps();
    mouse->DragFromTo(CPoint(200, 150), CPoint(206, 156));
    EXPECT_EQ(page.Blocks()->Size(), 3);
    EXPECT_EQ(Steps(), steps);

    Box(0).SetSelected(true);
    mouse->DragFromTo(CPoint(200, 150), CPoint(207, 157));
    ASSERT_EQ(page.Blocks()->Size(), 4);
    IBlock* made = page.Blocks()->GetAt(3);
    EXPECT_EQ(made->GetKind(), BLOCK_TEXT);
    EXPECT_EQ(made->GetBoundRect(), CRect(200, 150, 207, 157));
    EXPECT_FALSE(made->GetName().IsEmpty());
    EXPECT_EQ(page.Blocks()->FindByName(made->GetName()), 3);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(Steps(), steps + 1);

    mouse->Hover(CPoint(200, 180), kShiftHeld);
    EXPECT_NE(dynamic_cast<const CSelectOperation*>(text.GetDragOperation()), nullptr);
    mouse->DragFromTo(CPoint(10, 90), CPoint(260, 190), kShiftHeld);
    EXPECT_EQ(page.Blocks()->Size(), 4);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(BoxTools, MovesStayInsideAndResizingStopsThreePixelsFromTheOppositeEdge)
{
    Use<CBoxMoveTool>();
    IBlock* name = page.Blocks()->GetAt(0);
    CRegions outside;
    outside.Add(CRect(-30, 20, 70, 60));
    name->SetRegions(outside);
    Box(0).SetSelected(true);
    const int steps = Steps();
    // Further out: held at the side it already passes.
    mouse->DragFromTo(CPoint(20, 40), CPoint(0, 40), kAltHeld);
    EXPECT_EQ(name->GetBoundRect(), CRect(-30, 20, 70, 60));
    // In: as far as asked.
    mouse->DragFromTo(CPoint(20, 40), CPoint(60, 45), kAltHeld);
    EXPECT_EQ(name->GetBoundRect(), CRect(10, 25, 110, 65));
    EXPECT_EQ(Steps(), steps + 1);
    // Not beyond the page's right and bottom sides.
    mouse->DragFromTo(CPoint(20, 40), CPoint(400, 400), kAltHeld);
    EXPECT_EQ(name->GetBoundRect(), CRect(200, 160, 300, 200));
    EXPECT_EQ(Steps(), steps + 2);

    IBlock* sum = page.Blocks()->GetAt(1);
    mouse->Hover(CPoint(250, 40));
    EXPECT_EQ(tool->GetCursor(), 111);
    mouse->DragFromTo(CPoint(250, 40), CPoint(100, 40));
    EXPECT_EQ(sum->GetBoundRect(), CRect(150, 20, 153, 60));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Steps(), steps + 3);
}

TEST_F(BoxTools, TheFeedbackIsPaintedWhereItWasInvalidated)
{
    Use<CBoxMoveTool>();
    mouse->Press(CPoint(150, 90));
    view.invalidated.clear();
    mouse->Move(CPoint(180, 120));
    // The drag's start, then the old feedback and the new one.
    ASSERT_EQ(view.invalidated.size(), 3u);
    EXPECT_EQ(view.invalidated[1], CRect(149, 89, 151, 91));
    EXPECT_EQ(view.invalidated[2], CRect(149, 89, 181, 121));
    const QImage drawn = Drawn(*view.render);
    // The dotted frame inverts every other pixel of the white page.
    EXPECT_EQ(drawn.pixel(150, 90), qRgb(0, 0, 0));
    EXPECT_EQ(drawn.pixel(151, 90), qRgb(255, 255, 255));
    mouse->Release(CPoint(180, 120));
    EXPECT_EQ(view.invalidated.back(), CRect(149, 89, 181, 121));
    EXPECT_EQ(Drawn(*view.render).pixel(150, 90), qRgb(255, 255, 255));
}

TEST_F(BoxTools, TheRenumberToolGivesTheClickedBoxTheNextNumber)
{
    for (int i = 0; i < 3; ++i)
        Add(BLOCK_NUMBER, u"N", CRect(20 + 60 * i, 160, 60 + 60 * i, 190));
    CBoxRenumberTool& renumber = Use<CBoxRenumberTool>();
    renumber.OnActivate();
    EXPECT_TRUE(renumber.IsEnabled());
    IBlock* fifth = page.Blocks()->GetAt(4);
    std::vector<IBlock*> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(page.Blocks()->GetAt(i));
    mouse->Hover(CPoint(100, 175));
    EXPECT_EQ(renumber.GetCursor(), 133);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, false, true, false}));
    mouse->Click(CPoint(100, 175));
    EXPECT_EQ(page.Blocks()->GetAt(0), fifth);
    EXPECT_EQ(Box(0).GetLabelNumber(), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page.Blocks()->GetAt(i + 1), before[std::size_t(i)]);
        EXPECT_EQ(Box(i + 1).GetLabelNumber(), i + 2);
    }
    EXPECT_EQ(renumber.GetPosition(), 1);
    mouse->Hover(CPoint(290, 90));
    EXPECT_EQ(renumber.GetCursor(), 134);
    EXPECT_EQ(Selection(), std::vector<bool>(6, false));
}

TEST_F(BoxTools, AfterEveryBoxIsNumberedTheNextResetStartsOver)
{
    CBoxRenumberTool& renumber = Use<CBoxRenumberTool>();
    renumber.OnActivate();
    for (const CPoint at : {CPoint(70, 120), CPoint(200, 40), CPoint(70, 40)})
        mouse->Click(at);
    EXPECT_EQ(renumber.GetPosition(), 3);
    EXPECT_EQ(Text(page.Blocks()->GetAt(0)->GetName()), u"When");
    EXPECT_EQ(Text(page.Blocks()->GetAt(2)->GetName()), u"Name");
    EXPECT_EQ(renumber.OnReset(), 3);
    EXPECT_EQ(renumber.GetPosition(), 0);
    mouse->Click(CPoint(70, 40));
    EXPECT_EQ(Text(page.Blocks()->GetAt(0)->GetName()), u"Name");
}

TEST_F(BoxTools, TheFormEditorToolOpensTheFieldAndForwardsTheClick)
{
    view.mode = 2;
    CEditorWidget editor;
    editor.setGeometry(0, 0, 100, 40);
    editor.show();
    CFormEditorTool& filling = Use<CFormEditorTool>();
    view.editor = &editor;
    const QPoint screen = editor.mapToGlobal(QPoint(30, 15));
    mouse->Click(CPoint(70, 40), 0, CPoint(screen.x(), screen.y()));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    ASSERT_EQ(view.activated.size(), 1u);
    EXPECT_EQ(view.activated[0], &Box(0));
    EXPECT_EQ(editor.events, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    EXPECT_EQ(editor.positions[0], QPoint(30, 15));

    view.editor = nullptr;
    mouse->Click(CPoint(200, 40), kShiftHeld);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(view.activated.size(), 1u);

    // A drag from a field: the press opens it, the drag bands.
    mouse->Hover(CPoint(155, 55));
    EXPECT_NE(dynamic_cast<const CSelectOperation*>(filling.GetDragOperation()), nullptr);
    mouse->DragFromTo(CPoint(155, 55), CPoint(5, 145));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(view.activated.size(), 2u);
}

} // namespace
