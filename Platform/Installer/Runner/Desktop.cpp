#include "Desktop.h"

namespace Installer::Runner {

namespace {

// A string value: backslashes and line breaks escaped.
std::string Value(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string ExecArgument(const std::string& argument)
{
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string text;
    for (char c : argument)
        text += c == '%' ? std::string("%%") : std::string(1, c);
    if (!text.empty() && text.find_first_of(reserved) == std::string::npos && text.find('=') == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string DesktopEntryText(const CDesktopEntry& entry)
{
    std::string exec;
    for (const std::string& argument : entry.command)
        exec += (exec.empty() ? "" : " ") + ExecArgument(argument);
    // A program that opens file types takes the files the desktop hands it.
    if (!entry.mimeTypes.empty())
        exec += " %F";
    std::string text = "[Desktop Entry]\nType=Application\nName=" + Value(entry.name) + "\nExec=" + Value(exec) + "\n";
    if (!entry.comment.empty())
        text += "Comment=" + Value(entry.comment) + "\n";
    if (!entry.icon.empty())
        text += "Icon=" + Value(entry.icon) + "\n";
    if (!entry.workingFolder.empty())
        text += "Path=" + Value(entry.workingFolder) + "\n";
    if (!entry.mimeTypes.empty()) {
        text += "MimeType=";
        for (const std::string& type : entry.mimeTypes)
            text += Value(type) + ";";
        text += "\n";
    }
    if (!entry.product.empty()) {
        text += "X-Quorvel-Product=" + Value(entry.product) + "\n";
        text += "X-Quorvel-Component=" + Value(entry.component) + "\n";
        text += "X-Quorvel-Feature=" + Value(entry.feature) + "\n";
    }
    if (entry.iconIndex != 0)
        text += "X-Quorvel-IconIndex=" + std::to_string(entry.iconIndex) + "\n";
    return text;
}

} // namespace Installer::Runner
