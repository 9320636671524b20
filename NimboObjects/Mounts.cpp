// Network shares as Linux mounts them: "\\server\share" is the folder its
// cifs or smb3 mount has in the mount table.

#include "FileSystem.h"
#include "NativePath.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace NObj::FileSystem {

namespace {

struct CMount {
    std::string source, point, type;
};

// The table writes blanks and the like as "\" and three octal digits.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text.find_first_not_of("01234567", i + 1) > i + 3) {
            out += char(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Read at every call: shares come and go while a program runs.
std::vector<CMount> Mounts()
{
    const char* named = std::getenv("PAPERLY_MOUNTS");
    std::ifstream in(named && *named ? named : "/proc/self/mounts");
    std::vector<CMount> mounts;
    for (std::string source, point, type, rest; in >> source >> point >> type && std::getline(in, rest);)
        mounts.push_back({Unescape(source), Unescape(point), type});
    return mounts;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Utf8(const CUnicodeString& text)
{
    const CString bytes(text.Ptr(), 65001);
    return std::string(bytes.Ptr(), static_cast<size_t>(bytes.Length()));
}

bool IsBelow(const std::string& path, const std::string& folder)
{
    return path == folder || folder == "/" ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

} // namespace

int CountLeadingSeparators(const CUnicodeString& path)
{
    int count = 0;
    while (count < 2 && count < path.Length() && IsSeparator(path[count]))
        ++count;
    return count;
}

std::string NativeSharePath(const CUnicodeString& path)
{
    CArray<CUnicodeString> elements;
    SplitPathElements(path, elements);
    if (elements.Size() < 2)
        return {};
    const std::string share = Lower("//" + Utf8(elements[0]) + "/" + Utf8(elements[1]));
    for (const CMount& mount : Mounts()) {
        if ((mount.type == "cifs" || mount.type == "smb3") && Lower(mount.source) == share) {
            std::string native = mount.point;
            for (int i = 2; i < elements.Size(); ++i)
                native += "/" + Utf8(elements[i]);
            return native;
        }
    }
    return {};
}

CUnicodeString SystemPath(const CUnicodeString& path)
{
    return FromNative(NativePath(path).c_str());
}

bool IsOnNetworkMount(const CUnicodeString& path)
{
    CUnicodeString full = path;
    if (!IsUNC(full))
        MakeFullPath(full);
    const std::string native = NativePath(full);
    if (native.empty())
        return false;
    const CMount* best = nullptr;
    const std::vector<CMount> mounts = Mounts();
    for (const CMount& mount : mounts)
        if (IsBelow(native, mount.point) && (!best || mount.point.size() >= best->point.size()))
            best = &mount;
    if (!best)
        return false;
    const std::string& type = best->type;
    return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "fuse.sshfs" ||
           type == "sshfs";
}

} // namespace NObj::FileSystem
