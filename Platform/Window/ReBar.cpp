#include "Wnd/ReBar.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace Wnd {

namespace {
constexpr int kGripper = 8;
constexpr int kBandGap = 2;
} // namespace

ReBar::ReBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(true);
}

int ReBar::AddBand(QWidget* child, int id, int style, QSize minChild)
{
    Band band;
    band.id = id;
    band.child = child;
    band.style = style;
    const QSize hint = minChild.isValid() ? minChild : (child ? child->sizeHint() : QSize());
    band.minChildWidth = std::max(0, hint.width());
    band.minChildHeight = std::max(0, hint.height());
    if (child) {
        child->setParent(this);
        child->setVisible(!(style & bandHidden));
    }
    m_bands.push_back(band);
    updateGeometry();
    Layout(width(), true);
    return BandCount() - 1;
}

bool ReBar::SetBand(int index, int style, int width, int minChildWidth)
{
    if (index < 0 || index >= BandCount())
        return false;
    Band& band = m_bands[index];
    band.style = style;
    band.width = std::max(0, width);
    band.minChildWidth = std::max(0, minChildWidth);
    if (band.child)
        band.child->setVisible(!(style & bandHidden));
    updateGeometry();
    Layout(this->width(), true);
    return true;
}

int ReBar::IdToIndex(int id) const
{
    for (int i = 0; i < BandCount(); ++i)
        if (m_bands[i].id == id)
            return i;
    return -1;
}

bool ReBar::MoveBand(int from, int to)
{
    if (from < 0 || from >= BandCount() || to < 0 || to >= BandCount())
        return false;
    const Band band = m_bands[from];
    m_bands.erase(m_bands.begin() + from);
    m_bands.insert(m_bands.begin() + to, band);
    Layout(width(), true);
    return true;
}

void ReBar::ShowBand(int index, bool show)
{
    if (index < 0 || index >= BandCount())
        return;
    Band& band = m_bands[index];
    SetBand(index, show ? band.style & ~bandHidden : band.style | bandHidden, band.width, band.minChildWidth);
}

QRect ReBar::BandRect(int index) const
{
    return index >= 0 && index < static_cast<int>(m_rects.size()) ? m_rects[index] : QRect();
}

void ReBar::SetBackgroundColor(QColor color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    setPalette(palette);
    for (const Band& band : m_bands)
        if (band.child) {
            QPalette own = band.child->palette();
            own.setColor(QPalette::Window, color);
            own.setColor(QPalette::Button, color);
            band.child->setPalette(own);
        }
}

int ReBar::GripperWidth(const Band& band) const
{
    return band.style & bandNoGripper ? 0 : kGripper;
}

int ReBar::Layout(int width, bool place)
{
    if (place)
        m_rects.assign(m_bands.size(), QRect());
    int y = 0;
    size_t i = 0;
    bool first = true;
    while (i < m_bands.size()) {
        // One row: from i up to the next band that breaks (hidden bands take no room).
        std::vector<size_t> row;
        const size_t start = i;
        for (size_t j = start; j < m_bands.size(); ++j) {
            if (j > start && (m_bands[j].style & bandBreak) && !(m_bands[j].style & bandHidden) && !row.empty())
                break;
            if (!(m_bands[j].style & bandHidden))
                row.push_back(j);
            i = j + 1;
        }
        if (row.empty())
            continue;
        int height = 0;
        for (size_t k : row)
            height = std::max(height, m_bands[k].minChildHeight);
        if (!first)
            y += kBandGap;
        first = false;
        int x = 0;
        for (size_t r = 0; r < row.size(); ++r) {
            const Band& band = m_bands[row[r]];
            const int need = band.minChildWidth + GripperWidth(band);
            int w = band.width > 0 ? std::max(band.width, need) : need;
            if (r + 1 == row.size())
                w = std::max(w, width - x);
            if (place) {
                m_rects[row[r]] = QRect(x, y, w, height);
                if (band.child)
                    band.child->setGeometry(x + GripperWidth(band), y, std::max(0, w - GripperWidth(band)), height);
            }
            x += w;
        }
        y += height;
    }
    return y;
}

QSize ReBar::sizeHint() const
{
    int width = 0;
    for (const Band& band : m_bands)
        if (!(band.style & bandHidden))
            width += band.minChildWidth + GripperWidth(band);
    return QSize(width, const_cast<ReBar*>(this)->Layout(std::max(width, this->width()), false));
}

void ReBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout(width(), true);
}

bool ReBar::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A child changed its size: its band follows.
        for (Band& band : m_bands)
            if (band.child && band.minChildWidth != 0)
                band.minChildHeight = std::max(band.minChildHeight, band.child->sizeHint().height());
        updateGeometry();
        Layout(width(), true);
    }
    return QWidget::event(event);
}

void ReBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    for (size_t i = 0; i < m_bands.size(); ++i) {
        if (m_rects[i].isEmpty() || !GripperWidth(m_bands[i]))
            continue;
        option.rect = QRect(m_rects[i].left() + 2, m_rects[i].top() + 2, kGripper - 4, m_rects[i].height() - 4);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
    }
}

} // namespace Wnd
