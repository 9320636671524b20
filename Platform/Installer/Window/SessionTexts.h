// What the windows read from and write to the session that runs them.
#pragma once

#include "Installer/UserInterface.h"

#include <optional>
#include <string>
#include <string_view>

namespace Installer::Window {

std::u16string PropertyOf(SessionHandle install, std::u16string_view name);
// The text with the session's [Property] references filled in.
std::u16string Formatted(SessionHandle install, std::u16string_view text);

// A package dialog's row: nothing for a dialog the package lacks.
// A dialog row's Attributes bit for the last page of a run: it only closes.
constexpr int kLastPageDialog = 0x10000;

struct CPackageDialogRow {
    std::u16string title, text, property;
    int width = 0, height = 0;
    bool lastPage = false;
};
std::optional<CPackageDialogRow> PackageDialogRow(SessionHandle install, std::u16string_view name);

// A folder property's folder: its target path where it is a folder of the
// package, else its value.
std::u16string FolderOf(SessionHandle install, std::u16string_view property);
void SetFolder(SessionHandle install, std::u16string_view property, std::u16string_view folder);

} // namespace Installer::Window
