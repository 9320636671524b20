// The Windows version this system answers with.

#include "NimboObjects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NObj {

bool ParseWindowsVersion(const char* text, CWindowsVersion& version)
{
    if (!text)
        return false;
    char line[3] = {};
    unsigned major = 0, minor = 0, pack = 0;
    int used = 0;
    const int fields = std::sscanf(text, " %2[a-zA-Z0-9] %u.%u%n.%u%n", line, &major, &minor, &used, &pack, &used);
    if (fields < 3 || text[used + std::strspn(text + used, " ")] != 0)
        return false;
    const bool nt = std::strcmp(line, "nt") == 0 || std::strcmp(line, "NT") == 0;
    if (!nt && std::strcmp(line, "9x") != 0 && std::strcmp(line, "9X") != 0)
        return false;
    version = {nt, major, minor, fields == 4 ? pack : 0};
    return true;
}

CWindowsVersion GetWindowsVersion()
{
    CWindowsVersion version;
    ParseWindowsVersion(std::getenv("PAPERLY_WINDOWS_VERSION"), version);
    return version;
}

bool IsWindows95()
{
    return !GetWindowsVersion().nt;
}

bool IsWindows9x()
{
    return IsWindows95();
}

bool IsWindowsNT()
{
    return GetWindowsVersion().nt;
}

bool IsWindows2000()
{
    const CWindowsVersion v = GetWindowsVersion();
    return v.nt && v.major > 4;
}

bool IsWindowsXP()
{
    const CWindowsVersion v = GetWindowsVersion();
    return v.nt && (v.major > 5 || (v.major == 5 && v.minor >= 1));
}

} // namespace NObj
