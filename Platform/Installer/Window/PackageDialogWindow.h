// A dialog of the package by its Dialog row: the title, the text, a folder
// field with Browse… when the row names a folder property, Next and Cancel.
#pragma once

#include "SessionTexts.h"

#include <functional>

class QWidget;

namespace Installer::Window {

// The control ids of the window.
enum : int { kPackageText = 1001, kFolderLabel = 1002, kFolderEdit = 1003, kBrowse = 1004 };

// Asks for a folder from the start folder; nothing when the user chose none.
using FolderChooser = std::function<std::optional<std::u16string>(QWidget* owner, std::u16string_view start)>;

// 0 after Next (the folder, when there is one, set in the session), 1602
// after Cancel or closing.
std::uint32_t RunPackageDialog(QWidget* owner, SessionHandle install, const CPackageDialogRow& row,
                               const FolderChooser& choose);

} // namespace Installer::Window
