// The launcher's message table: the foundation finds the string of a
// message constant by its name here. 8-bit names, sorted byte-wise; the
// string of the name at position i is 4096 + i.
#include "MessageTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const char* const kNames[] = {
    "CURRENT_LANGUAGE_NAME", "ERR_BAD_ARCHIVE", "ERR_BAD_ARCHIVE_VERSION", "ERR_BAD_TEXT_FILE", "ERR_CANT_LOAD_DLL",
    "ERR_CANT_LOAD_MODULE", "ERR_CANT_LOAD_RESOURCE", "ERR_CANT_WRITE_TO_REGISTRY", "ERR_CANT_WRITE_TO_SETUP",
    "ERR_CREATE_TEMP_FILE", "ERR_DIVIDE_ZERO", "ERR_FILE_ACCESS_DENIED", "ERR_FILE_BAD_PATH", "ERR_FILE_BAD_SEEK",
    "ERR_FILE_DIRECTORY_FULL", "ERR_FILE_DISK_FULL", "ERR_FILE_END_OF_FILE", "ERR_FILE_GENERIC", "ERR_FILE_HARD_IO",
    "ERR_FILE_INVALID_FILE", "ERR_FILE_LOCK_VIOLATION", "ERR_FILE_NOT_FOUND", "ERR_FILE_REMOVE_CURRENT_DIR",
    "ERR_FILE_SHARING_VIOLATION", "ERR_FILE_TOO_MANY_OPEN_FILES", "ERR_NOT_ENOUGH_BITMAP_MEMORY", "ERR_NO_GDI_RESOURCE",
    "ERR_NO_TLS", "ERR_RATIONAL_OVERFLOW", "ERR_SETUP", "ERR_UNCAUGHT_INTERNAL_ERROR", "ERR_UNKNOWN_COM_ERROR",
    "ERR_UNKNOWN_LAST_ERROR_TEXT", "MSG_ASSERT", "MSG_COMMDLG_BUFFER_TOO_SMALL", "MSG_COMMDLG_GENERIC_ERROR",
    "MSG_COMMDLG_INVALID_FILENAME", "MSG_COMMDLG_RES_NOT_FOUND", "MSG_HELP_CANT_RUN_HELP", "MSG_HELP_NO_HELP_FILE",
    "MSG_INTERNAL_ERROR", "MSG_MEMORY_FILE", "MSG_PRESUME",
};
constexpr int kFirstId = 4096;

bool Before(const char* a, const char* b)
{
    return std::strcmp(a, b) < 0; // byte order
}

} // namespace

extern "C" SETUP_EXPORT int GetResourceID(const char* name)
{
    if (!name)
        return 0;
    const char* const* found = std::lower_bound(std::begin(kNames), std::end(kNames), name, Before);
    if (found == std::end(kNames) || std::strcmp(*found, name) != 0)
        return 0;
    return kFirstId + int(found - std::begin(kNames));
}

extern "C" SETUP_EXPORT int NumberOfMessages()
{
    return int(std::size(kNames));
}

extern "C" SETUP_EXPORT const char* GetMessageName(int index)
{
    return kNames[index];
}

// A program that has the foundation linked in (its start code marks the use).
extern "C" SETUP_EXPORT const int __NimboObjLib = 1;
