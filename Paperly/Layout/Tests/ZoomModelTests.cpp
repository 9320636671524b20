#include "SelectionOrder.h"
#include "ZoomModel.h"

#include "GeometryPrint.h"
#include "LibraryMessages.h"
#include "ObjectChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;

namespace NObj {
inline void PrintTo(const rational& r, std::ostream* os)
{
    *os << r.Numerator() << "/" << r.Denominator();
}
} // namespace NObj

namespace {

// The form view's side: the zoom kept in settings, and what the model asked.
struct CHost : IZoomModelHost {
    CZoomModel* model = nullptr;
    int savedMode = -1, savedPercent = -1;
    int settingsMode = skPercent, settingsPercent = 100;
    int invalidated = 0, pictureCacheCleared = 0, editorMoved = 0, layouts = 0;
    bool timer = false;
    std::vector<CPoint> scrolled;
    bool failLoad = false;

    void Invalidate(bool) override { ++invalidated; }
    void InvalidatePictureCache() override { ++pictureCacheCleared; }
    void RepositionEditor() override { ++editorMoved; }
    void RecalcLayout() override { ++layouts; }
    void StartRefitTimer() override { timer = true; }
    void StopRefitTimer() override { timer = false; }
    void LoadZoomSettings() override
    {
        if (failLoad)
            GenerateCheck(ERR_DIVIDE_ZERO);
        model->ApplyZoomSettings(settingsMode, settingsPercent);
    }
    void SaveZoomSettings() override
    {
        savedMode = model->GetZoomMode();
        savedPercent = model->GetZoomPercent();
    }
    void ScrollTo(CPoint p) override { scrolled.push_back(p); }
};

// An A4 page scanned at 300 dpi on a 96-dpi screen.
class ZoomModel : public ::testing::Test {
protected:
    ZoomModel()
    {
        host.model = &model;
        model.SetScreenDpi(96, 96);
        model.SetScrollBarSizes(17, 17);
        model.SetTrueClientSize(CSize(500, 400));
        model.SetPage(CSize(2480, 3508), 300);
        model.UpdateZoom();
    }
    // One view pixel per page pixel, no scroll bars: the plain arithmetic of
    // scrolling.
    void PlainPage(CSize page)
    {
        model.SetPage(page, 96);
        model.SetScrollBarSizes(0, 0);
        host.settingsMode = skPixelToPixel;
        model.UpdateZoom();
    }

    CHost host;
    CZoomModel model{host};
};

TEST_F(ZoomModel, ScaleLimitsOfAnA4Page)
{
    EXPECT_EQ(model.GetBaseFactor(), rational(8, 25));
    // min(32512 div 2480, 32512 div 3508) = 9 is more than 8 times the base.
    EXPECT_EQ(model.GetMaxScale(), rational(64, 25));
    EXPECT_EQ(model.GetMinScale(), rational(2, 25));
    // 100% is the physical size.
    EXPECT_EQ(model.GetScale(), rational(8, 25));

    model.SetScale(skPercent, 1000);
    EXPECT_EQ(model.GetScale(), rational(64, 25));
    EXPECT_EQ(host.savedPercent, 800);
    host.invalidated = 0;
    model.Zoom(CZoomModel::zsIn, CRect());
    EXPECT_EQ(model.GetScale(), rational(64, 25));
    EXPECT_EQ(host.invalidated, 0);

    model.SetScale(skPercent, 1);
    EXPECT_EQ(model.GetScale(), rational(8, 2500));
    model.Zoom(CZoomModel::zsOut, CRect()); // below the minimum: up to it
    EXPECT_EQ(model.GetScale(), rational(2, 25));
    model.Zoom(CZoomModel::zsOut, CRect());
    EXPECT_EQ(model.GetScale(), rational(2, 25));
    model.Zoom(CZoomModel::zsIn, CRect());
    EXPECT_EQ(model.GetScale(), rational(4, 25));
    EXPECT_EQ(model.GetZoomMode(), skPercent);

    model.SetScale(skPixelToPixel, 0);
    EXPECT_EQ(model.GetScale(), rational(1));
    EXPECT_TRUE(Caught<CInternalError>([&] { model.Zoom(3, CRect()); }));
}

TEST_F(ZoomModel, ZoomPercentRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(ZoomPercent(rational(64, 25), rational(8, 25)), 800);
    EXPECT_EQ(ZoomPercent(rational(1, 3), rational(1)), 33);
    EXPECT_EQ(ZoomPercent(rational(1, 200), rational(1)), 1);
    EXPECT_EQ(ZoomPercent(rational(-1, 200), rational(1)), -1);
    EXPECT_EQ(ZoomPercent(rational(2, 3), rational(1)), 67);
    EXPECT_EQ(ScaleFromPercent(150, rational(8, 25)), rational(12, 25));
    EXPECT_EQ(ScaleFromPercent(0, rational(8, 25)), rational(2, 625)); // at least 1%
    // The settings' percent comes back as the scale.
    host.settingsMode = skPercent;
    host.settingsPercent = 150;
    model.UpdateZoom();
    EXPECT_EQ(model.GetScale(), rational(12, 25));
    EXPECT_EQ(host.savedPercent, 150);
}

struct FitCase {
    const char* name;
    int mode;
    CSize page;
    rational scale;
    CSize client; // after the fit, less the scroll bars it needs
};

class Fits : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fits, ChooseTheScaleAndTheScrollBars)
{
    const FitCase& c = GetParam();
    CHost host;
    CZoomModel model(host);
    host.model = &model;
    model.SetScrollBarSizes(17, 17);
    model.SetTrueClientSize(CSize(500, 400));
    model.SetPage(c.page, 96);
    host.settingsMode = c.mode;
    model.UpdateZoom();
    EXPECT_EQ(model.GetScale(), c.scale);
    EXPECT_EQ(model.GetEffectiveScale(), c.scale);
    EXPECT_EQ(model.GetClientSize(), c.client);
    EXPECT_EQ(model.GetTotalSize(), model.GetDocumentSize());
}

