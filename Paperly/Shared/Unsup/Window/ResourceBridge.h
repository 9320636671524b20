#pragma once
// The current language's menus, accelerator tables, toolbars, images and
// dialog templates as the window layer's descriptions.

#include "AccelText.h"
#include "ResourceInfo.h"

#include "Wnd/DialogTemplate.h"
#include "Wnd/Descriptions.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace Unsup {

// Empty when no module has the menu.
std::vector<Wnd::MenuItem> LoadMenuDesc(const NObj::CResourceId& id);
// The frame's shortcuts of a table.
std::vector<Wnd::Accel> ToShortcuts(const CAccelTable& table);
// False when no module has the toolbar; its image is the bitmap of the same id.
bool LoadToolBarDesc(int id, Wnd::ToolBarDesc& description);
QPixmap LoadBitmap(int id);
QIcon LoadIcon(int id);
// The arrow when no module has the cursor.
QCursor LoadCursor(int id);
// False when no module has the template.
bool LoadDialogTemplate(const NObj::CResourceId& id, Wnd::DialogTemplate& dialogTemplate);

} // namespace Unsup
