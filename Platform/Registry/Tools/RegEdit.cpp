// The registry editor's stand-in: "regedit /e FILE KEY" writes the branch
// KEY as registry-editor text to FILE. Exit code 0 when written, 1 for a
// missing key, a file that cannot be written or another command line.
// While it runs it holds the editor's lock.

#include "RegistryExport.h"

#include "Unicode/Utf.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "/e") != 0 && std::strcmp(argv[1], "/E") != 0)) {
        std::fprintf(stderr, "usage: regedit /e FILE KEY\n");
        return 1;
    }
    NRegistry::CEditorLock lock;
    lock.TryHold(); // another editor does not keep this one from reading
    NRegistry::ERoot root;
    std::u16string path;
    if (!NRegistry::SplitKeyPath(Unicode::Utf8ToUtf16(argv[3]), root, path)) {
        std::fprintf(stderr, "regedit: %s is no registry key\n", argv[3]);
        return 1;
    }
    const NRegistry::EStatus status = NRegistry::ExportToFile(root, path, argv[2]);
    if (status != NRegistry::EStatus::Ok) {
        std::fprintf(stderr, "regedit: %s was not exported\n", argv[3]);
        return 1;
    }
    return 0;
}
