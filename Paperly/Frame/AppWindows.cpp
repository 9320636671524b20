#include "AppWindows.h"

#include <utility>

namespace {
// The user-interface thread's only.
IAppWindows* g_windows = nullptr;
} // namespace

IAppWindows* GetAppWindows()
{
    return g_windows;
}

IAppWindows* SetAppWindows(IAppWindows* windows)
{
    return std::exchange(g_windows, windows);
}
