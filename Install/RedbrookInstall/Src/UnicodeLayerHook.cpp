#include "UnicodeLayerHook.h"

#include "UnicodeLayerProbe.h"

#include "Installer/UserInterface.h"

#include <Messages.h>
#include <ModuleStart.h>
#include <ResourceInfo.h>
#include <UnicodeString.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Msi {

namespace {

constexpr std::uint32_t kBoxFlags = 0x2031; // task-modal, warning, OK and Cancel
constexpr int kCancel = 2;

// Only a file this user alone could have written, reached by its own name.
bool Trusted(const std::string& path, int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) && path == resolved;
}

void* LoadTrusted(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* layer = nullptr;
    // Loaded through the checked descriptor, so the file cannot be swapped in between.
    if (Trusted(path, fd))
        layer = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);
    return layer;
}

} // namespace

void* LoadUnicodeLayer()
{
    std::string path, lastTried;
    bool found = Libhatch::FindTargetPath(path, lastTried);
    if (found)
        if (void* layer = LoadTrusted(path))
            return layer;
    static const NObj::CMessage MSG_CANT_LOAD_UNICOWS_FROM_PATH(
        u"MSG_CANT_LOAD_UNICOWS_FROM_PATH", 0, u"Can not load unicows.dll from path. Press Cancel to terminate application.");
    // The module starts before any action has made its table known.
    NObj::AddResourceModule(GetModuleInstance());
    // The path is 8-bit text in the ANSI code page, as the probe has it.
    const NObj::CUnicodeString caption((found ? path : lastTried).c_str(), 0);
    const NObj::CUnicodeString text = MSG_CANT_LOAD_UNICOWS_FROM_PATH.UnicodeStr();
    if (Installer::UserInterface()->MessageBox(0, static_cast<const char16_t*>(text), static_cast<const char16_t*>(caption),
                                               kBoxFlags) == kCancel)
        std::exit(1);
    return nullptr;
}

} // namespace Msi
