#pragma once
// Paths as the system takes them: UTF-8 with "/" separators.

#include "UnicodeString.h"

#include <string>
#include <sys/stat.h>

namespace NObj::FileSystem {

// A share path ("\\server\share\rest") is its mount point plus the rest, and
// empty, which the system finds nowhere, when the share is not mounted.
std::string NativePath(const CUnicodeString& path);
// The share part of NativePath.
std::string NativeSharePath(const CUnicodeString& path);
CUnicodeString FromNative(const char* path);
// Attribute bits (faReadOnly, ...) of a file with this status and name.
unsigned long AttributesOf(const struct stat& st, const CUnicodeString& name);
// Whether the file is read-only in the sense of faReadOnly.
inline bool IsReadOnlyMode(mode_t mode)
{
    return !S_ISDIR(mode) && (mode & S_IWUSR) == 0;
}

// The permissions a new file gets: 0666 less the process's umask.
mode_t NewFileMode();

} // namespace NObj::FileSystem
