/*
 * Checks settings, the library's start and stop, and the modules that carry its texts, by
 * comparing what the interfaces answer with what lies in the registry, in ini files and in module
 * tables. Settings are written through one object and read back through a plain registry key or
 * the raw file. The library tests follow one cycle: library settings are stored first, Initialize
 * reads them, and the last Clean writes back and unloads. The year source, the module handle and
 * the library state belong to the process, so tests put the first two back, and cases that would
 * spoil the process run in a child.
 */
#include "Helpers.h"

#include "Errors.h"
#include "Library.h"
#include "LibraryState.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "ProfileStrings.h"
#include "RegistryKey.h"
#include "ResourceModules.h"
#include "NimboObjApp.h"
#include "FileSystem.h"
#include "Setup.h"
#include "VersionInfo.h"

#include "NimboObjects/Inc/ModuleData.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>
#include <filesystem>

using namespace NimboObjects;
using SysnoteTests::CTempFolder;
using SysnoteTests::Raised;
using SysnoteTests::S;

namespace {

// A value of the maker's key "Software\Quorvel\SysnoteTests\<section>".
CStringExt Stored(const char* section, const char* name)
{
    CRegistryKey key(true);
    key.Open(ERoot::CurrentUser, (CStringExt("Software\\Quorvel\\SysnoteTests\\") + section).Ptr());
    // The marker tells a missing value from one stored as an empty text, which a cleared list
    // leaves behind.
    return key.QueryStringValue(name, "<none>");
}

// ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but goes
// on.
void Store(const char* section, const char* name, const char* value)
{
    CRegistryKey key(false);
    key.Open(ERoot::CurrentUser, (CStringExt("Software\\Quorvel\\SysnoteTests\\") + section).Ptr());
    ASSERT_TRUE(key.SetStringValue(name, value));
}

CArray<CStringExt> Items(std::initializer_list<const char*> texts)
{
    CArray<CStringExt> items;
    for (const char* text : texts)
        items.Add(CStringExt(text));
    return items;
}

} // namespace

TEST(Setup, StoredTextsAreReadAndWrittenByType)
{
    // Booleans and colours, read from what is stored.
    const struct {
        const char* stored;
        // Each text is stored for both settings, so one row gives the answer of both readers. The
        // defaults are true and -1, which is what a text that cannot be understood gives: "maybe"
        // yields 1 as a flag, and "R=1, X=2" yields -1 because one unknown part spoils the whole
        // colour. Red is the lowest byte, then green, then blue. "G=300" keeps 300 - 256 = 44 and
        // gives 44 * 256; " b = 1 , r = 2 " gives 65536 + 2, in any order, case or spacing.
        int asBool, asColor;
    } texts[] = {
        {"TRUE", 1, -1},
        {"On", 1, -1},
        {"1", 1, -1},
        {"Off", 0, -1},
        {"maybe", 1, -1},
        {"R=255, G=0, B=0", 1, 255},
        {"G=300", 1, 44 * 256},
        {" b = 1 , r = 2 ", 1, 2 + 65536},
        {"Sys=btnface", 1, GetSysColor(15)},
        {"R=1, X=2", 1, -1},
        {"R=", 1, -1},
        {"", 1, 0},
    };
    CSetupBool flag("*SysnoteTests", "Bool", "Flag", true);
    CSetupColor color("*SysnoteTests", "Color", "Color", -1);
    for (const auto& t : texts) {
        Store("Bool", "Flag", t.stored);
        Store("Color", "Color", t.stored);
        EXPECT_EQ(flag.Get(), t.asBool) << t.stored;
        EXPECT_EQ(color.Get(), t.asColor) << t.stored;
    }
    // The number itself is not kept: 5 is stored as "yes" and 0 as "no".
    flag.Set(5);
    EXPECT_STREQ(Stored("Bool", "Flag").Ptr(), "yes");
    flag.Set(0);
    EXPECT_STREQ(Stored("Bool", "Flag").Ptr(), "no");
    // The bytes from the lowest up are 01, 02 and 03, hence red 1, green 2, blue 3.
    color.Set(0x030201);
    EXPECT_STREQ(Stored("Color", "Color").Ptr(), "R=1, G=2, B=3");
    // A system colour is stored by name, not by its present value, so Get looks it up again. Index
    // 15 has two names: "btnface" is understood above, "3DFACE" is what gets written.
    color.SetSysColor(15);
    EXPECT_STREQ(Stored("Color", "Color").Ptr(), "Sys=3DFACE");
    EXPECT_EQ(color.Get(), GetSysColor(15));

    // String arrays: escapes both ways, and a comma alone.
    CSetupStringArray list("*SysnoteTests", "List", "Items");
    // The comma inside the first item gets a backslash, so it does not separate, and the backslash
    // in the second is doubled. The outer spaces of " c\d " are dropped, so that item does not
    // come back exactly as it was given.
    list.Set(Items({"a,b", " c\\d "}));
    EXPECT_STREQ(Stored("List", "Items").Ptr(), "a\\,b,c\\\\d");
    CArray<CStringExt> read;
    list.Get(read);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[0], CStringExt("a,b"));
    EXPECT_EQ(read[1], CStringExt("c\\d"));
    const struct {
        const char* text;
        int count;
    } arrays[] = {{",", 1}, {"a,", 1}, {",a", 2}, {"", 0}, {"a\\", 1}};
    for (const auto& a : arrays) {
        CSetupStringArray::FromString(S(a.text), read);
        EXPECT_EQ(read.GetSize(), a.count) << a.text;
    }
    list.Clear();
    EXPECT_STREQ(Stored("List", "Items").Ptr(), "");
}

