#include "Collector.h"

#include "ArcFile.h"
#include "CompressedFile.h"
#include "DistFile.h"

#include "RegistryExport.h"

#include "FileSystem.h"

#include "MfcCore/Path.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;

namespace {

bool IsPacked(const CReportState& state, const CStringExt& path)
{
    for (int i = 0; i < state.packed.GetSize(); ++i)
        if (state.packed[i] == path)
            return true;
    return false;
}

// SYSNOTE.LO_ taken: SYSNOTE.L0_, SYSNOTE.L1_, ...
CStringExt FreePackedName(const CReportState& state, const CStringExt& packed)
{
    if (!IsPacked(state, packed))
        return packed;
    const CStringExt ext = FileSystem::GetExt(packed);
    const CStringExt stem = packed.Left(packed.GetLength() - ext.GetLength()) + ext.Left(2);
    CStringExt candidate = packed;
    for (int counter = 0; FileSystem::AccessFile(candidate, FileSystem::kExists) || IsPacked(state, candidate);
         ++counter)
        candidate = CStringExt::FormatStr("%s%1d_", stem.Ptr(), counter);
    return candidate;
}

// Only a regular file that reads to its end; a link is read as its target.
std::string ReadWhole(const CStringExt& path, bool& ok)
{
    ok = false;
    std::string bytes;
    const int fd = open(Mfc::NativePath(path.View()).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        char buffer[65536];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                bytes.append(buffer, static_cast<std::size_t>(got));
        ok = got == 0;
    }
    close(fd);
    return bytes;
}

// A text is packed from a copy without its secrets; binary files as they are.
CStringExt FilteredSource(const CReportState& state, const CStringExt& source, bool& ok)
{
    const std::string bytes = ReadWhole(source, ok);
    if (!ok || bytes.find('\0') != std::string::npos)
        return source;
    const CStringExt copy = FileSystem::Merge(state.PrivateFolder(), "filtered.tmp");
    std::ofstream out(Mfc::NativePath(copy.View()), std::ios::binary | std::ios::trunc);
    out << NRegistry::RemoveSecretsFromText(bytes);
    out.close();
    ok = out.good();
    return copy;
}

} // namespace

void PackCollectedFiles(CReportState& state, CArray<CDistFile*>& members)
{
    const int n = static_cast<int>(state.collected.size());
    const int step = n > 0 ? 50 / n : 0;
    int position = 50 + step;
    for (int i = 0; i < n; ++i, position += step) {
        const CCollectedFile& entry = *state.collected[static_cast<std::size_t>(i)];
        if (!entry.IsFound())
            continue;
        const CStringExt source = entry.GetFoundPath();
        const CStringExt packed = FreePackedName(state, GetPackedName(state, source));
        state.packed.Add(packed);
        bool readable = false;
        const CStringExt input = FilteredSource(state, source, readable);
        std::int64_t length = 0, codeSize = 0;
        // A file that cannot be read or compressed is left out, not packed half.
        if (!readable || CompressFile(input, packed, length, codeSize) != czDone)
            continue;
        const CStringExt line =
            CStringExt::FormatStr("%d=1:%s,%s,%d", i, packed.Ptr(), source.Ptr(), static_cast<int>(length));
        members.Add(new CDistFile(line, "SYSNOTE"));
        state.SetProgress(position);
    }
    FileSystem::RemoveIgnoreErrors(FileSystem::Merge(state.PrivateFolder(), "filtered.tmp"));
}

CStringExt GetPackedName(const CReportState& state, const CStringExt& path)
{
    const CStringExt name = FileSystem::GetName(path);
    const CStringExt ext = FileSystem::GetExt(path);
    const CStringExt packedExt = ext.GetLength() > 1 ? ext.Left(ext.GetLength() - 1) + "_" : CStringExt("._");
    // A member's list line ends its path at the first ",".
    std::string packed((name + packedExt).View());
    std::replace(packed.begin(), packed.end(), ',', '_');
    return state.PrivateFolder() + CStringExt(std::string_view(packed));
}

CStringExt GetDefaultArchivePath(const CReportState& state)
{
    return FileSystem::Merge(state.PrivateFolder(), "SYSNOTE.~S~");
}

void RemovePackedFiles(CReportState& state)
{
    for (int i = 0; i < state.packed.GetSize(); ++i)
        FileSystem::RemoveIgnoreErrors(state.packed[i]);
    state.packed.DeleteAll();
    state.SetProgress(kHideProgress);
}

CStringExt CollectAndPack(CReportState& state)
{
    CArray<CDistFile*> members;
    auto freeMembers = [&members] {
        for (int i = 0; i < members.GetSize(); ++i)
            delete members[i];
        members.DeleteAll();
    };
    try {
        CollectFiles(state);
        PackCollectedFiles(state, members);
        state.ClearCollected();
        CArcFile archive(71, members, 2147483647);
        for (int i = 0; i < members.GetSize(); ++i)
            archive.AddMember(i);
        state.SetProgress(98);
        const CStringExt path = GetDefaultArchivePath(state);
        archive.Write(path);
        freeMembers();
        return path;
    } catch (...) {
        // A failed press leaves nothing behind that the next one trips on.
        freeMembers();
        state.ClearCollected();
        RemovePackedFiles(state);
        throw;
    }
}

} // namespace Sysnote
