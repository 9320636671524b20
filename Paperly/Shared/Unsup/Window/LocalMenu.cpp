#include "LocalMenu.h"

#include "ResourceBridge.h"

#include "ERRORS.h"
#include "Wnd/Menus.h"


CLocalMenu::CLocalMenu(int menuId, int popupIndex)
    : m_menu(Unsup::LoadMenuDesc(menuId & 0xFFFF)), m_popupIndex(popupIndex)
{
}

const Wnd::MenuItem* CLocalMenu::GetSubMenu(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_menu.size()) || m_menu[index].kind != Wnd::MenuItem::Popup)
        return nullptr;
    return &m_menu[index];
}

int CLocalMenu::Track(int x, int y, Wnd::CommandTarget* owner, bool rightAligned)
{
    NOBJ_ASSERT(owner != nullptr);
    return TrackSubMenu(GetSubMenu(m_popupIndex), x, y, owner, rightAligned);
}

int CLocalMenu::TrackSubMenu(const Wnd::MenuItem* subMenu, int x, int y, Wnd::CommandTarget* owner, bool rightAligned)
{
    NOBJ_ASSERT(subMenu != nullptr);
    // A pop-up shows the arrow of its own, whatever cursor a tool showed.
    Wnd::PopupMenu popup(subMenu->items);
    const int chosen = popup.Track(QPoint(x, y), owner, rightAligned);
    return chosen;
}
