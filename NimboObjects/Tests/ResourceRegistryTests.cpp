// The resource-module registry: prefix scan, languages, search order and the
// texts of messages, with the program's own modules and small probe modules.

#include "Exceptions.h"
#include "Languages.h"
#include "LibraryMessages.h"
#include "ModuleData.h"
#include "ResourceInfo.h"
#include "Reports.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace NObj {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

const char16_t* const kEnglishName = u"English (English)";
CMessage MSG_PROBE_ONLY(u"MSG_PROBE_ONLY", 0);

CUnicodeString Wide(const fs::path& path)
{
    return CString(path.c_str()).CreateUnicodeString(65001);
}

// The variables the default language and the code page are read from, set
// for one test and restored after it.
class CLocaleEnvironment {
public:
    CLocaleEnvironment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~CLocaleEnvironment()
    {
        for (size_t i = 0; i < std::size(kNames); ++i)
            if (m_saved[i])
                setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
    }
    static void Set(const char* lang, const char* codePage)
    {
        setenv("LANG", lang, 1);
        setenv("PAPERLY_ANSI_CODEPAGE", codePage, 1);
    }

private:
    static constexpr const char* kNames[] = {"LANG", "LC_ALL", "LC_MESSAGES", "PAPERLY_ANSI_CODEPAGE"};
    std::vector<std::optional<std::string>> m_saved;
};

// A module loaded by the test, as a code module holding resources would be.
class CTestModule {
public:
    explicit CTestModule(const fs::path& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~CTestModule()
    {
        if (handle)
            dlclose(handle);
    }
    CTestModule(const CTestModule&) = delete;
    CTestModule& operator=(const CTestModule&) = delete;
    void* handle;
};

const fs::path kProgramDir = PROGRAM_DIR;
const fs::path kProbeDir = RESOURCE_PROBE_DIR;

class ResourceRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallResourceRegistry();
        ClearRegistry();
        CLocaleEnvironment::Set("en_US.UTF-8", "65001");
    }
    void TearDown() override
    {
        Stop();
        if (!m_folder.empty())
            fs::remove_all(m_folder);
    }

    // Initialises the library with the one prefix "PaperlyRes" in folder.
    void Start(const fs::path& folder)
    {
        Stop();
        AddResourcePrefix(Wide(folder), u"PaperlyRes");
        ASSERT_TRUE(Initialize(nullptr, nullptr));
        m_started = true;
    }
    void Stop()
    {
        if (m_started)
            Clean();
        m_started = false;
    }

    // A fresh folder of modules: each (source, name) copied under its name.
    const fs::path& Folder(const std::vector<std::pair<fs::path, const char*>>& files)
    {
        m_folder = TestFolder() / ("modules-" + std::to_string(++s_folders));
        fs::create_directories(m_folder);
        for (const auto& [source, name] : files)
            fs::copy_file(source, m_folder / name);
        return m_folder;
    }

    std::vector<int> Languages()
    {
        std::vector<int> codes;
        for (int i = 0; i < NumberOfLanguages(); ++i)
            codes.push_back(GetLanguageCode(i));
        return codes;
    }

    CLocaleEnvironment m_environment;
    fs::path m_folder;
    bool m_started = false;
    static inline int s_folders = 0;
};

TEST_F(ResourceRegistry, ProgramFolderHoldsEnglishAndLithuanian)
{
    Start(kProgramDir);
    EXPECT_GE(FindLanguageIndex(0), 0);
    EXPECT_GE(FindLanguageIndex(18), 0);
    EXPECT_EQ(Text(GetLanguageDisplayName(0)), kEnglishName);
    EXPECT_FALSE(GetLanguageDisplayName(18).IsEmpty());
    EXPECT_NE(Text(GetLanguageDisplayName(18)), kEnglishName);
    EXPECT_EQ(GetCurrentLanguageCode(), 0);
    EXPECT_EQ(Text(CURRENT_LANGUAGE_NAME.UnicodeStr()), kEnglishName);
    EXPECT_EQ(CURRENT_LANGUAGE_NAME.MessageID(), 4096);
}

