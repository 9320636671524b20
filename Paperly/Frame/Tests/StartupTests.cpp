// Start-up and shut-down of the real program: the choice of the interface
// language and its resource module, the failures that end the program, and
// the run without a main window.

#include "PaperlyApp.h"
#include "ProgramEntry.h"
#include "ProgramRun.h"

#include "ERRORS.h"
#include "TestEnvironment.h"
#include "ThreadData.h"

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;

namespace {

const char16_t* const kLanguageKey = u"Software\\Quorvel\\Paperly\\2.5\\Nimbo Objects";
const char* const kNoWindowEnglish =
    "No display was found, so the main window cannot open; only the batch commands /check, /print and /open run.\n";
const char* const kNoWindowLithuanian =
    "Ekranas nerastas, todėl pagrindinis langas negali atsidaryti; veikia tik paketinės komandos /check, /print ir /open.\n";
const char* const kCodePageMessage = "The selected interface language is not supported in current code page";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string TestModule(const char* variant)
{
    return std::string(TEST_MODULE_DIR) + "/" + variant + "/PaperlyRes0.so";
}

class Startup : public CProgramFolder {};

TEST_F(Startup, TheInterfaceLanguageIsTheFirstUsableOne)
{
    const std::string built = std::filesystem::path(PROGRAM_FILE).parent_path().string();
    const struct {
        const char* what;
        const char16_t* user;    // stored user choice; null: none
        const char16_t* machine; // stored machine default; null: none
        const char* englishModule;
        const char* codePage;
        const char* locale;
        const char* expectedLine;
        const char16_t* storedAfter; // the user choice after the run
        bool codePageMessage;
    } cases[] = {
        {"user -1: the machine's default", u"-1", u"0", "PaperlyRes0.so", "65001", "lt_LT.UTF-8",
         kNoWindowEnglish, u"-1", false},
        {"no choice: the machine's default", nullptr, u"18", "PaperlyRes0.so", "65001", "en_US.UTF-8",
         kNoWindowLithuanian, u"<absent>", false},
        {"nothing installed: the locale's language", nullptr, nullptr, "PaperlyRes0.so", "65001", "lt_LT.UTF-8",
         kNoWindowLithuanian, u"<absent>", false},
        {"the user's choice", u"18", u"0", "PaperlyRes0.so", "65001", "en_US.UTF-8", kNoWindowLithuanian, u"18",
         false},
        {"a module without the main menu is passed over", u"0", nullptr, "NoMainMenu", "65001", "en_US.UTF-8",
         kNoWindowLithuanian, u"18", false},
        {"Lithuanian in a Western code page", u"18", nullptr, "PaperlyRes0.so", "1252", "en_US.UTF-8",
         kNoWindowEnglish, u"0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRegistry();
        if (c.user)
            Store(kLanguageKey, u"InterfaceLanguage", c.user, stUser);
        if (c.machine)
            Store(kLanguageKey, u"InterfaceLanguage", c.machine, stMachine);
        AddModule(std::string(c.englishModule) == "NoMainMenu" ? TestModule("NoMainMenu") : built + "/PaperlyRes0.so",
                  "PaperlyRes0.so");
        AddModule(built + "/PaperlyRes18.so", "PaperlyRes18.so");
        m_environment["PAPERLY_ANSI_CODEPAGE"] = c.codePage;
        m_environment["LANG"] = c.locale;
        const CProgramResult run = Run({});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(Contains(run.err, c.expectedLine)) << run.err;
        EXPECT_EQ(Contains(run.err, kCodePageMessage), c.codePageMessage) << run.err;
        EXPECT_EQ(Stored(kLanguageKey, u"InterfaceLanguage", stUser), c.storedAfter);
    }
}

TEST_F(Startup, WithoutAUsableModuleTheProgramEnds)
{
    const struct {
        const char* what;
        const char* module; // null: none
        const char* message;
    } cases[] = {
        {"no module", nullptr, "There is no resource module available"},
        {"no title", "NoTitle",
         "Cannot create the main window of the application. : Can't load title string (AFX_IDS_APP_TITLE_BRISK)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_program + "/PaperlyRes0.so");
        if (c.module)
            AddModule(TestModule(c.module), "PaperlyRes0.so");
        const CProgramResult run = Run({});
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_FALSE(Contains(run.err, "main window is not part")) << run.err;
    }
}

TEST_F(Startup, WithoutADisplayTheSettingsAreKeptAndTheProgramEnds)
{
    AddBuiltModules();
    WriteBytes("documents/Form.mptd", "a file to open");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {Path("documents/Form.mptd")}, {"\"" + Path("documents/Form.mptd") + "\""}}) {
        ClearRegistry();
        const CProgramResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, kNoWindowEnglish);
        EXPECT_EQ(Stored(u"Software\\Quorvel\\Paperly\\2.5\\Shell\\MainFrame", u"FrameCmdShow", stUser), u"3");
        // Seeded from an installation without a version: marked as seeded.
        EXPECT_EQ(Stored(kInstallationKey, u"ProductVersion", stUser), u"0.0.0.1");
    }
}

TEST_F(Startup, AnErrorWhileTheGlobalsWereBuiltEndsBeforeAnythingElse)
{
    AddBuiltModules();
    const int code = InChild([] {
        CPaperlyApp app;
        CRecordingHandler handler;
        CMessageHandlerSwitcher switcher(&handler);
        BeginStaticPart();
        NOBJ_ASSERT(!"a global could not be built");
        char name[] = "Paperly";
        char* argv[] = {name, nullptr};
        const int result = RunProgram(app, 1, argv);
        // Nothing was initialised, nothing stored.
        return result == -1 && !app.IsInitialized() && handler.texts.size() == 1 ? 255 : 1;
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(Stored(u"Software\\Quorvel\\Paperly\\2.5\\Shell\\MainFrame", u"FrameCmdShow", stUser), u"<absent>");
}

} // namespace
