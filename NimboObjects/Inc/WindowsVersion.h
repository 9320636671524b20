// The Windows version this system reports. There is no Windows here: the
// version is the text of PAPERLY_WINDOWS_VERSION, "<line> <major>.<minor>
// [.<service pack major>[.<service pack minor>]]" with the line "nt" or "9x"
// in any case ("nt 5.1.2", "9x 4.10"); unset or unreadable, NT 10.0 without
// a service pack. Header only: the installer helper reads it without the
// library.
#pragma once

#include <cstdlib>
#include <string_view>

namespace NObj {

struct CWindowsVersion {
    enum : int { Windows9x = 1, WindowsNT = 2 };
    int platformId = WindowsNT;
    unsigned major = 10;
    unsigned minor = 0;
    unsigned servicePackMajor = 0;
    unsigned servicePackMinor = 0;

    bool IsWindows9x() const { return platformId == Windows9x; }
    bool IsWindowsNT() const { return platformId == WindowsNT; }
};

// False, with version untouched, when text is not of the form above.
inline bool ParseWindowsVersion(std::string_view text, CWindowsVersion& version)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (text.size() < 4 || text[2] != ' ')
        return false;
    CWindowsVersion parsed;
    std::string_view line = text.substr(0, 2);
    if (lower(line[0]) == 'n' && lower(line[1]) == 't')
        parsed.platformId = CWindowsVersion::WindowsNT;
    else if (line[0] == '9' && lower(line[1]) == 'x')
        parsed.platformId = CWindowsVersion::Windows9x;
    else
        return false;
    unsigned* fields[] = {&parsed.major, &parsed.minor, &parsed.servicePackMajor, &parsed.servicePackMinor};
    std::string_view rest = text.substr(3);
    std::size_t count = 0;
    while (!rest.empty()) {
        if (count == 4)
            return false;
        std::size_t dot = rest.find('.');
        std::string_view part = rest.substr(0, dot);
        if (part.empty() || part.size() > 5)
            return false;
        unsigned value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + unsigned(c - '0');
        }
        *fields[count++] = value;
        if (dot == std::string_view::npos)
            break;
        rest = rest.substr(dot + 1);
        if (rest.empty())
            return false;
    }
    if (count < 2)
        return false;
    version = parsed;
    return true;
}

inline CWindowsVersion CurrentWindowsVersion()
{
    CWindowsVersion version;
    if (const char* text = std::getenv("PAPERLY_WINDOWS_VERSION"))
        ParseWindowsVersion(text, version);
    return version;
}

} // namespace NObj