TEST_F(ResourceRegistry, ErrorTextsComeFromTheModuleWithTheirParameters)
{
    Start(kProgramDir);
    auto file = Caught<CFileException>([] { ThrowFileException(CFileException::fileNotFound, CUnicodeString(u"a.txt")); });
    ASSERT_TRUE(file);
    EXPECT_EQ(Text(file->GetMessageText()), u"a.txt was not found.");

    struct Case {
        const CError& error;
        const char16_t *p0, *p1;
        const char16_t* expected;
    };
    for (const Case& c : {Case{ERR_BAD_INI_FILE, u"a.ini", u"3", u"a.ini is corrupted (line 3)."},
                          Case{ERR_CANT_LOAD_DLL, u"x.so", u"why", u"Can't load DLL x.so.\nwhy"},
                          Case{ERR_CREATE_TEMP_FILE, u"/tmp", u"", u"Can't create temporary file in /tmp."}}) {
        SCOPED_TRACE(Narrow(c.error.Name()));
        auto e = Caught<CCheckException>([&] { GenerateCheck(c.error, c.p0, c.p1); });
        ASSERT_TRUE(e);
        EXPECT_EQ(Text(e->GetMessageText()), c.expected);
    }
}

TEST_F(ResourceRegistry, DefaultLanguageFollowsTheLocaleWhereTheCodePageShowsIt)
{
    struct Case {
        const char* lang;
        const char* codePage;
        int expected;
    };
    for (const Case& c : {Case{"lt_LT", "1257", 18}, Case{"lt_LT.ISO-8859-13", "1252", 0},
                          Case{"lt_LT.UTF-8", "65001", 18}, Case{"en_US.UTF-8", "1257", 0}, Case{"C", "65001", 0}}) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.codePage);
        CLocaleEnvironment::Set(c.lang, c.codePage);
        Start(kProgramDir);
        EXPECT_EQ(GetCurrentLanguageCode(), c.expected);
        Stop();
        EXPECT_EQ(GetCurrentLanguageCode(), -1);
    }
}

TEST_F(ResourceRegistry, LithuanianLocaleTakesMessagesFromTheLithuanianModule)
{
    CLocaleEnvironment::Set("lt_LT.UTF-8", "65001");
    Start(kProgramDir);
    ASSERT_EQ(GetCurrentLanguageCode(), 18);
    EXPECT_EQ(Text(CURRENT_LANGUAGE_NAME.UnicodeStr()), Text(GetLanguageDisplayName(18)));
    const CUnicodeString ini = ERR_BAD_INI_FILE.SubstParam(u"a.ini", u"3");
    EXPECT_NE(Text(ini), u"a.ini is corrupted (line 3).");
    EXPECT_GE(ini.Find(u"a.ini"), 0);
    EXPECT_GE(ini.Find(u"3"), 0);
    // Ids are positions in each module's own table.
    EXPECT_NE(ERR_BAD_INI_FILE.MessageID(), 0);

    // The Lithuanian module lacks the file messages: they are looked for in
    // the rest of the search order, and stand as their names when none has them.
    EXPECT_EQ(Text(ERR_FILE_NOT_FOUND.SubstParam(u"a.txt")), u"ERR_FILE_NOT_FOUND a.txt");
    CTestModule english(kProgramDir / "PaperlyRes0.so");
    ASSERT_TRUE(english.handle);
    AddResourceModule(english.handle);
    EXPECT_EQ(Text(ERR_FILE_NOT_FOUND.SubstParam(u"a.txt")), u"a.txt was not found.");
    // The current language's module comes before a registered one.
    EXPECT_EQ(Text(CURRENT_LANGUAGE_NAME.UnicodeStr()), Text(GetLanguageDisplayName(18)));
    RemoveResourceModule(english.handle);
    EXPECT_EQ(ERR_FILE_NOT_FOUND.MessageID(), 0);
}

TEST_F(ResourceRegistry, PrefixScanFindsOnlyTheValidModules)
{
    const fs::path& folder = Folder({
        {kProgramDir / "PaperlyRes0.so", "PaperlyRes0.so"},
        {kProgramDir / "PaperlyRes18.so", "PaperlyRes18.so"},
        {kProbeDir / "ProbeResource.so", "PaperlyRes5.so"},
        {kProbeDir / "ProbeNotResource.so", "PaperlyRes7.so"},
        {kProbeDir / "ProbeResource.so", "PaperlyResX.so"},
        {kProbeDir / "ProbeResource.so", "PaperlyRes200.so"},
        {kProbeDir / "ProbeResource.so", "PaperlyRes100.so"},
        {kProbeDir / "ProbeResource.so", "Other6.so"},
    });
    std::ofstream(folder / "PaperlyRes9.so") << "not a module";
    fs::create_directory(folder / "PaperlyRes3.so");

    Start(folder);
    EXPECT_EQ(Languages(), (std::vector<int>{0, 18, 5}));
    EXPECT_EQ(Text(GetLanguageDisplayName(5)), u"Probe (Probe)");
    EXPECT_EQ(Text(GetLanguageDisplayName(0)), kEnglishName);
}

