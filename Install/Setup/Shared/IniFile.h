// The launcher's ini file: "[section]" lines and "key=value" lines, names
// compared without case; a file that cannot be read has no values.
#pragma once

#include <map>
#include <string>

namespace Setup {

class CIniFile {
public:
    explicit CIniFile(const std::string& path);
    // The value, blanks around it removed; empty when missing.
    std::string Get(const std::string& section, const std::string& key) const;

private:
    std::map<std::string, std::string> m_values; // "SECTION\nKEY"
};

} // namespace Setup
