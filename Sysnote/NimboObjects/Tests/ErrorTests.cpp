/*
 * Checks how exceptions become texts and help contexts, what happens when errors are shown instead
 * of thrown, and how the library's settings are read. Texts are tried first without a resource
 * module, when a message yields its own name, and then with the program's module added. Much of
 * the state is shared by the whole process, so the throw switch and the report hook are set back
 * and the error flag is cleared before a test ends.
 */
#include "Helpers.h"

#include "Errors.h"
#include "FileSystem.h"
#include "LibraryState.h"
#include "MessageHandlers.h"
#include "Messages.h"
#include "RegistryKey.h"
#include "ResourceModules.h"

#include <cstring>

using namespace NimboObjects;
using SysnoteTests::Raised;
using SysnoteTests::S;

namespace {

// Goes through the buffer interface of the exception, whereas GetExceptionText is tried separately
// below; the reference lets a temporary be passed.
CStringExt Text(const CException& e)
{
    char buffer[1024];
    EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
    return CStringExt(buffer);
}

// The library key, written as a user of the library would.
void SetLibrarySetting(const char* name, const char* value)
{
    CRegistryKey key(false);
    key.Open(ERoot::CurrentUser, "Software\\Quorvel\\Nimbo Objects");
    // A failed ASSERT leaves only this helper; the calling test runs on to its own checks.
    ASSERT_TRUE(key.SetStringValue(name, value));
}

// The test program's own message table and strings, for one test.
class CProgramResources {
public:
    // Tied to a scope, so the module is taken out again even when an ASSERT leaves the test early.
    CProgramResources() { AddResourceModule(ProgramModule()); }
    ~CProgramResources() { RemoveResourceModule(ProgramModule()); }
};

} // namespace

TEST(Errors, TextsOfTheLibrarysExceptions)
{
    EXPECT_STREQ(Text(CInternalError("FileSystem.cpp", 12)).Ptr(), "Internal error!\n\"FileSystem.cpp\", 12");
    auto raised = Raised<CInternalError>([] { CArray<CStringExt> names; FileSystem::JoinNames(names, 7); });
    ASSERT_TRUE(raised);
    // The name comes without folders. The line is only required to be above zero, so edits to that
    // source do not disturb this test.
    EXPECT_STREQ(raised->File(), "PathNames.cpp");
    EXPECT_GT(raised->Line(), 0);

    // 2 means file not found both as a Windows error code and as ENOENT; 4711 has no text of its
    // own and falls back to a message.
    EXPECT_STREQ(Text(CLastErrorException(2)).Ptr(), std::strerror(ENOENT));
    EXPECT_STREQ(Text(CLastErrorException(4711)).Ptr(), "ERR_UNKNOWN_LAST_ERROR_TEXT"); // a name until the modules stand
    // The bare name marks no place for the parameter, which then follows after a space instead of
    // being lost.
    EXPECT_STREQ(Text(CNimboException(&ERR_TEMP_FILE_NOT_FOUND, "a.tmp")).Ptr(), "ERR_TEMP_FILE_NOT_FOUND a.tmp");

    Mfc::CUserException user;
    // A user exception means that the user has already been told, so it has neither text nor help
    // context; a bare exception below gets the message for unknown ones.
    EXPECT_TRUE(GetExceptionText(&user).IsEmpty());
    EXPECT_EQ(GetExceptionHelpContext(&user), 0u);
    Mfc::CException bare;
    EXPECT_STREQ(GetExceptionText(&bare).Ptr(), "ERR_UNKNOWN_EXCEPTION");
    EXPECT_EQ(GetExceptionTextW(Mfc::TheMemoryException()), u"Out of memory.");

    // With a resource module, messages take its texts and help contexts.
    CProgramResources resources;
    EXPECT_EQ(ERR_DIVIDE_ZERO.UnicodeStr(), u"Dalyba i\u0161 nulio.");
    EXPECT_EQ(MessageID(ERR_DIVIDE_ZERO), 4096);
    // The same kind of exception as at the top of the test now takes its wording from the module.
    EXPECT_STREQ(Text(CInternalError("x.cpp", 3)).Ptr(), "Internal error in x.cpp at 3");
    unsigned int help = 0;
    CNimboException divide(&ERR_DIVIDE_ZERO, CStringExt());
    // A null buffer of size zero is accepted when only the help context is wanted; that number is
    // the message's ID, 4096.
    EXPECT_TRUE(divide.GetErrorMessage(nullptr, 0, &help));
    EXPECT_EQ(help, 4096u);
}