TEST(Setup, StoresAreChosenByTheirText)
{
    // The first argument alone decides the store when the object is built: a leading asterisk, the
    // name of a root key in any case, or an ini file. An empty text raises at once.
    EXPECT_EQ(CSetupBool("*X", "S", "N", false).GetSetupType(), SETUP_MAKER_KEY);
    EXPECT_EQ(CSetupBool("hkey_users", "S", "N", false).GetSetupType(), SETUP_ROOT_KEY);
    EXPECT_EQ(CSetupBool("settings.ini", "S", "N", false).GetSetupType(), SETUP_INI);
    EXPECT_TRUE(Raised<CInternalError>([] { CSetupBool("", "S", "N", false); }));

    // Type 4: the root's name, then the key below it.
    CSetup<CStringExt> machine("HKEY_LOCAL_MACHINE\\Software\\X", "S", "Name", S("default"));
    // The section becomes a subkey, so the value lands in Software\X\S under the name "Name".
    machine.Set(S("written"));
    CRegistryKey key(true);
    key.Open(ERoot::LocalMachine, "Software\\X\\S");
    EXPECT_STREQ(key.QueryStringValue("Name", "-").Ptr(), "written");
    EXPECT_EQ(machine.Get(), CStringExt("written"));
    // One letter too many, and the root is not recognised. Reading then quietly gives the default,
    // while writing raises, so a caller does not take a lost value for a stored one.
    CSetup<CStringExt> noRoot("HKEY_LOCAL_MACHINEX\\Software\\X", "S", "Name", S("default"));
    EXPECT_EQ(noRoot.Get(), CStringExt("default"));
    auto refused = Raised<CNimboException>([&] { noRoot.Set(S("lost")); });
    ASSERT_TRUE(refused);
    // Messages are told apart by the address of their object, not by their text.
    EXPECT_EQ(refused->Message(), &ERR_CANT_WRITE_TO_SETUP);
    CRegistryKey numbers(false);
    numbers.Open(ERoot::LocalMachine, "Software\\X\\S");
    const std::uint32_t one = 1;
    numbers.SetValue("Number", REG_DWORD, &one, 4);
    // The stored number is 1, yet the default 7 comes back: an int setting is read from text, and
    // a REG_DWORD is not converted.
    EXPECT_EQ(CSetup<int>("HKEY_LOCAL_MACHINE\\Software\\X", "S", "Number", 7).Get(), 7); // not text

    // Ini files: no case, first match, values trimmed, long values whole.
    CTempFolder folder;
    const std::string ini = folder / "tool.ini";
    // Two sections match "MAIN" and two lines in the first of them match "Key", so the wrong
    // choice would show as "second" or "third".
    SysnoteTests::Put(ini, "[Other]\r\nKey=other\r\n[Main]\r\n key =  first  \r\nKEY=second\r\n\r\n[main]\r\nKey=third\r\n");
    CSetup<CStringExt> value(ini.c_str(), "MAIN", "Key", S("default"));
    EXPECT_EQ(value.Get(), CStringExt("first"));
    const std::string longText(300, 'v');
    CSetup<CStringExt>(ini.c_str(), "Main", "Long", S("")).Set(S(longText));
    EXPECT_EQ(CSetup<CStringExt>(ini.c_str(), "main", "long", S("")).Get(), S(longText));
    value.Set(S("changed"));
    // The changed line keeps the file's own spelling "key" but loses its spaces. The new line
    // "Long" goes after the last filled line of its section, before the blank one, and the later
    // duplicates stay as they were.
    EXPECT_EQ(SysnoteTests::Contents(ini), "[Other]\r\nKey=other\r\n[Main]\r\nkey=changed\r\nKEY=second\r\nLong=" + longText +
                                                "\r\n\r\n[main]\r\nKey=third\r\n");
    // Reading from a section that does not exist gives the default; the first Set adds the
    // section.
    EXPECT_EQ(CSetup<int>(ini.c_str(), "New", "Number", 0).Get(), 0);
    CSetup<int>(ini.c_str(), "New", "Number", 0).Set(42);
    EXPECT_EQ(CSetup<int>(ini.c_str(), "new", "number", 0).Get(), 42);
    // A file that cannot be written keeps what it had, and says so.
    auto unwritable = Raised<CNimboException>([&] {
        // The folder "missing" is not there, so the file cannot be created and Set raises.
        CSetup<int>((folder / "missing/tool.ini").c_str(), "S", "N", 0).Set(1);
    });
    EXPECT_TRUE(unwritable);
}

