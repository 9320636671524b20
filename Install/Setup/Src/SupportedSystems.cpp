#include "SupportedSystems.h"

#include "CommandLine.h"

#include <tuple>

namespace Setup {

namespace {

auto Key(const NObj::CWindowsVersion& v)
{
    return std::make_tuple(v.major, v.minor, v.servicePack);
}

} // namespace

NObj::CWindowsVersion ParseBound(std::string_view text)
{
    NObj::CWindowsVersion bound;
    unsigned servicePackMinor = 0;
    unsigned* fields[] = {&bound.major, &bound.minor, &bound.servicePack, &servicePackMinor};
    for (unsigned* field : fields)
        *field = 0;
    for (unsigned* field : fields) {
        std::size_t dot = text.find('.');
        long long number = 0;
        if (!ParseNumber(text.substr(0, dot), number))
            break;
        *field = unsigned(number);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return bound;
}

CSupportedOperatingSystemsInfo::CSupportedOperatingSystemsInfo(std::string_view lowest, std::string_view highest)
    : m_lowest(ParseBound(lowest)), m_highest(ParseBound(highest)), m_hasHighest(!highest.empty()),
      m_hasLowest(!lowest.empty())
{
}

bool CSupportedOperatingSystemsInfo::IsSupported(const NObj::CWindowsVersion& running) const
{
    if (m_hasHighest && Key(m_highest) < Key(running))
        return false;
    if (m_hasLowest && Key(running) < Key(m_lowest))
        return false;
    return true;
}

} // namespace Setup
