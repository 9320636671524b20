#include "RegClean.h"

#include "ReportState.h"
#include "SysnoteMessages.h"

#include "FileSystem.h"
#include "Messages.h"

#include "MfcCore/Exceptions.h"
#include "MfcCore/Path.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;
using NRegistry::CKey;
using NRegistry::EAccess;
using NRegistry::ERoot;
using NRegistry::EStatus;

namespace {

TCleanUpClock g_clock;

constexpr const char* kSeparator = "=====================================================================\n";

struct CPlace {
    ERoot root;
    const char* path;
    bool packed; // the packed prefix, else the product code itself
};
constexpr CPlace kPlaces[] = {
    {ERoot::Users, "", true},
    {ERoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\", true},
    {ERoot::LocalMachine, "SOFTWARE\\Classes\\Installer\\", true},
    {ERoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", false},
};

std::u16string Wide(const CStringExt& text)
{
    const NimboObjects::CUnicodeString wide = text.UnicodeStrLenient();
    return std::u16string(wide.View());
}

CStringExt Narrow(const std::u16string& text)
{
    return CStringExt(text.c_str());
}

// The log: a regular file of the user's own, reached without a link; else
// its lines go to stderr.
class CCleanUpLog {
public:
    explicit CCleanUpLog(const CStringExt& path)
    {
        const std::string native = Mfc::NativePath(path.View());
        m_fd = open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        struct stat status {};
        if (m_fd >= 0 && (fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())) {
            close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0 && ftruncate(m_fd, 0) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~CCleanUpLog()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CCleanUpLog(const CCleanUpLog&) = delete;
    CCleanUpLog& operator=(const CCleanUpLog&) = delete;

    // Line feeds are written as CR LF, as a text file writes them.
    template <class... Args>
    void Line(const char* format, Args... args)
    {
        CStringExt line;
        line.Format(format, args...);
        std::string text;
        for (const char c : line.View()) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        const int fd = m_fd >= 0 ? m_fd : STDERR_FILENO;
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
            if (wrote <= 0)
                return;
            done += static_cast<std::size_t>(wrote);
        }
    }

private:
    int m_fd = -1;
};

void WriteStamp(CCleanUpLog& log, const char* format)
{
    const std::time_t now = g_clock ? g_clock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    log.Line("%s", kSeparator);
    log.Line(format, date, time);
    log.Line("%s", kSeparator);
}

bool StartsWithNoCase(const std::u16string& name, const std::u16string& prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char16_t a = name[i] < 128 ? static_cast<char16_t>(std::toupper(name[i])) : name[i];
        const char16_t b = prefix[i] < 128 ? static_cast<char16_t>(std::toupper(prefix[i])) : prefix[i];
        if (a != b)
            return false;
    }
    return true;
}

// Opens the key with all access and lists its sub-keys; logs what fails.
bool OpenAndList(CCleanUpLog& log, ERoot root, const CStringExt& path, CKey& key, std::vector<std::u16string>& names)
{
    if (key.Open(root, Wide(path), EAccess::ReadWrite) != EStatus::Ok) {
        log.Line("Cannot open key %s in all access mode.\n", path.Ptr());
        return false;
    }
    if (key.EnumSubKeys(names) != EStatus::Ok) {
        log.Line("Cannot query keys\n");
        return false;
    }
    return true;
}

void DeleteSubKeys(CCleanUpLog& log, const CStringExt& path, ERoot root)
{
    CKey key;
    std::vector<std::u16string> names;
    if (!OpenAndList(log, root, path, key, names))
        return;
    for (const std::u16string& name : names) {
        const CStringExt child = Narrow(name);
        DeleteSubKeys(log, path + child + "\\", root);
        if (key.DeleteKey(name) == EStatus::Ok)
            log.Line("Delete key [%s] in registry [%s]\n", child.Ptr(), path.Ptr());
    }
}

// Every matching sub-key goes, not only the first of each key.
void RemoveProductKeys(CCleanUpLog& log, const CStringExt& path, const std::u16string& pattern, ERoot root)
{
    std::vector<CStringExt> below;
    {
        CKey key;
        std::vector<std::u16string> names;
        if (!OpenAndList(log, root, path, key, names))
            return;
        for (const std::u16string& name : names) {
            if (name == u"Components")
                continue;
            const CStringExt child = path + Narrow(name) + "\\";
            if (StartsWithNoCase(name, pattern)) {
                DeleteSubKeys(log, child, root);
                key.DeleteKey(name);
            } else {
                below.push_back(child);
            }
        }
    }
    for (const CStringExt& child : below)
        RemoveProductKeys(log, child, pattern, root);
}

void RemoveFile(CCleanUpLog& log, const CStringExt& path)
{
    const std::string native = Mfc::NativePath(path.View());
    struct stat status {};
    if (lstat(native.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return;
    if (!(status.st_mode & S_IWUSR))
        chmod(native.c_str(), (status.st_mode & 07777) | S_IWUSR);
    log.Line("remove file: %s\n", path.Ptr());
    unlink(native.c_str());
}

int CountEntries(const CStringExt& folder, CArray<FileSystem::CFileEntry>& entries)
{
    FileSystem::FindFiles(folder, "*.*", entries);
    return entries.GetSize();
}

void RemoveFolderFiles(CCleanUpLog& log, const CStringExt& folder)
{
    log.Line("Search files and remove directory: %s\n", folder.Ptr());
    try {
        CArray<FileSystem::CFileEntry> entries;
        if (CountEntries(folder, entries) == 2) {
            FileSystem::RemoveDir(folder);
            return;
        }
        for (int i = 0; i < entries.GetSize(); ++i)
            if (entries[i].name.GetLength() > 0 && entries[i].name[0] != '.')
                RemoveFile(log, FileSystem::Merge(folder, entries[i].name));
        CArray<FileSystem::CFileEntry> left;
        if (CountEntries(folder, left) == 2)
            FileSystem::RemoveDirTree(folder);
    } catch (Mfc::CException* e) {
        e->Delete();
    }
}

bool IsHexGroup(const CStringExt& code, int from, int length)
{
    for (int i = from; i < from + length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(code[i])))
            return false;
    return true;
}

} // namespace

void SetCleanUpClock(TCleanUpClock clock)
{
    g_clock = std::move(clock);
}

CStringExt PackProductCode(const CStringExt& productCode)
{
    // Short groups would match other products' keys.
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    if (productCode.GetLength() != 38 || productCode[0] != '{' || productCode[37] != '}')
        return {};
    int position = 1;
    for (int g = 0; g < 5; ++g) {
        if (!IsHexGroup(productCode, position, kGroups[g]) || productCode[position + kGroups[g]] != (g < 4 ? '-' : '}'))
            return {};
        position += kGroups[g] + 1;
    }
    CStringExt packed;
    position = 1;
    for (int g = 0; g < 4; ++g) {
        const std::string group(productCode.Mid(position, kGroups[g]).View());
        const std::size_t half = group.size() / 2;
        std::string left(group.substr(0, half)), right(group.substr(group.size() - half));
        std::reverse(left.begin(), left.end());
        std::reverse(right.begin(), right.end());
        packed += CStringExt(g < 3 ? (right + left).c_str() : (left + right).c_str());
        position += kGroups[g] + 1;
    }
    return packed;
}

void CleanInstallerRegistration(const CStringExt& productCode)
{
    CCleanUpLog log(FileSystem::Merge(SystemTempPath(), "Quorvel Sysnote RegClean.log"));
    WriteStamp(log, "Quorvel System Information Report Date:%s Time:%s.\n");
    const CStringExt packed = PackProductCode(productCode);
    if (packed.IsEmpty()) {
        log.Line("Illegal Product Code %s\n", productCode.Ptr());
        NimboObjects::MessageBox(MSG_ILLEGAL_PRODUCT_CODE, Mfc::MB_OK | Mfc::MB_ICONHAND);
        return;
    }
    for (const CPlace& place : kPlaces)
        RemoveProductKeys(log, place.path, Wide(place.packed ? packed : productCode), place.root);
    const CStringExt cache =
        FileSystem::Merge(FileSystem::Merge(FileSystem::GetWindowsDir(), "Installer"), productCode);
    if (FileSystem::AccessDir(cache))
        RemoveFolderFiles(log, cache);
    WriteStamp(log, "End work                       Date:%s Time:%s.\n");
}

} // namespace Sysnote
