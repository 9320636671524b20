#include "IniFile.h"

#include <fstream>

namespace Setup {

namespace {

std::string Trimmed(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

std::string Key(const std::string& section, const std::string& key)
{
    std::string joined = section + "\n" + key;
    for (char& c : joined)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return joined;
}

} // namespace

CIniFile::CIniFile(const std::string& path)
{
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            m_values.emplace(Key(section, Trimmed(line.substr(0, equals))), Trimmed(line.substr(equals + 1)));
    }
}

std::string CIniFile::Get(const std::string& section, const std::string& key) const
{
    auto found = m_values.find(Key(section, key));
    return found == m_values.end() ? std::string() : found->second;
}

} // namespace Setup
