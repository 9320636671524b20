// The process's register of temporary files: made here, released, made
// permanent, or deleted when the library ends.
#pragma once

#include "StringExt.h"

namespace NimboObjects {

// The configured folder, else $TMPDIR (or /tmp) without a trailing
// separator; the Windows folder when that is empty or missing.
CStringExt GetTempDir();
void SetTempDir(const CStringExt& path);
// A new empty file of the user's alone (0600), registered; a failure raises
// ERR_CREATE_TEMP_FILE with the folder.
CStringExt NewTempFile(const char* prefix);
CStringExt NewTempFileInDir(const CStringExt& folder, const char* prefix);
CStringExt NewMemoryTempFile();
// Exactly as registered.
bool IsTempFile(const CStringExt& name);
// Found whatever its letter case; a file that cannot be removed stays registered.
void DeleteTempFile(const CStringExt& name);
void MakePermanent(const CStringExt& name, const CStringExt& newName);
void DeleteAllTempFiles();
void CleanTempFiles();

} // namespace NimboObjects
