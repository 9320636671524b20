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
// "x.exe" is tried as "x". True when it started. image: the program's file
// as its check held it open (CCheckedProgram), run whatever the path names
// by then; -1 runs what the path names. A program that can no longer be
// waited for gives the exit code 1603.
bool RunProcess(const NObj::CUnicodeString& commandLine, std::uint32_t& exitCode, bool wait, int image = -1);
// True when the program could not be started; its exit code is only logged.
bool RunCommand(const CCommand& command, bool wait, int image = -1);
bool RunProgram(const NObj::CUnicodeString& program, bool wait);
// The command line RunCommand starts.
NObj::CUnicodeString CommandLineOf(const CCommand& command);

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
// A program's file held open from its check to its start, so that what
// runs is what was checked: a name swapped in between does not count.
class CCheckedProgram {
public:
    CCheckedProgram() = default;
    ~CCheckedProgram();
    CCheckedProgram(const CCheckedProgram&) = delete;
    CCheckedProgram& operator=(const CCheckedProgram&) = delete;
    // -1 when the program runs by its path (it needed no check).
    int Descriptor() const { return m_fd; }

private:
    friend bool IsTrustedProgram(Installer::Handle, const NObj::CUnicodeString&, CCheckedProgram&);
    int m_fd = -1;
};

// A program on a share or network mount is trusted only when the package's
// ProgramHash table lists its file name with its SHA-256 digest; checked
// then holds the file whose digest that was, to be run through it.
bool IsTrustedProgram(Installer::Handle install, const NObj::CUnicodeString& program, CCheckedProgram& checked);
// True when the flag is among the package's comma-separated ISReleaseFlags, without case.
bool TestReleaseFlag(Installer::Handle install, const NObj::CUnicodeString& flag);
void SplitList(const NObj::CUnicodeString& text, std::vector<NObj::CUnicodeString>& items, char16_t separator);
void ReplaceAll(NObj::CUnicodeString& text, const NObj::CUnicodeString& find, const NObj::CUnicodeString& replacement);

} // namespace Setup
