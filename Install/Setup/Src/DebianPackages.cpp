#include "DebianPackages.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace Setup {

std::vector<std::string> PackageNames(const std::string& list)
{
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; in >> name;)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}

std::vector<std::string> MissingDebianPackages(const std::vector<std::string>& wanted, const std::string& statusFile)
{
    std::ifstream in(statusFile);
    if (!in || wanted.empty())
        return {};
    // One stanza a package, blank lines between; its Status line's last word says whether it is there.
    std::set<std::string> installed;
    std::string package, status, line;
    auto stanzaEnds = [&] {
        if (!package.empty() && status.ends_with(" installed"))
            installed.insert(package);
        package.clear();
        status.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            stanzaEnds();
        else if (line.starts_with("Package: "))
            package = line.substr(9);
        else if (line.starts_with("Status: "))
            status = line.substr(8);
    }
    stanzaEnds();
    std::vector<std::string> missing;
    for (const std::string& name : wanted)
        if (!installed.contains(name))
            missing.push_back(name);
    return missing;
}

std::string DebianStatusFile()
{
    const char* named = std::getenv("PAPERLY_DPKG_STATUS");
    return named && *named == '/' ? named : "/var/lib/dpkg/status";
}

} // namespace Setup
