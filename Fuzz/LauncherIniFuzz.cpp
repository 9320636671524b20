// The setup launcher's ini file: the input is "Setup.ini" beside a launcher
// with its resource modules and a package, run quietly ("Setup /qn"). The
// path is empty and no redistributable or runner lies beside it, so no
// program starts: every run ends in the launcher's own answer. An internal
// error of the foundation is a finding; the launcher's own refusals are not.

#include "ObjectFuzzSupport.h"

#include "SetupApp.h"

#include <ModuleStart.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

NOBJ_MODULE_CALLBACKS(nullptr, nullptr);

namespace {

namespace fs = std::filesystem;

std::string SetUpLauncher()
{
    Fuzzing::SetUpObjects();
    const fs::path folder = fs::path(Fuzzing::Folder()) / "launcher";
    const fs::path empty = fs::path(Fuzzing::Folder()) / "no-programs";
    fs::create_directories(folder);
    fs::create_directories(empty);
    for (const char* module : {"PaperlyRes0.so", "PaperlyRes18.so"}) {
        fs::create_symlink(fs::path(FUZZ_RESOURCE_MODULES) / module, folder / module);
        // Loaded for the process's life: libFuzzer keeps the coverage
        // counters of a module it saw, which the launcher's unloading
        // would take away under it.
        dlopen((folder / module).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    std::ofstream(folder / "Paperly.msi") << "a package";
    setenv("PATH", empty.c_str(), 1);
    setenv("PAPERLY_WINDOWS_VERSION", "nt 5.1", 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PAPERLY_INSTALL_ANSWERS"})
        unsetenv(name);
    return (folder / "Setup").string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string launcher = SetUpLauncher();
    static const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::ofstream(launcher + ".ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // The quiet launcher prints its answer: not into the fuzzer's output.
    std::fflush(stdout);
    const int kept = dup(STDOUT_FILENO);
    dup2(quiet, STDOUT_FILENO);
    Fuzzing::Guarded([&] {
        Setup::CSetupApp app(launcher, {"Setup", "/qn"});
        app.Main();
    });
    std::fflush(stdout);
    dup2(kept, STDOUT_FILENO);
    close(kept);
    return 0;
}
