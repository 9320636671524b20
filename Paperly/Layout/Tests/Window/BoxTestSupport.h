#pragma once
// What the box tests share: a box view that keeps what it was told, a
// render system whose boxes are the form boxes (a field's value is drawn as
// a grey dot in its box), a page of real fields on an undo stack, and the
// mouse as the box view feeds a tool.

#include "RenderTestSupport.h"

#include "BoxPresentations.h"
#include "BoxTools.h"
#include "BoxView.h"
#include "FormPresentations.h"

#include "AdapterTestSupport.h"
#include "BlockTestSupport.h"
#include "PixelTestSupport.h"

#include "DcText.h"
#include "FormBlockBase.h"
#include "ShellSettings.h"

#include <QMouseEvent>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace BoxTest {

using NObj::CPoint;
using NObj::CRect;

constexpr QRgb kValueDot = 0xFF404040;

// Draws each field's value as a 2 by 2 grey dot at the box's top-left corner.
class CBoxRender : public CRenderSystem {
public:
    using CRenderSystem::CRenderSystem;
    void DrawBlockValue(Wnd::Dc& dc, IBlock* block) override
    {
        ++values;
        const CRect box = ScaleRect(block->GetBoundRect());
        dc.FillRect(Wnd::Rect(box.left + 1, box.top + 1, box.left + 3, box.top + 3), QColor(kValueDot));
    }
    int values = 0;

protected:
    std::unique_ptr<CBoxPresentations> CreatePresentationsImpl() override
    {
        return std::make_unique<CFormPresentations>(this, GetLayout()->GetBlocks());
    }
};

