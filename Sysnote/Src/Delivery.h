// Where a packed report goes: saved where the user chose, or handed to the
// user's mail composer through xdg-email. An archive handed to mail, or
// whose mail or move failed, is kept in the user's cache folder.
#pragma once

#include "ReportState.h"

namespace Sysnote {

// xdg-email on PATH; asked once per process unless forgotten.
bool IsMailAvailable();
void ForgetMailAvailability();

enum class EMailResult { Sent, NoMailSystem, Failed };
// Opens the composer with the archive attached; shows what went wrong and
// where the archive was kept.
EMailResult SendReportMail(const CReportState& state, const CStringExt& archivePath);

// The folder a kept archive lies in: $XDG_CACHE_HOME/Quorvel/Sysnote/.
CStringExt KeptArchiveFolder();
// Moves the archive there, replacing the one kept before; empty on failure.
CStringExt KeepArchive(const CStringExt& archivePath);

// Moves the archive to target; an empty target (cancelled) deletes it. A
// failed move keeps it and says where; false then.
bool SaveReportAs(const CStringExt& archivePath, const CStringExt& target);
// The path the save proposes: the last saved, at first "SYSNOTE.~S~".
CStringExt ProposedSavePath();

// "local@domain" without blanks, control characters or a leading "-".
bool IsPlainMailAddress(const CStringExt& address);

} // namespace Sysnote