TEST_F(ResourceRegistry, ModuleWithoutTheResourceDescriptionIsIgnored)
{
    Start(Folder({{kProbeDir / "ProbeNotResource.so", "PaperlyRes5.so"}}));
    // With no module found, English stands alone, without a name.
    EXPECT_EQ(Languages(), std::vector<int>{0});
    EXPECT_TRUE(GetLanguageDisplayName(0).IsEmpty());
    EXPECT_EQ(Text(MSG_PROBE_ONLY.UnicodeStr()), u"MSG_PROBE_ONLY");
}

TEST_F(ResourceRegistry, ChangingTheLanguageChangesEveryLaterText)
{
    Start(kProgramDir);
    SetCurrentLanguageCode(18);
    EXPECT_EQ(GetCurrentLanguageCode(), 18);
    EXPECT_EQ(Text(CURRENT_LANGUAGE_NAME.UnicodeStr()), Text(GetLanguageDisplayName(18)));
    // Another language's text, whatever the current one.
    EXPECT_EQ(Text(CURRENT_LANGUAGE_NAME.UnicodeStr(0)), kEnglishName);
    SetCurrentLanguageCode(0);
    EXPECT_EQ(Text(CURRENT_LANGUAGE_NAME.UnicodeStr()), kEnglishName);
    EXPECT_EQ(Text(CURRENT_LANGUAGE_NAME.UnicodeStr(18)), Text(GetLanguageDisplayName(18)));
}

TEST_F(ResourceRegistry, LookUpsOnOtherThreadsSeeOneLanguageOrTheOther)
{
    Start(kProgramDir);
    const std::u16string lithuanian = Text(GetLanguageDisplayName(18));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!done) {
                const std::u16string text = Text(CURRENT_LANGUAGE_NAME.UnicodeStr());
                if (text != kEnglishName && text != lithuanian)
                    ++wrong;
            }
        });
    for (int i = 0; i < 20; ++i)
        SetCurrentLanguageCode(i % 2 ? 0 : 18);
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ResourceRegistry, LanguageTheCodePageCannotShowIsRefused)
{
    CLocaleEnvironment::Set("en_US", "1252");
    Start(kProgramDir);
    CRecordingHandler handler;
    {
        CMessageHandlerSwitcher switcher(&handler, true, true);
        SetCurrentLanguageCode(18);
    }
    EXPECT_EQ(GetCurrentLanguageCode(), 0);
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(handler.texts[0], u"The selected interface language (" + Text(GetLanguageDisplayName(18)) +
                                    u") is not supported in current code page of the operating system (1252).");
    // A code that was not found is a programming error.
    EXPECT_TRUE(Caught<CInternalError>([] { SetCurrentLanguageCode(5); }));
}

TEST_F(ResourceRegistry, ResourcesAndStringsAreFoundInTheCurrentModule)
{
    Start(kProgramDir);
    TModuleHandle module = FindResourceW(143, NOBJ_RT_MENU);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetResourceData(module, 143, NOBJ_RT_MENU), nullptr);
    EXPECT_EQ(FindResourceW(143, NOBJ_RT_DIALOG + 1000), nullptr);
    EXPECT_EQ(FindResourceW(4096, NOBJ_RT_STRING), module);
    EXPECT_EQ(FindResourceW(1, NOBJ_RT_STRING), nullptr);

    CUnicodeString wide;
    EXPECT_TRUE(LoadStringW(4096, wide));
    EXPECT_EQ(Text(wide), kEnglishName);
    EXPECT_FALSE(LoadStringW(1, wide));
    EXPECT_TRUE(wide.IsEmpty());
    CString narrow;
    EXPECT_TRUE(LoadString(module, 4096, narrow));
    EXPECT_STREQ(narrow.Ptr(), "English (English)");
    EXPECT_FALSE(LoadString(module, 1, narrow));
    EXPECT_TRUE(narrow.IsEmpty());
    EXPECT_TRUE(Caught<CInternalError>([&] { LoadString(nullptr, 4096, wide); }));
}

