#include "Trace.h"

#include <Unicode/Utf.h>

#include <cstdio>

namespace Installer::Runner {

namespace {

std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace

CTrace::CTrace(const std::string& file)
{
    if (!file.empty())
        m_out.open(file, std::ios::binary | std::ios::trunc);
}

void CTrace::Hide(const std::u16string& value)
{
    if (!value.empty())
        m_hidden.insert(Unicode::Utf16ToUtf8Lenient(value));
}

std::string CTrace::Masked(std::string text) const
{
    for (const std::string& hidden : m_hidden)
        for (std::size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at + 10))
            text.replace(at, hidden.size(), "**********");
    return text;
}

void CTrace::Line(const std::string& text)
{
    if (m_out.is_open())
        m_out << Masked(text) << "\n" << std::flush;
}

bool WriteDump(const std::string& file, const CTrace& trace, const std::map<std::u16string, std::u16string>& properties,
               const std::map<std::u16string, std::pair<int, int>>& features)
{
    std::string text = "{\n  \"properties\": {";
    bool first = true;
    for (const auto& [name, value] : properties) {
        text += std::string(first ? "\n" : ",\n") + "    " + Json(Unicode::Utf16ToUtf8Lenient(name)) + ": " +
                Json(trace.Masked(Unicode::Utf16ToUtf8Lenient(value)));
        first = false;
    }
    text += "\n  },\n  \"features\": {";
    first = true;
    for (const auto& [name, states] : features) {
        text += std::string(first ? "\n" : ",\n") + "    " + Json(Unicode::Utf16ToUtf8Lenient(name)) +
                ": {\"installed\": " + std::to_string(states.first) + ", \"action\": " + std::to_string(states.second) +
                "}";
        first = false;
    }
    text += "\n  }\n}\n";
    std::string temporary = file + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    written = std::fclose(out) == 0 && written;
    return written && std::rename(temporary.c_str(), file.c_str()) == 0;
}

} // namespace Installer::Runner
