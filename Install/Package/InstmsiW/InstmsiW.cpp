// InstmsiW: installs the installer engine of the distribution for the user.
// The runner and the engine library of the "Engine" folder beside this
// program are copied into "$XDG_DATA_HOME/Quorvel/Installer", each written
// beside its place and renamed over it, and the engine records that folder
// as the registry's "InstallerLocation". Exit code 0, or 1603 when anything
// failed (the launcher reports it); the launcher's arguments are not read.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFailure = 1603;

fs::path EngineFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return fs::path(data) / "Quorvel/Installer";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        return {};
    return fs::path(home) / ".local/share/Quorvel/Installer";
}

// The file written in full and synced before it takes the target's name.
bool CopyOver(const fs::path& source, const fs::path& target)
{
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        ok = got > 0 && write(out, buffer, std::size_t(got)) == got;
    }
    close(in);
    if (out >= 0) {
        ok = ok && fchmod(out, 0755) == 0 && fsync(out) == 0;
        ok = close(out) == 0 && ok;
        ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
        if (!ok)
            unlink(temporary.c_str());
    }
    return ok;
}

} // namespace

int main()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    fs::path target = EngineFolder();
    if (error || target.empty())
        return kFailure;
    fs::create_directories(target, error);
    if (error)
        return kFailure;
    for (const char* name : {"libInstallerEngine.so", "paperly-install"})
        if (!CopyOver(self.parent_path() / "Engine" / name, target / name))
            return kFailure;
    // The engine names the folder it was loaded from.
    void* engine = dlopen((target / "libInstallerEngine.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!engine)
        return kFailure;
    using TRegister = std::uint32_t (*)();
    auto registerLocation = reinterpret_cast<TRegister>(dlsym(engine, "_ZN9Installer25RegisterInstallerLocationEv"));
    std::uint32_t status = registerLocation ? registerLocation() : 1;
    dlclose(engine);
    return status == 0 ? 0 : kFailure;
}
