#include "ResourceBridge.h"

#include "ModuleData.h"
#include "WindowAdapters.h"

#include "Wnd/Images.h"

namespace Unsup {

namespace {

template <class T>
const T* Resource(const NObj::CResourceId& id, int type)
{
    NObj::TModuleHandle module = NObj::FindResourceW(id, type);
    return module ? static_cast<const T*>(NObj::GetResourceData(module, id, type)) : nullptr;
}

std::vector<Wnd::MenuItem> Items(const NObjMenuItem* items, uint32_t count)
{
    std::vector<Wnd::MenuItem> made;
    for (uint32_t i = 0; i < count; ++i) {
        const NObjMenuItem& source = items[i];
        Wnd::MenuItem item;
        item.kind = source.kind == NOBJ_MENU_SEPARATOR ? Wnd::MenuItem::Separator
                    : source.kind == NOBJ_MENU_POPUP   ? Wnd::MenuItem::Popup
                                                       : Wnd::MenuItem::Command;
        item.id = static_cast<int>(source.command);
        item.text = source.text ? QString::fromUtf16(source.text) : QString();
        item.grayed = (source.flags & (NOBJ_MENU_GRAYED | NOBJ_MENU_INACTIVE)) != 0;
        if (item.kind == Wnd::MenuItem::Popup)
            item.items = Items(source.items, source.itemCount);
        made.push_back(item);
    }
    return made;
}

const NObjImage* Image(int id, int type)
{
    return Resource<NObjImage>(id, type);
}

int QtKey(uint16_t key, bool& keypad)
{
    keypad = false;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    if (key >= vkF1 && key <= vkF24)
        return Qt::Key_F1 + (key - vkF1);
    if (key >= vkNumpad0 && key < vkNumpad0 + 10) {
        keypad = true;
        return Qt::Key_0 + (key - vkNumpad0);
    }
    switch (key) {
    case vkBack: return Qt::Key_Backspace;
    case vkTab: return Qt::Key_Tab;
    case vkReturn: return Qt::Key_Return;
    case vkEscape: return Qt::Key_Escape;
    case vkSpace: return Qt::Key_Space;
    case vkPrior: return Qt::Key_PageUp;
    case vkNext: return Qt::Key_PageDown;
    case vkEnd: return Qt::Key_End;
    case vkHome: return Qt::Key_Home;
    case vkLeft: return Qt::Key_Left;
    case vkUp: return Qt::Key_Up;
    case vkRight: return Qt::Key_Right;
    case vkDown: return Qt::Key_Down;
    case vkInsert: return Qt::Key_Insert;
    case vkDelete: return Qt::Key_Delete;
    }
    keypad = true;
    switch (key) {
    case vkMultiply: return Qt::Key_Asterisk;
    case vkAdd: return Qt::Key_Plus;
    case vkSubtract: return Qt::Key_Minus;
    case vkDivide: return Qt::Key_Slash;
    }
    return 0;
}

} // namespace

std::vector<Wnd::MenuItem> LoadMenuDesc(const NObj::CResourceId& id)
{
    const auto* menu = Resource<NObjMenu>(id, NOBJ_RT_MENU);
    return menu ? Items(menu->items, menu->itemCount) : std::vector<Wnd::MenuItem>();
}

std::vector<Wnd::Accel> ToShortcuts(const CAccelTable& table)
{
    std::vector<Wnd::Accel> shortcuts;
    for (const CAccel& entry : table) {
        bool keypad = false;
        const int key = entry.flags & accVirtKey ? QtKey(entry.key, keypad) : entry.key;
        if (key == 0)
            continue;
        int modifiers = keypad ? Wnd::keyKeypad : 0;
        if (entry.flags & accControl)
            modifiers |= Wnd::keyCtrl;
        if (entry.flags & accShift)
            modifiers |= Wnd::keyShift;
        if (entry.flags & accAlt)
            modifiers |= Wnd::keyAlt;
        shortcuts.push_back({key, modifiers, static_cast<int>(entry.command)});
    }
    return shortcuts;
}

bool LoadToolBarDesc(int id, Wnd::ToolBarDesc& description)
{
    const auto* toolbar = Resource<NObjToolbar>(id, NOBJ_RT_TOOLBAR);
    if (!toolbar)
        return false;
    description.commands.assign(toolbar->commands, toolbar->commands + toolbar->count);
    description.cell = QSize(toolbar->buttonWidth, toolbar->buttonHeight);
    description.image = LoadBitmap(id);
    return true;
}

QPixmap LoadBitmap(int id)
{
    const NObjImage* image = Image(id, NOBJ_RT_BITMAP);
    return image ? Wnd::PixmapFromBytes(image->format, image->bytes, image->size) : QPixmap();
}

QIcon LoadIcon(int id)
{
    const NObjImage* image = Image(id, NOBJ_RT_GROUP_ICON);
    return image ? Wnd::IconFromBytes(image->format, image->bytes, image->size) : QIcon();
}

QCursor LoadCursor(int id)
{
    const NObjImage* image = Image(id, NOBJ_RT_GROUP_CURSOR);
    return image ? Wnd::CursorFromBytes(image->format, image->bytes, image->size, image->hotX, image->hotY)
                 : QCursor(Qt::ArrowCursor);
}

bool LoadDialogTemplate(const NObj::CResourceId& id, Wnd::DialogTemplate& dialogTemplate)
{
    const auto* dialog = Resource<NObjDialog>(id, NOBJ_RT_DIALOG);
    if (!dialog)
        return false;
    Wnd::DialogTemplate made;
    made.caption = QString::fromUtf16(dialog->caption);
    made.fontName = QString::fromUtf16(dialog->fontName);
    made.fontSize = dialog->fontSize;
    made.units = QSize(dialog->width, dialog->height);
    for (uint32_t i = 0; i < dialog->controlCount; ++i) {
        const NObjDialogControl& control = dialog->controls[i];
        made.controls.push_back({QString::fromUtf16(control.kind), control.id, QString::fromUtf16(control.text),
                                 QRect(control.x, control.y, control.width, control.height)});
    }
    dialogTemplate = std::move(made);
    return true;
}

} // namespace Unsup
