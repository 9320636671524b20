#include "Toolbars.h"

#include "WindowAdapters.h"

#include "PageNavigation.h"

#include "NimboObjects.h"
#include "Wnd/FrameWindow.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>

using NObj::CUnicodeString;

namespace {

const int kLongSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const int kShortSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16};

// The kind of a family as the font types name it: outline fonts scale
// smoothly, raster fonts do not scale; Linux has no device fonts.
int FontType(const QString& family)
{
    if (QFontDatabase::isSmoothlyScalable(family))
        return CFontNameComboBox::outlineFonts;
    return QFontDatabase::isScalable(family) ? 0 : CFontNameComboBox::rasterFonts;
}

bool IsListed(const QString& family, int mask, int flags)
{
    if ((FontType(family) & mask) == 0)
        return false;
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    if ((flags & CFontNameComboBox::skipNoWritingSystem) && systems.isEmpty())
        return false;
    if ((flags & CFontNameComboBox::skipSymbolFonts) && systems.size() == 1 &&
        systems.front() == QFontDatabase::Symbol)
        return false;
    return true;
}

} // namespace

CFontNameComboBox::CFontNameComboBox() : CComboBoxExt(true, false)
{
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { OnFontChange(); });
}

void CFontNameComboBox::FillList()
{
    std::vector<CUnicodeString> names;
    for (const QString& family : QFontDatabase::families())
        if (IsListed(family, fontTypeMask, filterFlags))
            names.push_back(Unsup::FromQt(family));
    std::sort(names.begin(), names.end(),
              [](const CUnicodeString& a, const CUnicodeString& b) { return a.Compare(b.Ptr()) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const QString shown = currentText();
    clear();
    for (const CUnicodeString& name : names)
        AddString(name);
    // Filling chooses nothing: the view sets the text.
    setCurrentIndex(-1);
    setEditText(shown);
    SetDroppedWidthToFit();
}

void CFontNameComboBox::OnFontChange()
{
    const QString selected = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const QString shown = currentText();
    FillList();
    if (!selected.isEmpty())
        setCurrentIndex(findText(selected, Qt::MatchStartsWith));
    setEditText(shown);
}

void CFontNameComboBox::ApplyText(const CUnicodeString& text)
{
    auto* target = TargetAs<IFontTarget>(GetTargetWnd());
    if (text.Length() == 0 || !target)
        return;
    const int found = findText(Unsup::ToQt(text), Qt::MatchStartsWith);
    if (found < 0)
        return;
    setCurrentIndex(found);
    target->ChangeFontName(Unsup::FromQt(itemText(found)));
}

CFontSizeComboBox::CFontSizeComboBox() : CComboBoxExt(true, false) {}

void CFontSizeComboBox::FillList()
{
    const QString shown = currentText();
    clear();
    if (shortList)
        for (int size : kShortSizes)
            AddString(CUnicodeString::Sprintf(u"%d", size));
    else
        for (int size : kLongSizes)
            AddString(CUnicodeString::Sprintf(u"%d", size));
    setCurrentIndex(-1);
    setEditText(shown);
}

void CFontSizeComboBox::ApplyText(const CUnicodeString& text)
{
    auto* target = TargetAs<IFontTarget>(GetTargetWnd());
    if (text.Length() == 0 || !target)
        return;
    if (const std::optional<int> twentieths = FontSizeToTwentieths(text))
        target->ChangeFontSize(*twentieths);
}

void CStandardToolbar::Create(int id, Wnd::FrameWindow* frame)
{
    CToolBarExt::Create(id, frame);
    zoomBox.SetTarget(frame);
    zoomBox.PlaceOnToolBar(this, ID_ZOOM_BOX, u"999%", -1);
    zoomBox.setEnabled(false);
    navigator.SetTarget(frame);
    navigator.CreateOnToolBar(this, PAGE_NAVIGATOR);
    navigator.setEnabled(false);
}

bool CStandardToolbar::event(QEvent* event)
{
    const bool result = CToolBarExt::event(event);
    // After the bar's layout changed the zoom box gets its width again.
    if (event->type() == QEvent::LayoutRequest && zoomBox.parentWidget() == this)
        zoomBox.RepositionOnToolBar(this, ID_ZOOM_BOX, u"999%");
    return result;
}

void CFormatToolbar::Create(int id, Wnd::FrameWindow* frame)
{
    CToolBarExt::Create(id, frame);
    fontName.fontTypeMask = CFontNameComboBox::outlineFonts;
    fontName.filterFlags = CFontNameComboBox::skipSymbolFonts;
    fontName.SetTarget(frame);
    fontName.PlaceOnToolBar(this, ID_FONT_NAME_BOX, u"Lucida Sans Unicode", -1);
    fontName.setEnabled(false);
    fontSize.SetTarget(frame);
    fontSize.PlaceOnToolBar(this, ID_FONT_SIZE_BOX, u"100", -1);
    fontSize.setEnabled(false);
}
