#include "SetupHelper.h"

#include "Msi.h"
#include "MsiLog.h"

#include <Process/Process.h>

#include <ERRORS.h>
#include <Exceptions.h>
#include <File.h>
#include <FileSystem.h>
#include <MessageHandlers.h>
#include <String.h>
#include <TempFile.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Setup {

namespace {

#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

constexpr std::uint32_t kInstallFailure = 1603;

std::string Utf8(const NObj::CUnicodeString& text)
{
    return static_cast<const char*>(text.CreateString(65001));
}

Msi::CMsiLogFile& Log()
{
    return Msi::GetMsiLogFile();
}

// Starts the command line; its exit code when waited for. image: the
// program's checked file, run whatever its path names by then.
bool Start(const NObj::CUnicodeString& commandLine, bool wait, std::uint32_t* exitCode, bool* waited, int image)
{
    std::vector<std::string> arguments = Process::SplitCommandLine(Utf8(commandLine));
    if (arguments.empty())
        return false;
    // A program on a share runs from where the share is mounted.
    std::string program = Process::FindProgram(Utf8(NObj::FileSystem::SystemPath(NObj::CUnicodeString(arguments[0].c_str(), 65001))));
    Process::CProcess process;
    // A status holds 8 bits: a program of ours hands its whole code (1603, 3010) through the channel.
    Process::CStartOptions options;
    options.exitCodeChannel = wait;
    options.image = image;
    if (program.empty() || process.Start(program, {arguments.begin() + 1, arguments.end()}, options) != 0)
        return false;
    if (!wait) {
        process.Detach();
        return true;
    }
    // An installer waits for its programs as long as they run; one that can
    // no longer be waited for has ended unseen, which is no success.
    Process::CExit exit;
    while (!process.Wait(std::chrono::hours(24), exit))
        if (!process.IsRunning()) {
            Log().Write("Run - wait failed").Write("\r\n\r\n");
            *exitCode = kInstallFailure;
            return true;
        }
    *exitCode = std::uint32_t(exit.reported);
    *waited = true;
    return true;
}

bool Exists(const NObj::CUnicodeString& path)
{
    return NObj::FileSystem::AccessDir(path);
}

} // namespace

Installer::WindowId GetInstallerWindow(Installer::Handle install)
{
    NObj::CUnicodeString text = Msi::GetProperty(install, NObj::CUnicodeString(u"CLIENTPROCESSID"));
    if (text.IsEmpty())
        Fail();
    long process = 0;
    if (!text.Value(process, 10))
        return 0;
    for (const Installer::CTopWindow& window : Installer::UserInterface()->TopLevelWindows())
        if (window.processId == process && window.visible)
            return window.id;
    return 0;
}

int ShowPropertyMessage(Installer::Handle install, const NObj::CUnicodeString& property, std::uint32_t flags,
                        const NObj::CUnicodeString& suffix)
{
    NObj::CUnicodeString caption = Msi::GetProperty(install, NObj::CUnicodeString(u"ProductName"));
    Installer::WindowId owner = GetInstallerWindow(install);
    NObj::CUnicodeString text = Msi::GetProperty(install, property);
    text.Append(suffix);
    auto port = Installer::UserInterface();
    int answer = port->MessageBox(owner, static_cast<const char16_t*>(text), static_cast<const char16_t*>(caption), flags);
    port->BringToFront(owner);
    return answer;
}

TProductType GetProductType(Installer::Handle install)
{
    NObj::CUnicodeString type = Msi::GetProperty(install, NObj::CUnicodeString(u"PRTYPE"));
    const char16_t* const names[] = {u"LOCAL", u"CLIENT", u"SERVER", u"CLIENTSERVER"};
    for (int i = 0; i < 4; ++i)
        if (type.CompareNoCase(names[i]) == 0)
            return TProductType(i);
    return ptOther;
}

bool RunProcess(const NObj::CUnicodeString& commandLine, std::uint32_t& exitCode, bool wait, int image)
{
    if (commandLine.IsEmpty())
        Fail();
    exitCode = 0;
    bool waited = false;
    return Start(commandLine, wait, &exitCode, &waited, image);
}

NObj::CUnicodeString CommandLineOf(const CCommand& command)
{
    NObj::CUnicodeString line;
    bool quote = std::u16string_view(command.program).find(u' ') != std::u16string_view::npos && command.program[0] != u'"';
    if (quote)
        line.Append(u"\"").Append(command.program).Append(u"\"");
    else
        line.Append(command.program);
    if (!command.program.IsEmpty())
        line.Append(u" ");
    if (!command.parameters.IsEmpty())
        line.Append(command.parameters);
    return line;
}

