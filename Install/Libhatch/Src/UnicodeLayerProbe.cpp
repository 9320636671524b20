#include "UnicodeLayerProbe.h"

#include <Folders/Folders.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Libhatch {

namespace {

constexpr std::size_t kProbeFolderLimit = 520;
constexpr int kProbeNames = 1000;

std::string WithName(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        return folder + name;
    return folder + "/" + name;
}

} // namespace

std::string TargetFileName()
{
    char name[kPathBuffer];
    std::snprintf(name, sizeof name, "unicows_%s_%d_%d_%d_%d.TMP", "Redbrook", 6, 5, 0, 145);
    return name;
}

std::vector<std::string> CandidateFolders()
{
    std::vector<std::string> folders;
    const char* temp = std::getenv("TMPDIR");
    folders.push_back(temp && *temp ? temp : "/tmp");
    // The last one is the root of the Windows folder's drive: no Windows folder, no root.
    Folders::CFolder windows = Folders::WindowsFolder();
    if (!windows.error && !windows.path.empty()) {
        folders.push_back(WithName(windows.path, "TEMP"));
        folders.push_back("/TEMP");
    }
    return folders;
}

bool ClearEarlierFile(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid())
        return false;
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

int CreateFresh(const std::string& path)
{
    if (!ClearEarlierFile(path))
        return -1;
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool ProbeFolder(const std::string& folder)
{
    mkdir(folder.c_str(), 0700);
    if (folder.size() + 9 > kProbeFolderLimit)
        return false;
    for (int n = 0; n < kProbeNames; ++n) {
        std::string probe = folder + "/~quor" + std::to_string(n);
        if (!ClearEarlierFile(probe))
            return false;
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // taken between the two calls: the next name
            return false;
        }
        close(fd);
        unlink(probe.c_str());
        return true;
    }
    return false;
}

bool FindTargetPath(std::string& path, std::string& lastTried)
{
    lastTried.clear();
    for (const std::string& folder : CandidateFolders()) {
        if (folder.size() >= kPathBuffer)
            continue;
        lastTried = folder;
        if (!ProbeFolder(folder))
            continue;
        std::string target = WithName(folder, TargetFileName());
        if (target.size() >= kPathBuffer)
            return false;
        path = target;
        return true;
    }
    return false;
}

} // namespace Libhatch
