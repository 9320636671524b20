// Packages and transforms from descriptions, and the errors that name the line.
#include "InstallerFixture.h"

#include <cstdio>
#include <sys/wait.h>

namespace Installer {

namespace {

using CPackageBuilderTest = CInstallerTest;

// Builds packages and transforms from text descriptions, then reads them back through the database
// calls to check what was written. One path calls BuildPackage in process, often through the
// fixture's Built, and queries the result with Rows; the other starts the command-line tool
// through RunTool and looks at its exit status and output. Transforms are checked both as
// databases of their own and as applied to an opened installation. Rows closes the view and the
// records it fetches, while database and installation handles are closed by the test or handed to
// Kept, which closes them in TearDown.
std::vector<std::vector<std::u16string>> Rows(Handle database, std::u16string_view query)
{
    std::vector<std::vector<std::u16string>> rows;
    Handle view = 0, record = 0;
    EXPECT_EQ(DatabaseOpenView(database, query, &view), Success);
    EXPECT_EQ(ViewExecute(view, 0), Success);
    while (ViewFetch(view, &record) == Success) {
        std::vector<std::u16string> row;
        for (std::uint32_t field = 1; field <= RecordGetFieldCount(record); ++field) {
            std::u16string text(128, u'\0');
            std::uint32_t size = 128;
            RecordGetString(record, field, text.data(), &size);
            row.push_back(text.substr(0, size));
        }
        rows.push_back(row);
        CloseHandle(record);
    }
    CloseHandle(view);
    return rows;
}

// The tool's exit status and what it wrote.
int RunTool(const std::string& arguments, std::string& output)
{
    // Standard error is merged into the pipe, so error messages can be compared along with normal
    // output.
    FILE* pipe = popen((std::string(PKGBUILD) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    // Output is appended, so a caller that reuses the string must clear it before comparing the
    // whole text.
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, count);
    int status = pclose(pipe);
    // An exit status exists only after a normal exit; a tool ended by a signal gives -1, the same
    // as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CPackageBuilderTest, ADescriptionComesBackRowForRow)
{
    Handle database = 0;
    ASSERT_EQ(OpenDatabase(Built("Product.txt"), &database), Success);
    Kept(database);
    // Rows are compared in order, without sorting. The last value holds a pipe and a line break,
    // which in a description separate values and rows, so it shows that both survive inside a
    // value.
    EXPECT_EQ(Rows(database, u"SELECT Property, Value FROM Property"),
              (std::vector<std::vector<std::u16string>>{{u"ProductCode", u"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}"},
                                                        {u"ProductName", u"Paperly"},
                                                        {u"ProductVersion", u"6.5.145"},
                                                        {u"ProductLanguage", u"1033"},
                                                        {u"MT_Welcome", u"Welcome to Paperly"},
                                                        {u"MT_Pipe", u"a | b \\ c\nnext line"}}));
    // The pipe in ".|Docs" belongs to the stored DefaultDir value and must not split it into two
    // columns.
    EXPECT_EQ(Rows(database, u"SELECT Directory, DefaultDir FROM Directory WHERE Directory_Parent = 'INSTALLDIR'"),
              (std::vector<std::vector<std::u16string>>{{u"BINDIR", u"bin"}, {u"DOCDIR", u".|Docs"}}));
    // Remove is empty in this row and reads back as an empty string, next to a number that reads
    // back as text.
    EXPECT_EQ(Rows(database, u"SELECT Attributes, Remove FROM Upgrade WHERE ActionProperty = 'UP_REDBROOK'"),
              (std::vector<std::vector<std::u16string>>{{u"256", u""}}));
}

TEST_F(CPackageBuilderTest, ATransformReplacesAddsAndRemoves)
{
    Handle transform = 0;
    ASSERT_EQ(OpenDatabase(Built("Lithuanian.txt", true), &transform), Success);
    Kept(transform);
    // The transform opens as a database in its own right, so its replacement row can be read
    // before it is applied to anything.
    EXPECT_EQ(Rows(transform, u"SELECT Property, Value FROM Property WHERE Property = 'MT_Welcome'"),
              (std::vector<std::vector<std::u16string>>{{u"MT_Welcome", u"Sveiki, tai Paperly"}}));

    Handle install = Installation({Built("Lithuanian.txt", true)});
    // The active database is the installation's view with the transform applied, not the package
    // file as built.
    Handle database = Kept(GetActiveDatabase(install));
    auto rows = Rows(database, u"SELECT Property FROM Property");
    std::vector<std::u16string> names;
    for (auto& row : rows)
        names.push_back(row[0]);
    // Compared with Product.txt, MT_Pipe is gone, MT_Added comes last, and MT_Welcome stays fifth.
    // TARGETDIR, which the fixture passes when opening, does not show up as a row of the table.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"ProductCode", u"ProductName", u"ProductVersion", u"ProductLanguage",
                                                  u"MT_Welcome", u"MT_Added"}))
        << "a replaced row keeps its place";
}

TEST_F(CPackageBuilderTest, ABadLineIsNamedAndTheOldPackageStays)
{
    struct CCase {
        const char* line;
        const char* says;
        // Most cases build a package; the case with too few key values sets this, because deleting
        // rows is refused outright in a package.
        bool transform = false;
    } cases[] = {
        {"Propery: A | 1", "there is no table \"Propery\""},
        {"Property A 1", "expected \"Table: value | value ...\""},
        {"Property: A | 1 | 2", "has 2 columns, the row 3 values"},
        {"Feature: F | | T | | 1 | high | | 0", "\"high\" is not a whole number"},
        {"Property: ProductName | again", "already there"},
        {"Binary: Icon | icon.png", "is \"@file\""},
        {"Binary: Icon | @missing.png", "cannot be read"},
        {"Delete Property: ProductName", "only a transform deletes rows"},
        {"Delete Upgrade: {0D6C2747-5E1F-4A8E-B3C9-7B26E1A041D5}", "is named by 5 key values", true},
        {"Folder: nowhere | INSTALLDIR | Main", "is not there"},
        {"Upgrade: {0D6C2747-5E1F-4A8E-B3C9-7B26E1A041D5} | | | | | | UP", "needs a number"},
    };
    std::string output = (m_temp / "kept.msi").string();
    for (const CCase& each : cases) {
        // The good package is built anew for each case, in the same mode as the bad one, so the
        // row checked below must come from this build.
        ASSERT_EQ(BuildPackage(Written("good.txt", "Property: ProductName | Kept\n"), output, each.transform), "");
        // The faulty line is always the third: a comment and a valid row come before it, so
        // comments must count as lines. The ProductName row also gives the "already there" case
        // its duplicate key.
        std::string description = Written("bad.txt", "# first\nProperty: ProductName | Paperly\n" + std::string(each.line) + "\n");
        std::string error = BuildPackage(description, output, each.transform);
        EXPECT_NE(error.find(description + ":3: "), std::string::npos) << error;
        EXPECT_NE(error.find(each.says), std::string::npos) << error;
        Handle database = 0;
        ASSERT_EQ(OpenDatabase(output, &database), Success);
        // The failed build wrote to the same output path, yet the package there must still open
        // and hold its single old row.
        EXPECT_EQ(Rows(database, u"SELECT Value FROM Property"), (std::vector<std::vector<std::u16string>>{{u"Kept"}}));
        // Closed here rather than kept, because the next round builds over the same file.
        CloseHandle(database);
    }
    std::vector<std::string> left;
    // Only names with a leading dot directly in the temporary folder are looked for; the outputs
    // are written to that same folder. A builder that named its temporary files differently would
    // slip past this check.
    for (const auto& entry : std::filesystem::directory_iterator(m_temp))
        if (entry.path().filename().string().starts_with("."))
            left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no temporary file stays";
}

TEST_F(CPackageBuilderTest, AFolderBecomesFilesAndComponents)
{
    std::filesystem::create_directories(m_temp / "stage/bin");
    std::ofstream(m_temp / "stage/bin/Paperly") << "program";
    std::ofstream(m_temp / "stage/README") << "notes!";
    // "stage" is a relative path, and the folder lies next to the description file. The Directory
    // and Feature rows come before the Folder line that refers to them.
    std::string description = Written("folder.txt",
                                      "Directory: TARGETDIR | | SourceDir\nDirectory: INSTALLDIR | TARGETDIR | Quorvel\n"
                                      "Feature: Main | | Main | | 1 | 1 | INSTALLDIR | 0\nFolder: stage | INSTALLDIR | Main\n");
    std::string first = (m_temp / "first.msi").string(), second = (m_temp / "second.msi").string();
    ASSERT_EQ(BuildPackage(description, first, false), "");
    // The same description goes to a second output, so that anything random or taken from the
    // output's name would show as a difference.
    ASSERT_EQ(BuildPackage(description, second, false), "");
    Handle one = 0, two = 0;
    ASSERT_EQ(OpenDatabase(first, &one), Success);
    ASSERT_EQ(OpenDatabase(second, &two), Success);
    Kept(one);
    Kept(two);
    using Table = std::vector<std::vector<std::u16string>>;
    // A subfolder's key is its parent's key, an underscore and its own name: INSTALLDIR and bin
    // give INSTALLDIR_bin.
    EXPECT_EQ(Rows(one, u"SELECT Directory, Directory_Parent, DefaultDir FROM Directory WHERE Directory_Parent = 'INSTALLDIR'"),
              (Table{{u"INSTALLDIR_bin", u"INSTALLDIR", u"bin"}}));
    // Sizes are the byte counts written above, 6 for "notes!" and 7 for "program". Sequence
    // numbers start at 1 and run on across folders.
    EXPECT_EQ(Rows(one, u"SELECT File, FileName, FileSize, Sequence FROM File"),
              (Table{{u"INSTALLDIR_README", u"README", u"6", u"1"}, {u"INSTALLDIR_bin_Paperly", u"Paperly", u"7", u"2"}}));
    Table components = Rows(one, u"SELECT Component, Directory_, KeyPath, ComponentId FROM Component");
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[1][1], u"INSTALLDIR_bin");
    EXPECT_EQ(components[1][2], u"INSTALLDIR_bin_Paperly");
    // A component code is a GUID in braces: 32 digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(components[1][3].size(), 38u);
    EXPECT_NE(components[0][3], components[1][3]);
    // Windows Installer tracks installed components by these codes, so a code that changed with
    // each build would make an unchanged file look like a new component.
    EXPECT_EQ(Rows(two, u"SELECT Component, Directory_, KeyPath, ComponentId FROM Component"), components)
        << "a rebuild keeps the component codes";
    EXPECT_EQ(Rows(one, u"SELECT Feature_ FROM FeatureComponents WHERE Component_ = 'INSTALLDIR_README'"),
              (Table{{u"Main"}}));

