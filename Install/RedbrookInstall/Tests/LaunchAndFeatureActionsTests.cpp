// The list dialogs, the command lines and launching, and the feature-state
// actions, on installations of packages built here.
#include "ListDialogs.h"
#include "SetComLines.h"
#include "SetupHelper.h"

#include "RedbrookFixture.h"

#include "Installer/ProductStore.h"

#include <Exceptions.h>
#include <String.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using namespace RedbrookTesting;

using Properties = std::vector<std::pair<std::u16string, std::u16string>>;
using U = NObj::CUnicodeString;

// A port whose module dialogs answer in turn and are kept as shown.
class CDialogPort : public CTestPort {
public:
    CDialogPort() : CTestPort(1280) {}
    int ModuleDialog(Installer::WindowId, const NObjDialog& dialog, Installer::CDialogContent& content) override
    {
        shown.push_back({dialog.controlCount, content});
        int answer = dialogAnswers.empty() ? 2 : dialogAnswers.front();
        if (!dialogAnswers.empty())
            dialogAnswers.erase(dialogAnswers.begin());
        return answer;
    }
    std::uint32_t PackageDialog(Installer::SessionHandle, std::u16string_view name) override
    {
        packageDialogs.emplace_back(name);
        return 0;
    }
    struct CShown {
        std::uint32_t controls;
        Installer::CDialogContent content;
    };
    std::vector<CShown> shown;
    std::vector<int> dialogAnswers;
    std::vector<std::u16string> packageDialogs;
};

class CLaunchTest : public CRedbrookTest {
protected:
    std::shared_ptr<CDialogPort> Port()
    {
        auto port = std::make_shared<CDialogPort>();
        Installer::SetUserInterface(port);
        return port;
    }
};

std::vector<std::u16string> Titles(const Installer::CDialogContent& content, std::int32_t list)
{
    std::vector<std::u16string> titles;
    for (const Installer::CListItem& item : content.lists.at(list))
        titles.push_back(item.text);
    return titles;
}

// ---- list dialogs

TEST_F(CLaunchTest, TheFeatureListIsSortedAndDescribesTheSelection)
{
    auto port = Port();
    CFeatureListDialog dialog;
    dialog.Set({{U(u"z"), U(u"Zeta"), U(u"z.Cab")}, {U(u"a"), U(u"Alpha"), U(u"a.Cab")}}, U(u"Paperly"), U(u"Missing:"),
               U(u"Cabinet"), 9);
    Installer::CDialogContent content = dialog.Content();
    EXPECT_EQ(Titles(content, 1000), (std::vector<std::u16string>{u"Alpha", u"Zeta"}));
    EXPECT_EQ(content.lists[1000][0].data, 1) << "the item's position";
    EXPECT_EQ(content.selection[1000], 0);
    EXPECT_EQ(content.texts[1004], u"a.Cab");
    EXPECT_EQ(content.texts[1002], u"Missing:");
    EXPECT_EQ(content.texts[1005], u"Cabinet");
    // The window hands each selection back to the dialog's procedure.
    ASSERT_TRUE(content.onSelect);
    content.onSelect(content, 1000, 1);
    EXPECT_EQ(content.texts[1004], u"z.Cab");
    EXPECT_EQ(content.selection[1000], 1);
    content.onSelect(content, 1001, 0);
    EXPECT_EQ(content.texts[1004], u"z.Cab") << "another list is not the dialog's";
    dialog.Select(content, 0);
    EXPECT_EQ(content.texts[1004], u"a.Cab");
    const struct {
        std::vector<int> answers;
        int result;
        std::size_t showings;
    } cases[] = {{{2}, 2, 1}, {{1}, 1, 1}, {{0, 7, 1}, 1, 3}, {{-1}, 2, 1}};
    for (const auto& c : cases) {
        port->shown.clear();
        port->dialogAnswers = c.answers;
        EXPECT_EQ(dialog.Run(), c.result) << c.answers.size();
        EXPECT_EQ(port->shown.size(), c.showings);
        EXPECT_EQ(port->shown[0].controls, 6u) << "template 101";
    }
}