INSTANTIATE_TEST_SUITE_P(
    ZoomModel, Fits,
    ::testing::Values(
        FitCase{"width", skImageWidth, {1000, 700}, rational(1, 2), {500, 400}},
        // Just too tall at the width: narrower by the scroll bar, the page
        // fits the height and no bar is needed after all.
        FitCase{"width_just_too_tall", skImageWidth, {1000, 801}, rational(400, 801), {500, 400}},
        FitCase{"width_with_a_scroll_bar", skImageWidth, {1000, 2000}, rational(482, 1000), {483, 400}},
        FitCase{"height", skImageHeight, {700, 1000}, rational(2, 5), {500, 400}},
        FitCase{"height_just_too_wide", skImageHeight, {1253, 1000}, rational(500, 1253), {500, 400}},
        FitCase{"height_with_a_scroll_bar", skImageHeight, {2000, 1000}, rational(382, 1000), {500, 383}},
        FitCase{"whole_page", skWholePage, {1000, 2000}, rational(1, 5), {500, 400}},
        FitCase{"small_page_held_at_the_maximum", skWholePage, {10, 10}, rational(8), {500, 400}},
        FitCase{"pixel_for_pixel", skPixelToPixel, {100, 100}, rational(1), {500, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoomModel, ScrollSizesFollowTheClient)
{
    PlainPage(CSize(400, 300));
    EXPECT_EQ(model.GetClientSize(), CSize(500, 400));
    EXPECT_EQ(model.GetLineScrollSize(), CSize(100, 80));
    EXPECT_EQ(model.GetPageScrollSize(), CSize(425, 340));
    EXPECT_EQ(model.GetTotalSize(), CSize(400, 300));
    // The boxes reach beyond the page: so does the document.
    model.SetContentBounds(CRect(100, 100, 700, 350));
    model.UpdateScrollSizes();
    EXPECT_EQ(model.GetTotalSize(), CSize(700, 350));
}

TEST_F(ZoomModel, CoordinateSpaces)
{
    model.SetScrollPosition(CPoint(30, 40));
    EXPECT_EQ(model.GetScrollPosition(), CPoint(30, 40));
    EXPECT_EQ(model.ImageToView(CRect(10, 20, 110, 60)), CRect(3, 6, 35, 19));
    EXPECT_EQ(model.ViewToImage(CPoint(35, 19)), CPoint(109, 59));
    EXPECT_EQ(model.DocToClient(CRect(3, 6, 35, 19)), CRect(-27, -34, 5, -21));
    EXPECT_EQ(model.ClientToDoc(CRect(0, 0, 10, 10)), CRect(30, 40, 40, 50));
    EXPECT_EQ(model.ClientToDocPoint(CPoint(1, 2)), CPoint(31, 42));
    EXPECT_EQ(model.GetScaledPageRect(), CRect(0, 0, 794, 1123));
    // The scroll position stays within the range, less both scroll bars.
    EXPECT_EQ(model.GetClientSize(), CSize(483, 383));
    model.SetScrollPosition(CPoint(-5, 5000));
    EXPECT_EQ(model.GetScrollPosition(), CPoint(0, 1123 - 383));
    model.ClearPage();
    EXPECT_EQ(model.GetPageRect(), CRect());
}

struct ScrollCase {
    const char* name;
    CPoint from;
    CRect visible; // view pixels
    CPoint to;
};

class ScrollsToMakeVisible : public ZoomModel, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollsToMakeVisible, ARectangle)
{
    const ScrollCase& c = GetParam();
    PlainPage(CSize(2000, 2000));
    model.SetScrollPosition(c.from);
    model.ScrollToMakeVisible(c.visible);
    EXPECT_EQ(model.GetScrollPosition(), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    ZoomModel, ScrollsToMakeVisible,
    ::testing::Values(ScrollCase{"inside", {0, 0}, {10, 10, 100, 100}, {0, 0}},
                      ScrollCase{"covering_the_client", {100, 100}, {0, 0, 900, 900}, {100, 100}},
                      ScrollCase{"larger_than_the_client_centred", {0, 0}, {100, 100, 800, 700}, {200, 200}},
                      ScrollCase{"right_only", {0, 0}, {450, 10, 600, 100}, {275, 0}},
                      ScrollCase{"within_the_document", {0, 0}, {1700, 1800, 2300, 2300}, {1500, 1600}},
                      ScrollCase{"not_below_0", {500, 500}, {-300, -300, 300, 300}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SelectionCase {
    const char* name;
    CPoint from;
    CRect selection; // page pixels
    CPoint to;
};

class EnsuresSelectionVisible : public ZoomModel, public ::testing::WithParamInterface<SelectionCase> {};

// The far edge comes 2 pixels inside, the near edge never more than 2 out.
TEST_P(EnsuresSelectionVisible, WithMargins)
{
    const SelectionCase& c = GetParam();
    PlainPage(CSize(2000, 2000));
    model.SetScrollPosition(c.from);
    host.scrolled.clear();
    model.EnsureSelectionVisible(c.selection);
    EXPECT_EQ(model.GetScrollPosition(), c.to);
    EXPECT_EQ(host.scrolled.size(), c.to == c.from ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    ZoomModel, EnsuresSelectionVisible,
    ::testing::Values(SelectionCase{"inside", {0, 0}, {100, 100, 200, 150}, {0, 0}},
                      SelectionCase{"below", {0, 0}, {100, 600, 200, 650}, {0, 252}},
                      SelectionCase{"taller_than_the_view", {0, 0}, {100, 600, 200, 1200}, {0, 598}},
                      SelectionCase{"above", {0, 1000}, {100, 500, 200, 550}, {0, 498}},
                      SelectionCase{"left_and_below", {600, 0}, {100, 600, 200, 650}, {98, 252}},
                      SelectionCase{"right", {0, 0}, {550, 10, 600, 20}, {102, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoomModel, ZoomToTheSelection)
{
    // 1000 x 500 pixels fit at 1/2, but the page then needs both scroll bars.
    model.Zoom(CZoomModel::zsSelection, CRect(200, 300, 1200, 800));
    EXPECT_EQ(model.GetScale(), rational(482, 1000));
    EXPECT_EQ(model.GetZoomMode(), skPercent);
    // The selection is in sight afterwards.
    const CRect shown = model.ClientToDoc(model.GetClientRect());
    const CRect selection = model.ImageToView(CRect(200, 300, 1200, 800));
    EXPECT_LE(shown.left, selection.left);
    EXPECT_LE(shown.top, selection.top);
    // A small selection is held at the maximum.
    model.Zoom(CZoomModel::zsSelection, CRect(200, 300, 210, 305));
    EXPECT_EQ(model.GetScale(), rational(64, 25));
}

TEST_F(ZoomModel, SetScaleKeepsTheVisiblePartInSight)
{
    model.SetScrollPosition(CPoint(200, 300));
    const CRect before = model.ViewToImage(model.ClientToDoc(model.GetClientRect()));
    host.layouts = 0;
    model.SetScale(skPercent, 200);
    EXPECT_EQ(model.GetScale(), rational(16, 25));
    EXPECT_EQ(host.layouts, 1);
    const CRect after = model.ViewToImage(model.ClientToDoc(model.GetClientRect()));
    // Twice the scale shows the middle of what was in sight.
    EXPECT_NEAR((after.left + after.right) / 2, (before.left + before.right) / 2, 2);
    EXPECT_NEAR((after.top + after.bottom) / 2, (before.top + before.bottom) / 2, 2);
    // The same percentage again changes nothing; so does the same fit mode.
    model.SetScale(skPercent, 200);
    EXPECT_EQ(host.layouts, 1);
    model.SetScale(skWholePage, 0);
    EXPECT_EQ(host.layouts, 2);
    EXPECT_EQ(model.GetScale(), rational(400, 3508));
    model.SetScale(skWholePage, 0);
    EXPECT_EQ(host.layouts, 2);
}

TEST_F(ZoomModel, ResizingWithTheButtonHeldRefitsAfterRelease)
{
    model.SetScale(skImageWidth, 0);
    const rational fitted = model.GetScale();
    model.OnSize(CSize(800, 400), true);
    EXPECT_EQ(model.GetScale(), fitted);
    EXPECT_TRUE(host.timer);
    model.OnSize(CSize(900, 400), true);
    model.OnRefitTick(true); // still held
    EXPECT_EQ(model.GetScale(), fitted);
    model.OnRefitTick(false);
    EXPECT_FALSE(host.timer);
    EXPECT_FALSE(model.IsRefitPending());
    EXPECT_EQ(model.GetScale(), rational(900 - 17 - 1, 2480));
    EXPECT_TRUE(Caught<CInternalError>([&] { model.OnRefitTick(false); }));
    // Without a button the fit follows at once; a percentage does not fit.
    model.OnSize(CSize(600, 400), false);
    EXPECT_EQ(model.GetScale(), rational(600 - 17 - 1, 2480));
    model.SetScale(skPercent, 100);
    model.OnSize(CSize(300, 300), true);
    EXPECT_FALSE(host.timer);
    EXPECT_EQ(model.GetScale(), rational(8, 25));
}

TEST_F(ZoomModel, AFailedUpdateLeavesTheWindowInvalidated)
{
    host.failLoad = true;
    host.invalidated = 0;
    ExpectCheck(ERR_DIVIDE_ZERO, [&] { model.UpdateZoom(); });
    EXPECT_EQ(host.invalidated, 1);
}

TEST_F(ZoomModel, PagesTooLargeForTheWholeNumberLimit)
{
    model.SetPage(CSize(2000, 40000), 96);
    model.UpdateBaseFactor();
    model.UpdateScaleLimits();
    EXPECT_EQ(model.GetMaxScale(), rational(32512, 40000));
    EXPECT_LE(model.GetMinScale(), model.GetMaxScale());
    model.SetPage(CSize(0, 0), 96);
    model.UpdateScaleLimits();
    EXPECT_EQ(model.GetMaxScale(), rational(8));
}

struct OrderCase {
    int count;
    std::vector<int> selected;
    int next, previous;
};

TEST(SelectionOrder, NextAndPrevious)
{
    const OrderCase cases[] = {
        {0, {}, -1, -1},       {5, {}, 0, 4},          {5, {2}, 3, 1},     {5, {4}, 0, 3},
        {5, {0}, 1, 4},        {5, {1, 3}, 3, 1},      {5, {3, 1}, 3, 1},  {1, {0}, 0, 0},
    };
    for (const OrderCase& c : cases) {
        CArray<int> selected;
        for (int i : c.selected)
            selected.Add(i);
        EXPECT_EQ(NextInOrder(c.count, selected), c.next) << c.count << " " << c.selected.size();
        EXPECT_EQ(PreviousInOrder(c.count, selected), c.previous) << c.count << " " << c.selected.size();
    }
}

} // namespace
