// A text setting as the launcher's build of the foundation keeps it: a store
// text says where. "HKEY_<root>\<key>": the section is a sub-key of that key
// and the name a value; "*<key>": the same below the current user's branch;
// any other text is the path of an ini file with its section and key.
// Read once and kept.
#pragma once

#include <optional>
#include <string>

namespace Setup {

class CStoreSetting {
public:
    // An empty store text is an internal error (std::logic_error).
    CStoreSetting(std::string store, std::string section, std::string name, std::string defaultValue = "");
    // The value as 8-bit text in the ANSI code page; the default when missing.
    const std::string& Get() const;

private:
    std::string Read() const;

    std::string m_store, m_section, m_name, m_default;
    mutable std::optional<std::string> m_value;
};

} // namespace Setup