TEST_F(ResourceRegistry, LaterRegisteredModulesComeFirst)
{
    CTestModule english(kProgramDir / "PaperlyRes0.so");
    CTestModule probe(kProbeDir / "ProbeResource.so");
    ASSERT_TRUE(english.handle && probe.handle);
    AddResourceModule(english.handle);
    AddResourceModule(probe.handle);
    EXPECT_EQ(Text(ERR_FILE_NOT_FOUND.SubstParam(u"a.txt")), u"Probe misses a.txt.");
    EXPECT_EQ(FindResourceW(143, NOBJ_RT_MENU), probe.handle);
    AddResourceModule(english.handle); // moves it to the front
    EXPECT_EQ(Text(ERR_FILE_NOT_FOUND.SubstParam(u"a.txt")), u"a.txt was not found.");
    EXPECT_EQ(FindResourceW(143, NOBJ_RT_MENU), english.handle);
    RemoveResourceModule(english.handle);
    RemoveResourceModule(probe.handle);
    EXPECT_TRUE(Caught<CInternalError>([&] { RemoveResourceModule(probe.handle); }));
    EXPECT_EQ(Text(ERR_FILE_NOT_FOUND.SubstParam(u"a.txt")), u"ERR_FILE_NOT_FOUND a.txt");
}

TEST(LanguageTable, CodesOfWindowsLanguageIdentifiers)
{
    struct Case {
        uint16_t langId;
        int code;
    };
    for (const Case& c : {Case{0x0409, 0}, Case{0x0809, 0}, Case{0x0C0C, 3}, Case{0x0427, 18}, Case{0x0804, 64},
                          Case{0x0404, 65}, Case{0x0C1A, 35}, Case{0x0436, -1}, Case{0, -1}}) {
        SCOPED_TRACE(c.langId);
        EXPECT_EQ(LanguageCodeFromLangId(c.langId), c.code);
    }
    EXPECT_EQ(GetLanguageId(18), 0x0427);
    EXPECT_EQ(GetLanguageCodePage(18), 1257u);
    EXPECT_EQ(GetLanguageId(12), 0);

    // The locales' names of the primary languages, for the toolkit's own texts.
    struct Name {
        uint16_t langId;
        const char* name;
    };
    for (const Name& n : {Name{0x0427, "lt"}, Name{0x0409, "en"}, Name{0x0C07, "de"}, Name{0x0814, "nb"},
                          Name{0x0436, "en"}, Name{0, "en"}}) {
        SCOPED_TRACE(n.langId);
        EXPECT_STREQ(LocaleLanguageName(n.langId), n.name);
    }
}

TEST(LanguageTable, CodePageDecidesWhatCanBeShown)
{
    CLocaleEnvironment environment;
    struct Case {
        const char* codePage;
        bool english, russian, lithuanian;
    };
    for (const Case& c : {Case{"1251", true, true, false}, Case{"1252", true, false, false},
                          Case{"1257", true, false, true}, Case{"65001", true, true, true}}) {
        SCOPED_TRACE(c.codePage);
        setenv("PAPERLY_ANSI_CODEPAGE", c.codePage, 1);
        EXPECT_EQ(CanDisplayLanguage(0), c.english);
        EXPECT_EQ(CanDisplayLanguage(1), c.russian);
        EXPECT_EQ(CanDisplayLanguage(18), c.lithuanian);
    }
    EXPECT_TRUE(Caught<CInternalError>([] { CanDisplayLanguage(69); }));
}

TEST(LanguageTable, DefaultLanguageIdentifierOfTheLocale)
{
    CLocaleEnvironment environment;
    struct Case {
        const char* variable;
        const char* value;
        uint16_t primary;
    };
    for (const Case& c : {Case{"LANG", "lt_LT.UTF-8", 0x27}, Case{"LANG", "en_GB", 0x09}, Case{"LANG", "C", 0x09},
                          Case{"LANG", "xx_YY", 0x09}, Case{"LC_MESSAGES", "ru_RU.KOI8-R", 0x19},
                          Case{"LC_ALL", "lv_LV@euro", 0x26}}) {
        SCOPED_TRACE(c.value);
        setenv(c.variable, c.value, 1);
        EXPECT_EQ(SystemDefaultLangId() & 0x3FF, c.primary);
    }
}

} // namespace
} // namespace NObj
