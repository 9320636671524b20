#pragma once
// The container view's two bar windows over their geometry: six lines of
// background, their cursors, and the drag with a band inverted over the
// parent until the button is released.

#include "SplitterBar.h"

#include <QWidget>

#include <functional>

class CSplitterBand;

template <class TBar>
class CSplitterBarWindow : public QWidget {
public:
    ~CSplitterBarWindow() override;
    // The parent hears of a drag that moved the bar.
    std::function<void()> onPositionChanged;

    TBar& Bar() { return m_bar; }
    const TBar& Bar() const { return m_bar; }
    void SetFraction(int64_t numerator, int64_t denominator) { m_bar.SetFraction(numerator, denominator); }
    // The bar in an area of that size.
    NObj::CRect GetBarRect(NObj::CSize size) const { return m_bar.GetBarRect(size); }
    // Moves the window onto the bar of the parent's client area.
    void Place();
    // The parent's client rectangle.
    NObj::CRect ClientRect() const;
    // The band shown while dragging; null otherwise.
    const QWidget* Band() const;

    // The bar's geometry follows: a hidden bar gives its side's area away.
    void setVisible(bool visible) override;

protected:
    CSplitterBarWindow(int cursorId, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    TBar m_bar;

private:
    int along(const QPoint& p) const;
    void showBand();

    CSplitterBand* m_band = nullptr;
};

class CSplitterBarWnd : public CSplitterBarWindow<CSplitterBar> {
public:
    // A null parent is an internal error.
    explicit CSplitterBarWnd(QWidget* parent);
    NObj::CRect GetUpperRect() const { return m_bar.GetUpperRect(ClientRect()); }
    NObj::CRect GetLowerRect() const { return m_bar.GetLowerRect(ClientRect()); }
};

class CSplitterBarVerticalWnd : public CSplitterBarWindow<CSplitterBarVertical> {
public:
    // The provider's upper area is what the bar divides; null: the parent's
    // whole client area.
    CSplitterBarVerticalWnd(QWidget* parent, const CSplitterBarWnd* provider);
    NObj::CRect GetLeftRect() const { return m_bar.GetLeftRect(ClientRect()); }
    NObj::CRect GetRightRect() const { return m_bar.GetRightRect(ClientRect()); }
};
