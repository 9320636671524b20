// The support tool's report archive: the input is up to eight files (a name
// byte count, the name, a 16-bit little-endian size, the bytes, again and
// again), collected, packed and written as the report packs them; the
// archive read back holds every file, each expanding to its bytes (a text
// without its secrets). A name is one as the tool's list gives it, with no
// folder or drive: "/", "\\" and ":" become "_".

#include "FuzzEnvironment.h"

#include "ArchiveReader.h"
#include "ArcFile.h"
#include "CollectedFile.h"
#include "CompressedFile.h"
#include "Collector.h"
#include "ReportState.h"

#include "Errors.h"
#include "RegistryExport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;
using NimboObjects::CStringExt;

struct CInputFile {
    std::string name, bytes;
};

std::vector<CInputFile> Files(const uint8_t* data, size_t size)
{
    std::vector<CInputFile> files;
    for (size_t at = 0; at < size && files.size() < 8;) {
        const size_t wanted = data[at++] % 64;
        const size_t nameSize = std::min(wanted, size - at);
        std::string name(reinterpret_cast<const char*>(data) + at, nameSize);
        at += nameSize;
        for (char& c : name)
            if (c == '/' || c == '\\' || c == ':' || c == '\0')
                c = '_';
        if (name.empty() || name == "." || name == "..")
            name = "file" + std::to_string(files.size());
        size_t length = 0;
        if (at + 2 <= size)
            length = data[at] | data[at + 1] << 8;
        at = std::min(at + 2, size);
        length = std::min(length, size - at);
        files.push_back({name, std::string(reinterpret_cast<const char*>(data) + at, length)});
        at += length;
    }
    return files;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path folder = [] {
        Fuzzing::SetUpProcess();
        setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
        return fs::path(Fuzzing::Folder()) / "input" / "collected";
    }();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<CInputFile> files = Files(data, size);
    std::map<std::string, std::string> written; // the last file of a name is the one collected
    for (const CInputFile& file : files) {
        std::ofstream(folder / file.name, std::ios::binary | std::ios::trunc) << file.bytes;
        written[file.name] = file.bytes;
    }
    Sysnote::CArray<Sysnote::CDistFile*> members;
    try {
        Sysnote::CReportState state;
        for (const CInputFile& file : files)
            state.collected.push_back(std::make_unique<Sysnote::CCollectedFile>(
                CStringExt(), CStringExt(file.name.c_str()), CStringExt(folder.c_str()), false, false, false));
        Sysnote::PackCollectedFiles(state, members);
        if (members.GetSize() != int(files.size()))
            Fuzzing::Finding("a collected file is not packed");
        Sysnote::CArcFile archive(71, members, 2147483647);
        for (int i = 0; i < members.GetSize(); ++i)
            if (archive.AddMember(i) != 2)
                Fuzzing::Finding("a member does not go into the archive whole");
        const std::string path = Fuzzing::Folder() + "/input/archive";
        archive.Write(CStringExt(path.c_str()));
        std::string error;
        const auto read = SysnoteTests::ReadArchive(Contents(path), error);
        if (!error.empty() || read.size() != files.size())
            Fuzzing::Finding(("the archive does not read back: " + error).c_str());
        const std::string member = Fuzzing::Folder() + "/input/member";
        const std::string expanded = Fuzzing::Folder() + "/input/expanded";
        for (size_t i = 0; i < read.size(); ++i) {
            std::ofstream(member, std::ios::binary | std::ios::trunc) << read[i].data;
            if (Sysnote::DecompressFile(CStringExt(member.c_str()), CStringExt(expanded.c_str())) != Sysnote::czDone)
                Fuzzing::Finding("a member of the archive does not expand");
            const std::string& bytes = written[files[i].name];
            const std::string expected =
                bytes.find('\0') == std::string::npos ? NRegistry::RemoveSecretsFromText(bytes) : bytes;
            if (Contents(expanded) != expected)
                Fuzzing::Finding("a member of the archive expands to other bytes");
        }
        Sysnote::RemovePackedFiles(state);
    } catch (Mfc::CException* e) {
        const bool internal = dynamic_cast<NimboObjects::CInternalError*>(e) != nullptr;
        char text[512] = "";
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        Fuzzing::Finding((std::string(internal ? "internal error: " : "packing fails: ") + text).c_str());
    }
    for (int i = 0; i < members.GetSize(); ++i)
        delete members[i];
    return 0;
}
