// Helpers of the actions: the installer's window and messages, the product
// type, outside programs, folder checks, log files for outside programs,
// removal with a trace, and tokens.
#pragma once

#include "Installer/Installer.h"
#include "Installer/UserInterface.h"

#include <UnicodeString.h>

#include <cstdint>
#include <vector>

namespace Setup {

// The first visible top window of the process CLIENTPROCESSID names; 0 when
// the value is not a number or no such window is shown. An empty value is
// an internal error.
Installer::WindowId GetInstallerWindow(Installer::Handle install);
// The text of the message property, captioned with ProductName, owned by the installer's window.
int ShowPropertyMessage(Installer::Handle install, const NObj::CUnicodeString& property, std::uint32_t flags,
                        const NObj::CUnicodeString& suffix = NObj::CUnicodeString());

enum TProductType { ptLocal = 0, ptClient = 1, ptServer = 2, ptClientServer = 3, ptOther = 4 };
TProductType GetProductType(Installer::Handle install);

struct CCommand {
    NObj::CUnicodeString program, parameters, verb;
};

// A command line split by the Windows rules and started without a shell;
// the program is found on PATH when it has no folder, and a missing
// "x.exe" is tried as "x". True when it started.
bool RunProcess(const NObj::CUnicodeString& commandLine, std::uint32_t& exitCode, bool wait);
// True when the program could not be started; its exit code is only logged.
bool RunCommand(const CCommand& command, bool wait);
bool RunProgram(const NObj::CUnicodeString& program, bool wait);
// The command line RunCommand starts.
NObj::CUnicodeString CommandLineOf(const CCommand& command);
// Opens the file with the desktop's program (xdg-open): 1 when it failed,
// else 0 or, when waiting, the exit code.
std::uint32_t ShellExecuteCommand(const CCommand& command, int showMode, bool wait);

class CFolderPath {
public:
    void Set(const NObj::CUnicodeString& path);
    void Reset();
    bool IsEmptyFolder() const;
    NObj::CUnicodeString GetNormalized() const;
    bool IsWritable() const;
    bool CanCreate() const;
    // A UNC path, or a folder on an nfs, cifs, smb3 or sshfs mount.
    bool IsRemote() const;
    const NObj::CUnicodeString& Path() const { return m_path; }

private:
    NObj::CUnicodeString m_path;
    bool m_set = false;
    int m_rootKind = 0;
};

NObj::CUnicodeString MakeProductPrefix(Installer::Handle install, const NObj::CUnicodeString& text);
bool GetLongTempPath(NObj::CUnicodeString& path);
bool CreateTempLogFile(const NObj::CUnicodeString& prefix, NObj::CUnicodeString& path);
// P.log, else P_0.log, P_1.log ...: the first name that is free, created
// there and then so that no other file can take its place.
bool CreateUniqueLogFile(const NObj::CUnicodeString& prefix, const NObj::CUnicodeString& folder, NObj::CUnicodeString& path);

void RemoveFile(const NObj::CUnicodeString& path, bool quiet);
void RemoveFileOrFolder(const NObj::CUnicodeString& parent, const NObj::CUnicodeString& name, unsigned long attributes);

NObj::CUnicodeString SplitFirst(NObj::CUnicodeString& text, char16_t separator);
// A program on a share or network mount is trusted only when the package's
// ProgramHash table lists its file name with its SHA-256 digest.
bool IsTrustedProgram(Installer::Handle install, const NObj::CUnicodeString& program);
// True when the flag is among the package's comma-separated ISReleaseFlags, without case.
bool TestReleaseFlag(Installer::Handle install, const NObj::CUnicodeString& flag);
void SplitList(const NObj::CUnicodeString& text, std::vector<NObj::CUnicodeString>& items, char16_t separator);
void ReplaceAll(NObj::CUnicodeString& text, const NObj::CUnicodeString& find, const NObj::CUnicodeString& replacement);

// A shell STRRET: 4 bytes of type, then a 260-byte union.
class CStrRet {
public:
    enum { kWideString = 0, kOffset = 1, kNarrowString = 2 };
    CStrRet();
    ~CStrRet() { Free(); }
    CStrRet(const CStrRet&) = delete;
    CStrRet& operator=(const CStrRet&) = delete;
    void Free();
    bool IsEmpty() const;
    NObj::CUnicodeString GetText(const void* itemIdList) const;
    CStrRet& AssertNotEmpty();
    std::uint32_t type = kWideString;
    union {
        char16_t* wide;
        std::uint32_t offset;
        char narrow[260];
    };
};

} // namespace Setup
