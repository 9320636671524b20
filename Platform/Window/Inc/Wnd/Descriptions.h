#pragma once
// Plain descriptions of menus, accelerator tables and toolbars, from which
// the layer builds Qt's items. The program fills them from its resources.

#include <QKeySequence>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <vector>

namespace Wnd {

struct MenuItem {
    enum Kind { Command, Separator, Popup };
    Kind kind = Command;
    int id = 0;       // the command; 0 for separators and pop-ups
    QString text;     // with "&" before the access key, "\t" before the shortcut text
    bool grayed = false;
    std::vector<MenuItem> items; // a pop-up's items
};

// Modifier bits of an accelerator entry.
enum : int { keyCtrl = 1, keyShift = 2, keyAlt = 4, keyKeypad = 8 };

// One entry of an accelerator table: a Qt::Key with modifier bits.
struct Accel {
    int key = 0;
    int modifiers = 0;
    int command = 0;
};
QKeySequence KeySequenceOf(const Accel& accel);

struct ToolBarDesc {
    std::vector<int> commands; // 0 for a separator
    QSize cell;                // one image cell per button, left to right
    QPixmap image;
};

} // namespace Wnd
