// The runner's command line, read in the manner of the platform's installer:
// options after "/" or "-" in any case, properties as NAME=VALUE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Installer::Runner {

struct CCommandLine {
    enum EAction { None, Install, Administrative, Advertise, Remove } action = None;
    std::string package;        // a path; for Remove also a product code
    bool perMachine = false;    // /jm
    int uiLevel = 5;            // /qn 2, /qb 3, /qr 4, /qf 5
    std::string logFile;        // /l<letters> <file>
    std::string dumpFile;       // --dump <file>
    std::vector<std::string> transforms; // /t and TRANSFORMS, in order
    std::vector<std::pair<std::u16string, std::u16string>> properties;
};

// Nothing for a command line that cannot be read (1639); *error says why.
std::optional<CCommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string* error);

} // namespace Installer::Runner
