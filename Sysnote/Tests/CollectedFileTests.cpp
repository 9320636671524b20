#include "Helpers.h"

#include "CollectedFile.h"

#include "FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace Sysnote;
using NimboObjects::CInternalError;
using SysnoteTests::CTempFolder;
using SysnoteTests::Put;
using SysnoteTests::Raised;
using SysnoteTests::S;

namespace FileSystem = NimboObjects::FileSystem;

TEST(CollectedFile, SearchOrder)
{
    CTempFolder folder;
    const std::string windows = folder / "Windows";
    const std::string given = folder / "given";
    mkdir(windows.c_str(), 0700);
    mkdir(given.c_str(), 0700);
    setenv("PAPERLY_WINDOWS_DIR", windows.c_str(), 1);
    const std::string program(FileSystem::RemoveTrailingSeparator(FileSystem::GetProgramDir()).Ptr());
    const std::string name = "collected-" + std::to_string(getpid()) + ".ini";
    Put(windows + "/" + name, "w");
    Put(program + "/" + name, "p");
    Put(given + "/" + name, "g");

    struct {
        const char* what;
        std::string folder;
        bool program, windows, root;
        std::string found; // empty: not found
    } const cases[] = {
        {"nothing asked", "", false, false, false, ""},
        {"the folder first", given, true, true, true, given},
        {"the Windows folder before the program's", "", true, true, false, windows},
        {"the program folder", "", true, false, false, program},
        {"a folder without it, then the Windows folder", folder / "none", false, true, false, windows},
        {"the root", "", false, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCollectedFile entry(S(""), S(name), S(c.folder), c.program, c.windows, c.root);
        EXPECT_EQ(entry.IsFound(), !c.found.empty());
        if (c.found.empty())
            EXPECT_TRUE(Raised<CInternalError>([&] { entry.GetFoundPath(); }));
        else
            EXPECT_STREQ(entry.GetFoundPath().Ptr(), (c.found + "/" + name).c_str());
    }
    // "C:\" is the root here.
    CCollectedFile root(S(""), S("etc"), S(""), false, false, true);
    ASSERT_TRUE(root.IsFound());
    EXPECT_STREQ(root.GetFoundPath().Ptr(), "/etc");
    unlink((program + "/" + name).c_str());
    unsetenv("PAPERLY_WINDOWS_DIR");
}

TEST(CollectedFile, AnOwnedTemporaryFileGoesWithTheEntry)
{
    CTempFolder folder;
    const std::string report = folder / "SYSNOTE.LOG";
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found);
        Put(report, "report");
        {
            CCollectedFile entry(S(report), S(found ? "SYSNOTE.LOG" : "OTHER.LOG"), S(folder.Path().string()), false,
                                 false, false);
            EXPECT_EQ(entry.IsFound(), found);
        }
        EXPECT_NE(access(report.c_str(), F_OK), 0);
    }
    // A temporary path that cannot be removed (a folder with a file in it)
    // stays, and the end of the entry goes on.
    const std::string held = folder / "held";
    mkdir(held.c_str(), 0700);
    Put(held + "/inside", "x");
    { CCollectedFile entry(S(held), S("inside"), S(held), false, false, false); }
    EXPECT_EQ(access((held + "/inside").c_str(), F_OK), 0);
}
