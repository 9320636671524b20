// What the tool does when it starts: with no argument the report dialog, with
// one argument (a product code) the registration clean-up, with
// "--save PATH" the report saved without any window; anything else is the
// usage. A second copy waits for the first one's dialog and ends silently.
#pragma once

#include "StringExt.h"

#include <functional>
#include <string>
#include <vector>

namespace Sysnote {

using NimboObjects::CStringExt;

// The text of the single-instance marker and the dialog's title.
inline constexpr const char* kInstanceName = "Quorvel System Information";

struct CStartupHooks {
    // The wait of a second copy; tests shorten it.
    std::function<void(int milliseconds)> wait;
    // Runs the report dialog modally (the program's window part).
    std::function<void()> runDialog;
    // The program folder, where the resource modules and "sysnote.inf" lie.
    CStringExt programFolder;
};

// The process's exit code: 0, or 1 for a failed window-less save.
int RunStartup(const std::vector<std::string>& arguments, const CStartupHooks& hooks);

// The window-less save: packs as Save does and moves the archive to path,
// or into it as "SYSNOTE.~S~" when it is a folder; the error on stderr.
int SaveWithoutWindow(const CStringExt& path, const CStringExt& programFolder);

// The marker a first copy holds while it runs, and the lock its dialog
// holds, both locks on files in the user's private folder.
class CInstanceMarker {
public:
    CInstanceMarker();
    ~CInstanceMarker();
    CInstanceMarker(const CInstanceMarker&) = delete;
    CInstanceMarker& operator=(const CInstanceMarker&) = delete;

    // Another copy that runs holds the marker; else this one holds it.
    bool OtherExists() const { return m_other; }
    // Whether another copy's dialog is up.
    static bool IsDialogUp();

    // Held while the dialog is up.
    class CDialogLock {
    public:
        CDialogLock();
        ~CDialogLock();
        CDialogLock(const CDialogLock&) = delete;
        CDialogLock& operator=(const CDialogLock&) = delete;

    private:
        int m_fd = -1;
    };

private:
    bool m_other = false;
    int m_fd = -1;
};

} // namespace Sysnote
