#pragma once
// A context menu: one pop-up of a menu resource of the current language,
// shown at the mouse position, its choice sent to an owner.

#include "ResourceInfo.h"

#include "Wnd/Commands.h"
#include "Wnd/Descriptions.h"

#include <vector>

class QWidget;

class CLocalMenu {
public:
    CLocalMenu(int menuId, int popupIndex);
    virtual ~CLocalMenu() = default;

    // The kept pop-up; a null owner is an internal error. The chosen command, 0 for none.
    virtual int Track(int x, int y, Wnd::CommandTarget* owner, bool rightAligned);
    // A null pop-up is an internal error.
    virtual int TrackSubMenu(const Wnd::MenuItem* subMenu, int x, int y, Wnd::CommandTarget* owner, bool rightAligned);
    // The pop-up at index, null beyond them.
    const Wnd::MenuItem* GetSubMenu(int index) const;

private:
    std::vector<Wnd::MenuItem> m_menu;
    int m_popupIndex;
};
