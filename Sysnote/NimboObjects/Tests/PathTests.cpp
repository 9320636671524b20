/*
 * Checks the path functions on code page strings and their wide counterparts. Each case of the
 * first test is written once with backslashes and run twice: the loop hands it a converter that
 * turns its input to the separator under test, and the expected text is converted the same way
 * unless the function puts in slashes of its own. Both runs thus hold the functions to the same
 * answer whichever separator the caller uses. The second test sets another code page and puts
 * UTF-8 back at its end.
 */
#include "Helpers.h"

#include "FileSystem.h"
#include "UnicodeFileSystem.h"

#include <functional>
#include <string>

using namespace NimboObjects;
using namespace NimboObjects::FileSystem;

namespace {

// A case written with "\"; the run with "/" turns every "\" of the input,
// and of the answer unless the function writes "/" of its own, into "/".
struct CTextCase {
    const char* what;
    // Gets the converter and passes its literal paths through it; a case that ignores it has the
    // same input in both runs.
    std::function<CStringExt(const std::function<CStringExt(const char*)>&)> actual;
    const char* expected;
    // Set where the answer does not follow the input's separator, so the expected text is compared
    // as written.
    bool writesSlash = false;
};

struct CNumberCase {
    const char* what;
    std::function<int(const std::function<CStringExt(const char*)>&)> actual;
    int expected;
};

std::string WithSeparator(const std::string& text, char separator)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\\')
            c = separator;
    return out;
}

CStringExt Joined(std::initializer_list<const char*> names, int kind)
{
    // The kind counts the leading separators: 2 gives //a/b, 0 gives a/b, and 3 is an internal
    // error.
    CArray<CStringExt> array;
    for (const char* n : names)
        array.Add(n);
    return JoinNames(array, kind);
}

// The bars show where each cut falls, even beside an empty part: d\.profile gives |d\||.profile,
// with no drive and no name.
CStringExt Parts(const CStringExt& path)
{
    CStringExt d, f, n, e;
    SplitParts(path, d, f, n, e);
    return d + "|" + f + "|" + n + "|" + e;
}

} // namespace

