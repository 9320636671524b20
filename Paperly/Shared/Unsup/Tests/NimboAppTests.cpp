#include "NimboApp.h"

#include "ShellTestSupport.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "NimboObjects.h"
#include "TestEnvironment.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;

namespace {

class NimboAppTest : public CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        Initialize();
    }
};

TEST_F(NimboAppTest, InitializeNamesTheApplicationAndItsHelpFile)
{
    CNimboApp app;
    ASSERT_TRUE(app.Initialize(u"", u"PaperlyBrisk", u"Quorvel\\Paperly\\2.5", u""));
    EXPECT_TRUE(app.IsInitialized());
    EXPECT_EQ(Text(app.GetAppName()), u"Quorvel ePaperly 2.5 v6");
    EXPECT_EQ(Text(GetAppTitle()), u"Quorvel ePaperly 2.5 v6");
    EXPECT_EQ(Text(app.GetProductName()), u"Quorvel ePaperly 2.5 v6");
    EXPECT_EQ(Text(app.GetProfileName()), u"Mfc");
    EXPECT_EQ(Text(app.GetHelpFilePath()), Text(FileSystem::GetEXEDir()) + u"PaperlyBrisk0.chm");
    // The chosen language was the stored one: nothing is written.
    EXPECT_EQ(Stored(u"Software\\Quorvel\\Paperly\\2.5\\Nimbo Objects", u"InterfaceLanguage", stUser), u"<absent>");
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(app.IsInitialized());
    EXPECT_EQ(app.ExitInstance(), -1);
}

TEST_F(NimboAppTest, InstallationValuesAndTheBuildNumber)
{
    CNimboApp app;
    EXPECT_EQ(Text(app.GetBuildNumber()), u"0");
    EXPECT_EQ(Text(app.GetUserName()), u"(unknown user)");
    EXPECT_EQ(Text(app.GetCompany()), u"(unknown company)");
    const struct {
        const char16_t* version;
        const char16_t* build;
    } cases[] = {{u"6.5.1.190", u"190"}, {u"0.0.0.0", u"0"}, {u"abc", u"abc"}};
    for (const auto& c : cases) {
        Store(kInstallationKey, u"ProductVersion", c.version, stMachine);
        EXPECT_EQ(Text(app.GetBuildNumber()), c.build) << Narrow(c.version);
    }
    Store(kInstallationKey, u"UserName", u"Ona Petraitienė", stMachine);
    EXPECT_EQ(Text(app.GetUserName()), u"Ona Petraitienė");
}

