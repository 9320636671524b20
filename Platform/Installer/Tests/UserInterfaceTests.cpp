// The silent and scripted user-interface ports.
#include "InstallerFixture.h"

#include "Installer/UserInterface.h"

namespace Installer {

namespace {

TEST(SilentUserInterface, ABoxGetsItsDefaultButton)
{
    struct CCase {
        std::uint32_t flags;
        int answer;
    } cases[] = {
        {0x00, 1},  {0x100, 1}, {0x01, 1}, {0x101, 2}, {0x201, 1}, {0x02, 3}, {0x102, 4}, {0x202, 5},
        {0x03, 6},  {0x103, 7}, {0x203, 2}, {0x04, 6}, {0x104, 7}, {0x204, 6}, {0x05, 4}, {0x105, 2},
        {0x06, 3},  {0x24, 6},  {0x2031, 1}, {0x40, 1}, {0x301, 1},
    };
    CSilentUserInterface silent;
    for (const CCase& each : cases)
        EXPECT_EQ(silent.MessageBox(0, u"text", u"caption", each.flags), each.answer) << std::hex << each.flags;
    EXPECT_EQ(silent.ChooseFolder(0, u"Where?", u"/opt", 0), std::nullopt);
    NObjDialog dialog{u"List", u"Sans", 8, 100, 100, 0, nullptr};
    CDialogContent content;
    EXPECT_EQ(silent.ModuleDialog(0, dialog, content), -1);
    EXPECT_EQ(silent.PackageDialog(0, u"SetupCompleteSuccess"), 0u);
    EXPECT_TRUE(silent.TopLevelWindows().empty());
}

TEST(ScriptedUserInterface, AnswersComeInOrder)
{
    CScriptedUserInterface port({
        {CExpectedPrompt::Message, u"remove the earlier", u"IDNO"},
        {CExpectedPrompt::Folder, u"Choose the source", u"/mnt/usb"},
        {CExpectedPrompt::Dialog, u"cabinet files are missing", u"1:1"},
        {CExpectedPrompt::Folder, u"Choose", u""},
        {CExpectedPrompt::PackageDialog, u"SetupCompleteInstallServer", u"1602"},
        {CExpectedPrompt::Message, u"", u"2"},
    }, 1024);
    EXPECT_EQ(port.MessageBox(0, u"Do you want to remove the earlier version?", u"Paperly", 0x24), 7);
    EXPECT_EQ(port.ChooseFolder(0, u"Choose the source folder", u"", 0), std::u16string(u"/mnt/usb"));
    NObjDialog dialog{u"Paperly", u"Sans", 8, 200, 120, 0, nullptr};
    CDialogContent content;
    content.texts[1001] = u"The cabinet files are missing for:";
    content.lists[1003] = {{u"Dictionary A", 0}, {u"Dictionary B", 1}};
    content.selection[1003] = 0;
    EXPECT_EQ(port.ModuleDialog(0, dialog, content), 1);
    EXPECT_EQ(content.selection[1003], 1);
    EXPECT_EQ(port.ChooseFolder(0, u"Choose again", u"", 0), std::nullopt);
    EXPECT_EQ(port.PackageDialog(0, u"SetupCompleteInstallServer"), 1602u);
    EXPECT_EQ(port.MessageBox(0, u"anything", u"", 0x01), 2);
    EXPECT_EQ(port.Remaining(), 0u);
    EXPECT_EQ(port.ScreenWidth(), 1024);
}

TEST(ScriptedUserInterface, AnUnexpectedPromptFailsWithItsText)
{
    struct CCase {
        std::vector<CExpectedPrompt> expected;
    } cases[] = {
        {{}},
        {{{CExpectedPrompt::Folder, u"Disk", u"/x"}}},
        {{{CExpectedPrompt::Message, u"another text", u"IDOK"}}},
    };
    for (const CCase& each : cases) {
        CScriptedUserInterface port(each.expected);
        try {
            port.MessageBox(0, u"Disk full", u"Paperly", 0);
            ADD_FAILURE() << "accepted";
        } catch (const CUnexpectedPrompt& error) {
            EXPECT_NE(std::string(error.what()).find("message prompt: Paperly: Disk full"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(port.Remaining(), each.expected.size()) << "nothing was answered";
    }
}

class CAnswersFileTest : public CInstallerTest {};

TEST_F(CAnswersFileTest, TheFileTheEnvironmentNamesScriptsTheRun)
{
    std::string answers = Written("answers.txt", "# the Lithuanian run\n"
                                                 "screen-width | | 800\n"
                                                 "screen-height | | 600\n"
                                                 "message | Sveiki, tai Paperly | IDOK\n"
                                                 "folder | Pasirinkite | /srv/ąžuolas\n");
    setenv("PAPERLY_INSTALL_ANSWERS", answers.c_str(), 1);
    SetUserInterface(nullptr);
    std::shared_ptr<IUserInterface> port = UserInterface();
    EXPECT_EQ(port->ScreenWidth(), 800);
    EXPECT_EQ(port->ScreenHeight(), 600);
    EXPECT_EQ(port->MessageBox(0, u"Sveiki, tai Paperly", u"Paperly", 0x01), 1);
    EXPECT_EQ(port->ChooseFolder(0, u"Pasirinkite aplanką", u"", 0), std::u16string(u"/srv/ąžuolas"));
    EXPECT_THROW(port->MessageBox(0, u"one more", u"", 0), CUnexpectedPrompt);
    unsetenv("PAPERLY_INSTALL_ANSWERS");
    SetUserInterface(nullptr);
    EXPECT_EQ(UserInterface()->MessageBox(0, u"one more", u"", 0x04), 6) << "silent again";
    SetUserInterface(nullptr);
}

TEST_F(CAnswersFileTest, ALineItCannotReadIsNamed)
{
    struct CCase {
        const char* line;
        const char* says;
    } cases[] = {
        {"message | no answer", "expected \"kind | text | answer\""},
        {"box | text | IDOK", "unknown kind \"box\""},
        {"screen-width | | wide", "the screen width is not a number"},
        {"screen-height | | tall", "the screen height is not a number"},
    };
    for (const CCase& each : cases) {
        std::string answers = Written("answers.txt", "message | a | IDOK\n" + std::string(each.line) + "\n");
        try {
            LoadAnswers(answers);
            ADD_FAILURE() << each.line;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), answers + ":2: " + each.says);
        }
    }
    EXPECT_THROW(LoadAnswers((m_temp / "missing.txt").string()), std::runtime_error);
}

} // namespace

} // namespace Installer