bool RunCommand(const CCommand& command, bool wait, int image)
{
    Log().Write("Run - commandLine=").Write(command.program).Write("\r\n\r\n");
    Log().Write("Run - commandLineParam=").Write(command.parameters).Write("\r\n\r\n");
    std::uint32_t code = 0;
    bool waited = false;
    if (!Start(CommandLineOf(command), wait, &code, &waited, image))
        return true;
    if (waited)
        Log().Write("Run - ExitCodeProcess=").Write(code).Write("\r\n\r\n");
    return false;
}

bool RunProgram(const NObj::CUnicodeString& program, bool wait)
{
    return RunCommand({program, {}, {}}, wait);
}

void CFolderPath::Set(const NObj::CUnicodeString& path)
{
    m_path = path;
    m_set = true;
    m_rootKind = NObj::FileSystem::CountLeadingSeparators(path);
}

void CFolderPath::Reset()
{
    m_path = NObj::CUnicodeString();
    m_set = false;
    m_rootKind = 0;
}

// The library lists no "." or "..": empty is no entry at all.
bool CFolderPath::IsEmptyFolder() const
{
    if (!m_set || !Exists(m_path))
        return true;
    NObj::CArray<NObj::FileSystem::CFileEntry> entries;
    try {
        NObj::FileSystem::FindFiles(m_path, NObj::CUnicodeString(u"*.*"), entries);
    } catch (NObj::CException* e) {
        e->Delete();
        return true;
    }
    return entries.Size() == 0;
}

NObj::CUnicodeString CFolderPath::GetNormalized() const
{
    NObj::CArray<NObj::CUnicodeString> elements;
    NObj::FileSystem::SplitPathElements(m_path, elements);
    if (elements.Size() == 0)
        return m_path;
    return NObj::FileSystem::JoinPathElements(elements, m_rootKind);
}

bool CFolderPath::IsWritable() const
{
    if (!m_set || !Exists(m_path))
        return false;
    try {
        NObj::CUnicodeString file = NObj::TempFile::NewInDir(m_path, u"");
        NObj::TempFile::Delete(file);
        return true;
    } catch (NObj::CException* e) {
        e->Delete();
        return false;
    }
}

bool CFolderPath::CanCreate() const
{
    if (!m_set)
        return false;
    if (Exists(m_path))
        return true;
    NObj::CArray<NObj::CUnicodeString> elements;
    NObj::FileSystem::SplitPathElements(m_path, elements);
    int rootElements = m_rootKind == 2 ? 2 : 1;
    if (elements.Size() < rootElements)
        return false;
    NObj::CArray<NObj::CUnicodeString> joined;
    for (int i = 0; i < rootElements; ++i)
        joined.Add(elements[i]);
    if (!Exists(NObj::FileSystem::JoinPathElements(joined, m_rootKind)))
        return false;
    for (int i = rootElements; i < elements.Size(); ++i) {
        joined.Add(elements[i]);
        if (!Exists(NObj::FileSystem::JoinPathElements(joined, m_rootKind))) {
            joined.SetSize(joined.Size() - 1);
            break;
        }
    }
    CFolderPath ancestor;
    ancestor.Set(NObj::FileSystem::JoinPathElements(joined, m_rootKind));
    return ancestor.IsWritable();
}

// Linux remembers no connection: a folder is remote on a network mount.
bool CFolderPath::IsRemote() const
{
    return m_set && (m_rootKind == 2 || NObj::FileSystem::IsOnNetworkMount(m_path));
}

NObj::CUnicodeString MakeProductPrefix(Installer::Handle install, const NObj::CUnicodeString& text)
{
    NObj::CUnicodeString prefix = Msi::GetProperty(install, NObj::CUnicodeString(u"ProductName"));
    return prefix.Append(u"_").Append(text);
}

bool GetLongTempPath(NObj::CUnicodeString& path)
{
    NObj::CUnicodeString folder = NObj::TempFile::GetTemporaryDir();
    if (!NObj::FileSystem::AccessDir(folder))
        return false;
    path = NObj::FileSystem::SpellPathAsOnDisk(folder);
    return true;
}

bool CreateTempLogFile(const NObj::CUnicodeString& prefix, NObj::CUnicodeString& path)
{
    NObj::CUnicodeString folder;
    return GetLongTempPath(folder) && CreateUniqueLogFile(prefix, folder, path);
}

