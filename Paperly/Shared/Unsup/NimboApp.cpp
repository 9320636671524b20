#include "NimboApp.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "IniFile.h"
#include "Languages.h"
#include "MessageHandlers.h"
#include "ModuleData.h"
#include "NimboObjects.h"
#include "ResourceInfo.h"
#include "UserException.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

using NObj::CSetup;
using NObj::CUnicodeString;

NObj::CError ERR_SH_CANT_CREATE_MAINFRAME(u"ERR_SH_CANT_CREATE_MAINFRAME", 1);
// Shown when no resource module may be usable: the built-in texts stand in.
NObj::CMessage MSG_SH_NO_RESOURCE_MODULE(u"MSG_SH_NO_RESOURCE_MODULE", 0, u"There is no resource module available");
NObj::CMessage MSG_SH_LANGUAGE_NOT_IN_CODE_PAGE(
    u"MSG_SH_LANGUAGE_NOT_IN_CODE_PAGE", 0,
    u"The selected interface language is not supported in current code page of the system. The first supported "
    u"interface language will be used.");
NObj::CMessage MSG_SH_CANT_START_TOOL(u"MSG_SH_CANT_START_TOOL", 2);

const char16_t* const kInstallationKey = u"SOFTWARE\\Quorvel\\Paperly\\2.5\\Brisk\\InstallationInfo";

extern char** environ;

