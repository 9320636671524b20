#include "Wnd/StatusBar.h"

#include "Wnd/Application.h"
#include "Wnd/FrameWindow.h"

#include <QBackingStore>
#include <QLabel>

namespace Wnd {

namespace {

// Room around a pane's text: the label's margins and frame.
constexpr int kPaneMargin = 3;

class PaneCmdUI : public CmdUI {
public:
    PaneCmdUI(StatusBar& bar, int id, int index, int count) : CmdUI(id, index, count), m_bar(bar) {}

protected:
    void ApplyEnable(bool on) override { SetStyleBit(StatusBar::paneDisabled, !on); }
    void ApplyCheck(int check) override { SetStyleBit(StatusBar::panePopout, check != 0); }
    void ApplyText(const QString& text) override { m_bar.SetPaneText(index, text); }

private:
    void SetStyleBit(int bit, bool set)
    {
        int id = 0, style = 0, width = 0;
        m_bar.GetPaneInfo(index, id, style, width);
        const int changed = set ? style | bit : style & ~bit;
        if (changed != style)
            m_bar.SetPaneInfo(index, id, changed, width);
    }
    StatusBar& m_bar;
};

// A painter is at work on the window's backing store: a paint is under way.
bool WindowIsPainting(const QWidget& widget)
{
    QBackingStore* store = widget.window()->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->paintingActive();
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

void StatusBar::SetIndicators(const std::vector<int>& ids)
{
    for (Pane& pane : m_panes) {
        removeWidget(pane.label);
        delete pane.label;
    }
    m_panes.clear();
    for (int id : ids) {
        Pane pane{id, 0, 0, QString(), new QLabel(this)};
        pane.label->setTextFormat(Qt::PlainText);
        if (id == 0) {
            pane.style = paneNoBorders | paneStretch;
        } else {
            pane.text = LoadString(id);
            pane.width = pane.label->fontMetrics().horizontalAdvance(pane.text);
        }
        m_panes.push_back(pane);
        Apply(m_panes.back());
        addWidget(m_panes.back().label, id == 0 ? 1 : 0);
    }
}

void StatusBar::Apply(Pane& pane)
{
    QLabel* label = pane.label;
    label->setText(pane.style & paneDisabled ? QString() : pane.text);
    label->setFrameShape(pane.style & paneNoBorders ? QFrame::NoFrame : QFrame::Panel);
    label->setFrameShadow(pane.style & panePopout ? QFrame::Raised : QFrame::Sunken);
    label->setContentsMargins(kPaneMargin, 0, kPaneMargin, 0);
    if (pane.style & paneStretch) {
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    } else {
        label->setFixedWidth(pane.width + 2 * kPaneMargin + 2 * label->frameWidth());
    }
}

int StatusBar::CommandToIndex(int id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int StatusBar::GetItemID(int index) const
{
    return index >= 0 && index < PaneCount() ? m_panes[index].id : -1;
}

void StatusBar::GetPaneInfo(int index, int& id, int& style, int& width) const
{
    if (index < 0 || index >= PaneCount())
        return;
    id = m_panes[index].id;
    style = m_panes[index].style;
    width = m_panes[index].width;
}

void StatusBar::SetPaneInfo(int index, int id, int style, int width)
{
    if (index < 0 || index >= PaneCount())
        return;
    Pane& pane = m_panes[index];
    pane.id = id;
    pane.style = style;
    pane.width = width;
    Apply(pane);
}

QString StatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < PaneCount() ? m_panes[index].text : QString();
}

bool StatusBar::SetPaneText(int index, const QString& text, bool update)
{
    if (index < 0 || index >= PaneCount())
        return false;
    Pane& pane = m_panes[index];
    if (pane.text != text) {
        pane.text = text;
        Apply(pane);
    }
    if (update && pane.label->isVisible()) {
        // Inside a paint of the same window (a long operation begun while a
        // view paints) a nested paint would end the window's painting under
        // the painter in use: the pane is painted right after that paint.
        if (WindowIsPainting(*pane.label))
            pane.label->update();
        else
            pane.label->repaint();
    }
    return true;
}

QRect StatusBar::GetItemRect(int index) const
{
    return index >= 0 && index < PaneCount() ? m_panes[index].label->geometry() : QRect();
}

QLabel* StatusBar::PaneLabel(int index) const
{
    return index >= 0 && index < PaneCount() ? m_panes[index].label : nullptr;
}

bool StatusBar::SetWindowText(const QString* text)
{
    return OnSetText(text);
}

bool StatusBar::OnSetText(const QString* text)
{
    const int index = CommandToIndex(0);
    if (index < 0)
        return false;
    return SetPaneText(index, text ? *text : QString());
}

void StatusBar::OnUpdateCmdUI(FrameWindow* target, bool)
{
    // Panes without a handler stay as they are.
    const int count = PaneCount();
    for (int i = 0; i < count; ++i) {
        if (m_panes[i].id == 0)
            continue;
        PaneCmdUI ui(*this, m_panes[i].id, i, count);
        ui.DoUpdate(*target, false);
    }
}

} // namespace Wnd
