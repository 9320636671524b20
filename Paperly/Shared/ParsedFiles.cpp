#include "ParsedFiles.h"

#include "XmlDom.h"

#include "FileSystem.h"

#include <sys/stat.h>

#include <filesystem>
#include <list>
#include <string>

namespace {

// What tells a file unchanged: the same file, size and time of change.
struct CFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};

    friend bool operator==(const CFileIdentity& a, const CFileIdentity& b)
    {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
    }
};

bool IdentityOf(const NObj::CUnicodeString& path, CFileIdentity& identity)
{
    struct stat st {};
    try {
        const std::filesystem::path native(Utf16(NObj::FileSystem::SystemPath(path)));
        if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
    } catch (const std::exception&) {
        return false; // no name the system can take
    }
    identity = CFileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

struct CKept {
    NObj::CUnicodeString path;
    CFileIdentity identity;
    Xml::CXmlDocument document;
};

// A form and its data: two are enough for an opening.
constexpr std::size_t kKept = 2;

struct CState {
    int scopes = 0;
    std::list<CKept> kept;
};

CState& State()
{
    static CState state;
    return state;
}

} // namespace

CParsedFilesScope::CParsedFilesScope()
{
    ++State().scopes;
}

CParsedFilesScope::~CParsedFilesScope()
{
    CState& state = State();
    if (--state.scopes == 0)
        state.kept.clear();
}

bool LoadParsedFile(Xml::CXmlDocument& document, const NObj::CUnicodeString& path)
{
    CState& state = State();
    CFileIdentity identity;
    if (!state.kept.empty() && IdentityOf(path, identity)) {
        for (auto it = state.kept.begin(); it != state.kept.end(); ++it) {
            if (it->path == path && it->identity == identity) {
                document = std::move(it->document);
                state.kept.erase(it);
                return true;
            }
        }
    }
    return DomCall([&] { return document.Load(Utf16(path)); });
}

void HandOnParsedFile(Xml::CXmlDocument&& document, const NObj::CUnicodeString& path)
{
    CState& state = State();
    CFileIdentity identity;
    if (state.scopes == 0 || path.IsEmpty() || !document.DocumentElement() || !IdentityOf(path, identity))
        return;
    state.kept.remove_if([&](const CKept& k) { return k.path == path; });
    state.kept.push_front(CKept{path, identity, std::move(document)});
    if (state.kept.size() > kKept)
        state.kept.pop_back();
}