TEST_F(CLaunchTest, EachShowingOfTheSourceListHasItsOwnItems)
{
    auto port = Port();
    port->dialogAnswers = {1, 2};
    CSourceListDialog first, second;
    first.Set({{U(u"a"), U(u"One"), U()}}, U(u"Paperly"), U(u"Sources"), 9);
    second.Set({{U(u"b"), U(u"Two"), U()}, {U(u"c"), U(u"Three"), U()}}, U(u"Paperly"), U(u"Sources"), 9);
    EXPECT_EQ(first.Run(), 1);
    EXPECT_EQ(second.Run(), 2);
    ASSERT_EQ(port->shown.size(), 2u);
    EXPECT_EQ(Titles(port->shown[0].content, 1001), (std::vector<std::u16string>{u"One"}));
    EXPECT_EQ(Titles(port->shown[1].content, 1001), (std::vector<std::u16string>{u"Three", u"Two"}));
    EXPECT_EQ(port->shown[0].controls, 4u) << "template 102";
}

// ---- command lines and launching

TEST_F(CLaunchTest, SwitchesAreAppendedWithQuotedValues)
{
    const struct {
        const char16_t* value;
        std::u16string line;
    } cases[] = {{u"a b", u" /x:\"a b\""}, {u"\"a b\"", u" /x:\"a b\""}, {u"", u" /x"}, {u"\"a", u" /x:\"a\""}};
    for (const auto& c : cases) {
        U line;
        SetComLines::AppendSwitch(line, U(u"x"), U(c.value));
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(line)), c.line);
    }
    U line;
    bool raised = false;
    try {
        SetComLines::AppendSwitch(line, U(), U(u"v"));
    } catch (NObj::CException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised) << "no switch name";
}