namespace {

constexpr int kTitleString = 0xE803;
constexpr int kMainMenu = 143;
constexpr unsigned kKeyDown = 0x100;
constexpr int kEnter = 13;
// The edit controls of the two dialogs that take a line feed for Enter.
constexpr int kFirstLineFeedControl = 1216;
constexpr int kSecondLineFeedControl = 1218;

CNimboApp* g_current = nullptr;

CUnicodeString InstallationValue(const char16_t* name, const char16_t* defaultText)
{
    return CSetup<CUnicodeString>(kInstallationKey, name, CUnicodeString(defaultText), NObj::stMachine).Get();
}

// Runs the file itself, never through a shell; the child is reaped when it ends.
void StartProgram(const CUnicodeString& path)
{
    const NObj::CString file = path.CreateString(65001);
    char* argv[] = {const_cast<char*>(file.Ptr()), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, file.Ptr(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        NObj::MessageBoxW(MSG_SH_CANT_START_TOOL.SubstParam(path, NObj::SystemErrorText(error)), NObj::mbIconStop);
        return;
    }
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

CNimboApp::CNimboApp()
{
    if (!g_current)
        g_current = this;
}

CNimboApp::~CNimboApp()
{
    if (g_current == this)
        g_current = nullptr;
}

CNimboApp* GetNimboApp()
{
    return g_current;
}

int CNimboApp::Run()
{
    if (InitInstance())
        RunMessageLoop();
    return ExitInstance();
}

bool CNimboApp::InitInstance()
{
    return InitApplicationInstance();
}

int CNimboApp::ExitInstance()
{
    if (!m_initialized)
        return -1;
    SaveOnExit(false);
    if (HasMainWindow())
        DestroyMainWindow();
    ExitApplicationInstance();
    NObj::Clean();
    m_initialized = 0;
    return m_exitCode;
}

void CNimboApp::SaveOnExit(bool ending)
{
    if (!m_initialized)
        return;
    SaveWindowProfile(ending);
    SaveSettings();
}

void CNimboApp::SaveInterfaceLanguage(int code)
{
    m_userLanguage.Set(code);
}

bool CNimboApp::IsLanguageAllowed(int)
{
    return true;
}

// ---------------------------------------------------------------- start-up

bool CNimboApp::Initialize(const char16_t* resourcePrefix, const char16_t* helpFileBase, const char16_t* registryKey,
                           const char16_t* productName)
{
    using namespace NObj::FileSystem;
    if (*resourcePrefix)
        NObj::AddResourcePrefix(GetEXEDir(), resourcePrefix);
    m_registryKey = registryKey;
    m_profileName = u"Mfc";
    const CUnicodeString key = *registryKey ? u"Software\\" + m_registryKey : CUnicodeString();
    m_initialized = NObj::Initialize(key.Ptr(), key.Ptr()) ? 1 : 0;
    if (!m_initialized)
        return false;
    ChooseInterfaceLanguage();

    CUnicodeString title;
    if (!NObj::LoadStringW(kTitleString, title))
        NObj::GenerateCheck(ERR_SH_CANT_CREATE_MAINFRAME, u" : Can't load title string (AFX_IDS_APP_TITLE_BRISK)");
    m_appName = title;
    NObj::SetAppTitle(title);
    if (*helpFileBase)
        m_helpFilePath = Merge(GetEXEDir(), CUnicodeString(helpFileBase) +
                                                NObj::UnicodeStr(NObj::GetCurrentLanguageCode()) + u".chm");
    m_productName = *productName ? CUnicodeString(productName) : title;
    LoadSettings();
    return true;
}

int CNimboApp::StoredInterfaceLanguage()
{
    const int user = m_userLanguage.Get();
    if (user != -1)
        return user;
    const int machine = m_machineLanguage.Get();
    return machine != -1 ? machine : NObj::GetDefaultLanguageCode();
}

void CNimboApp::ChooseInterfaceLanguage()
{
    const int stored = StoredInterfaceLanguage();
    bool chosen = TryInterfaceLanguage(stored, true);
    for (int i = 0; !chosen && i < NObj::NumberOfLanguages(); ++i) {
        const int code = NObj::GetLanguageCode(i);
        if (IsLanguageAllowed(code) && code != stored)
            chosen = TryInterfaceLanguage(code, false);
    }
    if (!chosen) {
        NObj::MessageBoxW(MSG_SH_NO_RESOURCE_MODULE, NObj::mbOk);
        NObj::ThrowUserException();
    }
    if (NObj::GetCurrentLanguageCode() != stored)
        SaveInterfaceLanguage(NObj::GetCurrentLanguageCode());
}

bool CNimboApp::TryInterfaceLanguage(int code, bool showMessages)
{
    if (NObj::FindLanguageIndex(code) == -1)
        return false;
    if (!NObj::CanDisplayLanguage(code)) {
        if (showMessages)
            NObj::MessageBoxW(MSG_SH_LANGUAGE_NOT_IN_CODE_PAGE, NObj::mbOk);
        return false;
    }
    NObj::SetCurrentLanguageCode(code);
    return NObj::FindResourceW(kMainMenu, NOBJ_RT_MENU) != nullptr;
}

// ---------------------------------------------------------------- base services

int CNimboApp::ReadVersion()
{
    if (m_iniPath.IsEmpty())
        m_iniPath = NObj::FileSystem::GetEXEDir() + u"Nimbo.ini";
    try {
        NObj::CIniFile ini(m_iniPath);
        int version = 0;
        return ini.GetString(u"Quorvel", u"Version", u"").Value(version, 10) ? version : 0;
    } catch (NObj::CException* e) {
        e->Delete();
        return 0;
    }
}

CUnicodeString CNimboApp::GetBuildNumber()
{
    const CUnicodeString version = InstallationValue(u"ProductVersion", u"0.0.0.0");
    const int dot = version.ReverseFind(u'.', version.Length());
    return dot < 0 ? version : version.Mid(dot + 1);
}

CUnicodeString CNimboApp::GetUserName()
{
    return InstallationValue(u"UserName", u"(unknown user)");
}

CUnicodeString CNimboApp::GetCompany()
{
    return InstallationValue(u"Company", u"(unknown company)");
}

CUnicodeString CNimboApp::GetAboutCopyright()
{
    const CUnicodeString section = u"Custom\\" + NObj::UnicodeStr(NObj::GetCurrentLanguageCode());
    // A lone line feed is the default and marks an unset value.
    const CUnicodeString text = CSetup<CUnicodeString>(section.Ptr(), u"AboutCopyright", u"\n",
                                                       NObj::stUserApplication)
                                    .Get();
    return text == u"\n" ? CUnicodeString() : text;
}

void CNimboApp::RunSystemInfoTool(TWindowHandle owner)
{
    if (!NOBJ_ASSERT(owner != nullptr))
        return;
    CUnicodeString path = CSetup<CUnicodeString>(u"Shell\\Options", u"SysInfo", u"", NObj::stUserApplication).Get();
    if (path.IsEmpty())
        path = NObj::FileSystem::GetEXEDir() + u"Sysnote";
    StartProgram(path);
}

CFilterDecision CNimboApp::ProcessMessageFilter(int, const CFilterMessage& message, const IWindowTree& tree)
{
    const bool enter = message.message == kKeyDown && message.key == kEnter;
    const auto inside = [&](TWindowHandle window) { return window && tree.IsSelfOrDescendant(message.target, window); };
    if (m_enterCatchWindow && enter && inside(m_enterCatchWindow)) {
        m_enterCaught = 1;
        return {true};
    }
    // Enter never closes a dialog that takes it as a line feed.
    if (m_firstLineFeedDialog && !m_secondLineFeedDialog) {
        if (enter && inside(m_firstLineFeedDialog))
            return m_enterAsLineFeed ? CFilterDecision{true, m_firstLineFeedDialog, kFirstLineFeedControl}
                                     : CFilterDecision{true};
    } else if (m_firstLineFeedDialog && m_secondLineFeedDialog && enter && inside(m_secondLineFeedDialog)) {
        return m_enterAsLineFeed ? CFilterDecision{true, m_secondLineFeedDialog, kSecondLineFeedControl}
                                 : CFilterDecision{true};
    }
    return {false};
}
