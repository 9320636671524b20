#include "Collector.h"

#include "DistFile.h"
#include "ReportBuilder.h"
#include "SystemQueries.h"

#include "Errors.h"
#include "FileSystem.h"

#include "MfcCore/Path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;

namespace {

enum EFallback { fbNone, fbWindows, fbRoot };

struct CFixedRow {
    const char* name;
    int folder; // an index into the folders of the run
    EFallback fallback;
    int condition;
};
enum { fTemp, fProgram, fScan, fScanManager, fDictionary, fLogs, fNone };
enum { cAlways, cScanManager, cWindows9x };

constexpr CFixedRow kFixedRows[] = {
    {"QuorvelMsiLog.txt", fTemp, fbNone, cAlways},
    {"Quorvel Sysnote RegClean.log", fTemp, fbNone, cAlways},
    {"MARLSTART.LOG", fNone, fbWindows, cAlways},
    {"SCANLOG.TXT", fProgram, fbNone, cAlways},
    {"SCANLOG2.TXT", fProgram, fbNone, cAlways},
    {"SCANLOG.TXT", fScan, fbNone, cAlways},
    {"SCANLOG2.TXT", fScan, fbNone, cAlways},
    {"TempInstTrace.kst", fTemp, fbNone, cAlways},
    {"TempVardelLog.txt", fTemp, fbNone, cAlways},
    {"InstTrace.kst", fProgram, fbNone, cAlways},
    {"InstTrace.kst", fTemp, fbNone, cAlways},
    {"InstallVardel.log", fLogs, fbNone, cAlways},
    {"InstallRB.log", fLogs, fbNone, cAlways},
    {"InstallTQ.log", fLogs, fbNone, cAlways},
    {"InstallBrook.log", fLogs, fbNone, cAlways},
    {"InstallVardel.log", fProgram, fbNone, cAlways},
    {"InstallRB.log", fProgram, fbNone, cAlways},
    {"InstallTQ.log", fProgram, fbNone, cAlways},
    {"InstallBrook.log", fProgram, fbNone, cAlways},
    {"SCANLOG.TXT", fScanManager, fbNone, cScanManager},
    {"SCANLOG2.TXT", fScanManager, fbNone, cScanManager},
    {"BASIC.QTM", fProgram, fbNone, cAlways},
    {"MARLSETUP.INI", fProgram, fbNone, cAlways},
    {"NIMBO.INI", fProgram, fbNone, cAlways},
    {"GALLOP.LOG", fProgram, fbNone, cAlways},
    {"SetupMiniLog.txt", fDictionary, fbNone, cAlways},
    {"Setup.ini", fDictionary, fbNone, cAlways},
    {"Basic.qtm", fDictionary, fbNone, cAlways},
    {"InstTrace.kst", fDictionary, fbNone, cAlways},
    {"AUTOEXEC.BAT", fNone, fbRoot, cWindows9x},
    {"CONFIG.SYS", fNone, fbRoot, cWindows9x},
    {"WIN.INI", fNone, fbWindows, cWindows9x},
    {"SYSTEM.INI", fNone, fbWindows, cWindows9x},
};

struct CBranch {
    const char* file;
    const char* key;
    int progress;
};
constexpr CBranch kBranches[] = {
    {"regLM_SMWC_AppPaths", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", 6},
    {"CU_S_Quorvel", "HKEY_CURRENT_USER\\SOFTWARE\\Quorvel\\", 12},
    {"LM_S_Quorvel", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\", 18},
    {"LM_SC_Installer", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Installer\\", 26},
    {"LM_SMWC_Uninstall", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", 30},
    {"LM_SMWC_Installer", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\", 34},
    {"LM_SMWC_Run", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", 41},
};

CStringExt MergeIfAny(const CStringExt& folder, const char* name)
{
    return folder.IsEmpty() ? CStringExt() : FileSystem::Merge(folder, name);
}

// A file wanted from a shared folder is taken only when it is the user's own.
void AddShared(CReportState& state, const CStringExt& name, const CStringExt& folder)
{
    const bool own = !folder.IsEmpty() && IsOwnRegularFile(FileSystem::Merge(folder, name));
    state.collected.push_back(std::make_unique<CCollectedFile>("", name, own ? folder : CStringExt(), false, false, false));
}

void AddMatchingLogs(CReportState& state, const CStringExt& folder, bool shared)
{
    if (folder.IsEmpty() || !FileSystem::AccessDir(folder))
        return;
    CArray<CStringExt> names;
    FileSystem::GetFileNames(folder, state.logName, names);
    for (int i = 0; i < names.GetSize(); ++i) {
        if (shared)
            AddShared(state, names[i], folder);
        else
            state.collected.push_back(std::make_unique<CCollectedFile>("", names[i], folder, false, false, false));
    }
}

} // namespace

bool IsOwnRegularFile(const CStringExt& path)
{
    struct stat status {};
    const std::string native = Mfc::NativePath(path.View());
    return lstat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

void CollectFiles(CReportState& state)
{
    const CStringExt scan = MergeIfAny(state.programFolder, "Scan");
    CStringExt scanManager = GetDedaVozizovFolder("7.00");
    if (!scanManager.IsEmpty() && !FileSystem::AccessDir(scanManager))
        scanManager = GetDedaVozizovFolder("6.00");
    const CStringExt dictionary = MergeIfAny(state.programFolder, "VardelCE");
    const CStringExt logs = MergeIfAny(state.tempFolder, "QuorvelLogs");
    const CStringExt folders[] = {state.tempFolder, state.programFolder, scan, scanManager, dictionary, logs, ""};
    const bool sharedFolder[] = {true, false, false, false, false, true, false};

    state.ClearCollected();
    state.logName.MakeUpper();
    AddMatchingLogs(state, state.tempFolder, true);
    AddMatchingLogs(state, state.programFolder, false);
    // The window system's 9x line is not this one: its rows never apply.
    constexpr bool windows9x = false;
    for (const CFixedRow& row : kFixedRows) {
        if ((row.condition == cScanManager && scanManager.IsEmpty()) || (row.condition == cWindows9x && !windows9x))
            continue;
        if (sharedFolder[row.folder]) {
            AddShared(state, row.name, folders[row.folder]);
            continue;
        }
        state.collected.push_back(std::make_unique<CCollectedFile>("", row.name, folders[row.folder], false,
                                                                   row.fallback == fbWindows, row.fallback == fbRoot));
    }
    state.SetProgress(0);
    BuildReport(state);
    WriteInstallDiskCheck(state);
    ExportRegistryBranches(state);
    if (state.packed.GetSize() != 0)
        NIMBO_INTERNAL_ERROR();
    state.SetProgress(50);
}

void WriteInstallDiskCheck(CReportState& state)
{
    const CStringExt drive = !state.installDisk.IsEmpty() ? state.installDisk : state.networkInstallDisk;
    if (drive.IsEmpty())
        return;
    {
        Mfc::CStdioFile file(Mfc::NativePath(state.diskCheckPath.View()),
                             Mfc::CFile::modeCreate | Mfc::CFile::modeWrite | Mfc::CFile::typeText);
        CDistCheck(file).Run(FileSystem::RemoveTrailingSeparator(drive));
        file.Close();
    }
    state.collected.push_back(
        std::make_unique<CCollectedFile>(state.diskCheckPath, "~SN19456.TMP", state.workingFolder, false, false, false));
}

void ExportRegistryBranches(CReportState& state)
{
    for (const CBranch& branch : kBranches) {
        CStringExt path = branch.file;
        if (!ExportRegistryKey(branch.key, path))
            break;
        state.collected.push_back(std::make_unique<CCollectedFile>(path, FileSystem::GetNameExt(path),
                                                                   FileSystem::GetDrivePath(path), false, false, false));
        state.SetProgress(branch.progress);
    }
    state.SetProgress(50);
}

} // namespace Sysnote
