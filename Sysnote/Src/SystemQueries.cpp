#include "SystemQueries.h"

#include "SysnoteMessages.h"
#include "SystemQueriesImpl.h"

#include "Errors.h"
#include "FileSystem.h"
#include "LibraryState.h"
#include "RegistryKey.h"
#include "Setup.h"
#include "TempFile.h"

#include "RegistryExport.h"
#include "Unicode/CodePage.h"

namespace Sysnote {

namespace FileSystem = NimboObjects::FileSystem;
using NimboObjects::CRegistryKey;
using NRegistry::ERoot;

namespace {

const ISystemQueries* g_queries = nullptr;
CStringExt g_editor;

constexpr const char* kCpuKey = "hardware\\DESCRIPTION\\System\\CentralProcessor\\0";
// The local application data folder, as the folders layer numbers its kinds.
constexpr int kLocalAppData = 24;

bool IsCpuKey(ERoot root, CStringExt subKey)
{
    while (!subKey.IsEmpty() && subKey[subKey.GetLength() - 1] == '\\')
        subKey.StrDel(subKey.GetLength() - 1);
    return root == ERoot::LocalMachine && subKey.CompareNoCase(kCpuKey) == 0;
}

// The default value of store\section, read as a setting with an empty default.
CStringExt DefaultSetting(const CStringExt& store, const CStringExt& section)
{
    return NimboObjects::CSetup<CStringExt>(store.Ptr(), section.Ptr(), "", CStringExt()).Get();
}

} // namespace

const ISystemQueries& Queries()
{
    static const CSystemQueriesImpl system;
    return g_queries ? *g_queries : system;
}

void SetQueries(const ISystemQueries* queries)
{
    g_queries = queries;
}

CStringExt GetUserNameText()
{
    return Queries().UserName();
}

CStringExt GetComputerNameText()
{
    return Queries().ComputerName();
}

CStringExt GetOsText()
{
    return Queries().OsText();
}

bool QueryWmiProperty(const CStringExt& className, const CStringExt& property, CStringExt& text)
{
    return Queries().QueryWmiProperty(className, property, text);
}

bool IsIntelBoard()
{
    CStringExt maker;
    if (!QueryWmiProperty("Win32_BIOS", "Manufacturer", maker))
        return false;
    maker.MakeLower();
    return maker.View().find("intel") != std::string_view::npos;
}

std::uint32_t GetTotalRamMb()
{
    return Queries().TotalRamMb();
}

bool ReadRegistryValue(ERoot root, const CStringExt& subKey, const CStringExt& name, CStringExt& value)
{
    if (IsCpuKey(root, subKey)) {
        const CProcessor cpu = Queries().Processor();
        const CStringExt& text = name.CompareNoCase("VendorIdentifier") == 0 ? cpu.vendor
                                 : name.CompareNoCase("Identifier") == 0     ? cpu.identifier
                                                                             : CStringExt();
        if (text.IsEmpty())
            return false;
        value = text;
        return true;
    }
    CRegistryKey key(true);
    key.Open(root, subKey);
    if (!key.IsOpen())
        return false;
    std::vector<NRegistry::CValueInfo> values;
    if (key.Key().EnumValues(values) != NRegistry::EStatus::Ok)
        return false;
    for (const auto& info : values) {
        const CStringExt valueName(std::u16string(info.name).c_str());
        if (valueName.CompareNoCase(name) != 0)
            continue;
        const int size = key.QueryValue(valueName, nullptr, 0);
        CStringExt data;
        if (size > 0) {
            key.QueryValue(valueName, data.GetBuffer(size), size);
            data.ReleaseBuffer(static_cast<int>(strnlen(data.Ptr(), static_cast<std::size_t>(size))));
        }
        value = data;
        return true;
    }
    return false;
}

bool FindAppPath(const CStringExt& name, CStringExt& folder)
{
    const CStringExt key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
    CStringExt file;
    if (!ReadRegistryValue(ERoot::LocalMachine, key, "", file) || !FileSystem::AccessFile(file, FileSystem::kExists))
        return false;
    folder = FileSystem::GetDrivePath(GetLongPath(file));
    return true;
}

CStringExt GetLongPath(const CStringExt& path)
{
    return path;
}

CStringExt GetProgramFilesDir()
{
    CStringExt folder;
    if (!ReadRegistryValue(ERoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                           folder) ||
        folder.IsEmpty())
        return {};
    folder = FileSystem::AddSeparatorIfNone(folder);
    AddBackslash(folder);
    return folder;
}

int GetWordVersion()
{
    CStringExt current = DefaultSetting("HKEY_CLASSES_ROOT\\Word.Application", "CurVer");
    current.MakeUpper();
    static const CStringExt prefix = "WORD.APPLICATION.";
    if (current.GetLength() <= prefix.GetLength() || current.Left(prefix.GetLength()) != prefix)
        return 0;
    int version = 0;
    return current.Mid(prefix.GetLength()).Value(version) ? version : 0;
}

CStringExt GetWordExecutable()
{
    const CStringExt clsid = DefaultSetting("HKEY_CLASSES_ROOT\\Word.Application", "CLSID");
    const CStringExt command = DefaultSetting("HKEY_CLASSES_ROOT\\CLSID\\" + clsid, "LocalServer32");
    const int blank = command.Find(' ');
    const CStringExt executable = blank < 0 ? command : command.Left(blank);
    if (executable.GetLength() <= 4 || executable.Right(4).CompareNoCase(".EXE") != 0 ||
        !FileSystem::AccessFile(executable, FileSystem::kExists))
        return {};
    return FileSystem::CanonicalizePath(executable);
}

bool IsFolderWritable(const CStringExt& folder)
{
    try {
        NimboObjects::DeleteTempFile(NimboObjects::NewTempFileInDir(folder, "snt"));
    } catch (Mfc::CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

CVolumeDescription GetVolumeLabelSerial(const CStringExt& path)
{
    if (path.IsEmpty())
        NIMBO_INTERNAL_ERROR();
    CVolumeDescription volume;
    FileSystem::CVolumeInformation info;
    if (FileSystem::CountLeadingSeparators(path) >= 2 || !FileSystem::GetVolumeInformation(path, info))
        return volume;
    volume.serial = info.serial;
    volume.label = info.label.Left(31);
    volume.valid = true;
    return volume;
}

std::uint32_t GetSystemVolumeSerial()
{
    FileSystem::CVolumeInformation info;
    return FileSystem::GetVolumeInformation(FileSystem::GetSystemDir(), info) ? info.serial : 0;
}

CStringExt GetSpecialFolder(int kind)
{
    return FileSystem::GetSpecialFolder(kind);
}

CStringExt GetDedaVozizovFolder(const CStringExt& version)
{
    const NimboObjects::COsVersion os = NimboObjects::GetVersionEx();
    if (!NimboObjects::IsWindowsNT() || os.major < 5)
        return {};
    return FileSystem::JoinPath(GetSpecialFolder(kLocalAppData), "Quorvel/DedaVozizov/" + version);
}

void AddBackslash(CStringExt& path)
{
    if (!path.IsEmpty())
        path = FileSystem::AddSeparatorIfNone(path);
}

unsigned int GetAnsiCodePage()
{
    return Unicode::AnsiCodePage();
}

// The system has one code page for both.
unsigned int GetOemCodePage()
{
    return Unicode::AnsiCodePage();
}

CStringExt RegistryEditorPath()
{
    return g_editor.IsEmpty() ? FileSystem::Merge(FileSystem::GetProgramDir(), "regedit") : g_editor;
}

void SetRegistryEditorPath(const CStringExt& path)
{
    g_editor = path;
}

bool ExportRegistryKey(const CStringExt& keyPath, CStringExt& fileName)
{
    static const CStringExt pattern = "/e \"%0\" \"%1\"";
    const CStringExt temporary = NimboObjects::NewTempFile("rg~");
    const CStringExt exportPath = FileSystem::Merge(FileSystem::GetDrivePath(temporary), fileName);
    NimboObjects::MakePermanent(temporary, exportPath);
    fileName = exportPath;
    // A trailing "\" before the closing quote would escape it in argv.
    CStringExt key = keyPath;
    while (!key.IsEmpty() && key[key.GetLength() - 1] == '\\')
        key.StrDel(key.GetLength() - 1);
    const CStringExt arguments = pattern.SubstParam(exportPath, key);
    const CStringExt editor = RegistryEditorPath();
    while (NRegistry::IsEditorRunning()) {
        const NimboObjects::CUnicodeString question = MSG_APPS_ARE_RUNNING.SubstParam(editor.UnicodeStrLenient());
        if (NimboObjects::MessageBox(question.Ptr(), Mfc::MB_YESNO | Mfc::MB_ICONHAND | 0x100) != Mfc::IDYES)
            return false;
    }
    return RunProcess(editor, arguments, true);
}

} // namespace Sysnote