TEST_F(CLaunchTest, TheFamilyInstallersCommandLineFollowsTheProductType)
{
    const struct {
        const char16_t* type;
        std::uint32_t result;
        std::u16string line;
    } cases[] = {{u"LOCAL", 0, u" /install"}, {u"client", 0, u" /install"}, {u"ClientServer", 0, u" /install"},
                 {u"server", 0, u""}, {u"OTHER", 1603, u"before"}};
    for (const auto& c : cases) {
        Port();
        Handle install = Installation({{u"PRTYPE", c.type}, {u"REDBROOKINSTALLCOMLINE", u"before"}});
        EXPECT_EQ(Call("SetRedbrookInstallComLine", install), c.result);
        EXPECT_EQ(Property(install, u"REDBROOKINSTALLCOMLINE"), c.line);
    }
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

// Programs run and are waited for; one on a network share runs only with
// its digest in the package.
TEST_F(CLaunchTest, LaunchStartsThePackagesProgram)
{
    // It ends with 1603, handed whole through the exit-code channel. A checked
    // script runs through its descriptor, so it names its output itself.
    auto script = [&](const char* folder) {
        return "#!/bin/sh\necho \"[$@]\" > '" + (m_temp / folder / "run.out").string() +
               "'\nprintf 1603 >&\"$PAPERLY_EXIT_CODE_FD\"\nexit 1\n";
    };
    for (const char* folder : {"local", "mnt"}) {
        fs::create_directories(m_temp / folder);
        std::ofstream(m_temp / folder / "run") << script(folder);
        fs::permissions(m_temp / folder / "run", fs::perms::owner_all);
    }
    std::ofstream(m_temp / "mnt/other") << "#!/bin/sh\nexit 0\n";
    std::ofstream(m_temp / "mounts") << "//server/share " << (m_temp / "mnt").string() << " cifs rw 0 0\n";
    setenv("PAPERLY_MOUNTS", (m_temp / "mounts").c_str(), 1);
    const std::string digest = Sha256(script("mnt"));
    const std::string local = (m_temp / "local").string();
    const struct {
        std::string folder, name, commandLine, hashRow;
        std::uint32_t result;
        std::string ran; // the arguments it got; "-" when it did not run
    } cases[] = {
        {local, "run", "", "", 0, "[]"},
        {local, "run", "a \"b c\"", "", 0, "[a b c]"},
        {local, "run.exe", "x", "", 0, "[x]"},
        {local, "missing", "", "", 1603, "-"},
        {"//server/share", "run", "n", "", 1603, "-"},
        {"//server/share", "run", "n", "ProgramHash: run | 00" + digest.substr(2) + "\n", 1603, "-"},
        {"//server/share", "run", "n", "ProgramHash: other | " + digest + "\n", 1603, "-"},
        {"//server/share", "run", "n", "ProgramHash: run | " + digest + "\n", 0, "[n]"},
        {(m_temp / "mnt").string(), "run", "m", "ProgramHash: run | " + digest + "\n", 0, "[m]"},
    };
    for (const auto& c : cases) {
        fs::remove(m_temp / "local/run.out");
        fs::remove(m_temp / "mnt/run.out");
        Port();
        Handle install = PackageInstallation(c.hashRow, {{u"LaunchSourceDir", U(c.folder.c_str(), 65001).Ptr()},
                                                         {u"LaunchExeName", U(c.name.c_str(), 65001).Ptr()},
                                                         {u"LaunchComLine", U(c.commandLine.c_str(), 65001).Ptr()}});
        std::string log = Logged([&] { EXPECT_EQ(Call("Launch", install), c.result) << c.folder << " " << c.hashRow; });
        const fs::path out = (c.folder == local ? m_temp / "local" : m_temp / "mnt") / "run.out";
        EXPECT_EQ(c.ran == "-" ? "-" : ReadAll(out), c.ran == "-" ? "-" : c.ran + "\n") << c.folder << " " << c.hashRow;
        EXPECT_EQ(fs::exists(out), c.ran != "-") << c.folder << " " << c.hashRow;
        EXPECT_EQ(log.find("Launch ret= 1\r\n\r\n") != std::string::npos, c.result == 1603) << log;
        EXPECT_EQ(log.find("Run - ExitCodeProcess=1603\r\n") != std::string::npos, c.ran != "-") << log;
    }
    Port();
    EXPECT_EQ(Call("Launch", Installation({{u"LaunchExeName", u"run"}})), 1603u) << "no folder";
    unsetenv("PAPERLY_MOUNTS");
}

// A program on a share swapped for another between its check and its start:
// what runs is the file that was checked.
TEST_F(CLaunchTest, ASharedProgramSwappedAfterItsCheckRunsAsChecked)
{
    fs::create_directories(m_temp / "mnt");
    std::ofstream(m_temp / "mounts") << "//server/share " << (m_temp / "mnt").string() << " cifs rw 0 0\n";
    setenv("PAPERLY_MOUNTS", (m_temp / "mounts").c_str(), 1);
    const fs::path out = m_temp / "ran";
    auto write = [&](const char* who) {
        const std::string text = std::string("#!/bin/sh\necho ") + who + " \"$@\" > '" + out.string() + "'\n";
        std::ofstream(m_temp / "mnt/new") << text;
        fs::permissions(m_temp / "mnt/new", fs::perms::owner_all);
        fs::rename(m_temp / "mnt/new", m_temp / "mnt/run");
        return text;
    };
    const std::string checkedScript = write("checked");
    Port();
    Handle install = PackageInstallation("ProgramHash: run | " + Sha256(checkedScript) + "\n");
    const U program(u"//server/share/run");
    Setup::CCheckedProgram checked;
    ASSERT_TRUE(Setup::IsTrustedProgram(install, program, checked));
    ASSERT_GE(checked.Descriptor(), 0);
    write("swapped");
    EXPECT_FALSE(Setup::RunCommand({program, U(u"x"), {}}, true, checked.Descriptor())) << "it did not start";
    EXPECT_EQ(ReadAll(out), "checked x\n");
    // Checked anew, the swapped file is refused.
    Setup::CCheckedProgram again;
    EXPECT_FALSE(Setup::IsTrustedProgram(install, program, again));
    // A program of this computer needs no check and runs by its path.
    Setup::CCheckedProgram local;
    EXPECT_TRUE(Setup::IsTrustedProgram(install, U((m_temp / "mnt-less").string().c_str(), 65001), local));
    EXPECT_EQ(local.Descriptor(), -1);
    unsetenv("PAPERLY_MOUNTS");
}

TEST_F(CLaunchTest, TheProductTypeOfAnInstalledProductComesFromItsFeatures)
{
    const std::string features = "Feature: ServerPart | | Server | | 1 | 1 | | 0\n"
                                 "Feature: NotVisible | | Hidden | | 1 | 1 | | 0\n";
    const struct {
        int marker, hidden; // installed states
        const char16_t* installed;
        std::uint32_t result;
        std::u16string type;
    } cases[] = {
        {1, 3, u"1", 0, u"CLIENT"}, {3, 3, u"1", 0, u"LOCAL"}, {3, 2, u"1", 0, u"SERVER"},
        {2, 2, u"1", 0, u"CLIENT"}, {3, 3, u"", 1603, u"before"},
    };
    for (const auto& c : cases) {
        Port();
        Installer::CProductRegistration product;
        product.productCode = u"{11111111-0000-4000-8000-00000000000A}";
        product.productName = u"Paperly";
        product.version = u"6.5.145";
        product.features = {{u"ServerPart", u"", c.marker}, {u"NotVisible", u"", c.hidden}};
        ASSERT_EQ(Installer::RegisterProduct(product), Installer::Success);
        Handle install = PackageInstallation(features, {{u"Installed", c.installed}, {u"PRTYPE", u"before"},
                                                        {u"PRTYPE_SERVER_FEATURE", u"ServerPart"}});
        EXPECT_EQ(Call("SetPrTypeInstalled", install), c.result);
        EXPECT_EQ(Property(install, u"PRTYPE"), c.type) << c.marker << c.hidden;
        Installer::UnregisterProduct(product.productCode);
    }
}

// ---- feature states and the final dialog

class CFeatureStateTest : public CLaunchTest {
protected:
    // Dictionaries Dict1 and Dict2 (Dict2 being added unless told), and a
    // feature that is no dictionary.
    Handle DictionaryInstallation(bool adding = true)
    {
        const std::string rows = "Feature: MainDictLangOcr | | Dictionaries | | 1 | 0 | | 0\n"
                                 "Feature: Dict1 | MainDictLangOcr | First | | 1 | 0 | | 0\n"
                                 "Feature: Dict2 | MainDictLangOcrIcr | Second | | 1 | 0 | | 0\n"
                                 "Feature: Other | | Other | | 1 | 0 | | 0\n";
        Handle install = PackageInstallation(rows, {{u"MT_BrowseForFolder_TEXT", u"Where is the source?"},
                                                    {u"MT_SourceNotResolved_TEXT", u"No source"},
                                                    {u"MT_SetFeaturesAbsent_TEXT", u"Missing cabinets"},
                                                    {u"MT_SetFeaturesAbsent_CMT", u"Cabinet"}, {u"CLIENTPROCESSID", u"1"}});
        Installer::SetFeatureState(install, u"Other", 3);
        if (adding) {
            Installer::SetFeatureState(install, u"Dict1", 3);
            Installer::SetFeatureState(install, u"Dict2", 3);
        }
        Installer::SetActionDispatcher(install, [this](Handle, std::u16string_view action) -> std::uint32_t {
            m_actions.emplace_back(action);
            if (m_resolve.empty())
                return 1603;
            std::uint32_t answer = m_resolve.front();
            m_resolve.erase(m_resolve.begin());
            return answer;
        });
        return install;
    }
    static int Action(Handle install, const char16_t* feature)
    {
        int installed = 0, action = 0;
        Installer::GetFeatureState(install, feature, &installed, &action);
        return action;
    }
    static std::string Source(Handle install)
    {
        std::u16string source(1024, u'\0');
        std::uint32_t size = 1024;
        Installer::GetSourcePath(install, u"TARGETDIR", source.data(), &size);
        return static_cast<const char*>(U(source.substr(0, size).c_str()).CreateString(65001));
    }
    std::vector<std::u16string> m_actions;
    std::vector<std::uint32_t> m_resolve;
};

TEST_F(CFeatureStateTest, DictionariesBeingAddedNeedTheSource)
{
    for (bool adding : {false, true}) {
        Port();
        m_actions.clear();
        Handle install = DictionaryInstallation(adding);
        EXPECT_EQ(Call("IsModifyResolveSourceNeeded", install), 0u);
        EXPECT_EQ(Property(install, u"ModifyResolveSourceNeeded"), adding ? u"Yes" : u"");
        if (!adding) {
            EXPECT_EQ(Call("SetFeaturesAbsentDialog", install), 0u);
            EXPECT_TRUE(m_actions.empty()) << "no ResolveSource";
        }
    }
}

TEST_F(CFeatureStateTest, MissingCabinetsAreListedAndDropped)
{
    const struct {
        std::vector<const char*> cabinets; // present in the source
        int answer;                        // of the dialog, 0 when none is expected
        std::uint32_t result;
        int dict1, dict2; // action states after
    } cases[] = {
        {{"Dict1.Cab", "Dict2.Cab"}, 0, 0, 3, 3},
        {{"Dict1.Cab"}, 1, 0, 3, 2},
        {{}, 2, 1603, 3, 3},
    };
    for (const auto& c : cases) {
        auto port = Port();
        port->dialogAnswers = {c.answer};
        m_resolve = {0};
        Handle install = DictionaryInstallation();
        const std::string source = Source(install);
        fs::create_directories(source);
        for (const char* name : {"Dict1.Cab", "Dict2.Cab"})
            fs::remove(fs::path(source) / name);
        for (const char* name : c.cabinets)
            std::ofstream(fs::path(source) / name) << "cab";
        EXPECT_EQ(Call("SetFeaturesAbsentDialog", install), c.result);
        ASSERT_EQ(port->shown.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(port->shown[0].controls, 6u) << "the feature list";
            EXPECT_EQ(port->shown[0].content.texts[1002], u"Missing cabinets");
            EXPECT_EQ(port->shown[0].content.texts[1004], c.cabinets.empty() ? u"Dict1.Cab" : u"Dict2.Cab");
        }
        EXPECT_EQ(Action(install, u"Dict1"), c.dict1);
        EXPECT_EQ(Action(install, u"Dict2"), c.dict2);
        EXPECT_EQ(Action(install, u"Other"), 3);
    }
}

// A folder chosen is added to the product's sources and the source tried
// again; a cancelled choice still tries once more, then lists what has no source.
TEST_F(CFeatureStateTest, AnUnresolvedSourceListsTheFeaturesWithoutSource)
{
    const struct {
        std::vector<std::uint32_t> resolve;
        std::optional<std::u16string> folder;
        int answer;
        std::uint32_t result;
        int dict1;
        std::size_t resolveRuns, shown;
    } cases[] = {
        {{1603, 0}, std::nullopt, 1, 0, 2, 2, 1},
        {{1603, 1603}, std::nullopt, 2, 1603, 3, 2, 1},
        {{1603, 0}, u"/srv/source", 0, 0, 3, 2, 0},
    };
    // A product whose source is being searched is on the computer.
    Installer::CProductRegistration product;
    product.productCode = u"{11111111-0000-4000-8000-00000000000A}";
    product.productName = u"Paperly";
    product.version = u"6.5.145";
    ASSERT_EQ(Installer::RegisterProduct(product), Installer::Success);
    for (const auto& c : cases) {
        auto port = Port();
        port->chosenFolder = c.folder;
        port->dialogAnswers = {c.answer};
        m_resolve = c.resolve;
        m_actions.clear();
        Handle install = DictionaryInstallation();
        const std::string source = Source(install);
        fs::create_directories(source);
        for (const char* name : {"Dict1.Cab", "Dict2.Cab"})
            std::ofstream(fs::path(source) / name) << "cab";
        EXPECT_EQ(Call("SetFeaturesAbsentDialog", install), c.result);
        EXPECT_EQ(m_actions.size(), c.resolveRuns);
        ASSERT_EQ(port->shown.size(), c.shown);
        if (c.shown) {
            EXPECT_EQ(port->shown[0].controls, 4u) << "the source list";
            EXPECT_EQ(Titles(port->shown[0].content, 1001), (std::vector<std::u16string>{u"First", u"Second"}));
            EXPECT_EQ(port->shown[0].content.texts[1003], u"No source");
        }
        ASSERT_EQ(port->folderPrompts.size(), 1u);
        EXPECT_EQ(port->folderPrompts[0].prompt, u"Where is the source?");
        EXPECT_EQ(Action(install, u"Dict1"), c.dict1);
        if (c.folder) {
            std::vector<std::u16string> sources = Installer::ProductSources(u"{11111111-0000-4000-8000-00000000000A}");
            EXPECT_NE(std::find(sources.begin(), sources.end(), *c.folder), sources.end());
        }
    }
    Installer::UnregisterProduct(product.productCode);
}

TEST_F(CFeatureStateTest, ResourceModulesFollowTheirLanguageAndModule)
{
    Installer::CProductRegistration product;
    product.productCode = u"{11111111-0000-4000-8000-00000000000A}";
    product.productName = u"Paperly";
    product.version = u"6.5.145";
    product.features = {{u"UILang1", u"", 3}, {u"UILang2", u"", 3}, {u"Mod", u"", 2},
                        {u"UILang1_Mod", u"", 2}, {u"UILang2_Mod", u"", 3}, {u"UILang3", u"", 2}};
    ASSERT_EQ(Installer::RegisterProduct(product), Installer::Success);
    std::string rows;
    for (const char* feature : {"UILang1", "UILang2", "Mod", "UILang1_Mod", "UILang2_Mod", "UILang3"})
        rows += std::string("Feature: ") + feature + " | | " + feature + " | | 1 | 1 | | 0\n";
    Port();
    Handle install = PackageInstallation(rows, {{u"Installed", u"1"}});
    Installer::SetFeatureState(install, u"UILang2", 2); // removed
    Installer::SetFeatureState(install, u"Mod", 3);     // added
    EXPECT_EQ(Call("SetFeaturesResModulesState", install), 0u);
    EXPECT_EQ(Action(install, u"UILang1_Mod"), 3) << "language stays, module added";
    EXPECT_EQ(Action(install, u"UILang2_Mod"), 2) << "language removed";
    EXPECT_EQ(Action(install, u"UILang3"), -1) << "no module in the name";
    Installer::UnregisterProduct(product.productCode);
}

TEST_F(CFeatureStateTest, TheFinalDialogFollowsTheRun)
{
    const struct {
        const char16_t* installed;
        const char16_t* action;
        const char16_t* server;
        std::u16string dialog;
    } cases[] = {
        {u"", u"install", u"1", u"SetupCompleteInstallServer"}, {u"1", u"INSTALL", u"1", u"SetupCompleteSuccess"},
        {u"", u"INSTALL", u"", u"SetupCompleteSuccess"},         {u"", u"ADMIN", u"1", u"SetupCompleteSuccess"},
    };
    for (const auto& c : cases) {
        auto port = Port();
        Handle install = PackageInstallation("Dialog: SetupCompleteSuccess | Done | 370 | 270 | 3\n"
                                             "Dialog: SetupCompleteInstallServer | Done | 370 | 270 | 3\n",
                                             {{u"Installed", c.installed}, {u"ACTION", c.action}, {u"SHOW_INSTALLSERVER_DIALOG", c.server}});
        EXPECT_EQ(Call("ShowSetupComplete_Success_InstallServer_Registration", install), 0u);
        EXPECT_EQ(port->packageDialogs, std::vector<std::u16string>{c.dialog});
    }
}

} // namespace
