#pragma once
// The maker's application base: the bracket of the foundation library's use
// (Initialize, ExitInstance), the choice of the interface language and of its
// resource module, the installation's values, the version texts, the start
// of the system-information tool and the Enter key's rules for the message
// filter. The program derives its application object from it; the window
// layer drives it through Run.

#include "Messages.h"
#include "Setup.h"
#include "UnicodeString.h"

#include <utility>

extern NObj::CError ERR_SH_CANT_CREATE_MAINFRAME;
extern NObj::CMessage MSG_SH_NO_RESOURCE_MODULE;
extern NObj::CMessage MSG_SH_LANGUAGE_NOT_IN_CODE_PAGE;
extern NObj::CMessage MSG_SH_CANT_START_TOOL;

// The installation's values, under the machine branch (and the user's copy
// of the update schedule under the user branch).
extern const char16_t* const kInstallationKey;

// A window of the window layer; the filter only compares them.
using TWindowHandle = void*;

// What the message filter needs of a message.
struct CFilterMessage {
    unsigned message = 0; // 0x100: a key went down
    int key = 0;          // 13: Enter
    TWindowHandle target = nullptr;
};

// The window tree, as the window layer knows it.
class IWindowTree {
public:
    virtual ~IWindowTree() = default;
    // Whether window is ancestor itself or one of its descendants.
    virtual bool IsSelfOrDescendant(TWindowHandle window, TWindowHandle ancestor) const = 0;
};

// handled: the message is dropped. A line feed goes to the control of the
// dialog when lineFeedDialog is set.
struct CFilterDecision {
    bool handled = false;
    TWindowHandle lineFeedDialog = nullptr;
    int lineFeedControl = 0;
    friend bool operator==(const CFilterDecision&, const CFilterDecision&) = default;
};

class CNimboApp {
public:
    CNimboApp();
    virtual ~CNimboApp();
    CNimboApp(const CNimboApp&) = delete;
    CNimboApp& operator=(const CNimboApp&) = delete;

    // Start-up, the message loop when start-up wants one, shut-down; the
    // result is the exit code.
    int Run();
    virtual bool InitInstance();
    virtual int ExitInstance();

    // ---- own operations, in their slot order
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    virtual void OnMainFrameNotify() {}
    virtual void SaveOnExit(bool ending);
    virtual void SaveInterfaceLanguage(int code);
    virtual bool IsLanguageAllowed(int code);
    // A null owner is an internal error.
    virtual void RunSystemInfoTool(TWindowHandle owner);
    // "Version" of [Quorvel] in "Nimbo.ini" beside the program; 0 when missing.
    virtual int ReadVersion();
    // The text after the last "." of the installed product version.
    virtual NObj::CUnicodeString GetBuildNumber();
    virtual int GetFileVersion() { return m_fileVersion; }
    virtual void SetFileVersion(int version) { m_fileVersion = version; }
    // The about text of the interface language; empty when unset.
    virtual NObj::CUnicodeString GetAboutCopyright();
    virtual NObj::CUnicodeString GetUserName();
    virtual NObj::CUnicodeString GetCompany();
    virtual NObj::CUnicodeString GetTitleText() { return NObj::CUnicodeString(); }
    virtual bool InitApplicationInstance() { return true; }
    virtual void ExitApplicationInstance() {}

    // Registers the resource modules, initialises the library with the
    // application's key, chooses the interface language and reads the title.
    bool Initialize(const char16_t* resourcePrefix, const char16_t* helpFileBase, const char16_t* registryKey,
                    const char16_t* productName);
    // The user's choice, else the machine's default, else (nothing was
    // installed) the language of the user's locale.
    int StoredInterfaceLanguage();
    // Raises the user exception when no language can be used.
    void ChooseInterfaceLanguage();
    bool TryInterfaceLanguage(int code, bool showMessages);

    // The Enter key's rules for dialogs that asked for them; anything else
    // goes on to the window layer's own filter.
    CFilterDecision ProcessMessageFilter(int code, const CFilterMessage& message, const IWindowTree& tree);

    // The page navigator that has the focus (null for none), and the note
    // that Enter reached it since the navigator last asked.
    void SetFocusedNavigator(TWindowHandle navigator) { m_focusedNavigator = navigator; }
    TWindowHandle GetFocusedNavigator() const { return m_focusedNavigator; }
    void NoteNavigatorEnter() { m_navigatorEnter = true; }
    bool TakeNavigatorEnter() { return std::exchange(m_navigatorEnter, false); }

    // The command line without the program's name.
    void SetCommandLine(const NObj::CUnicodeString& line) { m_commandLine = line; }
    const NObj::CUnicodeString& GetCommandLine() const { return m_commandLine; }
    const NObj::CUnicodeString& GetAppName() const { return m_appName; }
    void SetAppName(const NObj::CUnicodeString& name) { m_appName = name; }
    const NObj::CUnicodeString& GetRegistryKey() const { return m_registryKey; }
    const NObj::CUnicodeString& GetProfileName() const { return m_profileName; }
    const NObj::CUnicodeString& GetHelpFilePath() const { return m_helpFilePath; }
    const NObj::CUnicodeString& GetProductName() const { return m_productName; }
    bool IsInitialized() const { return m_initialized != 0; }
    int GetExitCode() const { return m_exitCode; }

    // Dialogs that want the Enter key's rules set these while they are open.
    TWindowHandle m_enterCatchWindow = nullptr;
    int m_enterCaught = 0;
    bool m_enterAsLineFeed = false;
    TWindowHandle m_firstLineFeedDialog = nullptr;
    TWindowHandle m_secondLineFeedDialog = nullptr;

protected:
    // The window layer's share: its message loop, its main window and its
    // own profile. Without a window layer there is none of them.
    virtual void RunMessageLoop() {}
    virtual bool HasMainWindow() { return false; }
    virtual void DestroyMainWindow() {}
    virtual void SaveWindowProfile(bool /*ending*/) {}

    // What ExitInstance returns when the library was initialised.
    int m_exitCode = 0;

private:
    int m_fileVersion = 0;
    TWindowHandle m_focusedNavigator = nullptr;
    bool m_navigatorEnter = false;
    int m_initialized = 0;
    NObj::CUnicodeString m_productName;
    NObj::CUnicodeString m_commandLine;
    NObj::CUnicodeString m_appName;
    NObj::CUnicodeString m_registryKey;
    NObj::CUnicodeString m_profileName;
    NObj::CUnicodeString m_helpFilePath;
    NObj::CUnicodeString m_iniPath;
    NObj::CCacheSetup<int> m_userLanguage{u"Nimbo Objects", u"InterfaceLanguage", -1, NObj::stUserApplication};
    // -1: the installation chose none.
    NObj::CCacheSetup<int> m_machineLanguage{u"Nimbo Objects", u"InterfaceLanguage", -1,
                                             NObj::stMachineApplication};
};

// The running application; null when there is none.
CNimboApp* GetNimboApp();
