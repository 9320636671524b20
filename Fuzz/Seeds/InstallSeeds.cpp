// FuzzInstallSeeds CORPUS: writes the seeds of the installer's and the
// support tool's readers that their own writers make into CORPUS/<target>/:
// packages and transforms from the package builder (descriptions of the
// engine tests and a few of their own, shrunk to 512-byte pages), compressed
// member files from the member codec and the file sets of the archive's
// fuzz program.

#include "FuzzEnvironment.h"

#include "CompressedFile.h"

#include "Installer/PackageBuilder.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string g_corpus;

std::string Target(const std::string& target, const std::string& name)
{
    fs::create_directories(g_corpus + "/" + target);
    return g_corpus + "/" + target + "/" + name;
}

std::string Written(const std::string& name, const std::string& text)
{
    const std::string path = Fuzzing::Folder() + "/input/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// A package or transform as small as SQLite writes it.
void Build(const std::string& description, const std::string& output, bool transform)
{
    const std::string error = Installer::BuildPackage(description, output, transform);
    if (!error.empty())
        Fuzzing::Finding(error.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(output.c_str(), &db) != SQLITE_OK)
        Fuzzing::Finding("a seed cannot be opened");
    // The tables it leaves empty go: a package need not carry them.
    std::vector<std::string> empty;
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, ("SELECT 1 FROM \"" + name + "\" LIMIT 1").c_str(), -1, &rows, nullptr);
        if (sqlite3_step(rows) != SQLITE_ROW)
            empty.push_back(name);
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(tables);
    for (const std::string& name : empty)
        sqlite3_exec(db, ("DROP TABLE \"" + name + "\"").c_str(), nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fuzzing::Finding("a seed cannot be shrunk");
    sqlite3_close(db);
}

void Compressed(const std::string& name, const std::string& bytes)
{
    using NimboObjects::CStringExt;
    const std::string source = Written("source", bytes);
    std::int64_t length = 0, codeSize = 0;
    if (Sysnote::CompressFile(CStringExt(source.c_str()), CStringExt(Target("SysnoteLzhuf", name).c_str()), length,
                              codeSize)
        != Sysnote::czDone)
        Fuzzing::Finding("a compressed seed cannot be written");
}

// The archive fuzz program's input: name size, name, 16-bit size, bytes.
std::string FileSet(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string set;
    for (const auto& [name, bytes] : files)
        set += char(name.size()) + name + char(bytes.size() & 0xFF) + char(bytes.size() >> 8) + bytes;
    return set;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    g_corpus = fs::absolute(argv[1]).string();
    Fuzzing::SetUpProcess();
    setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);

    Build(FUZZ_INSTALLER_DATA "/Product.txt", Target("InstallerPackage", "product.msi"), false);
    Build(Written("loop.txt", "Directory: A | B | a\nDirectory: B | A | b\nDirectory: ROOT | | .\n"),
          Target("InstallerPackage", "directory-loop.msi"), false);
    Build(Written("conditions.txt",
                  "Property: ProductCode | {7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}\n"
                  "Property: INSTALLLEVEL | 3\n"
                  "Directory: TARGETDIR | | SourceDir\n"
                  "Directory: INSTALLDIR | TARGETDIR | Quorvel\n"
                  "Feature: Main | | Main | | 1 | 1 | INSTALLDIR | 0\n"
                  "Component: Program | {11111111-2222-3333-4444-555555555555} | INSTALLDIR | 0 | "
                  "VersionNT >= 501 AND NOT Installed | ProgramFile\n"
                  "FeatureComponents: Main | Program\n"
                  "File: ProgramFile | Program | Paperly | 10 | 6.5.0.145 | | 0 | 1\n"
                  "CustomAction: SetFolder | 51 | INSTALLDIR | [ProgramFilesFolder][ProductName]\\[1]\n"
                  "InstallExecuteSequence: SetFolder | (&Main = 3) OR ($Program = 3 AND ~ProductName >< \"pap\") | 10\n"
                  "InstallExecuteSequence: CostFinalize | | 20\n"
                  "Registry: Key | 2 | Software\\Quorvel\\[ProductName] | Folder | [INSTALLDIR] | Program\n"),
          Target("InstallerPackage", "conditions.msi"), false);

    Build(FUZZ_INSTALLER_DATA "/Lithuanian.txt", Target("InstallerTransform", "lithuanian.mst"), true);
    Build(Written("deletions.txt", "Directory: BINDIR | INSTALLDIR | programs\n"
                                   "Feature: Main | Complete | Main program | | 1 | 3 | INSTALLDIR | 0\n"
                                   "Delete FeatureComponents: a'b | Notes\n"
                                   "Delete File: NotesFile\n"
                                   "Delete Upgrade: {0D6C2747-5E1F-4A8E-B3C9-7B26E1A041D5} | 6.0.0 | 6.5.0 | | 0\n"),
          Target("InstallerTransform", "deletions.mst"), true);

    Compressed("text.cmp", "[Startup]\r\nProduct=Paperly\r\nPassword=secret\r\n" + std::string(200, 'a') + "abcabcabc\r\n");
    Compressed("binary.cmp", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) + std::string(64, '\xFF'));
    Compressed("empty.cmp", "");

    std::ofstream(Target("SysnoteArchive", "two-files"), std::ios::binary)
        << FileSet({{"MARLSETUP.LOG", "Setup started\r\nPassword=secret\r\nSetup ended\r\n"},
                    {"sysnote.inf", std::string("[Files]\r\nA=1\0\x01\x02", 17)}});
    std::ofstream(Target("SysnoteArchive", "same-name-twice"), std::ios::binary)
        << FileSet({{"a.txt", "first"}, {"a.txt", "second"}, {"b", ""}});
    return 0;
}
