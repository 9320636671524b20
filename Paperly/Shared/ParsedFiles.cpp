#include "ParsedFiles.h"

#include "XmlDom.h"

#include "FileSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <string>
#include <utility>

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
    // Counts the outermost scopes: a note of one opening holds in no other.
    long long openings = 0;
    std::list<CKept> kept;
    // Each file as it was before it was last read: a parse handed on is kept
    // for the file it was read from, not for one changed since.
    std::list<std::pair<NObj::CUnicodeString, CFileIdentity>> read;

    void NoteRead(const NObj::CUnicodeString& path, const CFileIdentity& identity)
    {
        read.remove_if([&](const auto& r) { return r.first == path; });
        read.emplace_front(path, identity);
        if (read.size() > kKept)
            read.pop_back();
    }
};

CState& State()
{
    static CState state;
    return state;
}

} // namespace

CParsedFilesScope::CParsedFilesScope()
{
    if (State().scopes++ == 0)
        ++State().openings;
}

CParsedFilesScope::~CParsedFilesScope()
{
    CState& state = State();
    if (--state.scopes == 0) {
        state.kept.clear();
        state.read.clear();
    }
}

bool LoadParsedFile(Xml::CXmlDocument& document, const NObj::CUnicodeString& path)
{
    CState& state = State();
    CFileIdentity identity;
    if (state.scopes == 0 || !IdentityOf(path, identity))
        return DomCall([&] { return document.Load(Utf16(path)); });
    state.NoteRead(path, identity);
    for (auto it = state.kept.begin(); it != state.kept.end(); ++it) {
        if (it->path == path && it->identity == identity) {
            document = std::move(it->document);
            state.kept.erase(it);
            return true;
        }
    }
    return DomCall([&] { return document.Load(Utf16(path)); });
}

void HandOnParsedFile(Xml::CXmlDocument&& document, const NObj::CUnicodeString& path)
{
    CState& state = State();
    if (state.scopes == 0 || path.IsEmpty() || !document.DocumentElement())
        return;
    const auto read = std::find_if(state.read.begin(), state.read.end(), [&](const auto& r) { return r.first == path; });
    if (read == state.read.end())
        return;
    state.kept.remove_if([&](const CKept& k) { return k.path == path; });
    state.kept.push_front(CKept{path, read->second, std::move(document)});
    if (state.kept.size() > kKept)
        state.kept.pop_back();
}

void CFileCheckMemo::Note(const NObj::CUnicodeString& path)
{
    const CState& state = State();
    CFileIdentity identity;
    if (state.scopes == 0 || !IdentityOf(path, identity)) {
        m_opening = 0;
        return;
    }
    m_path = path;
    m_opening = state.openings;
    m_device = identity.device;
    m_inode = identity.inode;
    m_size = identity.size;
    m_seconds = identity.changed.tv_sec;
    m_nanoseconds = identity.changed.tv_nsec;
}

bool CFileCheckMemo::Holds(const NObj::CUnicodeString& path) const
{
    const CState& state = State();
    CFileIdentity identity;
    if (state.scopes == 0 || m_opening != state.openings || m_path != path || !IdentityOf(path, identity))
        return false;
    return identity.device == m_device && identity.inode == m_inode && identity.size == m_size &&
           identity.changed.tv_sec == m_seconds && identity.changed.tv_nsec == m_nanoseconds;
}
