// What the report dialog knows and its two commands work on: the settings,
// the folders, the collected and packed files and the drives the scan found.
// The dialog, the collector and the window-less mode share it.
#pragma once

#include "CollectedFile.h"

#include "Array.h"
#include "StringExt.h"

#include <functional>
#include <memory>
#include <vector>

namespace Sysnote {

using NimboObjects::CArray;

// The position of the progress bar, 0 to 100; -1 hides it.
using TProgressBar = std::function<void(int position)>;
enum : int { kHideProgress = -1 };

// The built-in support address, when "sysnote.inf" names none.
inline constexpr const char* kDefaultMailAddress = "SMTP:support@quorvel.example";

class CReportState {
public:
    // Makes the run's private folder (0700) in the system's temporary folder
    // and sends the library's temporary files there; both end with the state.
    CReportState();
    ~CReportState();
    CReportState(const CReportState&) = delete;
    CReportState& operator=(const CReportState&) = delete;

    // Reads "sysnote.inf" of the tool's folder and the product's settings.
    void ReadSettings(const CStringExt& toolFolder);

    // The private folder of this run, with a trailing separator.
    const CStringExt& PrivateFolder() const { return m_private; }
    void SetProgress(int position) const;
    void ClearCollected() { collected.clear(); }

    CStringExt reportPath;
    CStringExt diskCheckPath;
    CStringExt workingFolder;
    CStringExt appName;
    int countryCode = 7;
    CStringExt mailAddress;
    CStringExt programFolder;
    CStringExt tempFolder; // the system's, with a trailing separator
    std::vector<std::unique_ptr<CCollectedFile>> collected;
    CArray<CStringExt> packed;
    bool checkStartupDisk = false;
    CStringExt startupDisk;
    CStringExt installDisk;
    CStringExt networkInstallDisk;
    CStringExt logName = "MARLSETUP.LOG";
    CStringExt settingsRegistryPath;
    TProgressBar progress;

private:
    CStringExt m_private;
};

// The system's temporary folder: $TMPDIR, else "/tmp", with a trailing "/".
CStringExt SystemTempPath();
// The tool's folder when it holds the main program, else its parent when
// that exists, else empty; with a trailing separator.
CStringExt GetParentProgramFolder(const CStringExt& toolFolder);
// The country's calling code of the locale's territory, 0 when unknown.
int CallingCodeOfLocale(const CStringExt& locale);
// The product's interface language from its settings key, user before machine.
void ReadInterfaceLanguage(const CStringExt& settingsRegistryPath);

} // namespace Sysnote
