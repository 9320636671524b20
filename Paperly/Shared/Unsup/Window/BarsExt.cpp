#include "BarsExt.h"

#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"
#include "Wnd/FrameWindow.h"
#include "Wnd/View.h"

#include <QApplication>
#include <QEvent>

#include <QToolButton>

#include <string>

NObj::CMessage MSG_QW_MORE_BUTTONS(u"MSG_QW_MORE_BUTTONS", 0);
NObj::CMessage MSG_QW_MORE_BUTTONS_PROMPT(u"MSG_QW_MORE_BUTTONS_PROMPT", 0);

void CToolBarExt::Create(int id, QWidget* parent)
{
    NOBJ_ASSERT(m_created == 0);
    NOBJ_ASSERT(id != 0);
    m_created = id;
    SetId(id);
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
    if (parent)
        setParent(parent);
    Wnd::ToolBarDesc description;
    NOBJ_ASSERT(Unsup::LoadToolBarDesc(GetResourceId(), description));
    Load(description);
    // The bar's own button for what does not fit has no text of its own.
    if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        Wnd::SetAccessibleTexts(more, Unsup::ToQt(MSG_QW_MORE_BUTTONS.UnicodeStr()),
                                Unsup::ToQt(MSG_QW_MORE_BUTTONS_PROMPT.UnicodeStr()));
}

void CToolBarExt::OnButtonCommand(int command)
{
    if (IsButtonHidden(command))
        return;
    Wnd::FrameWindow* frame = TargetFrame();
    QWidget* focus = QApplication::focusWidget();
    if (frame && focus && isAncestorOf(focus)) {
        if (Wnd::View* view = frame->GetActiveView())
            view->setFocus();
        else
            frame->setFocus();
    }
    if (frame)
        frame->SendCommand(command);
}

namespace NObj {

CUnicodeString CSetupText<CRebarBandPosition>::Write(const CRebarBandPosition& value)
{
    const std::string text = "[" + std::to_string(value.id) + ", " + std::to_string(value.width) + ", " +
                             std::to_string(value.visible) + ", " + std::to_string(value.newRow) + "]";
    return CUnicodeString(text.c_str(), 65001);
}

bool CSetupText<CRebarBandPosition>::Read(const CUnicodeString& text, CRebarBandPosition& value)
{
    int numbers[4] = {};
    const std::u16string s(text.Ptr(), text.Length());
    size_t at = s.find(u'[');
    if (at == std::u16string::npos)
        return false;
    ++at;
    for (int i = 0; i < 4; ++i) {
        while (at < s.size() && s[at] == u' ')
            ++at;
        const bool negative = at < s.size() && s[at] == u'-';
        if (negative)
            ++at;
        if (at >= s.size() || s[at] < u'0' || s[at] > u'9')
            return false;
        long number = 0;
        while (at < s.size() && s[at] >= u'0' && s[at] <= u'9' && number < 100000000)
            number = number * 10 + (s[at++] - u'0');
        numbers[i] = static_cast<int>(negative ? -number : number);
        while (at < s.size() && s[at] == u' ')
            ++at;
        if (i < 3) {
            if (at >= s.size() || s[at] != u',')
                return false;
            ++at;
        }
    }
    value = {numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

} // namespace NObj

namespace {

NObj::CUnicodeString Name(const char16_t* stem, int index)
{
    return NObj::CUnicodeString(stem) + NObj::CUnicodeString((std::to_string(index)).c_str(), 65001);
}

} // namespace

void CReBarExt::AddBar(Wnd::ToolBar* bar, int bandStyle)
{
    NOBJ_ASSERT(bar != nullptr);
    AddBand(bar, bar->Id(), bandStyle);
}

void CReBarExt::ShowBand(int bandId, bool show)
{
    const int index = IdToIndex(bandId);
    if (index >= 0)
        ReBar::ShowBand(index, show);
}

bool CReBarExt::IsBandVisible(int bandId) const
{
    const int index = IdToIndex(bandId);
    NOBJ_ASSERT(index >= 0);
    return !(GetBand(index).style & bandHidden);
}

int CReBarExt::GetBandWidth(int index) const
{
    const int width = GetBand(index).width;
    return width != 0 ? width : BandRect(index).width() + 1;
}

bool CReBarExt::IsBandBreak(int index) const
{
    return (GetBand(index).style & bandBreak) != 0;
}

void CReBarExt::SaveBandPositions(const NObj::CUnicodeString& section)
{
    const int count = BandCount();
    for (int i = 0; i < count; ++i) {
        const Band& band = GetBand(i);
        NObj::CSetup<CRebarBandPosition> stored(section.Ptr(), Name(u"Band", i).Ptr(), {0, 0, 1, 0},
                                                NObj::stUserApplication);
        stored.Set({band.id, GetBandWidth(i), (band.style & bandHidden) ? 0 : 1, IsBandBreak(i) ? 1 : 0});
    }
    NObj::CSetup<int>(section.Ptr(), u"BandCount", 0, NObj::stUserApplication).Set(count);
}

void CReBarExt::RestoreBandPositions(const NObj::CUnicodeString& section)
{
    const int count = NObj::CSetup<int>(section.Ptr(), u"BandCount", 0, NObj::stUserApplication).Get();
    for (int i = 0; i < count; ++i) {
        const CRebarBandPosition position =
            NObj::CSetup<CRebarBandPosition>(section.Ptr(), Name(u"Band", i).Ptr(), {0, 0, 1, 0},
                                             NObj::stUserApplication)
                .Get();
        const int k = IdToIndex(position.id);
        if (k >= 0 && k < i)
            continue; // placed already
        if (k > i)
            MoveBand(k, i);
        // An unknown id applies to whatever band stands at i; beyond the bands, nothing.
        if (i >= BandCount())
            continue;
        const Band& band = GetBand(i);
        int style = band.style;
        style = position.newRow ? style | bandBreak : style & ~bandBreak;
        style = position.visible ? style & ~bandHidden : style | bandHidden;
        SetBand(i, style, position.width, band.minChildWidth);
    }
    if (NObj::CSetup<bool>(section.Ptr(), u"BandOverlapEnable", false, NObj::stUserApplication).Get())
        for (int i = 0; i < BandCount(); ++i)
            if (GetBand(i).minChildWidth != 0)
                SetBand(i, GetBand(i).style | bandUseChevron, GetBandWidth(i), 0);
}

bool CReBarExt::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        const QColor face = QApplication::palette().color(QPalette::Button);
        if (palette().color(QPalette::Window) != face)
            SetBackgroundColor(face);
    }
    return ReBar::event(event);
}
