// Where the installer helper writes the Unicode layer and where the
// custom-action module's load hook finds it: the same folders, in the same
// order, and the same name. Shared by both as one source.
#pragma once

#include <string>
#include <vector>

namespace Libhatch {

// The path buffer of the layer's users, terminator included.
constexpr std::size_t kPathBuffer = 261;

// "unicows_Redbrook_6_5_0_145.TMP": the product word and the layer's file version.
std::string TargetFileName();

// The folders tried, first to last: TMPDIR (else /tmp), "TEMP" in the Windows
// folder, "/TEMP" (both only when the Windows folder can be had).
std::vector<std::string> CandidateFolders();

// Makes the folder when missing and writes and removes a probe file in it.
// A probe name held by another user's file or by a link fails the folder.
bool ProbeFolder(const std::string& folder);

// The target's path in the first folder that passes the probe. False when
// none passes or the path does not fit; lastTried then holds the last folder
// tried (empty when none could be tried).
bool FindTargetPath(std::string& path, std::string& lastTried);

// Removes what an earlier run of this user left at path. True when the name
// is free afterwards; false when it is held by another user's file, a link
// or anything but a regular file.
bool ClearEarlierFile(const std::string& path);

// Creates path afresh for this user alone (0600, never through a link):
// the descriptor, or -1.
int CreateFresh(const std::string& path);

} // namespace Libhatch
