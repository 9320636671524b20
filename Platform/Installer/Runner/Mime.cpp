#include "Mime.h"

#include <Process/Process.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace Installer::Runner {

namespace {

std::string DataHome()
{
    const char* value = std::getenv("XDG_DATA_HOME");
    if (value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.local/share";
}

std::string FirstDataFolder()
{
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::string folders = value && *value ? value : "/usr/local/share:/usr/share";
    std::string first = folders.substr(0, folders.find(':'));
    return first.empty() || first[0] != '/' ? "/usr/local/share" : first;
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The tools end within seconds; a bound keeps a stuck one from holding the run.
bool RunTool(const std::string& tool, const std::vector<std::string>& arguments, std::string& reason)
{
    std::string program = Process::FindProgram(tool);
    if (program.empty()) {
        reason = tool + " is not there";
        return false;
    }
    Process::CProcess process;
    if (int error = process.Start(program, arguments, {})) {
        reason = "cannot start " + program + ": " + std::to_string(error);
        return false;
    }
    Process::CExit exit;
    if (!process.Wait(std::chrono::seconds(120), exit)) {
        reason = program + " did not end";
        return false;
    }
    if (!exit.exited || exit.code != 0) {
        reason = program + " ended with " + std::to_string(exit.reported);
        return false;
    }
    return true;
}

} // namespace

std::string DataFolder(bool machine)
{
    return machine ? FirstDataFolder() : DataHome();
}

std::string MimeFolder(bool machine)
{
    return DataFolder(machine) + "/mime";
}

std::string MimePackagePath(bool machine, const std::string& productCode)
{
    std::string name;
    for (char c : productCode)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
            name += char(std::tolower(static_cast<unsigned char>(c)));
    return MimeFolder(machine) + "/packages/quorvel-" + name + ".xml";
}

bool IsMimePackage(const std::string& path)
{
    return path.find("/mime/packages/") != std::string::npos && path.ends_with(".xml");
}

std::string MimePackageText(const std::vector<CMimeType>& types)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const CMimeType& type : types) {
        text += "  <mime-type type=\"" + Escaped(type.contentType) + "\">\n";
        if (!type.rootElement.empty())
            text += "    <sub-class-of type=\"application/xml\"/>\n";
        if (!type.extension.empty())
            text += "    <glob pattern=\"*." + Escaped(type.extension) + "\"/>\n";
        if (!type.rootElement.empty())
            text += "    <root-XML namespaceURI=\"\" localName=\"" + Escaped(type.rootElement) + "\"/>\n";
        if (!type.magic.empty())
            text += "    <magic priority=\"50\">\n      <match type=\"string\" offset=\"0\" value=\"" + Escaped(type.magic) +
                    "\"/>\n    </magic>\n";
        text += "  </mime-type>\n";
    }
    return text + "</mime-info>\n";
}

bool RefreshMimeCache(const std::string& mimeFolder, std::string& reason)
{
    return RunTool("update-mime-database", {mimeFolder}, reason);
}

bool RefreshDesktopDatabase(const std::string& applications, std::string& reason)
{
    return RunTool("update-desktop-database", {applications}, reason);
}

} // namespace Installer::Runner
