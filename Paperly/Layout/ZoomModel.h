#pragma once
// The scale, geometry and scrolling of the page view, without the window.
// Three coordinate spaces: page pixels (the layout's and the page image's),
// view pixels (page pixels times the scale, origin at the page's top-left
// corner; the scroll view's document coordinates) and client pixels (view
// pixels less the scroll position). Every conversion uses the effective
// scale, which follows the scale at each update of the scroll sizes.
//
// The view gives the page, the screen's resolution, its client size without
// scroll bars and the scroll bars' sizes; the model decides scale, scroll
// sizes and position, and tells the view through its host what to redraw.

#include "ScaleEntry.h"

#include "Geometry.h"
#include "rational.h"

// What the model asks of the window around it.
class IZoomModelHost {
public:
    virtual ~IZoomModelHost() = default;
    virtual void Invalidate(bool /*erase*/) {}
    virtual void InvalidatePictureCache() {}
    // After every change of scale: an open field editor follows its box.
    virtual void RepositionEditor() {}
    // The container view lays its children out again.
    virtual void RecalcLayout() {}
    // The 200-ms timer of a refit deferred while a mouse button is held.
    virtual void StartRefitTimer() {}
    virtual void StopRefitTimer() {}
    // The form view keeps the zoom in its settings (ApplyZoomSettings,
    // GetZoomPercent); the plain page view does not.
    virtual void LoadZoomSettings() {}
    virtual void SaveZoomSettings() {}
    virtual void SetScrollSizes(NObj::CSize /*total*/, NObj::CSize /*page*/, NObj::CSize /*line*/) {}
    virtual void ScrollTo(NObj::CPoint /*position*/) {}
};

// The zoom as a percentage of the page's physical size: 100 * scale / base
// factor, halves away from zero.
int ZoomPercent(const NObj::rational& scale, const NObj::rational& baseFactor);
// The scale of a percentage (at least 1): base factor * percent / 100.
NObj::rational ScaleFromPercent(int percent, const NObj::rational& baseFactor);

class CZoomModel {
public:
    // Zoom steps of Zoom.
    enum TZoomStep { zsIn = 0, zsOut = 1, zsSelection = 2 };

    // The defaults of the scale limits, as multiples of the base factor.
    static const NObj::rational defaultMinScale; // 1/4
    static const NObj::rational defaultMaxScale; // 8
    // No page side exceeds this many view pixels at the largest scale.
    static constexpr int maxViewSide = 32512;

    explicit CZoomModel(IZoomModelHost& host) : m_host(host) {}
    CZoomModel(const CZoomModel&) = delete;
    CZoomModel& operator=(const CZoomModel&) = delete;

    // Inputs.
    void SetPage(NObj::CSize pageSize, int resolution);
    void ClearPage();
    // Ready to show: there is a page (a layout with its image).
    bool IsReady() const { return m_ready; }
    void SetScreenDpi(int dpiX, int dpiY);
    // The bounding rectangle of the boxes on the page (page pixels; empty
    // when none): the document reaches as far as they do.
    void SetContentBounds(const NObj::CRect& bounds) { m_contentBounds = bounds; }
    void SetScrollBarSizes(int verticalWidth, int horizontalHeight);
    // The client size the window would have without scroll bars.
    void SetTrueClientSize(NObj::CSize size) { m_trueClient = size; }
    NObj::CSize GetTrueClientSize() const { return m_trueClient; }
    // The window's size changed. In a fit mode the page is fitted again, or,
    // while a mouse button is held (a window edge or splitter being
    // dragged), at the first timer tick after the button is released.
    void OnSize(NObj::CSize trueClientSize, bool buttonDown);
    void OnRefitTick(bool buttonDown);
    bool IsRefitPending() const { return m_refitPending; }
    // The screen's settings changed.
    void OnSettingChange();

    // The client area as it is, less the scroll bars the document needs.
    NObj::CSize GetClientSize() const;
    NObj::CRect GetClientRect() const;

    // Scrolling: the position is kept within the scroll range.
    void SetScrollPosition(NObj::CPoint position);
    NObj::CPoint GetScrollPosition() const { return m_scroll; }
    NObj::CSize GetTotalSize() const { return m_total; }
    NObj::CSize GetPageScrollSize() const { return m_pageSize; }
    NObj::CSize GetLineScrollSize() const { return m_lineSize; }

