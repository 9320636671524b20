// The path functions that work on the text alone.

#include "FileSystem.h"

#include "Errors.h"
#include "PathPage.h"

#include "MfcCore/Path.h"
#include "Unicode/CodePage.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NimboObjects::FileSystem {

namespace {

// Character starts of a text in the ANSI code page.
class CChars {
public:
    // Keeps a view of the text, not a copy, so the string must outlive this object and stay
    // unchanged while it is stepped through. The page is read once here.
    explicit CChars(const CStringExt& text) : m_text(text.View()), m_page(PathPage()) {}
    // Moves by whole characters because in a double-byte page the second byte of a character can
    // equal a backslash. Stepping byte by byte would split a name there.
    int Next(int i) const { return i + static_cast<int>(Unicode::CharLength(m_text, static_cast<std::size_t>(i), m_page)); }
    int Length() const { return static_cast<int>(m_text.size()); }
    // The start of the last character, -1 for an empty text.
    int Last() const
    {
        int last = -1;
        for (int i = 0; i < Length(); i = Next(i))
            last = i;
        return last;
    }
    // Accepts any index, so the -1 that Last() gives for an empty text simply yields false.
    bool SeparatorAt(int i) const { return i >= 0 && i < Length() && IsSeparator(m_text[static_cast<std::size_t>(i)]); }

private:
    std::string_view m_text;
    unsigned int m_page;
};

bool IsDriveQualified(const CStringExt& path)
{
    // A path shorter than two characters gives 0, which fails both letter ranges, so path[1] is
    // read only when it exists.
    const char c = path.GetLength() >= 2 ? path[0] : 0;
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

bool EndsWithSeparator(const CStringExt& path)
{
    const CChars chars(path);
    return chars.SeparatorAt(chars.Last());
}

// The separator a path uses last; "/" when it has none.
char SeparatorOf(const CStringExt& path)
{
    const CChars chars(path);
    char separator = '/';
    for (int i = 0; i < chars.Length(); i = chars.Next(i))
        if (chars.SeparatorAt(i))
            separator = path[i];
    return separator;
}

// Puts separators only between names, with none at either end; a start at or past the end of the
// list gives an empty text.
CStringExt Joined(const CArray<CStringExt>& names, int from, char separator)
{
    CStringExt text;
    for (int i = from; i < names.GetSize(); ++i) {
        if (i > from)
            text += separator;
        text += names[i];
    }
    return text;
}

// The elements of a path after its root: the drive, or the server and share.
void ElementsAfterRoot(const CStringExt& path, CArray<CStringExt>& elements)
{
    SplitPath(path, elements);
    // "C:\a\b" splits into "C:", "a", "b" and loses one element; "//srv/share/a" loses two and
    // leaves "a". The min below covers a path with fewer elements than its root needs, such as
    // "//srv".
    const int root = IsUNCPath(path) ? 2 : IsDriveQualified(path) ? 1 : 0;
    elements.DeleteAt(0, std::min(root, elements.GetSize()));
}

bool SameNoCase(const CStringExt& a, const CStringExt& b)
{
    return Unicode::CompareNoCase(a.View(), b.View(), PathPage()) == 0;
}

} // namespace

namespace {
// Zero means that no page is set and the ANSI one applies. Each thread has its own value, so a
// CPathPage on one thread does not change how another reads its paths.
constinit thread_local unsigned int t_pathPage = 0;
}

unsigned int PathPage()
{
    return t_pathPage ? t_pathPage : Unicode::AnsiCodePage();
}

std::string PathToNative(std::string_view path)
{
    // 65001 is UTF-8. Its multi-byte characters hold no byte below 0x80, so the plain byte
    // replacement below can only hit real backslashes.
    if (PathPage() != 65001)
        return Mfc::NativePath(path);
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

CStringExt PathFromNative(const std::string& native)
{
    return CStringExt(std::string_view(PathPage() == 65001 ? native : Mfc::FromNativePath(native)));
}

// Saves the raw setting, zero included, so that scopes can nest. They must end in reverse order
// and on the thread that began them, or a stale page is put back.
CPathPage::CPathPage(unsigned int page) : m_saved(t_pathPage)
{
    t_pathPage = page;
}

CPathPage::~CPathPage()
{
    t_pathPage = m_saved;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Cuts the path so that drive + folder + name + ext gives it back unchanged: "C:\a\b.tar.gz"
// becomes "C:", "\a\", "b.tar" and ".gz". The outputs are cleared before the path is read, so the
// path must not be one of them.
void SplitParts(const CStringExt& path, CStringExt& drive, CStringExt& folder, CStringExt& name, CStringExt& ext)
{
    drive = folder = name = ext = CStringExt();
    if (path.IsEmpty())
        return;
    int start = 0;
    if (IsDriveQualified(path)) {
        drive = path.Left(2);
        start = 2;
    }
    const CChars chars(path);
    int nameStart = start;
    int dot = -1;
    for (int i = start; i < chars.Length(); i = chars.Next(i)) {
        if (chars.SeparatorAt(i)) {
            nameStart = i + 1;
            // Forgets a dot found in a folder name, so "/a.b/c" has no extension.
            dot = -1;
        } else if (path[i] == '.') {
            dot = i;
        }
    }
    folder = path.Mid(start, nameStart - start);
    // Without a dot the name runs to the end and ext comes out empty. A leading dot counts too:
    // ".profile" is an empty name with the extension ".profile".
    const int nameEnd = dot >= 0 ? dot : path.GetLength();
    name = path.Mid(nameStart, nameEnd - nameStart);
    ext = path.Mid(nameEnd);
}

namespace {

// The index follows the output order of SplitParts: 0 drive, 1 folder, 2 name, 3 ext. It is not
// checked.
CStringExt Part(const CStringExt& path, int which)
{
    CStringExt parts[4];
    SplitParts(path, parts[0], parts[1], parts[2], parts[3]);
    return parts[which];
}

} // namespace

CStringExt GetDrive(const CStringExt& path) { return Part(path, 0); }
CStringExt GetPath(const CStringExt& path) { return Part(path, 1); }
CStringExt GetName(const CStringExt& path) { return Part(path, 2); }
CStringExt GetExt(const CStringExt& path) { return Part(path, 3); }
CStringExt GetDrivePath(const CStringExt& path) { return Part(path, 0) + Part(path, 1); }
CStringExt GetNameExt(const CStringExt& path) { return Part(path, 2) + Part(path, 3); }

// Builds a path from parts that may lack their punctuation: "C", "\a", "b" and "txt" give
// "C:\a\b.txt". Only the first character of the drive is used, so "C" and "C:" act alike. An empty
// folder adds no separator, which leaves the path relative.
CStringExt MakePath(const CStringExt& drive, const CStringExt& folder, const CStringExt& name, const CStringExt& ext)
{
    CStringExt path;
    if (!drive.IsEmpty()) {
        path += drive[0];
        path += ':';
    }
    if (!folder.IsEmpty()) {
        path += folder;
        if (!EndsWithSeparator(folder))
            path += SeparatorOf(folder);
    }
    path += name;
    if (!ext.IsEmpty()) {
        if (ext[0] != '.')
            path += '.';
        path += ext;
    }
    return path;
}

CStringExt Merge(const CStringExt& folder, const CStringExt& file)
{
    CStringExt base = folder;
    base.Trim();
    // Without the closing separator SplitParts would take the last folder for a file name: "/a/b"
    // would give only "/a/". Of the file, just name and extension are used; its own folder is
    // dropped.
    if (!base.IsEmpty())
        base = AddSeparatorIfNone(base);
    return MakePath(GetDrive(base), GetPath(base), GetName(file), GetExt(file));
}

CStringExt Merge(const CStringExt& folder, const CStringExt& name, const CStringExt& ext)
{
    return Merge(folder, MakePath(CStringExt(), CStringExt(), name, ext));
}

// An empty path becomes the root "/", so callers for whom empty means "no folder" have to test for
// it first, as Merge does.
CStringExt AddSeparatorIfNone(const CStringExt& path)
{
    if (path.IsEmpty())
        return CStringExt("/");
    if (EndsWithSeparator(path))
        return path;
    return path + SeparatorOf(path);
}

CStringExt RemoveTrailingSeparator(const CStringExt& path)
{
    // The roots "/" and "C:\" stay as they are, since without the separator they would mean
    // something else. Otherwise one separator at most is removed.
    if (path.GetLength() < 2 || (path.GetLength() == 3 && IsDriveQualified(path) && IsSeparator(path[2])))
        return path;
    return EndsWithSeparator(path) ? path.Left(path.GetLength() - 1) : path;
}

CStringExt ConvertSeparators(const CStringExt& path)
{
    CStringExt converted = path;
    // Steps through the untouched source while the copy is changed. Both have the same length, so
    // the offsets match, and a backslash byte inside a double-byte character is kept.
    const CChars chars(path);
    for (int i = 0; i < chars.Length(); i = chars.Next(i))
        if (path[i] == '\\')
            converted.SetAt(i, '/');
    return converted;
}

int CountLeadingSeparators(const CStringExt& path)
{
    // Both characters must be the same: "//a" and "\\a" count 2, but "\/a" counts 1 and is
    // therefore no UNC path.
    if (path.GetLength() >= 2 && IsSeparator(path[0]) && path[1] == path[0])
        return 2;
    return !path.IsEmpty() && IsSeparator(path[0]) ? 1 : 0;
}

bool IsUNCPath(const CStringExt& path)
{
    return CountLeadingSeparators(path) == 2;
}

int FindLastSeparator(const CStringExt& path)
{
    const CChars chars(path);
    int last = -1;
    for (int i = 0; i < chars.Length(); i = chars.Next(i))
        if (chars.SeparatorAt(i))
            last = i;
    return last;
}

int FindParentSeparator(const CStringExt& path)
{
    const int p = FindLastSeparator(path);
    // No parent is reported when the last separator belongs to the root: index 0 in "/a", 1 in
    // "//srv", 2 in "C:\a".
    if (p <= 0 || (p == 1 && IsUNCPath(path)) || (p == 2 && path[1] == ':'))
        return -1;
    return p;
}

// "/a/b/" is trimmed to "/a/b" and cut at index 2 to "/a". The next call finds only the root
// separator, returns false and leaves the path alone, so a loop going upwards ends.
bool GetParentDir(CStringExt& path)
{
    const CStringExt trimmed = RemoveTrailingSeparator(path);
    const int p = FindParentSeparator(trimmed);
    if (p < 0)
        return false;
    path = trimmed.Left(p);
    return true;
}

CStringExt JoinPath(const CStringExt& a, const CStringExt& b)
{
    if (a.IsEmpty())
        return b;
    const bool aEnds = EndsWithSeparator(a);
    const bool bStarts = !b.IsEmpty() && IsSeparator(b[0]);
    // Exactly one side brings a separator, so plain joining is right. If both do, the one of a is
    // dropped; if neither does, one in the style of a is added. An empty b thus leaves a with a
    // separator at its end.
    if (aEnds != bStarts)
        return a + b;
    if (aEnds)
        return a.Left(a.GetLength() - 1) + b;
    return AddSeparatorIfNone(a) + b;
}

CStringExt MergePath(const CStringExt& base, const CStringExt& path)
{
    if (IsUNCPath(path) || IsDriveQualified(path))
        return path;
    // A rooted path replaces everything after the root of the base: "C:\a" with "\b" gives "C:\b".
    if (!path.IsEmpty() && IsSeparator(path[0]))
        return JoinPath(GetRoot(base), path);
    return JoinPath(base, path);
}

CStringExt MergeFullPath(const CStringExt& base, const CStringExt& path)
{
    CStringExt merged = MergePath(base, path);
    MakeFullPath(merged);
    return merged;
}

// Resolves "." and ".." by text alone, without following links. Paths with a drive or a UNC root
// are left untouched, dots included. With the current folder "/a/b", "../x/" becomes "/a/x/".
void MakeFullPath(CStringExt& path)
{
    if (path.IsEmpty() || IsDriveQualified(path) || IsUNCPath(path))
        return;
    CStringExt full = path;
    if (!IsSeparator(full[0])) {
        char folder[PATH_MAX];
        if (!getcwd(folder, sizeof folder))
            ThrowFileExceptionFromLastError(SetLastErrorFromErrno(errno), path);
        full = JoinPath(PathFromNative(folder), full);
    }
    CArray<CStringExt> elements;
    SplitPath(full, elements);
    CArray<CStringExt> kept;
    for (const CStringExt& e : elements) {
        if (e == ".")
            continue;
        if (e == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" becomes "/a".
            if (kept.GetSize() > 0)
                kept.DeleteAt(kept.GetSize() - 1);
            continue;
        }
        kept.Add(e);
    }
    // Has to be worked out before path is overwritten. With no names left JoinNames already gives
    // "/", and a second separator would turn it into a UNC start.
    const bool trailing = EndsWithSeparator(path) && kept.GetSize() > 0;
    path = JoinNames(kept, 1);
    if (trailing)
        path += '/';
}

// Finds how the names are really spelled on disk by walking down from the root. Names that match
// nothing keep the given spelling, so a path that does not exist yet still gets a result.
CStringExt CanonicalizePath(const CStringExt& path)
{
    CStringExt full = RemoveTrailingSeparator(path);
    MakeFullPath(full);
    if (IsDriveQualified(full) || IsUNCPath(full)) {
        // The root is upper-cased; the system has no such names to look up.
        const CStringExt root(std::string_view(Unicode::ChangeCase(GetRoot(full).View(), PathPage(), true)));
        // GetRoot may add a separator that the path lacks: "C:" has the root "C:/", 3 characters
        // against 2, hence the min.
        return ConvertSeparators(root + full.Mid(std::min(root.GetLength(), full.GetLength())));
    }
    CArray<CStringExt> elements;
    SplitPath(full, elements);
    CStringExt built;
    for (const CStringExt& element : elements) {
        CStringExt spelled = element;
        const std::string folder = PathToNative(built.IsEmpty() ? CStringExt("/").View() : built.View());
        struct stat st {};
        // An exact match keeps its spelling without a folder scan. lstat does not follow links, so
        // a link with a missing target counts as present. Otherwise the first entry equal but for
        // case is taken.
        if (lstat(PathToNative((built + "/" + element).View()).c_str(), &st) != 0) {
            if (DIR* d = opendir(folder.c_str())) {
                while (const dirent* entry = readdir(d)) {
                    const CStringExt name = PathFromNative(entry->d_name);
                    if (SameNoCase(name, element)) {
                        spelled = name;
                        break;
                    }
                }
                closedir(d);
            }
        }
        // Later elements are looked up under the corrected spelling, so an earlier wrong case does
        // not hide them.
        built += "/";
        built += spelled;
    }
    return built.IsEmpty() ? CStringExt("/") : built;
}

// Treats base as a folder and the last part of path as a file name unless a separator follows it.
// From "/a/d" to "/a/b/c.txt" one name is shared, so one "../", then "b/" and "c.txt" give
// "../b/c.txt". Paths with different roots come back unchanged.
CStringExt MakeRelativePath(const CStringExt& base, const CStringExt& path)
{
    CStringExt b = base;
    CStringExt p = path;
    if (CountLeadingSeparators(b) == 1)
        MakeFullPath(b);
    if (CountLeadingSeparators(p) == 1)
        MakeFullPath(p);
    if (CountLeadingSeparators(b) != CountLeadingSeparators(p))
        return path;
    CArray<CStringExt> baseNames;
    CArray<CStringExt> pathNames;
    SplitPath(b, baseNames);
    SplitPath(GetDrivePath(p), pathNames);
    if (IsUNCPath(b)) {
        for (int i = 0; i < 2; ++i)
            if (baseNames.GetSize() <= i || pathNames.GetSize() <= i || !SameNoCase(baseNames[i], pathNames[i]))
                return path;
    } else if (!SameNoCase(GetDrive(b), GetDrive(p))) {
        return path;
    }
    // Splits both again, now without the root, which the checks above have already found equal.
    ElementsAfterRoot(b, baseNames);
    ElementsAfterRoot(GetDrivePath(p), pathNames);
    int common = 0;
    while (common < baseNames.GetSize() && common < pathNames.GetSize() && SameNoCase(baseNames[common], pathNames[common]))
        ++common;
    // Taken from the path as given, because MakeFullPath may have rewritten p with "/".
    const char separator = SeparatorOf(path);
    CStringExt relative;
    for (int i = common; i < baseNames.GetSize(); ++i) {
        relative += "..";
        relative += separator;
    }
    const CStringExt rest = Joined(pathNames, common, separator);
    if (!rest.IsEmpty()) {
        relative += rest;
        relative += separator;
    }
    return relative + GetNameExt(p);
}

CStringExt AddExtIfNone(const CStringExt& path, const CStringExt& ext)
{
    CStringExt drive, folder, name, old;
    SplitParts(path, drive, folder, name, old);
    // A lone dot at the end counts as an extension, so "a." comes back as it is.
    return old.IsEmpty() ? MakePath(drive, folder, name, ext) : path;
}

// Only the last extension changes: "a.tar.gz" with "zip" gives "a.tar.zip". An empty ext removes
// it.
CStringExt ReplaceExt(const CStringExt& path, const CStringExt& ext)
{
    CStringExt drive, folder, name, old;
    SplitParts(path, drive, folder, name, old);
    return MakePath(drive, folder, name, ext);
}

void SplitPath(const CStringExt& path, CArray<CStringExt>& names)
{
    names.DeleteAll();
    const CChars chars(path);
    int start = 0;
    for (int i = 0;; i = chars.Next(i)) {
        // The end of the text acts as one more separator, so the last name is added too. Runs of
        // separators give no empty names, which also means that the leading ones are lost;
        // JoinNames takes their number as kind.
        if (i >= chars.Length() || chars.SeparatorAt(i)) {
            if (i > start)
                names.Add(path.Mid(start, i - start));
            start = i + 1;
            if (i >= chars.Length())
                break;
        }
    }
}

CStringExt JoinNames(const CArray<CStringExt>& names, int kind)
{
    if (!NIMBO_ASSERT(kind >= 0 && kind <= 2))
        return CStringExt();
    return CStringExt(kind == 0 ? "" : kind == 1 ? "/" : "//") + Joined(names, 0, '/');
}

CStringExt GetRoot(const CStringExt& path)
{
    CStringExt text = path;
    text.Trim();
    if (IsUNCPath(text)) {
        const CChars chars(text);
        int separators = 0;
        // Starts behind the leading pair and cuts after the second separator: in "//srv/share/x"
        // those are at 5 and 11, giving "//srv/share/". With fewer, the whole text is the root.
        for (int i = 2; i < chars.Length(); i = chars.Next(i))
            if (chars.SeparatorAt(i) && ++separators == 2)
                return text.Left(i + 1);
        return AddSeparatorIfNone(text);
    }
    const CStringExt drive = GetDrive(text);
    return drive.IsEmpty() ? CStringExt("/") : drive + SeparatorOf(text);
}

// Both pointers must be valid. The result is brought down to -1, 0 or 1, and "/" and "\" compare
// as equal.
int CmpNames(const CStringExt* a, const CStringExt* b)
{
    const int order = Unicode::CompareNoCase(ConvertSeparators(*a).View(), ConvertSeparators(*b).View(), PathPage());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool IsValidShortNameChar(char ch)
{
    // As a signed char, bytes from 0x80 up would be negative and fail the control character test;
    // unsigned, they are accepted.
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 31)
        return false;
    return std::string_view("*?<>:\"|\\/+,.;=[] ").find(ch) == std::string_view::npos;
}

} // namespace NimboObjects::FileSystem
