// The setup launcher's response files: the input is "in.rsp", read through
// "Setup @in.rsp" in a folder that holds a file naming itself, two naming
// each other, a chain deeper than the bound, a folder, a UTF-16 file and one
// of options. Only a refused response file (CFileError) with one of its
// messages may end the reading.

#include "FuzzEnvironment.h"

#include "CommandLine.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

void Put(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// The folder the response files are read in, which the call runs in; it
// shows what the fuzzer's own folder holds, so that its relative paths (a
// finding's artifact above all) reach the same places from inside.
std::string g_outside;
std::string g_inside;

bool SetUpFolder()
{
    Fuzzing::SetUpProcess();
    std::error_code error;
    g_outside = std::filesystem::current_path(error).string();
    g_inside = Fuzzing::Folder() + "/input";
    if (error || chdir(g_inside.c_str()) != 0)
        return false;
    Put("in.rsp", "");
    Put("self", "@self");
    Put("a", "/qb @b");
    Put("b", "@a");
    for (int i = 0; i <= Setup::kResponseFileDepth; ++i)
        Put("d" + std::to_string(i), "@d" + std::to_string(i + 1) + " /l1063");
    Put("d" + std::to_string(Setup::kResponseFileDepth + 1), "/qn");
    Put("options", "/qb /l1063 \"/v ALLUSERS=1 \"\"X Y\"\"\"");
    Put("utf16", std::string("\xFF\xFE/\0q\0n\0 \0@\0s\0e\0l\0f\0", 20));
    std::filesystem::create_directories("dir");
    // After the files of its own, which no name of the outside replaces.
    for (const auto& entry : std::filesystem::directory_iterator(g_outside, error))
        std::filesystem::create_symlink(entry.path(), entry.path().filename(), error);
    return chdir(g_outside.c_str()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool inFolder = SetUpFolder();
    if (!inFolder)
        return 0;
    if (chdir(g_inside.c_str()) != 0)
        Fuzzing::Finding("the response files' folder is gone");
    Put("in.rsp", std::string(reinterpret_cast<const char*>(data), size));
    try {
        Setup::CSetupCommandLine commandLine("Setup @in.rsp");
        Setup::HasLogOption(commandLine.msiexecArguments);
    } catch (const Setup::CFileError& error) {
        if (error.message != Setup::CFileError::kCannotRead && error.message != Setup::CFileError::kNamesItself
            && error.message != Setup::CFileError::kTooDeep)
            Fuzzing::Finding("a response file refused without its message");
    } catch (const std::exception& error) {
        Fuzzing::Finding(error.what());
    }
    // libFuzzer writes what it keeps after the call, from its own folder.
    if (chdir(g_outside.c_str()) != 0)
        Fuzzing::Finding("the fuzzer's folder is gone");
    return 0;
}
