// The form boxes over real fields of a page, shown by box views that keep
// what they were told, drawn on images.

#include "BoxTestSupport.h"

#include "FormCheckmarkBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormatInfo.h"
#include "Reports.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace BoxTest;
using NObj::Testing::Text;

namespace {

class BoxPresentations : public BoxTestBase {};

TEST_F(BoxPresentations, TheSelectionIsTheFieldsAndEveryBoxOfItHearsEachChangeOnce)
{
    IBlock* name = Add(BLOCK_TEXT, u"Name", CRect(20, 20, 120, 60));
    Add(BLOCK_TEXT, u"Total", CRect(20, 100, 120, 140));
    CTestBoxView second;
    Show(&view);
    Show(&second);
    QObject receiver;
    int notices = 0;
    SetSelectionChangedHandler(&receiver, [&notices] { ++notices; });

    Box(0).SetSelected(true);
    CBoxPresentation* other = second.GetPresentations()->GetAt(0);
    EXPECT_TRUE(other->IsSelected());
    ASSERT_EQ(view.heard.size(), 1u);
    EXPECT_EQ(view.heard[0].presentation, &Box(0));
    ASSERT_EQ(second.heard.size(), 1u);
    EXPECT_EQ(second.heard[0].presentation, other);
    EXPECT_TRUE(second.heard[0].selected);
    EXPECT_EQ(notices, 0) << "the notice is posted";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(notices, 1);

    // The flag set to its value: nothing repainted, nothing told.
    view.invalidated.clear();
    other->SetSelected(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(view.invalidated.empty());

    other->SetSelected(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(Box(0).IsSelected());
    EXPECT_FALSE(view.heard.back().selected);

    // A printed page's boxes reuse the field's property and keep its flag.
    Box(0).SetSelected(true);
    CShellBlockProperty* property = FindShellBlockProperty(name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->SinkCount(), 2);
    CBoxRender& printed = Show(nullptr);
    EXPECT_EQ(FindShellBlockProperty(name), property);
    EXPECT_EQ(property->SinkCount(), 3);
    EXPECT_TRUE(printed.GetPresentations()->GetAt(0)->IsSelected());
    const QImage paper = Drawn(printed, true);
    EXPECT_EQ(printed.values, 2);
    EXPECT_EQ(WndTest::InkBox(paper, 0xFFFFFFFF), QRect(21, 21, 2, 82)) << "only the values are printed";
    EXPECT_TRUE(Box(0).IsSelected());
    SetSelectionChangedHandler(nullptr, {});
}

TEST_F(BoxPresentations, FramesAreWidenedByHalfThePenAndHandlesShowOnlyOnTheAnchor)
{
    Add(BLOCK_TEXT, u"Name", CRect(20, 20, 120, 60));
    const QRgb green = Rgb(NObj::RGB(0, 192, 0));
    struct {
        int border;
        bool selected;
        bool anchor;
        QRect frame;
    } cases[] = {
        {1, false, false, QRect(20, 20, 100, 40)},
        {3, false, false, QRect(19, 19, 102, 42)},
        // Selected: 1 + 2 gives 3 pixels, widened by 1; the handles reach
        // 3 pixels beyond the corners.
        {1, true, false, QRect(19, 19, 102, 42)},
        {1, true, true, QRect(17, 17, 107, 47)},
    };
    for (const auto& c : cases) {
        GetShellSettings().BorderThickness = c.border;
        renders.clear();
        view.anchors = c.anchor;
        CBoxRender& render = Show(&view);
        Box(0).SetSelected(c.selected);
        const QImage drawn = Drawn(render);
        QImage frame = drawn;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixel(x, y) != green)
                    frame.setPixel(x, y, qRgb(255, 255, 255));
        EXPECT_EQ(WndTest::InkBox(frame), c.frame) << c.border << " " << c.selected << " " << c.anchor;
        if (c.anchor)
            WndTest::SaveShot(drawn, "BoxHandles");
    }
}

TEST_F(BoxPresentations, LabelsNumberTheBoxesInFieldOrderAndFollowDeletion)
{
    for (int i = 0; i < 4; ++i)
        Add(BLOCK_TEXT, i == 2 ? u"Total" : u"F", CRect(10 + 60 * i, 10, 50 + 60 * i, 40));
    page.Blocks()->GetAt(3)->SetName(NObj::CUnicodeString());
    Show(&view);
    EXPECT_EQ(Text(Box(2).GetLabelText()), u"3 - Total");
    EXPECT_EQ(Text(Box(3).GetLabelText()), u"4");
    EXPECT_EQ(Box(3).GetLabelNumber(), 4);

    page.Blocks()->Delete(0);
    EXPECT_TRUE(Boxes().NeedsRelabel());
    EXPECT_EQ(Text(Box(1).GetLabelText()), u"2 - Total");
    EXPECT_EQ(Text(Box(0).GetLabelText()), u"1 - F");
    EXPECT_FALSE(Boxes().NeedsRelabel());
    EXPECT_EQ(Boxes().IndexOfLabelNumber(3), 2);

    // The identity order invalidates no label.
    NObj::CArray<int> same;
    for (int i = 0; i < 3; ++i)
        same.Add(i);
    Boxes().OnBlocksRenumbered(page.Blocks(), same);
    EXPECT_FALSE(Boxes().NeedsRelabel());

    // The label is drawn in the kind's colour at the anchor + (4, 3).
    const QImage drawn = Drawn(*view.render);
    const QRect label = WndTest::InkBox(drawn.copy(60 + 4, 10 + 3, 40, 25));
    EXPECT_FALSE(label.isEmpty());
    EXPECT_GT(WndTest::CountPixels(drawn, Rgb(NObj::RGB(0, 192, 0)), QRect(64, 13, 30, 20)), 0);
    WndTest::SaveShot(drawn, "BoxLabels");
}

TEST_F(BoxPresentations, BoxesAreColouredByKindInDesignAndByStateInFilling)
{
    CShellBlock* field = Add(BLOCK_NUMBER, u"Sum", CRect(20, 20, 120, 60));
    Show(&view);
    struct {
        int mode;
        bool invalid, readOnly, required;
        NObj::COLORREF colour;
    } cases[] = {
        {1, true, true, true, NObj::RGB(0, 128, 128)},
        {2, true, true, true, NObj::RGB(255, 0, 0)},
        {2, false, true, true, NObj::RGB(128, 0, 128)},
        {2, false, false, true, NObj::RGB(0, 0, 255)},
        {2, false, false, false, NObj::RGB(127, 127, 127)},
    };
    for (const auto& c : cases) {
        view.mode = c.mode;
        field->SetValid(!c.invalid);
        field->SetReadOnly(c.readOnly);
        field->SetRequired(c.required);
        EXPECT_EQ(Box(0).GetColor(), c.colour) << c.mode << c.invalid << c.readOnly << c.required;
        EXPECT_EQ(Box(0).CreateFramePen().color, ColorRefToQt(c.colour));
    }
    // Editing: never without a view, nor for a locked field or a published form.
    EXPECT_TRUE(Box(0).MayEditNow());
    view.locked.insert(field);
    EXPECT_FALSE(Box(0).MayEditNow());
    view.locked.clear();
    view.published = true;
    EXPECT_FALSE(Box(0).MayEditNow());
    EXPECT_FALSE(Show(nullptr).GetPresentations()->GetAt(0)->MayEditNow());
}

TEST_F(BoxPresentations, CellLinesDivideTheBoxByMulDiv)
{
    CShellBlock* field = Add(BLOCK_TEXT, u"Code", CRect(20, 20, 120, 60));
    auto* format = dynamic_cast<IFormatInfo*>(field);
    ASSERT_NE(format, nullptr);
    view.mode = 2;
    GetShellSettings().BorderThickness = 1;
    const QRgb grey = Rgb(NObj::RGB(127, 127, 127));
    struct {
        int marking, cells, multipleRows, rows;
        std::vector<int> columns;
        std::vector<int> lines;
    } cases[] = {
        {1, 10, 0, 3, {30, 40, 50, 60, 70, 80, 90, 100, 110}, {}},
        {1, 1, 0, 1, {}, {}},
        {0, 10, 0, 1, {}, {}},
        {0, 1, 1, 4, {}, {30, 40, 50}},
        {0, 1, 0, 4, {}, {}},
    };
    for (const auto& c : cases) {
        format->SetHasCellsMarking(c.marking);
        format->SetCellsInRowCount(c.cells);
        format->SetHasMultipleRows(c.multipleRows);
        format->SetRowsCount(c.rows);
        renders.clear();
        const QImage drawn = Drawn(Show(&view));
        std::vector<int> columns, lines;
        for (int x = 21; x < 119; ++x)
            if (drawn.pixel(x, 45) == grey)
                columns.push_back(x);
        for (int y = 21; y < 59; ++y)
            if (drawn.pixel(70 + 5, y) == grey)
                lines.push_back(y);
        EXPECT_EQ(columns, c.columns) << c.marking << " " << c.cells;
        EXPECT_EQ(lines, c.lines) << c.multipleRows << " " << c.rows;
    }
}

TEST_F(BoxPresentations, ACheckedMemberOfAGroupUnchecksTheOthers)
{
    Add(BLOCK_RADIO_GROUP, u"Group", CRect(10, 10, 200, 100));
    IBlock* boxes[3];
    for (int i = 0; i < 3; ++i)
        boxes[i] = Add(BLOCK_CHECKMARK, u"Choice", CRect(20 + 50 * i, 20, 50 + 50 * i, 50));
    Show(&view);
    page.Blocks()->UpdateRadioGroups();
    auto checked = [&] {
        std::string flags;
        for (IBlock* b : boxes)
            flags += dynamic_cast<IFormCheckmarkBlock*>(b)->GetChecked() ? '1' : '0';
        return flags;
    };
    dynamic_cast<IFormCheckmarkBlock*>(boxes[0])->SetChecked(1);
    EXPECT_EQ(checked(), "100");
    dynamic_cast<IFormCheckmarkBlock*>(boxes[2])->SetChecked(1);
    EXPECT_EQ(checked(), "001");
    dynamic_cast<IFormCheckmarkBlock*>(boxes[2])->SetChecked(0);
    EXPECT_EQ(checked(), "000");
}

TEST_F(BoxPresentations, AKindChangeIsOneUndoStepAndTheSameKindChangesNothing)
{
    CShellBlock* first = Add(BLOCK_TEXT, u"Name", CRect(20, 20, 120, 60));
    first->SetId(77);
    Add(BLOCK_TEXT, u"Other", CRect(20, 100, 120, 140));
    Show(&view);
    auto* boxes = dynamic_cast<CFormPresentations*>(&Boxes());
    ASSERT_NE(boxes, nullptr);
    const int steps = Steps();
    Box(0).SetSelected(true);
    boxes->ChangeSelectedBlocksKind(BLOCK_TEXT);
    EXPECT_EQ(page.Blocks()->GetAt(0), first);
    EXPECT_EQ(Steps(), steps);

    boxes->ChangeSelectedBlocksKind(BLOCK_NUMBER);
    ASSERT_EQ(page.Blocks()->Size(), 2);
    IBlock* made = page.Blocks()->GetAt(0);
    EXPECT_EQ(made->GetKind(), BLOCK_NUMBER);
    EXPECT_EQ(made->GetId(), 77u);
    EXPECT_EQ(made->GetBoundRect(), CRect(20, 20, 120, 60));
    EXPECT_EQ(Box(0).GetBlock(), made);
    EXPECT_EQ(page.Blocks()->GetAt(1)->GetKind(), BLOCK_TEXT);
    EXPECT_EQ(Steps(), steps + 1);
    page.stack->Undo();
    EXPECT_EQ(page.Blocks()->GetAt(0)->GetKind(), BLOCK_TEXT);
    EXPECT_EQ(page.Blocks()->Size(), 2);
}

TEST_F(BoxPresentations, HitsUseHalfOfSixViewPixelsAndTheSmallestBoxWins)
{
    Add(BLOCK_RADIO_GROUP, u"Group", CRect(10, 10, 200, 100));
    Add(BLOCK_CHECKMARK, u"Inner", CRect(40, 40, 60, 60));
    Show(&view);
    EXPECT_EQ(Box(0).GetHandleTolerance(), NObj::CSize(3, 3));
    view.scale = NObj::rational(1, 2);
    EXPECT_EQ(Box(0).GetHandleTolerance(), NObj::CSize(6, 6));
    view.scale = NObj::rational(1);
    struct {
        CPoint at;
        int box;
    } cases[] = {
        {CPoint(50, 50), 1},  // inside both: the smaller
        {CPoint(20, 20), 0},  // inside the group only
        {CPoint(13, 50), 0},  // 3 pixels from the group's left edge
        {CPoint(40, 50), 1},  // on the inner box's edge, inside the group
        {CPoint(250, 50), -1},
    };
    for (const auto& c : cases) {
        CBoxPresentation* hit = Boxes().ChooseAt(c.at);
        EXPECT_EQ(hit ? Boxes().IndexOf(hit) : -1, c.box) << c.at.x << "," << c.at.y;
    }
    EXPECT_FALSE(Box(0).HitsBorder(CPoint(14, 50), Box(0).GetHandleTolerance()));
}

} // namespace