TEST(Errors, WithoutThrowingTheErrorIsShownAndFlagged)
{
    SysnoteTests::CTempFolder folder;
    CFileMessageHandler log(S(folder / "shown.log"));
    // Destructors run backwards: the switcher goes before the handler it points to, and the folder
    // with the log file goes last.
    CMessageHandlerSwitcher shownInLog(&log);
    SetErrorFlag(false);
    // With throwing off, the two macros below return after showing their error, so both run one
    // after the other.
    SetThrowSwitch(0);
    NIMBO_INTERNAL_ERROR();
    NIMBO_RAISE_WITH(ERR_TEMP_FILE_NOT_FOUND, CStringExt("b.tmp"));
    const std::string shown = SysnoteTests::Contents(folder / "shown.log");
    SetThrowSwitch(1);
    EXPECT_TRUE(GetErrorFlag());
    // Only the bare file name is expected, and the search stops before the line number, so the
    // macro may move within the source.
    EXPECT_NE(shown.find("Assertion Failed: \r\nErrorTests.cpp, "), std::string::npos) << shown;
    EXPECT_NE(shown.find("ERR_TEMP_FILE_NOT_FOUND"), std::string::npos) << shown;
    SetErrorFlag(false);

    // While a thread builds its static objects, errors are shown too.
    BeginStaticPart();
    EXPECT_FALSE(CanThrow());
    EXPECT_FALSE(NIMBO_ASSERT(1 == 2));
    EndStaticPart();
    EXPECT_TRUE(GetErrorFlag());
    SetErrorFlag(false);
    // Proves that throwing is back after EndStaticPart; the error code has to be set first for the
    // check to find one.
    EXPECT_TRUE(Raised<CLastErrorException>([] {
        SetLastError(5);
        GenerateCheckLastError();
    }));
}

TEST(Errors, CancellingAnInternalErrorEndsTheProgramWithCodeThree)
{
    // The statement runs in a child process, so the exit and the hook set there do not touch this
    // one. The last argument is matched against the child's error output.
    EXPECT_EXIT(
        {
            Mfc::SetReportHook([](std::string_view, unsigned int, unsigned int) { return int(Mfc::IDCANCEL); });
            CInternalError("a.cpp", 1).ReportError();
        },
        ::testing::ExitedWithCode(3), "abnormal program termination");
    Mfc::SetReportHook([](std::string_view, unsigned int style, unsigned int) {
        // The low four bits of the style select the set of buttons; the others, such as the icon,
        // are left open.
        EXPECT_EQ(style & 0xF, unsigned(Mfc::MB_OKCANCEL));
        return int(Mfc::IDOK);
    });
    EXPECT_EQ(CInternalError("a.cpp", 1).ReportError(), Mfc::IDOK);
    Mfc::SetReportHook(nullptr);
}

TEST(Errors, SettingsOfTheLibraryKey)
{
    struct Case {
        const char* text;
        int mode;
    };
    // Case and surrounding blanks do not count; a word that is no mode gives the default passed
    // in.
    const Case modes[] = {{"always", smAlways}, {" Debug ", smDebug}, {"NEVER", smNever}, {"sometimes", smNever}};
    for (const Case& c : modes) {
        SetLibrarySetting("AssertStopMode", c.text);
        EXPECT_EQ(ReadLibraryStopMode("AssertStopMode", smNever), c.mode) << c.text;
    }
    SetLibrarySetting("AssertStopMode", "never");
    // Stands between the write and the query, so that the mode is taken from the key as it is now.
    ResetStopModes();
    EXPECT_EQ(GetAssertStopMode(), smNever);
    EXPECT_EQ(ReadLibraryStopMode("ErrorStopMode", smNever), smNever); // missing

    struct Flag {
        const char* text;
        bool value;
    };
    // The default passed below is true, so "maybe" giving false shows that an unknown word counts
    // as no and does not fall back.
    const Flag flags[] = {{"YES", true}, {"on", true}, {"1", true}, {"No", false}, {"0", false}, {"maybe", false}, {"", true}};
    for (const Flag& f : flags) {
        SetLibrarySetting("SetLocale", f.text);
        EXPECT_EQ(ReadLibraryBool("SetLocale", true), f.value) << f.text;
    }
    SetLibrarySetting("SystemMemoryBlockOffset", "10");
    // Numbers are read as hexadecimal: "10" is 16. "zz" has no such digits and yields the default.
    EXPECT_EQ(ReadLibraryInt("SystemMemoryBlockOffset", 0x5C4), 16);
    SetLibrarySetting("SystemMemoryBlockOffset", "zz");
    EXPECT_EQ(ReadLibraryInt("SystemMemoryBlockOffset", 0x5C4), 0x5C4);
    // A debug stop without a debugger does not stop.
    ApplyStopMode(smDebug);
    EXPECT_TRUE(IsWindowsNT() && IsWindows2000() && !IsWindows9x() && !IsWindows95() && !IsWin32s() && IsNewShell());
}
