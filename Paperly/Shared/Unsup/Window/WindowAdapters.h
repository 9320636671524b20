#pragma once
// The window layer made the window system of the foundation and of the form
// model: each adapter is installed and removed by one call.

#include "UnicodeString.h"

#include <QString>

class IWaitCursor;

namespace Unsup {

inline QString ToQt(const NObj::CUnicodeString& text)
{
    return QString::fromUtf16(text.Ptr(), text.Length());
}
inline NObj::CUnicodeString FromQt(const QString& text)
{
    return NObj::CUnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()));
}

// The layer's texts from the resource modules, its message boxes through the
// foundation's message handler, and exceptions that reach Qt's handlers
// reported as the application reports them (foundation exceptions freed).
void InstallWindowLayerHooks();
void RemoveWindowLayerHooks();

// NObj::IWindowSystem over Qt's top-level windows.
void InstallWindowSystem();
void RemoveWindowSystem();

// IWindowServices of the form files: the main window, the save dialog,
// opening files by the desktop.
void InstallWindowServices();
void RemoveWindowServices();

// The wait cursor of long image runs, shown on the GUI thread whatever
// thread asks; handed to the image library module through its export. False
// when the module lacks the export.
bool InstallImageWaitCursor(void* imageModule);
IWaitCursor& GuiWaitCursor();
void RemoveImageWaitCursor(void* imageModule);
// The cursor the module shows now; null when none or the module lacks the export.
IWaitCursor* ImageWaitCursor(void* imageModule);

// Long operations show the wait cursor and the main frame's message pane,
// repainted at once.
void InstallLongOperationSink();
void RemoveLongOperationSink();

} // namespace Unsup
