#include "ColorButton.h"

#include "GdiTools.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"

#include "Wnd/Controls.h"
#include "Wnd/Dc.h"
#include "Wnd/SystemMetrics.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontInfo>
#include <QPainter>
#include <QPushButton>

NObj::CMessage MSG_QW_UNDEFINED_COLOR(u"MSG_QW_UNDEFINED_COLOR", 0);

namespace {

// Two rings of 1 pixel, each side in its colour, as the raised button edge:
// light and highlight above and left, dark shadow and shadow below and right.
void DrawRaisedEdge(Wnd::Dc& dc, Wnd::Rect e)
{
    const QColor colours[2][2] = {{Wnd::GetSysColor(Wnd::COLOR_3DLIGHT), Wnd::GetSysColor(Wnd::COLOR_3DDKSHADOW)},
                                  {Wnd::GetSysColor(Wnd::COLOR_BTNHIGHLIGHT), Wnd::GetSysColor(Wnd::COLOR_BTNSHADOW)}};
    for (const auto& c : colours) {
        if (e.Width() <= 0 || e.Height() <= 0)
            return;
        dc.FillRect(Wnd::Rect(e.left, e.top, e.right - 1, e.top + 1), c[0]);
        dc.FillRect(Wnd::Rect(e.left, e.top + 1, e.left + 1, e.bottom - 1), c[0]);
        dc.FillRect(Wnd::Rect(e.left, e.bottom - 1, e.right, e.bottom), c[1]);
        dc.FillRect(Wnd::Rect(e.right - 1, e.top, e.right, e.bottom - 1), c[1]);
        e = Wnd::Rect(e.left + 1, e.top + 1, e.right - 1, e.bottom - 1);
    }
}

Wnd::LogFont LogFontOf(const QWidget& widget)
{
    Wnd::LogFont font;
    font.height = -QFontInfo(widget.font()).pixelSize();
    font.faceName = widget.font().family();
    return font;
}

} // namespace

void CColorButton::SubclassDlgItem(int id, QWidget* parent)
{
    NOBJ_ASSERT(parent != nullptr && m_button == nullptr);
    QWidget* control = parent ? Wnd::FindItem(parent, id) : nullptr;
    auto* button = qobject_cast<QPushButton*>(control);
    if (!NOBJ_ASSERT(button != nullptr && Wnd::TemplateKind(button) == u"OWNERDRAWBUTTON"))
        return;
    m_button = button;
    // The face is ours alone: no text of the template shows through.
    m_button->setText(QString());
    m_button->installEventFilter(this);
    connect(m_button, &QPushButton::clicked, this, [this] { OnClicked(); });
    connect(m_button, &QObject::destroyed, this, [this] { m_button = nullptr; });
}

void CColorButton::SetColor(NObj::COLORREF color)
{
    if (color == m_color)
        return;
    m_color = color;
    if (m_button)
        m_button->update();
}

bool CColorButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button && event->type() == QEvent::Paint) {
        QPainter painter(m_button);
        DrawItem(painter, m_button->isDown(), m_button->hasFocus());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CColorButton::DrawItem(QPainter& painter, bool pressed, bool focused)
{
    Wnd::Dc dc(painter);
    const int w = m_button->width(), h = m_button->height();
    const Wnd::Rect whole(0, 0, w, h);
    const QColor face = Wnd::GetSysColor(Wnd::COLOR_BTNFACE);
    const bool plain = m_color == kNoColor || !m_button->isEnabled();
    const QColor fill = plain ? face : Wnd::ColorFromRef(m_color);

    // The erased background, then the edge around it.
    dc.FillRect(whole, face);
    if (pressed)
        dc.DrawSunkenEdge(whole);
    else
        DrawRaisedEdge(dc, whole);

    const Wnd::Pen pen = dc.SelectPen({Wnd::PS_SOLID, 1, fill});
    const Wnd::Brush brush = dc.SelectBrush({Wnd::BS_SOLID, fill});
    dc.Rectangle(Wnd::Rect(3, 3, w - 3, h - 3));
    if (focused) {
        dc.SelectPen({Wnd::PS_DOT, 1, Wnd::GetSysColor(Wnd::COLOR_BTNTEXT)});
        dc.SelectBrush({Wnd::BS_HOLLOW, fill});
        dc.Rectangle(Wnd::Rect(4, 4, w - 4, h - 4));
    }
    dc.SelectBrush(brush);
    dc.SelectPen(pen);

    if (!plain)
        return;
    dc.SelectFont(LogFontOf(*m_button));
    const NObj::CUnicodeString text = MSG_QW_UNDEFINED_COLOR.UnicodeStr();
    if (m_button->isEnabled()) {
        const int mode = dc.SetBkMode(Wnd::TRANSPARENT);
        const QColor colour = dc.SetTextColor(Wnd::GetSysColor(Wnd::COLOR_BTNTEXT));
        dc.DrawText(Unsup::ToQt(text), whole, Wnd::DT_CENTER | Wnd::DT_VCENTER | Wnd::DT_SINGLELINE);
        dc.SetTextColor(colour);
        dc.SetBkMode(mode);
    } else {
        DrawDisabledText(dc, text, NObj::CRect(0, 0, w, h));
    }
}

void CColorButton::OnClicked()
{
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (m_color != kNoColor)
        dialog.setCurrentColor(Wnd::ColorFromRef(m_color));
    if (dialog.exec() == QDialog::Accepted)
        SetColor(Wnd::RefFromColor(dialog.currentColor()));
}