TEST(Paths, TextCasesWithEitherSeparator)
{
    using P = std::function<CStringExt(const char*)>;
    // An added separator is the one the path already uses, or / when it has none. In a merge a
    // rooted second path keeps the first one's drive, C:\x with \y giving C:\y, while one with a
    // drive replaces it whole. A relative path goes up for each folder not shared, so from C:\a\b
    // to C:\a\c\f.txt is ..\c\f.txt, and a target on another drive comes back unchanged. The last
    // dot starts the extension: name.tar.gz parts into name.tar and .gz.
    const CTextCase texts[] = {
        {"separator added as the path uses it", [](const P& p) { return AddSeparatorIfNone(p("a\\b")); }, "a\\b\\"},
        {"an empty path gets one", [](const P& p) { return AddSeparatorIfNone(p("")); }, "/", true},
        {"a path without separators gets /", [](const P& p) { return AddSeparatorIfNone(p("ab")); }, "ab/", true},
        {"a trailing separator stays", [](const P& p) { return AddSeparatorIfNone(p("a\\")); }, "a\\"},
        {"join: separators at both sides of the joint", [](const P& p) { return JoinPath(p("a\\"), p("\\b")); }, "a\\b"},
        {"join: one side", [](const P& p) { return JoinPath(p("a"), p("\\b")); }, "a\\b"},
        {"join: an empty first part", [](const P& p) { return JoinPath(p(""), p("b")); }, "b"},
        {"merge a rooted path", [](const P& p) { return MergePath(p("C:\\x"), p("\\y")); }, "C:\\y"},
        {"merge a drive path", [](const P& p) { return MergePath(p("C:\\x"), p("D:y")); }, "D:y"},
        {"merge a relative path", [](const P& p) { return MergePath(p("C:\\x"), p("y")); }, "C:\\x\\y"},
        {"relative: up one", [](const P& p) { return MakeRelativePath(p("C:\\a\\b"), p("C:\\a\\c\\f.txt")); }, "..\\c\\f.txt"},
        {"relative: below", [](const P& p) { return MakeRelativePath(p("C:\\a"), p("C:\\a\\f.txt")); }, "f.txt"},
        {"relative: another drive", [](const P& p) { return MakeRelativePath(p("C:\\a"), p("D:\\f.txt")); }, "D:\\f.txt"},
        {"relative: shares compare without case",
         [](const P& p) { return MakeRelativePath(p("\\\\Srv\\Share\\a"), p("\\\\srv\\SHARE\\b\\f")); }, "..\\b\\f"},
        {"names joined with two leading separators", [](const P&) { return Joined({"a", "b"}, 2); }, "//a/b", true},
        {"names joined with none", [](const P&) { return Joined({"a", "b"}, 0); }, "a/b", true},
        {"the root of a share", [](const P& p) { return GetRoot(p("\\\\srv\\share\\x\\y")); }, "\\\\srv\\share\\"},
        {"the root of a share without more", [](const P& p) { return GetRoot(p("\\\\srv\\share")); }, "\\\\srv\\share\\"},
        {"the root of a drive", [](const P& p) { return GetRoot(p("C:\\x")); }, "C:\\"},
        {"the root without a drive", [](const P& p) { return GetRoot(p("x\\y")); }, "/", true},
        {"a drive root keeps its separator", [](const P& p) { return RemoveTrailingSeparator(p("C:\\")); }, "C:\\"},
        {"one trailing separator goes", [](const P& p) { return RemoveTrailingSeparator(p("a\\b\\")); }, "a\\b"},
        {"parts of a path", [](const P& p) { return Parts(p("C:\\dir\\name.tar.gz")); }, "C:|\\dir\\|name.tar|.gz"},
        {"parts of a dotted name", [](const P& p) { return Parts(p("d\\.profile")); }, "|d\\||.profile"},
        {"merge a folder with a name", [](const P& p) { return Merge(p(" C:\\d "), p("x\\n.e")); }, "C:\\d\\n.e"},
        {"extension replaced", [](const P& p) { return ReplaceExt(p("a\\b.txt"), "doc"); }, "a\\b.doc"},
        {"extension added when none", [](const P& p) { return AddExtIfNone(p("a\\b"), ".txt"); }, "a\\b.txt"},
        {"extension kept when there", [](const P& p) { return AddExtIfNone(p("a\\b.c"), ".txt"); }, "a\\b.c"},
        {"full path of a rooted one", [](const P& p) { auto s = p("\\a\\.\\b\\..\\c"); MakeFullPath(s); return s; }, "/a/c", true},
        {"every separator becomes /", [](const P& p) { return ConvertSeparators(p("a\\b\\c")); }, "a/b/c", true},
        {"the parent of a path",
         [](const P& p) {
             CStringExt s = p("C:\\x\\y\\");
             return GetParentDir(s) ? s : CStringExt("none");
         },
         "C:\\x"},
    };
    // The parent separator ends the parent's name: in C:\x\y it is at 4. The one at 2 belongs to
    // the drive root and does not count, hence -1 for C:\x. CheckPath answers 0 for a good path, 1
    // for a malformed one and 2 for an element too long for the volume, here 300 characters
    // against the usual limit of 255.
    const CNumberCase numbers[] = {
        {"parent separator of a drive root", [](const P& p) { return FindParentSeparator(p("C:\\")); }, -1},
        {"parent separator below a drive root", [](const P& p) { return FindParentSeparator(p("C:\\x")); }, -1},
        {"parent separator two deep", [](const P& p) { return FindParentSeparator(p("C:\\x\\y")); }, 4},
        {"parent separator of a server", [](const P& p) { return FindParentSeparator(p("\\\\srv")); }, -1},
        {"parent separator of a rooted name", [](const P& p) { return FindParentSeparator(p("\\x")); }, -1},
        {"leading separators of a share", [](const P& p) { return CountLeadingSeparators(p("\\\\s\\x")); }, 2},
        {"leading separators of a rooted path", [](const P& p) { return CountLeadingSeparators(p("\\x")); }, 1},
        {"check: empty", [](const P& p) { return CheckPath(p("")); }, 1},
        {"check: a folder holding <", [](const P& p) { return CheckPath(p("C:\\a<b\\c.txt")); }, 1},
        {"check: a doubled separator", [](const P& p) { return CheckPath(p("C:\\a\\\\b.txt")); }, 1},
        {"check: a colon past the drive", [](const P& p) { return CheckPath(p("ab:c\\d.txt")); }, 1},
        {"check: a good path", [](const P& p) { return CheckPath(p("C:\\ok\\c.txt")); }, 0},
        {"check: a share without its name", [](const P& p) { return CheckPath(p("\\\\srv\\f.txt")); }, 1},
        {"check: an element longer than the volume allows",
         [](const P& p) { return CheckPath(p(("\\tmp\\" + std::string(300, 'x')).c_str())); }, 2},
        {"names equal but for case and separator",
         [](const P& p) {
             // This name keeps its slash in both runs, so one of them compares two different
             // separators as equal.
             const CStringExt a("a/b");
             const CStringExt b = p("A\\B");
             return CmpNames(&a, &b);
         },
         0},
        {"a name before a longer one",
         [](const P&) {
             const CStringExt a("a");
             const CStringExt b("ab");
             return CmpNames(&a, &b);
         },
         -1},
    };
    for (char separator : {'\\', '/'}) {
        const auto path = [separator](const char* text) { return CStringExt(WithSeparator(text, separator).c_str()); };
        for (const CTextCase& c : texts) {
            const std::string expected = c.writesSlash ? c.expected : WithSeparator(c.expected, separator);
            EXPECT_STREQ(c.actual(path).Ptr(), expected.c_str()) << c.what << " with " << separator;
        }
        for (const CNumberCase& c : numbers)
            EXPECT_EQ(c.actual(path), c.expected) << c.what << " with " << separator;
    }
    EXPECT_TRUE(SysnoteTests::Raised<CInternalError>([] { Joined({"a"}, 3); }));
}

TEST(Paths, WideFunctionsKeepWhatTheCodePageLacks)
{
    setenv("PAPERLY_ANSI_CODEPAGE", "1257", 1);
    using namespace NimboObjects::UnicodeFileSystem;
    // windows-1257 has the second letter but not the first, so a trip through the code page would
    // lose a part of this path.
    const U path(u"C:\\\u4E2D\\\u017E.txt");
    U drive, folder, name, ext;
    SplitParts(path, drive, folder, name, ext);
    EXPECT_EQ(folder, u"\\\u4E2D\\");
    EXPECT_EQ(name, u"\u017E");
    EXPECT_EQ(MakePath(u"D", folder, name, u"doc"), u"D:\\\u4E2D\\\u017E.doc");
    EXPECT_EQ(ConvertSeparators(path), u"C:/\u4E2D/\u017E.txt");
    // Differs in its separators and in the case of its letters, the non-ASCII one included.
    const U upper(u"c:/\u4E2D/\u017D.TXT");
    EXPECT_EQ(CmpNames(&path, &upper), 0);
    // Counted in UTF-16 units: the drive letter, the colon, the separator and one CJK character
    // come before it.
    EXPECT_EQ(FindParentSeparator(path), 4);
    // The converted ones lose it: windows-1257 has no CJK.
    EXPECT_EQ(AddSeparatorIfNone(path), u"C:\\?\\\u017E.txt\\");
    setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
}
