// The two commands of the report: collect the files wanted, pack them into
// the archive, then save or mail it.
#pragma once

#include "DistFile.h"
#include "ReportState.h"

namespace Sysnote {

// The archive's path; the packed files stay listed until RemovePackedFiles.
// On a failure the packed files are removed and the list is empty again.
CStringExt CollectAndPack(CReportState& state);
// The first half: the collected list, the report, the disk check, the exports.
void CollectFiles(CReportState& state);
void WriteInstallDiskCheck(CReportState& state);
void ExportRegistryBranches(CReportState& state);

// Each found file compressed on its own into a member; one that cannot be
// read or compressed is left out. The progress moves from 50 towards 100.
void PackCollectedFiles(CReportState& state, CArray<CDistFile*>& members);

// The packed name: the private folder, the name, the extension with its
// last character "_" (or "._" without one), every "," a "_" (a member's
// list line ends its path at the first ",").
CStringExt GetPackedName(const CReportState& state, const CStringExt& path);
CStringExt GetDefaultArchivePath(const CReportState& state);
void RemovePackedFiles(CReportState& state);

// Whether a file in a shared folder may be collected: a regular file of
// the user's own, not a link.
bool IsOwnRegularFile(const CStringExt& path);

} // namespace Sysnote
