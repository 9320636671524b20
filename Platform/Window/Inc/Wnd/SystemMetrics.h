#pragma once
// The system's metrics and colours that drawing asks for by their Windows
// numbers: one place for each, read from Qt's style and palette.

#include <QColor>

namespace Wnd {

enum : int {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CXVSCROLL = 2,
    SM_CYHSCROLL = 3,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXEDGE = 45,
    SM_CYEDGE = 46,
};

// The edges are 2 pixels and the borders 1 (the classic three-dimensional
// look); scroll bars are the style's; the screen is the primary screen's.
// 0 for any other index.
int GetSystemMetrics(int index);

enum : int {
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
};

// The application palette's colour for a system colour; an invalid colour
// for an index the palette has no role for.
QColor GetSysColor(int index);

// Colours as the settings and the records keep them: 0x00BBGGRR.
QColor ColorFromRef(uint32_t ref);
uint32_t RefFromColor(const QColor& color);

} // namespace Wnd
