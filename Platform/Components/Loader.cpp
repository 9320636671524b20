/*
 * An identifier becomes an open module in fixed steps: its name is cut out and checked, the file
 * is opened and examined through its descriptor, and the dynamic linker gets the path of that
 * descriptor. A CComponent is made only once the entry point resolves, so it owns one dlopen
 * handle, and its constructor and destructor keep the process-wide count in step.
 */
#include "Components/Loader.h"

#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Components {

namespace {

std::atomic<size_t> g_loaded{0};

bool IsNameCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// A file another user could have put there or changed is not loaded.
bool IsTrusted(const struct stat& info)
{
    return S_ISREG(info.st_mode) && (info.st_uid == 0 || info.st_uid == geteuid()) &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::filesystem::path RunningProgramFolder()
{
    // The error_code form does not throw; on failure the folder is empty, and Load then returns
    // null for every identifier.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

CComponent::CComponent(void* module, void* entry, std::filesystem::path path)
    : m_module(module), m_entry(entry), m_path(std::move(path))
{
    g_loaded.fetch_add(1);
}

CComponent::~CComponent()
{
    dlclose(m_module);
    g_loaded.fetch_sub(1);
}

std::string CLoader::ModuleName(std::u16string_view identifier)
{
    // Without a dot, find gives npos and substr takes the whole text: "Probe" stays "Probe", while
    // ".Receiver" gives an empty name.
    const std::u16string_view name = identifier.substr(0, identifier.find(u'.'));
    std::string module;
    for (char16_t c : name) {
        // One other character voids the whole name, so "a/b" cannot lead out of the folder. The
        // narrowing below loses nothing, because accepted characters are ASCII.
        if (!IsNameCharacter(c))
            return {};
        module += char(c);
    }
    return module;
}

std::unique_ptr<CComponent> CLoader::Load(std::u16string_view identifier, const char* entryPoint) const
{
    const std::string name = ModuleName(identifier);
    if (name.empty() || !entryPoint || m_folder.empty())
        return nullptr;
    const std::filesystem::path path = m_folder / (name + ".so");
    // Non-blocking, so that a pipe in its place cannot hold the program.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    void* module = nullptr;
    // Loaded through the very file checked, which nobody can swap in between.
    if (fstat(fd, &info) == 0 && IsTrusted(info))
        module = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
    // The descriptor has to stay open until dlopen returns, because the /proc/self/fd path
    // resolves through it.
    close(fd);
    if (!module)
        return nullptr;
    void* entry = dlsym(module, entryPoint);
    if (!entry) {
        dlclose(module);
        return nullptr;
    }
    return std::unique_ptr<CComponent>(new CComponent(module, entry, path));
}

const CLoader& ProgramLoader()
{
    static const CLoader loader(RunningProgramFolder());
    return loader;
}

size_t LoadedCount()
{
    return g_loaded.load();
}

} // namespace Components