TEST_F(NimboAppTest, TheVersionComesFromTheIniFileBesideTheProgram)
{
    const std::string ini = Utf8(FileSystem::GetEXEDir()) + "Nimbo.ini";
    struct CRemove {
        std::string path;
        ~CRemove() { std::filesystem::remove(path); }
    } remove{ini};
    const struct {
        const char* content; // null: no file
        int version;
    } cases[] = {
        {nullptr, 0},
        {"[Quorvel]\nOther=3\n", 0},
        {"[Quorvel]\nVersion=12\n", 12},
        {"[Quorvel]\nVersion=x\n", 0},
        {"not an ini file\n", 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(ini);
        if (c.content)
            std::ofstream(ini) << c.content;
        CNimboApp app;
        EXPECT_EQ(app.ReadVersion(), c.version) << (c.content ? c.content : "no file");
    }
}

TEST_F(NimboAppTest, AnAboutTextOfALoneLineFeedIsUnset)
{
    CNimboApp app;
    EXPECT_EQ(Text(app.GetAboutCopyright()), u"");
    const struct {
        const char16_t* stored;
        const char16_t* shown;
    } cases[] = {{u"\n", u""}, {u"© Quorvel, 2024", u"© Quorvel, 2024"}};
    for (const auto& c : cases) {
        Store(u"Custom\\0", u"AboutCopyright", c.stored, stUserApplication);
        EXPECT_EQ(Text(app.GetAboutCopyright()), c.shown);
    }
}

// A script that tells through a named pipe that it ran.
class SystemInfoTool : public NimboAppTest {
protected:
    void SetUp() override
    {
        NimboAppTest::SetUp();
        m_fifo = Path("ran");
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        // Held open for writing too, so that waiting needs no writer yet.
        m_reader = open(m_fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(m_reader, 0);
    }
    void TearDown() override
    {
        close(m_reader);
        NimboAppTest::TearDown();
    }
    void WriteTool(const std::string& name)
    {
        std::ofstream(Path(name)) << "#!/bin/sh\necho ran > '" << m_fifo << "'\n";
        std::filesystem::permissions(Path(name), std::filesystem::perms::owner_all);
    }
    // What the tool wrote, within ten seconds.
    std::string WaitForTool() const
    {
        pollfd fd{m_reader, POLLIN, 0};
        if (poll(&fd, 1, 10000) != 1)
            return "";
        char buffer[16] = {};
        return std::string(buffer, size_t(std::max<ssize_t>(0, read(m_reader, buffer, sizeof buffer))));
    }

    std::string m_fifo;
    int m_reader = -1;
};

TEST_F(SystemInfoTool, TheConfiguredToolStartsAsOnePathNeverAsShellText)
{
    CNimboApp app;
    int owner = 0;
    for (const char* name : {"sysinfo", "tool; touch shell-was-here", "tool$(touch shell-was-here)"}) {
        WriteTool(name);
        Store(u"Shell\\Options", u"SysInfo", UPath(name), stUserApplication);
        app.RunSystemInfoTool(&owner);
        EXPECT_EQ(WaitForTool(), "ran\n") << name;
    }
    EXPECT_FALSE(std::filesystem::exists("shell-was-here"));
    EXPECT_FALSE(Exists("shell-was-here"));
}

TEST_F(SystemInfoTool, AFailedStartIsShownWithTheSystemsText)
{
    CNimboApp app;
    CRecordingHandler handler;
    CMessageHandlerSwitcher switcher(&handler, true, true);
    Store(u"Shell\\Options", u"SysInfo", UPath("missing tool"), stUserApplication);
    int owner = 0;
    app.RunSystemInfoTool(&owner);
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(handler.texts[0], u"The system information tool " + Text(UPath("missing tool")) +
                                    u" could not be started: " + Text(SystemErrorText(ENOENT)));
    EXPECT_TRUE(Caught<CInternalError>([&] { app.RunSystemInfoTool(nullptr); }));
}

// Windows: dialog 1 with its edit 2, dialog 3 with its edit 4, window 5.
class CTree : public IWindowTree {
public:
    bool IsSelfOrDescendant(TWindowHandle window, TWindowHandle ancestor) const override
    {
        for (intptr_t w = intptr_t(window); w != 0; w = parent(w))
            if (w == intptr_t(ancestor))
                return true;
        return false;
    }

private:
    static intptr_t parent(intptr_t w) { return w == 2 ? 1 : w == 4 ? 3 : 0; }
};

TWindowHandle W(intptr_t n)
{
    return reinterpret_cast<TWindowHandle>(n);
}

TEST(NimboAppFilter, EnterIsCaughtOrALineFeedInTheDialogsThatAskedForIt)
{
    const struct {
        const char* what;
        intptr_t catchWindow, firstDialog, secondDialog;
        bool lineFeed;
        int key;
        intptr_t target;
        CFilterDecision decision;
        int caught;
    } cases[] = {
        {"caught in the catch window's child", 1, 0, 0, false, 13, 2, {true}, 1},
        {"another key passes", 1, 0, 0, false, 65, 2, {false}, 0},
        {"Enter elsewhere passes", 1, 0, 0, false, 13, 5, {false}, 0},
        {"a line feed in the first dialog", 0, 1, 0, true, 13, 2, {true, W(1), 1216}, 0},
        {"the first dialog without line feeds drops it", 0, 1, 0, false, 13, 1, {true}, 0},
        {"a line feed in the second dialog", 0, 1, 3, true, 13, 4, {true, W(3), 1218}, 0},
        {"the first dialog passes while a second is open", 0, 1, 3, true, 13, 2, {false}, 0},
        {"nothing asked for", 0, 0, 0, true, 13, 2, {false}, 0},
    };
    const CTree tree;
    for (const auto& c : cases) {
        CNimboApp app;
        app.m_enterCatchWindow = W(c.catchWindow);
        app.m_firstLineFeedDialog = W(c.firstDialog);
        app.m_secondLineFeedDialog = W(c.secondDialog);
        app.m_enterAsLineFeed = c.lineFeed;
        const CFilterDecision decision = app.ProcessMessageFilter(0, {0x100, c.key, W(c.target)}, tree);
        EXPECT_EQ(decision, c.decision) << c.what;
        EXPECT_EQ(app.m_enterCaught, c.caught) << c.what;
    }
}

} // namespace
