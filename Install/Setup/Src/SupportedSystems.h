// The range of Windows versions the launcher's ini file allows.
#pragma once

#include <NimboObjects.h>

#include <string_view>

namespace Setup {

// Up to four numbers joined by "." (major, minor, service pack major and
// minor, which no comparison uses); reading stops at the first part that is
// no number, later parts 0.
NObj::CWindowsVersion ParseBound(std::string_view text);

class CSupportedOperatingSystemsInfo {
public:
    CSupportedOperatingSystemsInfo(std::string_view lowest, std::string_view highest);
    // Major, minor and service pack major compared; no bound, no limit.
    bool IsSupported(const NObj::CWindowsVersion& running) const;
    bool IsCurrentSystemSupported() const { return IsSupported(NObj::GetWindowsVersion()); }

private:
    NObj::CWindowsVersion m_lowest;
    NObj::CWindowsVersion m_highest;
    bool m_hasHighest;
    bool m_hasLowest;
};

} // namespace Setup
