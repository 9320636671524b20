#include "FuzzEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Fuzzing {

namespace {

std::string g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

void SetUpProcess()
{
    if (!g_folder.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "paperly-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Finding("no temporary folder");
    g_folder = pattern;
    const std::filesystem::path folder(g_folder);
    for (const char* sub : {"registry", "config", "data", "cache", "tmp", "home", "input"})
        std::filesystem::create_directories(folder / sub);
    setenv("PAPERLY_REGISTRY", (folder / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    setenv("TMPDIR", (folder / "tmp").c_str(), 1);
    setenv("HOME", (folder / "home").c_str(), 1);
    std::atexit(RemoveFolder);
}

const std::string& Folder()
{
    return g_folder;
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    SetUpProcess();
    const std::string path = g_folder + "/input/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out)
        Finding("the input cannot be written");
    return path;
}

void Finding(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace Fuzzing