TEST(Setup, CachedSettingsReadTheStoreOnce)
{
    Store("Cache", "Number", "5");
    CCacheSetupInt number("*SysnoteTests", "Cache", "Number", 0);
    EXPECT_EQ(number.Get(), 5);
    // The store is changed behind the setting's back. Get still gives 5, the value of its first
    // read.
    Store("Cache", "Number", "6");
    EXPECT_EQ(number.Get(), 5);
    // Set does not wait: the registry has 7 at once, and the remembered value changes with it.
    number.Set(7);
    EXPECT_STREQ(Stored("Cache", "Number").Ptr(), "7");
    EXPECT_EQ(number.Get(), 7);

    CCacheSetupBool flag("*SysnoteTests", "Cache", "Flag", false);
    // The cached flag is brought to 0 or 1 as well, so Get gives 1 and not the 9 just set.
    flag.Set(9);
    EXPECT_EQ(flag.Get(), 1);

    Store("Cache", "List", "a,b");
    CCacheSetupStringArray list("*SysnoteTests", "Cache", "List");
    CArray<CStringExt> items;
    list.Get(items);
    Store("Cache", "List", "c");
    list.Get(items);
    // Two items are still the old "a,b"; the new text "c" is seen only after ResetCache.
    EXPECT_EQ(items.GetSize(), 2);
    list.ResetCache();
    list.Get(items);
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_EQ(items[0], CStringExt("c"));

    // The application's own keys need the library started.
    EXPECT_TRUE(Raised<CInternalError>([] { CSetup<int>("Section", "N", SETUP_USER, 0).Get(); }));
}

namespace {

// Writes to the library's own key, not the application's. Most settings here have to be stored
// before Initialize, which reads them; SaveUndefinedMessages still counts when stored just before
// the last Clean.
void SetLibrarySetting(const char* name, const char* value)
{
    CRegistryKey key(false);
    key.Open(ERoot::CurrentUser, "Software\\Quorvel\\Nimbo Objects");
    ASSERT_TRUE(key.SetStringValue(name, value));
}

} // namespace