    // Geometry.
    NObj::CRect ImageToView(const NObj::CRect& r) const;
    NObj::CPoint ImageToView(NObj::CPoint p) const;
    NObj::CRect ViewToImage(const NObj::CRect& r) const;
    NObj::CPoint ViewToImage(NObj::CPoint p) const;
    NObj::CRect DocToClient(const NObj::CRect& r) const;
    NObj::CRect ClientToDoc(const NObj::CRect& r) const;
    NObj::CPoint ClientToDocPoint(NObj::CPoint p) const;
    // (0, 0, page width, page height) when ready, else empty.
    NObj::CRect GetPageRect() const;
    NObj::CRect GetScaledPageRect() const { return ImageToView(GetPageRect()); }
    // The page and every box, in page pixels.
    NObj::CRect GetDocumentRect() const;
    // The document rectangle's size in view pixels.
    NObj::CSize GetDocumentSize() const;

    // Scale.
    const NObj::rational& GetBaseFactor() const { return m_baseFactor; }
    const NObj::rational& GetScale() const { return m_scale; }
    const NObj::rational& GetEffectiveScale() const { return m_effectiveScale; }
    const NObj::rational& GetMinScale() const { return m_minScale; }
    const NObj::rational& GetMaxScale() const { return m_maxScale; }
    int GetZoomMode() const { return m_mode; }
    void SetZoomMode(int mode) { m_mode = mode; }

    // The scale of the page at its physical size: the larger screen dpi over
    // the layout's resolution.
    void UpdateBaseFactor();
    // Scales between a quarter and eight times the base factor, and none
    // that makes a page side longer than maxViewSide; the scale is brought
    // down to the maximum.
    void UpdateScaleLimits();
    void UpdateScrollSizes();
    // Applies the zoom mode: a fit is computed again, a percentage kept.
    void Relayout(bool redraw);
    // The zoom box chose a mode (and for skPercent a percentage); the part
    // of the page in sight stays in sight.
    void SetScale(int mode, int percent);
    // Twice, half, or the scale that shows the selection (page pixels).
    void Zoom(int step, const NObj::CRect& selection);
    // A new page or render system: limits and the settings' zoom applied.
    void UpdateZoom();

    // The zoom settings of the form view: the mode, and for skPercent the
    // scale of the percentage. Only while a page is shown.
    void ApplyZoomSettings(int mode, int percent);
    int GetZoomPercent() const { return ZoomPercent(m_scale, m_baseFactor); }

    // Scrolls so that a rectangle (view pixels) is in sight, centred when it
    // sticks out; nothing when it is in sight or covers the whole client.
    void ScrollToMakeVisible(const NObj::CRect& r);
    // Scrolls a selection (page pixels) into sight with a 2-pixel margin,
    // never taking its top-left corner out of sight.
    void EnsureSelectionVisible(const NObj::CRect& selection);

private:
    void fit(int mode, bool redraw);
    void clampToMaximum();
    NObj::rational selectionScale(const NObj::CRect& selection) const;
    NObj::CRect visiblePageRect() const;
    void scrollTo(NObj::CPoint position);

    IZoomModelHost& m_host;
    bool m_ready = false;
    NObj::CSize m_page;
    int m_resolution = 0;
    int m_dpiX = 96, m_dpiY = 96;
    NObj::CRect m_contentBounds;
    int m_vScrollWidth = 0, m_hScrollHeight = 0;
    NObj::CSize m_trueClient;

    NObj::rational m_baseFactor{1};
    NObj::rational m_scale{1};
    NObj::rational m_minScale{1, 4};
    NObj::rational m_maxScale{8};
    NObj::rational m_effectiveScale{1};
    int m_mode = skPercent;
    bool m_relayout = false;
    bool m_refitPending = false;

    // The scroll view's sizes until the first update.
    NObj::CSize m_total{100, 100};
    NObj::CSize m_pageSize{10, 10};
    NObj::CSize m_lineSize{1, 1};
    NObj::CPoint m_scroll;
};
