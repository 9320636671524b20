#include "ReportState.h"

#include "SystemQueries.h"

#include "Errors.h"
#include "FileSystem.h"
#include "Library.h"
#include "Setup.h"
#include "TempFile.h"

#include "MfcCore/Path.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;
using NimboObjects::CSetup;
using NimboObjects::CSetupBool;

namespace {

struct CCallingCode {
    const char* territory;
    int code;
};
// The territories of the library's languages and their neighbours.
constexpr CCallingCode kCallingCodes[] = {
    {"US", 1},   {"CA", 1},   {"RU", 7},   {"KZ", 7},   {"GR", 30},  {"NL", 31},  {"BE", 32},  {"FR", 33},
    {"ES", 34},  {"HU", 36},  {"IT", 39},  {"RO", 40},  {"CH", 41},  {"AT", 43},  {"GB", 44},  {"DK", 45},
    {"SE", 46},  {"NO", 47},  {"PL", 48},  {"DE", 49},  {"BR", 55},  {"JP", 81},  {"KR", 82},  {"CN", 86},
    {"TR", 90},  {"PT", 351}, {"IE", 353}, {"FI", 358}, {"BG", 359}, {"LT", 370}, {"LV", 371}, {"EE", 372},
    {"BY", 375}, {"UA", 380}, {"RS", 381}, {"HR", 385}, {"SI", 386}, {"CZ", 420}, {"SK", 421}, {"IL", 972},
};

std::string EnvironmentLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return {};
}

// WIN.INI's iCountry, else the locale's calling code, else 7.
int ReadCountryCode()
{
    const CStringExt winIni = FileSystem::Merge(FileSystem::GetWindowsDir(), "win.ini");
    const int stored = CSetup<int>(winIni.Ptr(), "intl", "iCountry", 0).Get();
    if (stored > 0)
        return stored;
    const int code = CallingCodeOfLocale(CStringExt(EnvironmentLocale().c_str()));
    return code > 0 ? code : 7;
}

CStringExt ReadText(const CStringExt& file, const char* section, const char* key, const CStringExt& fallback)
{
    return CSetup<CStringExt>(file.Ptr(), section, key, fallback).Get();
}

} // namespace

CStringExt SystemTempPath()
{
    const char* tmp = std::getenv("TMPDIR");
    const CStringExt folder(std::string_view(Mfc::FromNativePath(tmp && *tmp ? tmp : "/tmp")));
    return FileSystem::AccessDir(folder) ? FileSystem::AddSeparatorIfNone(folder) : CStringExt();
}

int CallingCodeOfLocale(const CStringExt& locale)
{
    const std::string text(locale.View());
    const std::size_t underscore = text.find('_');
    if (underscore == std::string::npos)
        return 0;
    const std::string territory = text.substr(underscore + 1, 2);
    for (const CCallingCode& c : kCallingCodes)
        if (territory == c.territory)
            return c.code;
    return 0;
}

CStringExt GetParentProgramFolder(const CStringExt& toolFolder)
{
    const CStringExt own = FileSystem::AddSeparatorIfNone(toolFolder);
    if (FileSystem::AccessFile(FileSystem::Merge(own, "Paperly"), FileSystem::kExists))
        return own;
    CStringExt parent = FileSystem::RemoveTrailingSeparator(toolFolder);
    const int last = FileSystem::FindLastSeparator(parent);
    if (last < 0)
        return {};
    parent = FileSystem::AddSeparatorIfNone(parent.Left(last + 1));
    return FileSystem::AccessDir(parent) ? parent : CStringExt();
}

void ReadInterfaceLanguage(const CStringExt& settingsRegistryPath)
{
    CStringExt text;
    if (!ReadRegistryValue(NRegistry::ERoot::CurrentUser, settingsRegistryPath, "InterfaceLanguage", text) &&
        !ReadRegistryValue(NRegistry::ERoot::LocalMachine, settingsRegistryPath, "InterfaceLanguage", text))
        return;
    int code = 0;
    if (!text.Value(code) || !NimboObjects::CanDisplayLanguage(code) || NimboObjects::FindLanguageIndex(code) == -1)
        return;
    NimboObjects::SetCurrentLanguageCode(code);
}

CReportState::CReportState()
{
    tempFolder = SystemTempPath();
    const CStringExt base = tempFolder.IsEmpty() ? FileSystem::AddSeparatorIfNone(FileSystem::GetWindowsDir())
                                                 : tempFolder;
    // Fixed names in a shared folder can be planted or linked by another user.
    std::string pattern = Mfc::NativePath(std::string((base + "Sysnote-XXXXXX").View()));
    if (!mkdtemp(pattern.data()))
        NimboObjects::ThrowFileExceptionFromErrno(errno, base);
    m_private = FileSystem::AddSeparatorIfNone(CStringExt(std::string_view(Mfc::FromNativePath(pattern))));
    NimboObjects::SetTempDir(FileSystem::RemoveTrailingSeparator(m_private));
    workingFolder = m_private;
    reportPath = FileSystem::Merge(workingFolder, "SYSNOTE.LOG");
    diskCheckPath = FileSystem::Merge(workingFolder, "~SN19456.TMP");
}

CReportState::~CReportState()
{
    collected.clear();
    NimboObjects::DeleteAllTempFiles();
    // The tool configures no folder of its own: back to $TMPDIR.
    NimboObjects::SetTempDir("");
    std::error_code ignored;
    std::filesystem::remove_all(Mfc::NativePath(std::string(m_private.View())), ignored);
}

void CReportState::ReadSettings(const CStringExt& toolFolder)
{
    countryCode = ReadCountryCode();
    const CStringExt settings = FileSystem::Merge(toolFolder, "sysnote.inf");
    const CStringExt current = ReadText(settings, "E-Mail", "curAddress", kDefaultMailAddress);
    mailAddress = ReadText(settings, "E-Mail", CStringExt::FormatStr("%d", countryCode).Ptr(), current);
    checkStartupDisk = CSetupBool(settings.Ptr(), "Common", "CheckStartUpDisk", false).Get() != 0;
    appName = ReadText(settings, "Common", "AppName", "");
    logName = ReadText(settings, "Common", "LogName", "MARLSETUP.LOG");
    settingsRegistryPath = "Software\\Quorvel\\" + ReadText(settings, "Common", "AppCUregPath", "SETUP");
    ReadInterfaceLanguage(settingsRegistryPath);
    if (appName.IsEmpty())
        programFolder = GetParentProgramFolder(toolFolder);
    else if (!FindAppPath(appName, programFolder))
        programFolder.Empty();
    else
        programFolder = FileSystem::AddSeparatorIfNone(programFolder);
}

void CReportState::SetProgress(int position) const
{
    if (progress)
        progress(position);
}

} // namespace Sysnote
