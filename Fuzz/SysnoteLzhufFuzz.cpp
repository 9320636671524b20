// The support tool's member codec: any file expanded as a compressed file,
// which either gives its header's length with a matching check or fails
// with no file left in the target's place; and the input itself compressed
// and expanded again, which gives it back.

#include "FuzzEnvironment.h"

#include "CompressedFile.h"

#include "MfcCore/Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

using NimboObjects::CStringExt;

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool set = [] {
        Fuzzing::SetUpProcess();
        setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
        return true;
    }();
    (void)set;
    const std::string input = Fuzzing::WriteInput("input.cmp", data, size);
    const std::string expanded = Fuzzing::Folder() + "/input/expanded";
    const std::string compressed = Fuzzing::Folder() + "/input/compressed";
    const std::string again = Fuzzing::Folder() + "/input/again";
    for (const std::string& path : {expanded, compressed, again})
        std::remove(path.c_str());
    try {
        const int code = Sysnote::DecompressFile(CStringExt(input.c_str()), CStringExt(expanded.c_str()));
        if (code == Sysnote::czDone) {
            std::int32_t length = 0;
            std::memcpy(&length, data + 13, 4); // a whole header, as it was accepted
            if (Contents(expanded).size() != std::size_t(length))
                Fuzzing::Finding("an accepted file expands to another length than its header's");
        } else if (Exists(expanded)) {
            Fuzzing::Finding("a refused file leaves an output");
        }
        std::int64_t length = 0, codeSize = 0;
        if (Sysnote::CompressFile(CStringExt(input.c_str()), CStringExt(compressed.c_str()), length, codeSize)
            != Sysnote::czDone)
            Fuzzing::Finding("the input cannot be compressed");
        if (length != std::int64_t(size))
            Fuzzing::Finding("compression read another length than the file's");
        if (Sysnote::DecompressFile(CStringExt(compressed.c_str()), CStringExt(again.c_str())) != Sysnote::czDone)
            Fuzzing::Finding("a compressed file does not expand");
        if (Contents(again) != std::string(reinterpret_cast<const char*>(data), size))
            Fuzzing::Finding("a compressed file expands to other bytes");
    } catch (Mfc::CException* e) {
        e->Delete();
        Fuzzing::Finding("the codec lets an exception out");
    }
    return 0;
}