    Handle install = 0;
    // Opened directly, because the fixture's Installation always uses Product.txt and its own
    // TARGETDIR.
    ASSERT_EQ(OpenInstallation(first, {}, {{u"TARGETDIR", u"/opt"}}, &install), Success);
    Kept(install);
    std::u16string path(64, u'\0');
    std::uint32_t size = 64;
    ASSERT_EQ(GetTargetPath(install, u"INSTALLDIR_bin", path.data(), &size), Success);
    // The path is joined from the directory rows: /opt from TARGETDIR, then Quorvel, then bin,
    // with a closing slash.
    EXPECT_EQ(path.substr(0, size), u"/opt/Quorvel/bin/");
}

TEST_F(CPackageBuilderTest, TheToolBuildsAndReportsErrors)
{
    std::string output;
    std::string package = (m_temp / "tool.msi").string();
    EXPECT_EQ(RunTool(std::string(TEST_DATA_DIR) + "/Product.txt " + package, output), 0) << output;
    EXPECT_EQ(RunTool("--transform " + std::string(TEST_DATA_DIR) + "/Lithuanian.txt " + (m_temp / "lt.mst").string(), output),
              0)
        << output;
    Handle install = 0;
    ASSERT_EQ(OpenInstallation(package, {(m_temp / "lt.mst").string()}, {}, &install), Success);
    Kept(install);
    // Product.txt alone gives 1033, so this value shows that the transform built by the tool was
    // applied.
    EXPECT_EQ(Property(install, u"ProductLanguage"), u"1063");

    std::string bad = Written("bad.txt", "Property: A | 1\n\nFeature: F | | T | | x\n");
    output.clear();
    // Status 1 means that the description could not be built; wrong arguments give 2, as checked
    // at the end.
    EXPECT_EQ(RunTool(bad + " " + (m_temp / "bad.msi").string(), output), 1);
    EXPECT_EQ(output, bad + ":3: \"x\" is not a whole number\n");
    // With no earlier package at that path, a failed build must leave nothing there.
    EXPECT_FALSE(std::filesystem::exists(m_temp / "bad.msi"));
    output.clear();
    EXPECT_EQ(RunTool("only-one-argument", output), 2);
}

} // namespace

} // namespace Installer
