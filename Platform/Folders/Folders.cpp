/*
 * Maps numbered folder kinds to paths through one table: the kind's environment variable counts
 * when it starts with "/", else a default under the home folder is used. These lookups only
 * compute text, while the private, Windows and System32 folders are also created and report an
 * errno value with the path concerned. Nothing is cached, so each call reads the environment again
 * and a changed variable takes effect at once.
 */
#include "Folders/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Folders {

namespace {

struct CKind {
    const char* name;
    const char* variable; // environment override
    // "" stands for the home folder itself, as for PROFILE; null means there is no default under
    // the home folder.
    const char* underHome;
};

// Folders that have no counterpart here have neither.
const CKind kinds[kKindCount] = {
    {"ADMINTOOLS", nullptr, nullptr},       {"ALTSTARTUP", nullptr, nullptr},
    {"APPDATA", "XDG_CONFIG_HOME", ".config"}, {"BITBUCKET", nullptr, nullptr},
    {"COMMON_ADMINTOOLS", nullptr, nullptr}, {"COMMON_ALTSTARTUP", nullptr, nullptr},
    {"COMMON_APPDATA", "PAPERLY_COMMON_APPDATA", nullptr}, {"COMMON_DESKTOPDIRECTORY", nullptr, nullptr},
    {"COMMON_DOCUMENTS", nullptr, nullptr}, {"COMMON_FAVORITES", nullptr, nullptr},
    {"COMMON_PROGRAMS", nullptr, nullptr},  {"COMMON_STARTMENU", nullptr, nullptr},
    {"COMMON_STARTUP", nullptr, nullptr},   {"COMMON_TEMPLATES", nullptr, nullptr},
    {"CONTROLS", nullptr, nullptr},         {"COOKIES", nullptr, nullptr},
    {"DESKTOP", "XDG_DESKTOP_DIR", "Desktop"}, {"DESKTOPDIRECTORY", "XDG_DESKTOP_DIR", "Desktop"},
    {"DRIVES", nullptr, nullptr},           {"FAVORITES", nullptr, nullptr},
    {"FONTS", nullptr, ".local/share/fonts"}, {"HISTORY", nullptr, nullptr},
    {"INTERNET", nullptr, nullptr},         {"INTERNET_CACHE", "XDG_CACHE_HOME", ".cache"},
    {"LOCAL_APPDATA", "XDG_DATA_HOME", ".local/share"}, {nullptr, nullptr, nullptr},
    {"MYPICTURES", "XDG_PICTURES_DIR", "Pictures"}, {"NETHOOD", nullptr, nullptr},
    {"NETWORK", nullptr, nullptr},          {"PERSONAL", "XDG_DOCUMENTS_DIR", "Documents"},
    {"PRINTERS", nullptr, nullptr},         {"PRINTHOOD", nullptr, nullptr},
    {"PROFILE", "HOME", ""},                {"PROGRAM_FILES", nullptr, nullptr},
    {"PROGRAM_FILES_COMMON", nullptr, nullptr}, {"PROGRAMS", nullptr, nullptr},
    {"RECENT", nullptr, nullptr},           {"SENDTO", nullptr, nullptr},
    {"STARTMENU", nullptr, nullptr},        {"STARTUP", nullptr, nullptr},
    {"SYSTEM", nullptr, nullptr},           {"TEMPLATES", "XDG_TEMPLATES_DIR", "Templates"},
    {"WINDOWS", nullptr, nullptr},
};
// The index of COMMON_APPDATA in the table above; it has to move with that entry, since
// SpecialFolder treats this number apart.
constexpr int kCommonAppData = 6;

std::string Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

std::string Joined(const std::string& folder, const std::string& name)
{
    // Keeps the home folder unchanged for an empty name, instead of adding a "/" to it.
    if (name.empty())
        return folder;
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// A full path from the variable, else the folder under the home folder
// (none when underHome is null).
std::string FromEnvironment(const char* variable, const char* underHome)
{
    const char* value = variable ? std::getenv(variable) : nullptr;
    // A relative value counts as unset: "relative/data" leads to the default.
    if (value && *value == '/')
        return value;
    return underHome ? Joined(Home(), underHome) : std::string();
}

std::string WithoutTrailingSlash(std::string path)
{
    // Stops at one character, so the root "/" is not turned into an empty path.
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

int MakeFolders(const std::string& path)
{
    std::error_code error;
    // A folder that already exists is no error here, so repeated calls give 0.
    std::filesystem::create_directories(path, error);
    return error.value();
}

CFolder Made(const std::string& path)
{
    return {path, MakeFolders(path)};
}

} // namespace

std::string_view KindName(int kind)
{
    // The range is tested before the table is read, and the gap's null name never reaches
    // string_view, which must not be built from a null pointer.
    if (kind < 0 || kind >= kKindCount || !kinds[kind].name)
        return {};
    return kinds[kind].name;
}

std::string SpecialFolder(int kind)
{
    if (KindName(kind).empty())
        return {};
    const CKind& k = kinds[kind];
    if (kind == kCommonAppData) {
        // The machine-wide data: the first of the system's data folders.
        std::string path = FromEnvironment(k.variable, nullptr);
        // Only the first entry of the list is used: "/opt/share:/usr/share" gives "/opt/share".
        // Without a colon the whole value is taken, and a value that does not start with "/" gives
        // way to the fixed default.
        if (path.empty()) {
            const char* dirs = std::getenv("XDG_DATA_DIRS");
            path = dirs && *dirs == '/' ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "/usr/local/share";
        }
        return path;
    }
    if (!k.variable && !k.underHome)
        return {};
    return WithoutTrailingSlash(FromEnvironment(k.variable, k.underHome));
}

CFolder PrivateUserFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The mask 077 covers all group and other bits: 0755 leaves 055 and the folder is passed over,
    // 0700 leaves 0 and it is taken.
    if (runtime && *runtime == '/' && lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0)
        return {runtime};
    const std::string cache = FromEnvironment("XDG_CACHE_HOME", ".cache");
    const std::string parent = Joined(cache, "Quorvel");
    const std::string dir = Joined(parent, "private");
    // Only the last folder is private; its parents get ordinary modes. On failure the path
    // returned is the one that could not be made.
    if (const int error = MakeFolders(parent))
        return {parent, error};
    // The mode is given at creation, so the folder is never open to others in between. EEXIST is
    // let through because the checks below judge whatever is there.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {dir, errno};
    // Only a folder of ours that nobody else may enter will do.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {dir, EACCES};
    // Reached only for a directory of this user, so an existing 0750 is tightened to 0700 rather
    // than refused.
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return {dir, errno};
    return {dir};
}

CFolder WindowsFolder()
{
    const char* named = std::getenv("PAPERLY_WINDOWS_DIR");
    if (named && *named == '/')
        return Made(WithoutTrailingSlash(named));
    return Made(Joined(FromEnvironment("XDG_DATA_HOME", ".local/share"), "Quorvel/Windows"));
}

CFolder SystemFolder()
{
    const CFolder windows = WindowsFolder();
    // On failure the result names the Windows folder, not System32, and System32 is not attempted.
    if (windows.error)
        return windows;
    return Made(Joined(windows.path, "System32"));
}

} // namespace Folders
