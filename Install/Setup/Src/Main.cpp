// The setup launcher: its code goes out whole through the exit-code channel.
#include "SetupApp.h"

#include <ModuleStart.h>
#include <Process/Process.h>

#include <filesystem>

// The foundation has nothing of the launcher to start or end.
NOBJ_MODULE_CALLBACKS(nullptr, nullptr);

int main(int argc, char** argv)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    Setup::CSetupApp app(error ? std::string(argv[0]) : self.string(), std::vector<std::string>(argv, argv + argc));
    Process::Exit(std::uint32_t(app.Main()));
}
