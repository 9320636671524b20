// Path text: Windows-shaped paths keep their behaviour as text, Linux paths
// get "/" separators, and "\" counts as a separator everywhere.

#include "FileSystem.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

namespace NObj::FileSystem {
namespace {

using Testing::Text;

struct CMergeCase {
    const char* title;
    const char16_t* base;
    const char16_t* path;
    const char16_t* expected;
};

class MergePathCases : public ::testing::TestWithParam<CMergeCase> {};

TEST_P(MergePathCases, Gives)
{
    const CMergeCase& c = GetParam();
    EXPECT_EQ(Text(MergePath(c.base, c.path)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MergePathCases,
    ::testing::Values(CMergeCase{"DriveRelative", u"C:\\a", u"b", u"C:\\a\\b"},
                      CMergeCase{"DriveRooted", u"C:\\a", u"\\b", u"C:\\b"},
                      CMergeCase{"OtherDrive", u"C:\\a", u"D:x", u"D:x"},
                      CMergeCase{"ShareRooted", u"\\\\s\\sh\\a", u"\\b", u"\\\\s\\sh\\b"},
                      CMergeCase{"ShareKept", u"/home/u", u"\\\\s\\sh\\x", u"\\\\s\\sh\\x"},
                      CMergeCase{"LinuxRelative", u"/home/u", u"x", u"/home/u/x"},
                      CMergeCase{"LinuxBaseWithSeparator", u"/home/u/", u"x", u"/home/u/x"},
                      CMergeCase{"LinuxAbsolute", u"/home/u", u"/etc/x", u"/etc/x"},
                      CMergeCase{"BackslashRooted", u"/home/u", u"\\etc\\x", u"\\etc\\x"},
                      CMergeCase{"BackslashRelative", u"/home/u", u"forms\\a.ptd", u"/home/u/forms\\a.ptd"},
                      CMergeCase{"EmptyBase", u"", u"x", u"x"}),
    [](const auto& info) { return std::string(info.param.title); });

struct CTextCase {
    const char* title;
    CUnicodeString (*function)(const CUnicodeString&);
    const char16_t* path;
    const char16_t* expected;
};

class PathTextCases : public ::testing::TestWithParam<CTextCase> {};

TEST_P(PathTextCases, Gives)
{
    const CTextCase& c = GetParam();
    EXPECT_EQ(Text(c.function(c.path)), c.expected);
}

CUnicodeString MergeIntoA(const CUnicodeString& file)
{
    return Merge(u"C:\\a", file);
}

CUnicodeString MergeIntoNothing(const CUnicodeString& file)
{
    return Merge(u"", file);
}

CUnicodeString MergeIntoHome(const CUnicodeString& file)
{
    return Merge(u" /home/u ", file);
}

CUnicodeString Normalized(const CUnicodeString& path)
{
    CUnicodeString p = path;
    NormalizePath(p);
    return p;
}

CUnicodeString Unified(const CUnicodeString& path)
{
    CUnicodeString p = path;
    UnifySeparators(p);
    return p;
}

CUnicodeString WithPdf(const CUnicodeString& path)
{
    CUnicodeString p = path;
    ReplaceExt(p, u".pdf");
    return p;
}

CUnicodeString WithTxtIfNone(const CUnicodeString& path)
{
    CUnicodeString p = path;
    AddExtIfNone(p, u"txt");
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTextCases,
    ::testing::Values(
        CTextCase{"MergeDropsTheFilesFolder", MergeIntoA, u"x\\y.txt", u"C:\\a\\y.txt"},
        CTextCase{"MergeIntoEmptyFolder", MergeIntoNothing, u"y.txt", u"y.txt"},
        CTextCase{"MergeTrimsAndAddsSlash", MergeIntoHome, u"C:\\forms\\y.txt", u"/home/u/y.txt"},
        CTextCase{"NormalizeDrive", Normalized, u"C:", u"C:\\"},
        CTextCase{"NormalizeDriveRootStays", Normalized, u"C:\\", u"C:\\"},
        CTextCase{"NormalizeTrailing", Normalized, u"C:\\a\\", u"C:\\a"},
        CTextCase{"NormalizeLinux", Normalized, u"/home/u/", u"/home/u"},
        CTextCase{"NormalizeRootStays", Normalized, u"/", u"/"},
        CTextCase{"RootOfDrive", GetRoot, u"C:\\a\\b", u"C:\\"},
        CTextCase{"RootOfShare", GetRoot, u"\\\\s\\sh\\a", u"\\\\s\\sh\\"},
        CTextCase{"RootOfShareWithoutSeparator", GetRoot, u"\\\\s\\sh", u"\\\\s\\sh\\"},
        CTextCase{"RootOfLinux", GetRoot, u"/home/u", u"/"},
        CTextCase{"DriveOf", GetDrive, u"C:\\a\\b.txt", u"C:"},
        CTextCase{"FolderOf", GetPath, u"C:\\a\\b.txt", u"\\a\\"},
        CTextCase{"FolderOfMixed", GetPath, u"/home/u\\forms\\b.txt", u"/home/u\\forms\\"},
        CTextCase{"NameOfBackslashPath", GetName, u"dir\\sub\\x.tar.gz", u"x.tar"},
        CTextCase{"ExtOf", GetExt, u"/a.b/c", u""},
        CTextCase{"DrivePathOf", GetDrivePath, u"C:\\a\\b.txt", u"C:\\a\\"},
        CTextCase{"NameExtOf", GetNameExt, u"/home/u/x.txt", u"x.txt"},
        CTextCase{"SeparatorForEmpty", AddSeparatorIfNone, u"", u"/"},
        CTextCase{"SeparatorKeepsStyle", AddSeparatorIfNone, u"C:\\a", u"C:\\a\\"},
        CTextCase{"SeparatorLinux", AddSeparatorIfNone, u"abc", u"abc/"},
        CTextCase{"Unify", Unified, u"a\\b/c\\", u"a/b/c/"},
        CTextCase{"ReplaceExt", WithPdf, u"/home/u/scan.tif", u"/home/u/scan.pdf"},
        CTextCase{"AddExtWhenNone", WithTxtIfNone, u"/home/u/log", u"/home/u/log.txt"},
        CTextCase{"AddExtKeepsOne", WithTxtIfNone, u"/home/u/log.csv", u"/home/u/log.csv"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Paths, JoinKeepsExactlyOneSeparator)
{
    EXPECT_EQ(Text(JoinPath(u"/a/", u"/b")), u"/a/b");
    EXPECT_EQ(Text(JoinPath(u"/a", u"b")), u"/a/b");
    EXPECT_EQ(Text(JoinPath(u"C:\\a", u"b")), u"C:\\a\\b");
    EXPECT_EQ(Text(JoinPath(u"", u"b")), u"b");
}

TEST(Paths, LastSeparatorOfTheRootDoesNotCount)
{
    EXPECT_EQ(FindLastSeparator(u"/a"), -1);
    EXPECT_EQ(FindLastSeparator(u"C:\\a"), -1);
    EXPECT_EQ(FindLastSeparator(u"\\\\"), -1);
    EXPECT_EQ(FindLastSeparator(u"/a/b"), 2);
    EXPECT_EQ(FindLastSeparator(u"C:\\a\\b"), 4);
    EXPECT_EQ(FindLastSeparator(u"abc"), -1);
}

TEST(Paths, NamesCompareWithoutCaseAndTrailingSeparators)
{
    const CUnicodeString a(u"a\\b\\"), b(u"A/B"), c(u"a/c");
    EXPECT_EQ(CmpNames(&a, &b), 0);
    EXPECT_LT(CmpNames(&a, &c), 0);
    EXPECT_GT(CmpNames(&c, &a), 0);
}

TEST(Paths, UNCRoots)
{
    EXPECT_TRUE(IsUNCRootPath(u"\\\\server\\share"));
    EXPECT_TRUE(IsUNCRootPath(u"\\\\server\\share\\"));
    EXPECT_FALSE(IsUNCRootPath(u"\\\\server\\share\\x"));
    EXPECT_FALSE(IsUNCRootPath(u"\\\\server"));
    EXPECT_FALSE(IsUNCRootPath(u"/home/u"));
}

TEST(Paths, LeadingSeparatorsCountUpToTwo)
{
    const struct {
        const char16_t* path;
        int expected;
    } cases[] = {
        {u"\\\\s\\x", 2}, {u"//s/x", 2}, {u"\\/s", 2}, {u"///x", 2}, {u"\\x", 1}, {u"/", 1}, {u"x/y", 0}, {u"C:\\", 0}, {u"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountLeadingSeparators(c.path), c.expected) << (&c - cases);
}

TEST(Paths, ElementsSplitAndJoinWithTheirPrefix)
{
    CArray<CUnicodeString> elements;
    EXPECT_EQ(SplitPathElements(u"\\\\s\\sh\\a", elements), 2);
    ASSERT_EQ(elements.Size(), 3);
    EXPECT_EQ(Text(elements[2]), u"a");
    EXPECT_EQ(Text(JoinPathElements(elements, 2)), u"//s/sh/a");
    EXPECT_EQ(SplitPathElements(u"/a//b/", elements), 1);
    EXPECT_EQ(Text(JoinPathElements(elements, 1)), u"/a/b");
    EXPECT_EQ(Text(JoinPathElements(elements, 0)), u"a/b");
    auto bad = Testing::Caught<CInternalError>([&] { JoinPathElements(elements, 3); });
    EXPECT_NE(bad, nullptr);
}

TEST(Paths, FullPathsResolveDotsAndTakeSlashes)
{
    struct {
        const char16_t* path;
        const char16_t* expected;
    } cases[] = {
        {u" /a/./b/../c ", u"/a/c"},
        {u"\\a\\b\\", u"/a/b/"},
        {u"/../x", u"/x"},
        {u"C:\\a\\..\\b", u"C:\\a\\..\\b"}, // drive paths stay text
        {u"", u""},
    };
    for (const auto& c : cases) {
        CUnicodeString p = c.path;
        MakeFullPath(p);
        EXPECT_EQ(Text(p), c.expected);
    }
    CUnicodeString relative = u"x";
    MakeFullPath(relative);
    EXPECT_EQ(relative[0], u'/');
    EXPECT_EQ(Text(GetNameExt(relative)), u"x");
}

TEST(Paths, EightBitFormsMatchTheWideOnes)
{
    EXPECT_STREQ(Merge(CString("C:\\a"), CString("b.txt")).Ptr(), "C:\\a\\b.txt");
    EXPECT_STREQ(MergePath(CString("/home/u"), CString("x")).Ptr(), "/home/u/x");
    EXPECT_STREQ(GetName(CString("/a/b.txt")).Ptr(), "b");
    CString p("/a/b.txt");
    ReplaceExt(p, CString(".c"));
    EXPECT_STREQ(p.Ptr(), "/a/b.c");
}

TEST(Paths, ProgramFolderEndsWithASeparator)
{
    const CUnicodeString dir = GetEXEDir();
    ASSERT_FALSE(dir.IsEmpty());
    EXPECT_EQ(dir[dir.Length() - 1], u'/');
    EXPECT_TRUE(AccessDir(dir));
    EXPECT_EQ(Text(GetDrivePath(GetProgramFileName())), Text(dir));
}

TEST(Paths, UnmappedSpecialFolderIsAnInternalError)
{
    EXPECT_NE(Testing::Caught<CInternalError>([] { GetSpecialFolder(sfUnmapped); }), nullptr);
}

} // namespace
} // namespace NObj::FileSystem
