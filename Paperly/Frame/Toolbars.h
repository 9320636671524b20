#pragma once
// The main frame's two toolbars with controls in place of buttons: the
// standard one with the zoom box and the page navigator, the formatting one
// with the font name and size boxes.

#include "BarsExt.h"
#include "ComboBoxExt.h"
#include "PageNavigator.h"
#include "ScaleComboBox.h"

namespace Wnd {
class FrameWindow;
}

enum : int {
    ID_ZOOM_BOX = 40060,
    ID_FONT_NAME_BOX = 40064,
    ID_FONT_SIZE_BOX = 40065,
};

// What the font boxes ask of their target view.
class IFontTarget {
public:
    virtual ~IFontTarget() = default;
    virtual void ChangeFontName(const NObj::CUnicodeString& faceName) = 0;
    // In twentieths of a point.
    virtual void ChangeFontSize(int twentieths) = 0;
};

class CFontNameComboBox : public CComboBoxExt {
public:
    // The kinds of fonts listed.
    enum : int { rasterFonts = 1, deviceFonts = 2, outlineFonts = 4 };
    // Families without any writing system, and those whose only one is Symbol.
    enum : int { skipNoWritingSystem = 0x10, skipSymbolFonts = 0x10000 };

    CFontNameComboBox();
    int fontTypeMask = rasterFonts | deviceFonts | outlineFonts;
    int filterFlags = 0;

    // The installed families the mask and flags let through, sorted once each.
    void FillList() override;
    // The first family that begins with the text goes to the view by its full name.
    void ApplyText(const NObj::CUnicodeString& text) override;

    // Fonts were added or removed: listed again, the chosen name kept.
    void OnFontChange();
};

class CFontSizeComboBox : public CComboBoxExt {
public:
    CFontSizeComboBox();
    bool shortList = false;

    void FillList() override;
    // The size in twentieths of a point, within 4 to 120 points.
    void ApplyText(const NObj::CUnicodeString& text) override;
};

class CStandardToolbar : public CToolBarExt {
public:
    // The bar of the resource id with the zoom box and the navigator, both
    // working with frame's active view and off until the first idle pass.
    void Create(int id, Wnd::FrameWindow* frame);

    CScaleComboBox zoomBox;
    CPageNavigator navigator;

protected:
    bool event(QEvent* event) override;
};

class CFormatToolbar : public CToolBarExt {
public:
    void Create(int id, Wnd::FrameWindow* frame);

    CFontNameComboBox fontName;
    CFontSizeComboBox fontSize;
};