bool CreateUniqueLogFile(const NObj::CUnicodeString& prefix, const NObj::CUnicodeString& folder, NObj::CUnicodeString& path)
{
    for (int counter = -1; counter < 10000; ++counter) {
        NObj::CUnicodeString name(prefix);
        if (counter >= 0)
            name.Append(u"_").Append(NObj::UnicodeStr(counter, 10));
        name.Append(u".log");
        NObj::CUnicodeString candidate = NObj::FileSystem::Merge(folder, name);
        int descriptor = open(Utf8(NObj::FileSystem::SystemPath(candidate)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            close(descriptor);
            path = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

namespace {

bool IsLink(const NObj::CUnicodeString& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(
        static_cast<const char*>(NObj::FileSystem::SystemPath(path).CreateString(65001)), error);
}

} // namespace

void RemoveFile(const NObj::CUnicodeString& path, bool quiet)
{
    Log().Write("remove=").Write(path).Write("\r\n\r\n");
    try {
        if (!NObj::FileSystem::AccessFile(path, 0xFF00FF00u))
            return;
        unsigned long attributes = NObj::FileSystem::GetAttributes(path);
        // The mode of a link is its target's, which is not ours to change.
        if ((attributes & 0x01) && !IsLink(path)) {
            Log().Write("remove, isReadonly").Write("\r\n\r\n");
            NObj::FileSystem::SetAttributes(path, attributes & ~0x01ul);
        }
        NObj::FileSystem::Remove(path);
    } catch (NObj::CException* e) {
        Log().Write("Cannot remove, error=").Write(e->GetMessageText()).Write("\r\n\r\n");
        if (!quiet)
            NObj::Warning(e);
        e->Delete();
    }
}

void RemoveFileOrFolder(const NObj::CUnicodeString& parent, const NObj::CUnicodeString& name, unsigned long attributes)
{
    if (name.IsEmpty() || name[0] == u'.')
        return;
    try {
        NObj::CUnicodeString path = NObj::FileSystem::Merge(parent, name);
        Log().Write("removeFileOrDir=").Write(path).Write("\r\n\r\n");
        // A link goes itself: its target is not part of the tree.
        if (attributes & NObj::faSymbolicLink) {
            NObj::FileSystem::Remove(path);
            return;
        }
        if (!(attributes & 0x10)) {
            RemoveFile(path, false);
            return;
        }
        // The library lists no "." or "..": an empty folder has no entry.
        NObj::CArray<NObj::FileSystem::CFileEntry> entries;
        NObj::FileSystem::FindFiles(path, NObj::CUnicodeString(u"*.*"), entries);
        Log().Write("list.Size=").Write(int(entries.Size())).Write("\r\n\r\n");
        if (entries.Size() == 0) {
            Log().Write("remove Empty Dir=").Write(path).Write("\r\n\r\n");
            NObj::FileSystem::RemoveDir(path);
            return;
        }
        for (int i = 0; i < entries.Size(); ++i)
            RemoveFileOrFolder(path, entries[i].name, entries[i].attributes);
        entries.SetSize(0);
        NObj::FileSystem::FindFiles(path, NObj::CUnicodeString(u"*.*"), entries);
        Log().Write("list.Size 2 =").Write(int(entries.Size())).Write("\r\n\r\n");
        if (entries.Size() == 0) {
            Log().Write("remove 2 Empty Dir=").Write(path).Write("\r\n\r\n");
            NObj::FileSystem::RemoveDirTree(path);
        }
    } catch (NObj::CException* e) {
        Log().Write("Cannot remove file: ").Write(e->GetMessageText()).Write("\r\n\r\n");
        e->Delete();
    }
}

NObj::CUnicodeString SplitFirst(NObj::CUnicodeString& text, char16_t separator)
{
    std::u16string all(static_cast<const char16_t*>(text), std::size_t(text.Length()));
    std::size_t at = all.find(separator);
    NObj::CUnicodeString token;
    if (at == std::u16string::npos) {
        token = text;
        text = NObj::CUnicodeString();
    } else if (at == 0) {
        token = NObj::CUnicodeString(all.substr(1).c_str());
        text = NObj::CUnicodeString();
    } else {
        token = NObj::CUnicodeString(all.substr(0, at).c_str());
        text = NObj::CUnicodeString(all.substr(at + 1).c_str());
    }
    return token;
}

void SplitList(const NObj::CUnicodeString& text, std::vector<NObj::CUnicodeString>& items, char16_t separator)
{
    items.clear();
    NObj::CUnicodeString rest(text);
    while (true) {
        NObj::CUnicodeString token = SplitFirst(rest, separator);
        if (token.IsEmpty())
            return;
        items.push_back(token);
    }
}

void ReplaceAll(NObj::CUnicodeString& text, const NObj::CUnicodeString& find, const NObj::CUnicodeString& replacement)
{
    std::u16string all(static_cast<const char16_t*>(text), std::size_t(text.Length()));
    std::u16string what(static_cast<const char16_t*>(find), std::size_t(find.Length()));
    std::u16string with(static_cast<const char16_t*>(replacement), std::size_t(replacement.Length()));
    if (what.empty())
        Fail();
    for (std::size_t at = all.find(what); at != std::u16string::npos; at = all.find(what, at + with.size()))
        all.replace(at, what.size(), with);
    text = NObj::CUnicodeString(all.c_str(), int(all.size()));
}

} // namespace Setup