TEST(Library, StartsOnceReadsItsSettingsAndChecksTheYear)
{
    SetLibrarySetting("SystemMemoryBlockOffset", "10");
    SetLibrarySetting("SetLocale", "NO");
    // The environment names one locale and the process uses another, so it shows whether a start
    // has applied the environment's: "NO" leaves "C", and "yes" further down gives "C.UTF-8".
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C");
    SetYearSource([] { return 2038; });
    ASSERT_TRUE(Initialize(nullptr, "Software\\SysnoteTests\\App", nullptr));
    // The setting is hexadecimal text: "10" is 16.
    EXPECT_EQ(GetSystemMemoryBlockOffset(), 16);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_STREQ(GetUserKeyPath().Ptr(), "Software\\SysnoteTests\\App");
    EXPECT_STREQ(GetMachineKeyPath().Ptr(), "Software\\Quorvel\\SysnoteNimboObjectsTests");

    // A second start reads nothing again; its stop only counts.
    SetLibrarySetting("SystemMemoryBlockOffset", "20");
    // Reading the settings again would give 32, from the hexadecimal "20".
    EXPECT_TRUE(Initialize());
    EXPECT_EQ(GetSystemMemoryBlockOffset(), 16);
    // Starts are counted. This stop takes the count from two to one, so the library stays up until
    // the next Clean.
    Clean();
    EXPECT_TRUE(IsInitialized());

    // Settings of the application's key go through the user cache.
    CSetup<int> user("Section", "Number", SETUP_USER, 3);
    user.Set(4);
    EXPECT_EQ(user.Get(), 4);
    Clean();
    EXPECT_EQ(GetLibraryState(), LS_Cleaned);
    // The value is looked up past the library, to show that it is in the registry once the library
    // has stopped.
    CRegistryKey key(true);
    key.Open(ERoot::CurrentUser, "Software\\SysnoteTests\\App\\Section");
    EXPECT_STREQ(key.QueryStringValue("Number", "-").Ptr(), "4");

    // With caching on, the caches reach the registry at the last stop, unless told not to.
    SetLibrarySetting("UseRegistryCaching", "on");
    // Both rounds store a value and find nothing in the registry while the library runs. The first
    // round's Clean writes it out; in the second DisableCacheFlush drops it, so the default "-"
    // comes back. Different value names keep the first round's result from being taken for the
    // second's.
    for (bool flush : {true, false}) {
        ASSERT_TRUE(Initialize(nullptr, "Software\\SysnoteTests\\Cached", nullptr));
        ASSERT_TRUE(SetUserSetting("S", flush ? "Flushed" : "Kept", "1"));
        ASSERT_TRUE(SetMachineSetting("S", "Machine", "2"));
        if (!flush)
            DisableCacheFlush();
        CRegistryKey before(true);
        before.Open(ERoot::CurrentUser, "Software\\SysnoteTests\\Cached\\S");
        EXPECT_STREQ(before.QueryStringValue(flush ? "Flushed" : "Kept", "-").Ptr(), "-");
        before.Close();
        Clean();
        CRegistryKey after(true);
        after.Open(ERoot::CurrentUser, "Software\\SysnoteTests\\Cached\\S");
        EXPECT_STREQ(after.QueryStringValue(flush ? "Flushed" : "Kept", "-").Ptr(), flush ? "1" : "-");
    }
    CRegistryKey machineKey(true);
    machineKey.Open(ERoot::LocalMachine, "Software\\Quorvel\\SysnoteNimboObjectsTests\\S");
    // Only the first round wrote its caches out, so this "2" comes from there.
    EXPECT_STREQ(machineKey.QueryStringValue("Machine", "-").Ptr(), "2");
    SetLibrarySetting("UseRegistryCaching", "");

    SetLibrarySetting("SetLocale", "yes");
    SetLibrarySetting("SystemMemoryBlockOffset", "not hex");
    // Set by hand before the start. The stored text is no hexadecimal number, so the start leaves
    // this offset in place.
    SetSystemMemoryBlockOffset(0x5C4);
    ASSERT_TRUE(Initialize());
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
    EXPECT_EQ(GetSystemMemoryBlockOffset(), 0x5C4);
    Clean();

    // Before 1970 the clock is wrong: the message, and the start stays unfinished.
    EXPECT_EXIT(
        {
            CTempFolder folder;
            CFileMessageHandler log(S(folder / "shown.log"));
            CMessageHandlerSwitcher shown(&log);
            SetYearSource([] { return 1969; });
            const bool started = Initialize();
            Clean();
            const bool unfinished = GetLibraryState() == LS_Initializing;
            const bool told = SysnoteTests::Contents(folder / "shown.log").find("system time is set incorrectly") !=
                              std::string::npos;
            std::_Exit(!started && unfinished && told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The year 1969 and the unfinished start stayed in the child process. The source for 2038 was
    // set in this one and would reach the tests that follow.
    SetYearSource(nullptr);
}

// Each half runs in a child and reports through its exit code, 0 for success. In the second, the
// folder holds four files with the prefix, but only Sysnote0 and Sysnote18 count as languages: one
// other has a letter for its number and one is not a module. The stored language 18 is refused
// under code page 1252, so the start falls back to 0, shows a message and stores 0. Under 65001
// the same language is accepted, and Clean leaves "18" in the registry.
TEST(Library, LanguagesComeFromTheResourceModulesOfAPrefix)
{
    // Set before the children start, so that both run with a year the start accepts.
    SetYearSource([] { return 2026; });
    // No module at all: language 0, named by its number.
    EXPECT_EXIT(
        {
            const bool started = Initialize();
            const bool one = NumberOfLanguages() == 1 && GetLanguageCode(0) == 0 && GetCurrentLanguageCode() == 0;
            const bool named = GetLanguageDisplayName(0) == CStringExt("0");
            // The program marks itself as built on the library: only its resources answer.
            const bool own = FindResourceHandle(300, RT_STRING) == ProgramModule() &&
                             FindResourceHandle(57344, RT_STRING) == nullptr;
            std::_Exit(started && one && named && own ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // In a process of its own: a prefix, once listed, stays for the process.
    EXPECT_EXIT(
        {
        CTempFolder folder;
        for (const char* name : {"Sysnote0.so", "Sysnote18.so"})
            std::filesystem::copy_file(std::filesystem::path(SYSNOTE_MODULE_DIR) / name, folder.Path() / name);
        std::filesystem::copy_file(std::filesystem::path(SYSNOTE_MODULE_DIR) / "Sysnote0.so", folder.Path() / "Sysnotex.so");
        SysnoteTests::Put(folder / "Sysnote7.so", "not a module");
        ASSERT_TRUE(AddResourcePrefix(folder.Path().c_str(), "Sysnote"));
        EXPECT_FALSE(AddResourcePrefix(folder.Path().c_str(), "SYSNOTE"));
        EXPECT_EQ(NumberOfResourcePrefixes(), 1);

        // Lithuanian stored, on a system whose code page cannot show it.
        CRegistryKey stored(false);
        stored.Open(ERoot::CurrentUser, "Software\\SysnoteTests\\Languages\\Nimbo Objects");
        ASSERT_TRUE(stored.SetStringValue("InterfaceLanguage", "18"));
        setenv("PAPERLY_ANSI_CODEPAGE", "1252", 1);
        CTempFolder logFolder;
        CFileMessageHandler log(S(logFolder / "shown.log"));
        CMessageHandlerSwitcher shown(&log);
        ASSERT_TRUE(Initialize(nullptr, "Software\\SysnoteTests\\Languages", nullptr));
        setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
        ASSERT_EQ(NumberOfLanguages(), 2);
        EXPECT_EQ(FindLanguageIndex(0), 0);
        EXPECT_EQ(FindLanguageIndex(18), 1);
        EXPECT_STREQ(GetLanguageDisplayName(0).Ptr(), "English");
        // Named while the code page was 1252, which lacks the last letter.
        EXPECT_STREQ(GetLanguageDisplayName(18).Left(7).Ptr(), "Lietuvi");
        EXPECT_EQ(GetCurrentLanguageCode(), 0);
        EXPECT_NE(SysnoteTests::Contents(logFolder / "shown.log").find("not supported in current code page"), std::string::npos);
        EXPECT_STREQ(GetUserSetting("Nimbo Objects", "InterfaceLanguage", "-").Ptr(), "0");
        // The module of the language answers the look-ups.
        EXPECT_STREQ(GetAppTitle().Ptr(), "Quorvel System Information");
        EXPECT_STREQ(GetMessageTextOr(MSG_BAD_TIME, "-").Left(11).Ptr(), "The program");
        // Under UTF-8 every language can be shown.
        SetCurrentLanguageCode(18);
        EXPECT_EQ(GetCurrentLanguageCode(), 18);
        EXPECT_STREQ(GetAppTitle().Ptr(), "Quorvel sistemos informacija");
        Clean();
        stored.Close();
        stored.Open(ERoot::CurrentUser, "Software\\SysnoteTests\\Languages\\Nimbo Objects");
        EXPECT_STREQ(stored.QueryStringValue("InterfaceLanguage", "-").Ptr(), "18");
        EXPECT_STREQ(GetAppTitle().Ptr(), "Nimbo Objects");
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    SetYearSource(nullptr);
}

TEST(SysnoteModules, MessageTablesOfTheEarlierFormAndTheDialogTemplates)
{
    for (const char* name : {"Sysnote0.so", "Sysnote18.so"}) {
        const std::string path = std::string(SYSNOTE_MODULE_DIR) + "/" + name;
        void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto id = reinterpret_cast<int (*)(const char*)>(dlsym(module, "GetResourceID"));
        auto count = reinterpret_cast<int (*)()>(dlsym(module, "NumberOfMessages"));
        auto nameAt = reinterpret_cast<const char* (*)(int)>(dlsym(module, "GetMessageName"));
        ASSERT_TRUE(id && count && nameAt);
        // This lookup is meant to fail: modules of this form do not export that function.
        EXPECT_EQ(dlsym(module, "GetMessageSystemVersion"), nullptr) << name;
        const int n = count();
        // If the name is not found, this stays -1 and the check after the loop expects 4095, which
        // the answer 0 for an unknown name cannot meet.
        int position = -1;
        for (int i = 0; i < n; ++i) {
            // Names and ids have to agree in both directions: the message at index i has the id
            // 4096 + i.
            EXPECT_EQ(id(nameAt(i)), 4096 + i) << nameAt(i);
            if (std::strcmp(nameAt(i), "ERR_ALLOC") == 0)
                position = i;
        }
        EXPECT_EQ(id("ERR_ALLOC"), 4096 + position);
        EXPECT_EQ(id("NO_SUCH_MESSAGE"), 0);
        // Valid indexes run from 0 to n - 1; on either side the answer is null, not a read outside
        // the table.
        EXPECT_EQ(nameAt(n), nullptr);
        EXPECT_EQ(nameAt(-1), nullptr);
        EXPECT_EQ(CVersionInfo(S(path)).GetString("FileDescription"), CStringExt("Resource DLL"));

        // Every message the library and the tool name has its text.
        AddResourceModule(module);
        CArray<CStringExt> undefined;
        // The search covers the modules added so far, so the module has to be added first. It is
        // removed at the end of each turn, or the texts of one language would hide gaps in the
        // next.
        CollectUndefinedMessages(undefined);
        for (int i = 0; i < undefined.GetSize(); ++i)
            if (undefined[i] != CStringExt("%0 and %1") && undefined[i] != CStringExt("MSG_NOWHERE_DEFINED")) // the tests' own
                ADD_FAILURE() << name << " lacks " << undefined[i].Ptr();
        const struct {
            unsigned int dialog;
            // Ids in the order of the controls in the template. The order is part of the check,
            // and -1 may occur more than once.
            std::vector<int> ids;
        } templates[] = {{100, {-1, -1, -1, 1}}, {102, {1000, 1005, 1006, 1004, 1007, 2}}};
        for (const auto& t : templates) {
            EXPECT_EQ(FindResourceHandle(t.dialog, NOBJ_RT_DIALOG), module);
            const NObjResources* resources = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(module, "NObjGetModuleResources"))();
            // Points into the module's own data, so it must not be used after dlclose.
            const NObjDialog* dialog = nullptr;
            for (std::uint32_t r = 0; r < resources->resourceCount; ++r)
                if (resources->resources[r].type == NOBJ_RT_DIALOG && resources->resources[r].number == t.dialog)
                    dialog = static_cast<const NObjDialog*>(resources->resources[r].data);
            ASSERT_NE(dialog, nullptr);
            std::vector<int> ids;
            for (std::uint32_t c = 0; c < dialog->controlCount; ++c)
                ids.push_back(dialog->controls[c].id);
            EXPECT_EQ(ids, t.ids) << name << " " << t.dialog;
        }
        // The library lets go of the module before it is unloaded, so that no later look-up
        // reaches into unmapped memory.
        RemoveResourceModule(module);
        dlclose(module);
    }
}

namespace {

// Records when the library calls it, and fails its start on request. The log belongs to the test
// and is held by reference, so it has to outlive the application. Building an object registers it
// for the module handle set at that moment, and destroying it takes it off again.
class CCountingApp : public CNimboObjApp {
public:
    explicit CCountingApp(std::vector<std::string>& log, bool succeeds = true) : m_log(log), m_succeeds(succeeds) {}
    bool InitInstance() override
    {
        m_log.push_back("init");
        return m_succeeds;
    }
    int ExitInstance() override
    {
        m_log.push_back("exit");
        return 0;
    }

private:
    std::vector<std::string>& m_log;
    bool m_succeeds;
};

} // namespace

TEST(Library, ApplicationsOfModulesStartAndEndWithTheLibrary)
{
    SetYearSource([] { return 2026; });
    std::vector<std::string> log;
    {
        // The program's own application is not one of the modules'.
        CCountingApp program(log);
        EXPECT_EQ(program.ModuleHandle(), ProgramModule());
        EXPECT_EQ(FindApp(ProgramModule()), nullptr);
        EXPECT_EQ(GetModuleApp(), &program);
    }
    EXPECT_EQ(GetModuleApp(), nullptr);

    // Only the address matters: it is a handle that no real module has.
    int moduleMark = 0;
    HINSTANCE module = &moduleMark; // stands for a module being built
    // The handle has to be set before the application is built, since the constructor takes it
    // from here. It is cleared again before Initialize, when the module counts as complete.
    SetModuleInstance(module);
    {
        CCountingApp app(log);
        EXPECT_EQ(FindApp(module), &app);
        EXPECT_TRUE(Raised<CInternalError>([&] { CCountingApp second(log); })); // one per module
        SetModuleInstance(nullptr);
        ASSERT_TRUE(Initialize());
        // Initialize, not the constructor, calls InitInstance.
        EXPECT_EQ(log, std::vector<std::string>{"init"});
        // A module loaded later is counted and freed at the end.
        const std::string path = std::string(SYSNOTE_MODULE_DIR) + "/Sysnote0.so";
        // Loaded twice on purpose, so the library has two references to give back.
        EXPECT_NE(LoadModule(path.c_str()), nullptr);
        EXPECT_NE(LoadModule(path.c_str()), nullptr);
        EXPECT_EQ(LoadModule((path + ".none").c_str()), nullptr);
        EXPECT_EQ(log, std::vector<std::string>{"init"}); // initialised once

        SetLibrarySetting("SaveUndefinedMessages", "yes");
        // The last stop calls ExitInstance, frees the loaded modules and, with the setting just
        // stored, writes the report read below.
        Clean();
        SetLibrarySetting("SaveUndefinedMessages", "no");
        EXPECT_EQ(log, (std::vector<std::string>{"init", "exit"}));
        // RTLD_NOLOAD loads nothing and gives a handle only if the module is still in memory. Null
        // shows that both references were released.
        EXPECT_EQ(dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);

        // The report: names without texts, then the unused names of the modules.
        const std::string reportPath = std::string(FileSystem::ReplaceExt(FileSystem::GetEXEName(), ".txt").Ptr());
        const std::string report = SysnoteTests::Contents(reportPath);
        // Removed before the checks, so that a failed ASSERT does not leave the report beside the
        // program.
        std::filesystem::remove(reportPath);
        const auto stars = report.find("********** Unused messages ********\r\n");
        ASSERT_NE(stars, std::string::npos) << report;
        // The search starts at the heading, so the name has to be in the second part, among the
        // unused ones.
        EXPECT_NE(report.find("NO_MESSAGE_CARRIES_THIS", stars), std::string::npos) << report;
        // This also fails if the name is absent, because npos is larger than any position.
        EXPECT_LT(report.find("ERR_ALLOC"), stars) << report;
    }
    EXPECT_EQ(FindApp(module), nullptr);

    // An exception nobody catches is reported before the end.
    CTempFolder folder;
    // The child dies, but the folder belongs to this process, so the log it wrote can still be
    // read. std::terminate is called directly, with no exception in flight.
    EXPECT_DEATH(
        {
            CFileMessageHandler log(S(folder / "shown.log"));
            CMessageHandlerSwitcher shown(&log);
            Initialize();
            std::terminate();
        },
        "");
    EXPECT_EQ(SysnoteTests::Contents(folder / "shown.log"), "Unhandled Internal Error\r\n\r\n");

    // An application that fails its start fails the library's.
    SetModuleInstance(module);
    {
        CCountingApp failing(log, false);
        SetModuleInstance(nullptr);
        // Keeps what the failed start prints out of the test's own output.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Initialize());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(GetLibraryState(), LS_Failed);
        // A stop is still called after a failed start, while the application exists.
        Clean();
    }
    SetYearSource(nullptr);
}
