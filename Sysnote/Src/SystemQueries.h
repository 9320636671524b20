// What the report asks the system about itself. The facts of the machine
// come through ISystemQueries (on Linux: files under /proc, /sys and /etc),
// which tests replace; the registry queries read the registry stand-in.
#pragma once

#include "StringExt.h"

#include "Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sysnote {

using NimboObjects::CStringExt;

// The drive types, numbered as the window system numbers them.
enum EDriveType : int {
    dtUnknown = 0,
    dtNoRootDir = 1,
    dtRemovable = 2,
    dtFixed = 3,
    dtRemote = 4,
    dtCdRom = 5,
    dtRamDisk = 6,
};

struct CDrive {
    CStringExt root; // a mount point, with a trailing "/"
    EDriveType type = dtUnknown;
};

struct CVolumeDescription {
    std::uint32_t serial = 0;
    CStringExt label; // at most 31 characters
    bool valid = false;
};

// The processor as the system information gives it.
struct CProcessor {
    int architecture = 0; // 0 x86, 5 ARM, 9 x86-64, 12 ARM64
    int level = 0;        // the family
    int revision = 0;     // model << 8 | stepping
    CStringExt vendor;     // "VendorIdentifier"
    CStringExt identifier; // "Identifier"
};

class ISystemQueries {
public:
    virtual ~ISystemQueries() = default;

    virtual CStringExt UserName() const = 0;
    virtual CStringExt ComputerName() const = 0;
    virtual CStringExt OsText() const = 0;
    // Win32_BIOS Manufacturer only; false for every other class and property.
    virtual bool QueryWmiProperty(const CStringExt& className, const CStringExt& property, CStringExt& text) const = 0;
    virtual std::uint32_t TotalRamMb() const = 0;
    virtual CProcessor Processor() const = 0;
    virtual std::vector<CDrive> Drives() const = 0;
    virtual unsigned int UserDefaultLangId() const = 0;
    virtual unsigned int SystemDefaultLangId() const = 0;
};

// The queries in use: the system's unless a test has set its own.
const ISystemQueries& Queries();
void SetQueries(const ISystemQueries* queries); // null: the system's again

// The language identifier of a locale name ("lt_LT.UTF-8"): language and
// territory, else the language's first; "C" and "POSIX" are 1033, others 0.
unsigned int LangIdOfLocale(const CStringExt& locale);

// ---- the queries of the report

CStringExt GetUserNameText();
CStringExt GetComputerNameText();
CStringExt GetOsText();
bool IsIntelBoard();
bool QueryWmiProperty(const CStringExt& className, const CStringExt& property, CStringExt& text);
std::uint32_t GetTotalRamMb();
// The empty name is the key's default value; names compare without case.
// The processor's key "hardware\DESCRIPTION\System\CentralProcessor\0"
// of the machine root answers from the processor's description.
bool ReadRegistryValue(NRegistry::ERoot root, const CStringExt& subKey, const CStringExt& name, CStringExt& value);
bool FindAppPath(const CStringExt& name, CStringExt& folder);
// The file system has no short names: the path is its own long form.
CStringExt GetLongPath(const CStringExt& path);
CStringExt GetProgramFilesDir();
int GetWordVersion();
CStringExt GetWordExecutable();
bool IsFolderWritable(const CStringExt& folder);
CVolumeDescription GetVolumeLabelSerial(const CStringExt& path);
std::uint32_t GetSystemVolumeSerial();
CStringExt GetSpecialFolder(int kind);
CStringExt GetDedaVozizovFolder(const CStringExt& version);
void AddBackslash(CStringExt& path);
unsigned int GetAnsiCodePage();
unsigned int GetOemCodePage();

// Runs the registry editor of the program folder: "/e FILE KEY". Asks
// MSG_APPS_ARE_RUNNING while another editor runs; No ends it with false.
// fileName becomes the export's path.
bool ExportRegistryKey(const CStringExt& keyPath, CStringExt& fileName);
// The editor run; the program folder's "regedit" unless set.
CStringExt RegistryEditorPath();
void SetRegistryEditorPath(const CStringExt& path); // empty: the program folder's

// The command line is a quoted executable and the arguments, split into
// argv by the window system's rules; no shell. A program waited for that
// has not ended after kProgramWaitMs is killed and counts as failed.
constexpr int kProgramWaitMs = 60000;
bool RunProcess(const CStringExt& executable, const CStringExt& arguments, bool wait);
std::vector<std::string> SplitCommandLine(std::string_view line);

// The executable of that name in a folder of $PATH, or empty.
std::string FindOnPath(const std::string& name);
struct CProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // -1: did not end normally
    std::string output; // its standard output
};
// Runs program with the arguments (no shell), stdin and stderr on
// /dev/null, stdout captured or also on /dev/null; a child still running
// after timeoutMs is killed.
CProcessResult RunBounded(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                          bool captureOutput);

} // namespace Sysnote