// The in-place editor: what reaches it.
class CEditorWidget : public QWidget {
public:
    std::vector<QEvent::Type> events;
    std::vector<QPoint> positions;

protected:
    void mousePressEvent(QMouseEvent* e) override { note(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { note(e); }

private:
    void note(QMouseEvent* e)
    {
        events.push_back(e->type());
        positions.push_back(e->position().toPoint());
    }
};

class CTestBoxView : public IBoxView {
public:
    // IRenderView
    CRect GetClientDocRect() const override { return client; }
    NObj::rational GetScale() const override { return scale; }
    NObj::rational GetBaseFactor() const override { return NObj::rational(1); }
    void DrawToolFeedback(Wnd::Dc& dc) override
    {
        if (tool)
            tool->DrawFeedback(dc);
    }
    void DestroyActiveEditor() override {}
    IBlock* GetEditedBlock() const override { return nullptr; }
    IImageDocumentNotification* GetImageDocumentSink() override { return nullptr; }
    int GetShownPageTab() const override { return 0; }

    // IBoxView
    CRenderSystem* GetRenderSystem() const override { return render; }
    CBoxPresentations* GetPresentations() const override { return render ? render->GetPresentations() : nullptr; }
    ILayout* GetLayout() const override { return render ? render->GetLayout() : nullptr; }
    CRect GetPageRect() const override { return render ? render->GetPageRect() : CRect(); }
    CBoxPresentation* FindPresentationAt(CPoint point) override
    {
        return GetPresentations() ? GetPresentations()->ChooseAt(point) : nullptr;
    }
    void SelectOnly(CBoxPresentation* presentation) override
    {
        if (GetPresentations())
            GetPresentations()->SelectOnly(presentation);
    }
    void ClearSelection() override
    {
        if (GetPresentations())
            GetPresentations()->SetAllSelected(false);
    }
    CPoint ImageToView(CPoint p) const override { return ::ScalePoint(p, scale); }
    CRect ImageToView(const CRect& r) const override { return ::ScaleRect(r, scale); }
    CPoint ViewToImage(CPoint p) const override { return ::UnscalePoint(p, scale); }
    CRect ViewToImage(const CRect& r) const override { return ::UnscaleRect(r, scale); }
    CPoint GetScrollPosition() const override { return scroll; }
    void InvalidateClientRect(const CRect& rect) override { invalidated.push_back(rect); }
    void CancelMouseAction() override
    {
        ++cancels;
        if (!tool)
            return;
        if (tool->GetState() == CBoxEditorTool::stDragging)
            tool->CancelDrag();
        else if (tool->GetState() == CBoxEditorTool::stClicking)
            tool->CancelClick();
        else
            tool->OnReset();
    }
    void OnBlockChanged() override { ++blockChanges; }
    void OnPageReset() override { ++pageResets; }
    void OnPresentationSelected(CBoxPresentation* p) override { heard.push_back({p, true}); }
    void OnPresentationDeselected(CBoxPresentation* p) override { heard.push_back({p, false}); }
    bool IsAnchor(const CBoxPresentation* p) const override { return anchors && p->IsSelected(); }
    NObj::IObject* GetCreateTarget() override { return GetLayout(); }
    bool IsToolAllowed(const CBoxEditorTool*) const override { return GetLayout() != nullptr; }
    CBoxEditorTool* GetCurrentTool() const override { return tool; }
    void ActivateEditor(CBoxPresentation* p) override { activated.push_back(p); }
    QWidget* GetActiveEditorWindow() const override { return editor; }
    int GetDocumentMode() const override { return mode; }
    bool IsBlockLocked(const IBlock* block) const override { return locked.count(block) > 0; }
    bool IsPublished() const override { return published; }

    CRenderSystem* render = nullptr;
    CRect client{0, 0, 400, 300};
    NObj::rational scale{1};
    CPoint scroll{0, 0};
    int mode = 1;
    bool published = false;
    bool anchors = true;
    std::set<const IBlock*> locked;
    CBoxEditorTool* tool = nullptr;
    QWidget* editor = nullptr;

    std::vector<CRect> invalidated;
    struct CHeard {
        CBoxPresentation* presentation;
        bool selected;
    };
    std::vector<CHeard> heard;
    std::vector<CBoxPresentation*> activated;
    int cancels = 0;
    int blockChanges = 0;
    int pageResets = 0;
};

// The mouse as the box view feeds the current tool: a press hovers first,
// leaving the 3-pixel threshold turns a pending click into a drag.
class CMouse {
public:
    explicit CMouse(CBoxEditorTool& tool) : m_tool(tool) {}
    void Hover(CPoint p, int modifiers = 0) { m_tool.Hover(p.x, p.y, modifiers); }
    void Press(CPoint p, int modifiers = 0)
    {
        m_press = p;
        Hover(p, modifiers);
        if (!m_tool.ButtonDown(modifiers, p.x, p.y))
            m_tool.BeginDrag();
    }
    void Move(CPoint p, int modifiers = 0)
    {
        if (m_tool.GetState() == CBoxEditorTool::stClicking &&
            (std::abs(p.x - m_press.x) >= 3 || std::abs(p.y - m_press.y) >= 3)) {
            m_tool.CancelClick();
            m_tool.BeginDrag();
        }
        if (m_tool.GetState() == CBoxEditorTool::stDragging)
            m_tool.DragTo(p, modifiers);
    }
    void Release(CPoint p, int modifiers = 0, CPoint screen = CPoint(0, 0))
    {
        Move(p, modifiers);
        if (m_tool.GetState() == CBoxEditorTool::stDragging)
            m_tool.EndDrag();
        else if (m_tool.GetState() == CBoxEditorTool::stClicking)
            m_tool.ButtonUp(modifiers, screen.x, screen.y);
    }
    void Click(CPoint p, int modifiers = 0, CPoint screen = CPoint(0, 0))
    {
        Press(p, modifiers);
        Release(p, modifiers, screen);
    }
    void DragFromTo(CPoint from, CPoint to, int modifiers = 0)
    {
        Press(from, modifiers);
        Release(to, modifiers);
    }

private:
    CBoxEditorTool& m_tool;
    CPoint m_press;
};

// A 300 by 200 page of real fields shown by a box view at scale 1, with
// the settings' default colours and border.
class BoxTestBase : public UnsupTest::AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        if (classes.taken)
            GTEST_SKIP() << "the image library's classes are registered in this process";
        ShellSettings& s = GetShellSettings();
        saved = s.BorderThickness;
        savedColours = {s.TextBlockColor, s.NumberBlockColor, s.DateBlockColor, s.CheckmarkBlockColor,
                        s.RadioGroupBlockColor, s.NormalBlockColor, s.UnfilledBlockColor, s.ErrorBlockColor,
                        s.ReadOnlyBlockColor};
        s.BorderThickness = 2;
        s.TextBlockColor = NObj::RGB(0, 192, 0);
        s.NumberBlockColor = NObj::RGB(0, 128, 128);
        s.DateBlockColor = NObj::RGB(0, 0, 192);
        s.CheckmarkBlockColor = NObj::RGB(128, 128, 128);
        s.RadioGroupBlockColor = NObj::RGB(128, 128, 0);
        s.NormalBlockColor = NObj::RGB(127, 127, 127);
        s.UnfilledBlockColor = NObj::RGB(0, 0, 255);
        s.ErrorBlockColor = NObj::RGB(255, 0, 0);
        s.ReadOnlyBlockColor = NObj::RGB(128, 0, 128);
        CBoxPresentation::SetSelectionWidening(2);
        page.layout->SetPageSize(NObj::CSize(300, 200));
        page.layout->SetResolution(300);
        page.Attach();
    }
    void TearDown() override
    {
        if (!classes.taken) {
            renders.clear();
            ShellSettings& s = GetShellSettings();
            s.BorderThickness = saved;
            NObj::COLORREF* colours[] = {&s.TextBlockColor, &s.NumberBlockColor, &s.DateBlockColor,
                                         &s.CheckmarkBlockColor, &s.RadioGroupBlockColor, &s.NormalBlockColor,
                                         &s.UnfilledBlockColor, &s.ErrorBlockColor, &s.ReadOnlyBlockColor};
            for (std::size_t i = 0; i < savedColours.size(); ++i)
                *colours[i] = savedColours[i];
            CBoxPresentation::SetSelectionWidening(1);
        }
        AdapterTest::TearDown();
    }
    CShellBlock* Add(int kind, const char16_t* name, const CRect& box) { return page.Add(kind, name, box); }
    // A render system with its boxes; view is none for a printed page.
    CBoxRender& Show(CTestBoxView* on)
    {
        renders.push_back(std::make_unique<CBoxRender>(nullptr, source, page.layout, on));
        CBoxRender& render = *renders.back();
        if (on)
            on->render = &render;
        render.CreatePresentations();
        return render;
    }
    CBoxPresentations& Boxes() { return *view.GetPresentations(); }
    CBoxPresentation& Box(int i) { return *Boxes().GetAt(i); }
    // The page at scale 1 on a white image.
    QImage Drawn(CRenderSystem& render, bool printing = false)
    {
        QImage image = WndTest::WhiteImage(300, 200);
        Wnd::Dc dc(&image);
        dc.SetPrinting(printing);
        render.Draw(dc, 1, 1);
        return image;
    }
    // The undo steps on the page's stack. Counting undoes and redoes them
    // all, which brings the boxes back selected: the selection is put back.
    int Steps()
    {
        const std::vector<bool> kept = Selection();
        const int n = page.Steps();
        for (int i = 0; i < Boxes().Size() && i < int(kept.size()); ++i)
            Box(i).SetSelected(kept[std::size_t(i)]);
        return n;
    }
    std::vector<bool> Selection()
    {
        std::vector<bool> flags;
        for (int i = 0; i < Boxes().Size(); ++i)
            flags.push_back(Box(i).IsSelected());
        return flags;
    }

    RenderTest::CTestClasses classes;
    FormTesting::CTestPage page;
    NObj::CPtr<RenderTest::CTestImageDocument> image = new RenderTest::CTestImageDocument(WndTest::WhiteImage(300, 200));
    NObj::CPtr<RenderTest::CTestImageSource> source = new RenderTest::CTestImageSource(image);
    CTestBoxView view;
    std::vector<std::unique_ptr<CBoxRender>> renders;
    int saved = 0;
    std::vector<NObj::COLORREF> savedColours;
};

inline QRgb Rgb(NObj::COLORREF c)
{
    return ColorRefToQt(c).rgb();
}

} // namespace BoxTest
