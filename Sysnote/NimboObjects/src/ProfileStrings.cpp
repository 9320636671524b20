/*
 * Reads and writes single values in INI files of sections and "key=value" lines. Both calls locate
 * the file and load all its lines again, so nothing is kept between calls. Reading returns the
 * first match in a section of the wanted name; writing changes or inserts one line and then puts
 * out the whole file.
 */
#include "ProfileStrings.h"

#include "FileSystem.h"

#include "MfcCore/File.h"

#include <fstream>
#include <string>
#include <vector>

namespace NimboObjects {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameName(const std::string& a, const char* b)
{
    return CStringExt(a.c_str()).CompareNoCase(b) == 0;
}

// A bare file name is looked for in the Windows folder; one with a separator is used as given.
CStringExt Located(const CStringExt& file)
{
    if (file.Find('/') < 0 && file.Find('\\') < 0)
        return FileSystem::Merge(FileSystem::GetWindowsDir(), file);
    return file;
}

// A file that cannot be opened yields no lines, so reads fall back and writes start a new file.
std::vector<std::string> Lines(const CStringExt& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path.Ptr(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section's name when the line opens one.
bool SectionOf(const std::string& line, std::string& name)
{
    const std::string text = Trimmed(line);
    if (text.size() < 2 || text.front() != '[')
        return false;
    const auto close = text.find(']');
    // Text after the bracket is ignored, and an unclosed "[abc" still opens the section "abc".
    name = Trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

bool KeyOf(const std::string& line, std::string& key, std::string& value)
{
    // Splits at the first equals sign, so a value may contain more of them.
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = Trimmed(line.substr(0, equals));
    value = Trimmed(line.substr(equals + 1));
    return true;
}

} // namespace

CStringExt GetPrivateProfileString(const CStringExt& file, const char* section, const char* key, const char* fallback)
{
    bool inSection = false;
    for (const std::string& line : Lines(Located(file))) {
        std::string name, value;
        if (SectionOf(line, name))
            inSection = SameName(name, section);
        else if (inSection && KeyOf(line, name, value) && SameName(name, key))
            return CStringExt(value.c_str());
    }
    return CStringExt(fallback);
}

bool WritePrivateProfileString(const CStringExt& file, const char* section, const char* key, const char* value)
{
    const CStringExt path = Located(file);
    std::vector<std::string> lines = Lines(path);
    const std::string entry = std::string(key) + "=" + value;
    // The new key goes after the last line of its section that is not empty.
    std::size_t insertAt = 0;
    bool found = false, placed = false;
    for (std::size_t i = 0; i < lines.size() && !placed; ++i) {
        std::string name, old;
        if (SectionOf(lines[i], name)) {
            // The next header ends the search, so only the first section of that name is changed.
            if (found)
                break;
            found = SameName(name, section);
            insertAt = i + 1;
        } else if (found) {
            if (KeyOf(lines[i], name, old) && SameName(name, key)) {
                // Keeps the spelling of the key already in the file.
                lines[i] = name + "=" + value;
                placed = true;
            } else if (!Trimmed(lines[i]).empty()) {
                // For "[A]", "x=1", "", "[B]" a new key of A goes in at index 2, before the empty
                // line.
                insertAt = i + 1;
            }
        }
    }
    if (found && !placed) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    } else if (!found) {
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(entry);
    }
    std::string text;
    // Each line gets CR LF, whatever ending it had before.
    for (const std::string& line : lines)
        text += line + "\r\n";
    try {
        Mfc::CFile out(path.View(), Mfc::CFile::modeCreate | Mfc::CFile::modeWrite);
        out.Write(text.data(), static_cast<unsigned int>(text.size()));
        out.Close();
    } catch (Mfc::CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

} // namespace NimboObjects
