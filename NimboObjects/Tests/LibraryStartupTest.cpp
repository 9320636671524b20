#include "LibraryMessages.h"
#include "NimboObjects.h"
#include "Reports.h"
#include "String.h"
#include "TempFile.h"
#include "TestEnvironment.h"
#include "FileSystem.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace NObj;
using namespace NObj::Testing;

namespace {

CUnicodeString ModulePath(const char* name)
{
    return CString((std::string(TEST_MODULE_DIR) + "/" + name).c_str()).CreateUnicodeString(65001);
}

int g_initialized = 0;
int g_terminated = 0;
void countInitialize() { ++g_initialized; }
void countTerminate() { ++g_terminated; }
void otherFunction() {}
void failingInitialize() { GenerateCheck(ERR_CANT_LOAD_RESOURCE); }

// Handles that stand for modules in the list; never loaded.
TModuleHandle FakeModule(int n)
{
    static char modules[8];
    return &modules[n];
}

TEST(LibraryStartup, AModuleIsListedOnce)
{
    const int before = RegisteredModuleCount();
    RegisterModule(FakeModule(0), countInitialize, countTerminate);
    RegisterModule(FakeModule(0), countInitialize, countTerminate);
    EXPECT_EQ(RegisteredModuleCount(), before + 1);
    EXPECT_TRUE(Caught<CInternalError>([] { RegisterModule(FakeModule(0), otherFunction, countTerminate); }));
    EXPECT_EQ(RegisteredModuleCount(), before + 1);
    UnregisterModule(FakeModule(0));
    EXPECT_EQ(RegisteredModuleCount(), before);
    EXPECT_TRUE(Caught<CInternalError>([] { UnregisterModule(FakeModule(0)); }));
}

TEST(LibraryStartup, TheLibraryAndItsModulesRegisterThemselves)
{
    const int before = RegisteredModuleCount();
    EXPECT_GE(before, 1); // the library itself
    TModuleHandle module = LoadModule(ModulePath("TestVersionModule.so"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(RegisteredModuleCount(), before + 1);
    EXPECT_NE(dlsym(module, "__NimboObjUsed"), nullptr);
    dlclose(module);
    EXPECT_EQ(RegisteredModuleCount(), before);
}

TEST(LibraryStartup, AModuleWhoseStaticConstructionFailsDoesNotLoad)
{
    CRecordingHandler handler;
    CMessageHandlerSwitcher switcher(&handler, true, true);
    const int before = RegisteredModuleCount();
    auto e = Caught<CCheckException>([] { LoadModule(ModulePath("TestFailingModule.so")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_CANT_LOAD_DLL);
    ASSERT_EQ(handler.texts.size(), 1u); // the report was shown, not thrown
    EXPECT_NE(handler.texts[0].find(u"faulty constant"), std::u16string::npos);
    EXPECT_EQ(handler.flags[0], 0x1010);
    EXPECT_EQ(RegisteredModuleCount(), before);
    EXPECT_FALSE(GetErrorFlag()); // the module's, not the caller's
}

TEST(LibraryStartup, AMissingModuleIsACheck)
{
    auto e = Caught<CCheckException>([] { LoadModule(u"NoSuchModule.dll"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(Text(e->Param(0)), u"NoSuchModule.dll");
}

TEST(LibraryStartup, BooleanSettingTexts)
{
    const struct {
        const char16_t* text;
        bool fallback, expected;
    } cases[] = {
        {u"on", false, true}, {u"YES", false, true}, {u"1", false, true},  {u"True", false, true},
        {u"no", true, false}, {u"off", true, false}, {u"2", true, false},  {u"", true, true},
        {u"", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSettingBool(CUnicodeString(c.text), c.fallback), c.expected) << Narrow(c.text);
}

TEST(LibraryStartup, WindowsVersionIsTheNTLineUnlessTestsNameAnother)
{
    const struct {
        const char* setting; // null: unset
        bool nt;
        unsigned major, minor, servicePack;
        bool is2000, isXP;
    } cases[] = {
        {nullptr, true, 10, 0, 0, true, true},
        {"nt 5.1.2", true, 5, 1, 2, true, true},
        {"nt 5.0", true, 5, 0, 0, true, false},
        {"NT 4.0.6", true, 4, 0, 6, false, false},
        {"9x 4.10", false, 4, 10, 0, false, false},
        {"9x 4.90.1", false, 4, 90, 1, false, false},
        {"os2 4.0", true, 10, 0, 0, true, true},
        {"nt 5", true, 10, 0, 0, true, true},
        {"nt 5.1 junk", true, 10, 0, 0, true, true},
        {"", true, 10, 0, 0, true, true},
    };
    for (const auto& c : cases) {
        if (c.setting)
            setenv("PAPERLY_WINDOWS_VERSION", c.setting, 1);
        else
            unsetenv("PAPERLY_WINDOWS_VERSION");
        const CWindowsVersion v = GetWindowsVersion();
        const std::string name = c.setting ? c.setting : "(unset)";
        EXPECT_EQ(v.nt, c.nt) << name;
        EXPECT_EQ(v.major, c.major) << name;
        EXPECT_EQ(v.minor, c.minor) << name;
        EXPECT_EQ(v.servicePack, c.servicePack) << name;
        EXPECT_EQ(IsWindowsNT(), c.nt) << name;
        EXPECT_EQ(IsWindows9x(), !c.nt) << name;
        EXPECT_EQ(IsWindows95(), !c.nt) << name;
        EXPECT_EQ(IsWindows2000(), c.is2000) << name;
        EXPECT_EQ(IsWindowsXP(), c.isXP) << name;
    }
    unsetenv("PAPERLY_WINDOWS_VERSION");
}

TEST(VersionInfo, ReadsAModuleFileNotLoadedYet)
{
    const CVersionInfo info(ModulePath("TestVersionModule.so"));
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_EQ(info.Language(), 0x0409);
    EXPECT_EQ(info.CodePage(), 1200);
    EXPECT_EQ(Text(info.GetValue(u"FileDescription")), u"Test module");
    EXPECT_EQ(Text(info.GetValue(u"fileversion")), u"1.2.3.4");
    EXPECT_EQ(Text(info.GetValue(u"MessageHandler")), u"");
}

TEST(VersionInfo, ModulesWithoutABlockReadAsEmpty)
{
    for (const char* name : {"TestPlainModule.so", "TestFailingModule.so", "NoSuchModule.so"}) {
        CRecordingHandler handler;
        CMessageHandlerSwitcher switcher(&handler, true, true);
        const CVersionInfo info(ModulePath(name));
        EXPECT_FALSE(info.IsLoaded()) << name;
        EXPECT_EQ(Text(info.GetValue(u"FileDescription")), u"") << name;
    }
}

TEST(VersionInfo, TheProgramsOwnBlock)
{
    EXPECT_EQ(Text(CVersionInfo(ProgramModule()).GetValue(u"MessageHandler")), u"MessageBox");
    EXPECT_EQ(Text(CVersionInfo(FileSystem::GetProgramFileName()).GetValue(u"FileDescription")), u"Foundation library tests");
    // The library's dependencies' blocks are not the library's.
    EXPECT_FALSE(CVersionInfo(LibraryModule()).IsLoaded());
}

// Initialisation

class Initialization : public ::testing::Test {
protected:
    void SetUp() override { ClearRegistry(); }
    void TearDown() override
    {
        while (GetLibraryState() == lsInitialized)
            Clean();
    }
    static void StoreLibrarySetting(ERoot root, const char16_t* name, const char16_t* text)
    {
        CRegistryKey key(false);
        key.Open(root, u"Software\\Quorvel\\Nimbo Objects");
        ASSERT_TRUE(key.SetStringValue(name, CUnicodeString(text)));
    }
};

TEST_F(Initialization, IsCounted)
{
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    EXPECT_TRUE(IsLibraryInitialized());
    EXPECT_TRUE(Initialize(nullptr, nullptr));
    Clean();
    EXPECT_EQ(GetLibraryState(), lsInitialized);
    Clean();
    EXPECT_EQ(GetLibraryState(), lsCleaned);
    EXPECT_FALSE(IsLibraryInitialized());
    // A new start after the clean-up.
    EXPECT_TRUE(Initialize(nullptr, nullptr));
    Clean();
}

TEST_F(Initialization, DefaultsWithoutTheSettingsKey)
{
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    const CMemorySwitches memory = GetMemorySwitches();
    EXPECT_TRUE(memory.heapSwitching);
    EXPECT_FALSE(memory.breakOnMemoryException);
    EXPECT_FALSE(memory.traceSystemMemoryBlocks);
    EXPECT_EQ(memory.systemMemoryBlockOffset, 0x68C);
    EXPECT_EQ(Text(GetUserAppKey()), u"Software\\Quorvel\\NimboObjTests");
    EXPECT_EQ(Text(GetMachineAppKey()), u"Software\\Quorvel\\NimboObjTests");
}

TEST_F(Initialization, ReadsTheLibrarySettings)
{
    StoreLibrarySetting(ERoot::CurrentUser, u"enableheapswitching", u"no");
    StoreLibrarySetting(ERoot::CurrentUser, u"TraceSystemMemoryBlocks", u"on");
    StoreLibrarySetting(ERoot::CurrentUser, u"SystemMemoryBlockOffset", u"1a0");
    StoreLibrarySetting(ERoot::CurrentUser, u"BreakOnMemoryException", u"maybe");
    ASSERT_TRUE(Initialize(u"Software\\Quorvel\\User", u"Software\\Quorvel\\Machine"));
    const CMemorySwitches memory = GetMemorySwitches();
    EXPECT_FALSE(memory.heapSwitching);
    EXPECT_TRUE(memory.traceSystemMemoryBlocks);
    EXPECT_FALSE(memory.breakOnMemoryException);
    EXPECT_EQ(memory.systemMemoryBlockOffset, 0x1A0);
    EXPECT_EQ(Text(GetUserAppKey()), u"Software\\Quorvel\\User");
    EXPECT_EQ(Text(GetMachineAppKey()), u"Software\\Quorvel\\Machine");
}

TEST_F(Initialization, RunsModuleFunctionsOnceAndTerminatesThemAtTheEnd)
{
    g_initialized = g_terminated = 0;
    RegisterModule(FakeModule(1), countInitialize, countTerminate);
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    EXPECT_EQ(g_initialized, 1);
    RegisterModule(FakeModule(2), countInitialize, nullptr);
    EXPECT_TRUE(Initialize(nullptr, nullptr)); // initialises the newcomer only
    EXPECT_EQ(g_initialized, 2);
    Clean();
    EXPECT_EQ(g_terminated, 0);
    Clean();
    EXPECT_EQ(g_terminated, 1);
    UnregisterModule(FakeModule(1));
    UnregisterModule(FakeModule(2));
}

TEST_F(Initialization, AModuleLoadedIntoARunningLibraryStartsAtOnce)
{
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    TModuleHandle module = LoadModule(ModulePath("TestVersionModule.so"));
    ASSERT_NE(module, nullptr);
    const int* initialized = static_cast<const int*>(dlsym(module, "testModuleInitialized"));
    ASSERT_NE(initialized, nullptr);
    EXPECT_EQ(*initialized, 1);
    EXPECT_TRUE(Initialize(nullptr, nullptr)); // not a second time
    EXPECT_EQ(*initialized, 1);
    Clean();
    Clean();
    dlclose(module);
}

// A failed library stays failed for the process: the test runs in a child.
TEST_F(Initialization, AFailingModuleLeavesTheLibraryFailed)
{
    EXPECT_EQ(InChild([] {
                  CRecordingHandler handler;
                  CMessageHandlerSwitcher switcher(&handler, true, true);
                  g_initialized = g_terminated = 0;
                  RegisterModule(FakeModule(3), failingInitialize, countTerminate);
                  RegisterModule(FakeModule(4), countInitialize, nullptr);
                  if (Initialize(nullptr, nullptr) || GetLibraryState() != lsFailed)
                      return 2;
                  if (handler.texts.size() != 1 || g_initialized != 0) // shown; the walk stopped there
                      return 3;
                  if (Initialize(nullptr, nullptr) || GetLibraryState() != lsFailed) // nested: nothing changes
                      return 4;
                  Clean();
                  Clean();
                  return g_terminated == 0 ? 0 : 5;
              }),
              0);
}

} // namespace

namespace {

TEST_F(Initialization, TheMachinesTempSettingRedirectsTemporaryFiles)
{
    const CUnicodeString usual = TempFile::GetTemporaryDir();
    const std::filesystem::path machine = TestFolder() / "machine-temp";
    const std::filesystem::path user = TestFolder() / "user-temp";
    std::filesystem::create_directories(machine);
    std::filesystem::create_directories(user);
    const CUnicodeString machineFolder = CString(machine.c_str()).CreateUnicodeString(65001);
    const CUnicodeString userFolder = CString(user.c_str()).CreateUnicodeString(65001);

    StoreLibrarySetting(ERoot::CurrentUser, u"Temp", userFolder);
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    EXPECT_EQ(Text(TempFile::GetTemporaryDir()), Text(usual));
    Clean();

    StoreLibrarySetting(ERoot::LocalMachine, u"Temp", machineFolder);
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    EXPECT_EQ(Text(TempFile::GetTemporaryDir()), Text(machineFolder));
    Clean();
    EXPECT_EQ(Text(TempFile::GetTemporaryDir()), Text(usual));
}

TEST_F(Initialization, SetsTheProgramsDataFolders)
{
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    const auto below = [](FileSystem::TSpecialFolder folder) {
        return Text(FileSystem::GetSpecialFolder(folder)) + u"/Quorvel/NimboObjTests";
    };
    EXPECT_EQ(Text(FileSystem::GetApplicationDataPath(0)), below(FileSystem::sfAppData));
    EXPECT_EQ(Text(FileSystem::GetApplicationDataPath(1)), below(FileSystem::sfLocalAppData));
    EXPECT_EQ(Text(FileSystem::GetApplicationDataPath(2)), below(FileSystem::sfCommonAppData));
}

CMessage MSG_TEST_WITHOUT_TEXT(u"MSG_AAA_TEST_WITHOUT_TEXT", 0);

// Holds a text for every name but the test's, and lists the given names.
class CReportResources : public IResourceSystem {
public:
    explicit CReportResources(std::vector<const char16_t*> names) : m_names(std::move(names))
    {
        SetResourceSystem(this);
    }
    ~CReportResources() override { SetResourceSystem(nullptr); }
    void Start() override { ++started; }
    void Stop() override { ++stopped; }
    void ListModuleMessageNames(CArray<CUnicodeString>& names) override
    {
        for (const char16_t* name : m_names)
            names.Add(CUnicodeString(name));
    }
    bool HasText(const char16_t* name) override { return std::u16string(name) != u"MSG_AAA_TEST_WITHOUT_TEXT"; }
    int started = 0, stopped = 0;

private:
    std::vector<const char16_t*> m_names;
};

std::string ReportAfterCleanUp()
{
    const CUnicodeString folder = FileSystem::GetApplicationDataPath(0);
    Clean();
    const std::filesystem::path path = std::filesystem::path(CString(folder, 65001).Ptr()) / "NimboObjTests.txt";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Initialization, ReportsMessagesWithoutTextAndUnusedOnes)
{
    StoreLibrarySetting(ERoot::CurrentUser, u"SaveUndefinedMessages", u"yes");
    CReportResources resources({u"MSG_ASSERT", u"MSG_ZZ_UNUSED", u"MSG_ASSERT", u"MSG_ZZ_UNUSED"});
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    EXPECT_EQ(resources.started, 1);
    EXPECT_EQ(ReportAfterCleanUp(),
              "MSG_AAA_TEST_WITHOUT_TEXT\r\n********** Unused messages ********\r\nMSG_ZZ_UNUSED\r\n");
    EXPECT_EQ(resources.stopped, 1);
}

TEST_F(Initialization, AReportWithoutUnusedMessagesHasNoSeparator)
{
    StoreLibrarySetting(ERoot::CurrentUser, u"SaveUndefinedMessages", u"1");
    CReportResources resources({u"MSG_ASSERT"});
    ASSERT_TRUE(Initialize(nullptr, nullptr));
    EXPECT_EQ(ReportAfterCleanUp(), "MSG_AAA_TEST_WITHOUT_TEXT\r\n");
}

} // namespace
