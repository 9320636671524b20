// The support report: the user's system, the product's folders and what the
// collector found, as an 8-bit text file with CR LF line ends.
#pragma once

#include "ReportState.h"
#include "SystemQueries.h"

#include "VersionInfo.h"

#include "MfcCore/File.h"

#include <ctime>
#include <functional>

namespace Sysnote {

// The tool's version in the report's header.
inline constexpr const char* kReportVersion = "3.00.02";

// Writes the report, updates the drives found and appends its own entry.
void BuildReport(CReportState& state);

// "%d.%d.%d.%d" of the file's version, or "[Unknown]".
CStringExt GetFileVersionText(const CStringExt& folder, const CStringExt& name);
// Whether the root holds "setup.ini" and "install.exe" (any letter case).
bool IsInstallDisk(const CStringExt& root);
void WriteFolderListing(Mfc::CStdioFile& file, const CStringExt& folder, const CStringExt& pattern);
void WriteStartupDisk(const CReportState& state, Mfc::CStdioFile& file);
// The local year of the time lies between 1901 and 2037.
bool IsListableFileTime(std::time_t time);

// Where versions come from; tests give files versions of their own.
using TVersionReader = std::function<bool(const CStringExt& path, NimboObjects::VS_FIXEDFILEINFO& info)>;
void SetVersionReader(TVersionReader reader); // empty: the file's own block

// The processor's number as the system information gives it, signed.
int ProcessorNumber(const CProcessor& processor);
// IsIntelBoard, false when it raises anything.
bool IsIntelBoardSafe();

} // namespace Sysnote
