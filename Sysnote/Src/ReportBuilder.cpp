#include "ReportBuilder.h"

#include "SystemQueries.h"

#include "FileSystem.h"

#include "MfcCore/Path.h"

#include <filesystem>
#include <sys/stat.h>

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;
using Mfc::CFile;
using Mfc::CStdioFile;

namespace {

TVersionReader g_versionReader;

constexpr const char* kCpuKey = "hardware\\DESCRIPTION\\System\\CentralProcessor\\0\\";
// The hardware lists are optional; a tool that hangs must not stop the report.
constexpr int kListTimeoutMs = 10000;

struct CVersionRow {
    const char* name;
    bool inSystemFolder;
    const char* format;
};
constexpr CVersionRow kVersionRows[] = {
    {"Riched20.dll", true, "%s \t[%s]\n"},  {"Comctl32.dll", true, "%s \t[%s]\n"},
    {"Shell32.dll", true, "%s \t[%s]\n"},   {"Shdocvw.dll", true, "%s \t[%s]\n"},
    {"Regsvr32.exe", true, "%s \t[%s]\r\n"}, {"Twain_32.dll", false, "%s \t[%s]\n"},
    {"Twain.dll", false, "%s \t\t[%s]\n"},  {"Twunk_32.exe", false, "%s \t[%s]\n"},
    {"Twunk_16.exe", false, "%s \t[%s]\n"},
};

class CReportWriter {
public:
    explicit CReportWriter(CStdioFile& file) : m_file(file) {}
    template <class... Args>
    void Line(const char* format, Args... args)
    {
        m_line.Format(format, args...);
        m_file.WriteString(m_line.View());
    }

private:
    CStdioFile& m_file;
    CStringExt m_line;
};

unsigned long FreeMb(const CStringExt& folder)
{
    return static_cast<unsigned long>(FileSystem::GetDiskFreeSpace(folder)) / 1024;
}

const char* Access(const CStringExt& folder)
{
    return IsFolderWritable(folder) ? "Full Control" : "NA";
}

bool HasFileNoCase(const CStringExt& folder, const char* name)
{
    std::error_code error;
    const std::string native = Mfc::NativePath(folder.View());
    for (const auto& entry : std::filesystem::directory_iterator(native, error)) {
        const CStringExt found(std::string_view(Mfc::FromNativePath(entry.path().filename().string())));
        if (found.CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

// The drive's text, and the installation disks it may be.
CStringExt DriveText(CReportState& state, const CDrive& drive, CStringExt& lastPlainCdRom)
{
    switch (drive.type) {
    case dtUnknown:
        return "The drive type cannot be determined";
    case dtRemovable:
        if (!IsInstallDisk(drive.root))
            return "Removable";
        state.startupDisk = drive.root;
        return "Removable*";
    case dtFixed:
        return "Fixed";
    case dtRemote:
        if (!IsInstallDisk(drive.root))
            return "Remote (network) drive";
        if (state.networkInstallDisk.IsEmpty())
            state.networkInstallDisk = drive.root;
        return "Remote (network) drive*";
    case dtCdRom:
        if (!IsInstallDisk(drive.root)) {
            lastPlainCdRom = drive.root;
            return "CD-ROM";
        }
        state.installDisk = drive.root;
        return "CD-ROM*";
    case dtRamDisk:
        return "RAM disk";
    default:
        return {};
    }
}

// The lines of a hardware list tool, when it is installed.
void WriteToolList(CReportWriter& out, const char* heading, const char* tool)
{
    const std::string program = FindOnPath(tool);
    if (program.empty())
        return;
    const CProcessResult run = RunBounded(program, {}, kListTimeoutMs, true);
    if (!run.started || run.output.empty())
        return;
    out.Line("%s\n", heading);
    std::string_view rest = run.output;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        out.Line("%s\n", CStringExt(std::string_view(Mfc::FromNativePath(line))).Ptr());
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
}

} // namespace

void SetVersionReader(TVersionReader reader)
{
    g_versionReader = std::move(reader);
}

bool IsIntelBoardSafe()
{
    try {
        return IsIntelBoard();
    } catch (Mfc::CException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

int ProcessorNumber(const CProcessor& processor)
{
    const std::uint32_t number = (static_cast<std::uint32_t>(processor.architecture) * 256u +
                                  static_cast<std::uint32_t>(processor.level)) * 65536u +
                                 static_cast<std::uint32_t>(processor.revision);
    return static_cast<int>(number);
}

CStringExt GetFileVersionText(const CStringExt& folder, const CStringExt& name)
{
    const CStringExt path = FileSystem::Merge(folder, name);
    NimboObjects::VS_FIXEDFILEINFO info{};
    const bool known = g_versionReader ? g_versionReader(path, info)
                                       : FileSystem::AccessFile(path, FileSystem::kExists) &&
                                             NimboObjects::CVersionInfo(path).GetFixedInfo(info);
    if (!known)
        return "[Unknown]";
    return CStringExt::FormatStr("%d.%d.%d.%d", int(info.dwFileVersionMS >> 16), int(info.dwFileVersionMS & 0xFFFF),
                                 int(info.dwFileVersionLS >> 16), int(info.dwFileVersionLS & 0xFFFF));
}

bool IsInstallDisk(const CStringExt& root)
{
    return HasFileNoCase(root, "setup.ini") && HasFileNoCase(root, "install.exe");
}

bool IsListableFileTime(std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        return false;
    const int year = local.tm_year + 1900;
    return year >= 1901 && year <= 2037;
}

void WriteFolderListing(CStdioFile& file, const CStringExt& folder, const CStringExt& pattern)
{
    CArray<FileSystem::CFileEntry> entries;
    try {
        FileSystem::FindFiles(folder.IsEmpty() ? CStringExt(".") : folder, pattern, entries);
    } catch (Mfc::CException* e) { // no such folder: nothing to list
        e->Delete();
        return;
    }
    if (entries.GetSize() == 0)
        return;
    CReportWriter out(file);
    out.Line("\n<%s> Files:\n", folder.Ptr());
    const CStringExt base = folder.IsEmpty() ? CStringExt(".") : folder;
    for (int i = 0; i < entries.GetSize(); ++i) {
        CStringExt name = entries[i].name;
        struct stat status {};
        const std::string native = Mfc::NativePath(FileSystem::Merge(base, name).View());
        const bool known = lstat(native.c_str(), &status) == 0;
        if (name.GetLength() < 8)
            name += "\t";
        name.MakeUpper();
        const auto size = static_cast<unsigned long>(static_cast<std::uint32_t>(known ? status.st_size : 0));
        if (known && IsListableFileTime(status.st_mtime)) {
            std::tm local{};
            localtime_r(&status.st_mtime, &local);
            const CStringExt date =
                CStringExt::FormatStr("%.2u.%.2u.%.2u %.2u:%.2u", unsigned(local.tm_mday), unsigned(local.tm_mon + 1),
                                      unsigned((local.tm_year + 1900) % 100), unsigned(local.tm_hour),
                                      unsigned(local.tm_min));
            out.Line("%s\t%s\t%lu\n", name.Ptr(), date.Ptr(), size);
        } else {
            out.Line("%s\t ??.??.??\t%lu\n", name.Ptr(), size);
        }
    }
}

void WriteStartupDisk(const CReportState& state, CStdioFile& file)
{
    if (!state.checkStartupDisk || state.startupDisk.IsEmpty())
        return;
    CReportWriter out(file);
    out.Line("\nStartup disk: %s\n", state.startupDisk.Ptr());
    const CVolumeDescription volume = GetVolumeLabelSerial(state.startupDisk);
    if (volume.valid)
        out.Line("Label: %s Serial Number: %lx\n", volume.label.Ptr(), static_cast<unsigned long>(volume.serial));
    WriteFolderListing(file, state.startupDisk, "*.*");
}

void BuildReport(CReportState& state)
{
    CStdioFile file(Mfc::NativePath(state.reportPath.View()), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    CReportWriter out(file);
    const CStringExt windows = FileSystem::AddSeparatorIfNone(FileSystem::GetWindowsDir());
    const CStringExt system = FileSystem::AddSeparatorIfNone(FileSystem::GetSystemDir());
    out.Line("Quorvel System Information (%s) Report.\n", kReportVersion);
    out.Line("====================================\n");
    out.Line("UserName=%s\n", GetUserNameText().Ptr());
    out.Line("ComputerName=%s\n", GetComputerNameText().Ptr());
    out.Line("OS=%s\n", GetOsText().Ptr());
    if (!state.programFolder.IsEmpty())
        out.Line("AppDir=%s (%lu Mb)\n", state.programFolder.Ptr(), FreeMb(state.programFolder));
    out.Line("WinDir=%s (%lu Mb)\n", windows.Ptr(), FreeMb(windows));
    out.Line("... Installer %s\n", Access(FileSystem::Merge(windows, "Installer")));
    out.Line("TmpDir=%s (%lu Mb) %s\n", state.tempFolder.Ptr(), FreeMb(state.tempFolder), Access(state.tempFolder));
    out.Line("UserDefaultLangID=%u\n", Queries().UserDefaultLangId());
    out.Line("SystemDefaultLangID=%u\n", Queries().SystemDefaultLangId());
    out.Line("ACP=%u OEMCP=%u\n", GetAnsiCodePage(), GetOemCodePage());
    out.Line("MS Word Version=%u  <%lX>\n", static_cast<unsigned int>(GetWordVersion()),
             static_cast<unsigned long>(GetSystemVolumeSerial()));

    out.Line("\nDll Versions:\n");
    for (const CVersionRow& row : kVersionRows)
        out.Line(row.format, row.name, GetFileVersionText(row.inSystemFolder ? system : windows, row.name).Ptr());
    out.Line("%s \t[<System>%s]\n", "Msiexec.exe", GetFileVersionText(system, "Msiexec.exe").Ptr());
    const CStringExt word = GetWordExecutable();
    out.Line("%s \t[%s]\r\n", FileSystem::GetNameExt(word).Ptr(),
             GetFileVersionText(FileSystem::GetDrivePath(word), FileSystem::GetNameExt(word)).Ptr());
    if (!state.programFolder.IsEmpty())
        out.Line("%s \t[%s]\r\n", state.appName.Ptr(), GetFileVersionText(state.programFolder, state.appName).Ptr());

    out.Line("\nHardware:\n");
    CStringExt value;
    if (ReadRegistryValue(NRegistry::ERoot::LocalMachine, kCpuKey, "VendorIdentifier", value))
        out.Line("CPU Vendor=%s\n", value.Ptr());
    if (IsIntelBoardSafe())
        out.Line("Intel mother board\n");
    if (ReadRegistryValue(NRegistry::ERoot::LocalMachine, kCpuKey, "Identifier", value))
        out.Line("CPU Identifier=%s\n", value.Ptr());
    out.Line("CPU=%d\n", ProcessorNumber(Queries().Processor()));
    out.Line("RAM=%lu Mb\n", static_cast<unsigned long>(GetTotalRamMb()));
    WriteToolList(out, "PCI:", "lspci");
    WriteToolList(out, "USB:", "lsusb");

    out.Line("\nDisks:\n");
    CStringExt lastPlainCdRom;
    for (const CDrive& drive : Queries().Drives()) {
        const CStringExt text = DriveText(state, drive, lastPlainCdRom);
        if (!text.IsEmpty())
            out.Line("%s %s\n", drive.root.Ptr(), text.Ptr());
    }

    out.Line("\nLogs:\n");
    for (const auto& entry : state.collected)
        if (entry->IsFound())
            out.Line("%s\n", entry->GetFoundPath().Ptr());
    WriteFolderListing(file, state.programFolder, "*.*");
    WriteFolderListing(file, GetProgramFilesDir() + "Common Files\\InstallShield\\Engine\\6\\Intel 32", "*.*");
    WriteFolderListing(file, FileSystem::Merge(windows, "Installer"), "*.*");
    WriteStartupDisk(state, file);
    file.Close();

    if (state.installDisk.IsEmpty())
        state.installDisk = lastPlainCdRom;
    state.collected.push_back(
        std::make_unique<CCollectedFile>(state.reportPath, "SYSNOTE.LOG", state.workingFolder, true, true, false));
}

} // namespace Sysnote
