#include "Journal.h"

#include "Manifest.h"
#include "Mime.h"

#include "Installer/ProductStore.h"

#include <Folders/Folders.h>
#include <Registry.h>
#include <Unicode/Utf.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Installer::Runner {

namespace {

std::string Escaped(const std::string& field)
{
    std::string out;
    for (char c : field) {
        if (c == '%')
            out += "%25";
        else if (c == '\t')
            out += "%09";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

std::string Unescaped(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%' && i + 2 < field.size()) {
            out += char(std::strtol(field.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string Hex(const std::vector<std::uint8_t>& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : data) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::vector<std::uint8_t> Bytes(const std::string& hex)
{
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        data.push_back(std::uint8_t(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    return data;
}

// A folder's identity: its device and inode, which a rename keeps.
std::string Identity(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {};
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// The test hook: the run kills itself once the step of that number is recorded.
void KillHook()
{
    static int count = 0;
    static const long at = [] {
        const char* text = std::getenv("PAPERLY_INSTALL_KILL_AT");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    if (at > 0 && ++count == at)
        raise(SIGKILL);
}

bool SyncFolder(const std::string& path)
{
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool synced = fsync(folder) == 0;
    close(folder);
    return synced;
}

// Copies the file's bytes and mode through a temporary file beside the target.
bool CopyInto(const std::string& source, const std::string& target)
{
    std::error_code error;
    std::string temporary = target + ".paperly-new";
    fs::remove(temporary, error);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error))
        return false;
    int descriptor = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    fs::rename(temporary, target, error);
    return !error;
}

NRegistry::ERoot RootOf(int root)
{
    switch (root) {
    case 0:
        return NRegistry::ERoot::ClassesRoot;
    case 1:
        return NRegistry::ERoot::CurrentUser;
    case 3:
        return NRegistry::ERoot::Users;
    default:
        return NRegistry::ERoot::LocalMachine;
    }
}

bool Restore(int root, const std::u16string& key, const std::u16string& name, const CSavedValue& value)
{
    NRegistry::CKey open;
    if (!value.present) {
        if (open.Open(RootOf(root), key, NRegistry::EAccess::ReadWrite) != NRegistry::EStatus::Ok)
            return true;
        auto status = open.DeleteValue(name);
        return status == NRegistry::EStatus::Ok || status == NRegistry::EStatus::NotFound;
    }
    NRegistry::CValue stored{NRegistry::EValueType(value.type), value.data};
    return open.Create(RootOf(root), key) == NRegistry::EStatus::Ok &&
           open.WriteValue(name, stored) == NRegistry::EStatus::Ok;
}

void UndoStep(const std::vector<std::string>& step)
{
    std::error_code error;
    const std::string& kind = step[0];
    if (kind == "folder" && step.size() >= 2) {
        fs::remove(step[1], error); // only when empty
    } else if (kind == "stage" && step.size() >= 3) {
        // Undone only while the swap has not happened: the staged tree.
        fs::remove_all(step[1], error);
    } else if (kind == "write" && step.size() >= 3) {
        if (step[2] == "-")
            fs::remove(step[1], error);
        else if (fs::exists(fs::symlink_status(step[2], error)))
            fs::rename(step[2], step[1], error);
        fs::remove(step[1] + ".paperly-new", error);
    } else if (kind == "remove" && step.size() >= 3) {
        if (fs::exists(fs::symlink_status(step[2], error)))
            fs::rename(step[2], step[1], error);
    } else if (kind == "unkey" && step.size() >= 3) {
        NRegistry::CKey made;
        made.Create(RootOf(std::atoi(step[1].c_str())), Unicode::Utf8ToUtf16(step[2]));
    } else if (kind == "value" && step.size() >= 6) {
        CSavedValue value;
        value.present = step[4] != "-";
        if (value.present) {
            value.type = std::uint32_t(std::strtoul(step[4].c_str(), nullptr, 10));
            value.data = Bytes(step[5]);
        }
        Restore(std::atoi(step[1].c_str()), Unicode::Utf8ToUtf16(step[2]), Unicode::Utf8ToUtf16(step[3]), value);
    } else if (kind == "product" && step.size() >= 3) {
        std::u16string code = Unicode::Utf8ToUtf16(step[1]);
        std::string cache = ProductCacheFolder(code);
        if (step[2] == "-") {
            if (IsProductRegistered(code))
                UnregisterProduct(code);
        } else if (fs::exists(step[2], error)) {
            // The registration changed only once its copy was whole.
            if (IsProductRegistered(code))
                UnregisterProduct(code);
            fs::remove_all(cache, error);
            fs::rename(step[2], cache, error);
            if (auto manifest = ReadManifest(cache))
                RegisterProduct(manifest->Registration());
        }
        fs::remove_all(step[2] + ".part", error);
    }
}

void CompleteStep(const std::vector<std::string>& step)
{
    std::error_code error;
    const std::string& kind = step[0];
    if (kind == "stage" && step.size() >= 3) {
        // After the swap the staging folder holds the earlier tree.
        fs::remove_all(step[1], error);
    } else if ((kind == "write" || kind == "remove") && step.size() >= 3 && step[2] != "-") {
        fs::remove(step[2], error);
    } else if (kind == "product" && step.size() >= 3 && step[2] != "-") {
        fs::remove_all(step[2], error);
    }
}

std::vector<std::vector<std::string>> ReadSteps(int descriptor)
{
    std::vector<std::vector<std::string>> steps;
    std::string text;
    char buffer[4096];
    lseek(descriptor, 0, SEEK_SET);
    for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    std::size_t at = 0;
    while (true) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break; // a line cut short by the end of a run was never acted on
        std::vector<std::string> fields;
        std::string line = text.substr(at, end - at);
        std::size_t start = 0;
        while (true) {
            std::size_t tab = line.find('\t', start);
            fields.push_back(Unescaped(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        steps.push_back(std::move(fields));
        at = end + 1;
    }
    return steps;
}

} // namespace

std::string JournalFolder()
{
    Folders::CFolder windows = Folders::WindowsFolder();
    if (windows.error)
        return {};
    std::string folder = windows.path + "/Installer/Journal";
    std::error_code error;
    fs::create_directories(folder, error);
    return error ? std::string() : folder;
}

CJournal::~CJournal()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool CJournal::Begin()
{
    std::string folder = JournalFolder();
    if (folder.empty())
        return false;
    m_id = std::to_string(getpid()) + "-" + std::to_string(std::time(nullptr));
    m_path = folder + "/" + m_id + ".journal";
    m_descriptor = open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_descriptor < 0)
        return false;
    flock(m_descriptor, LOCK_EX);
    return Record({"begin", m_id});
}

bool CJournal::Record(const std::vector<std::string>& fields)
{
    if (m_descriptor < 0)
        return false;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\t" : "") + Escaped(fields[i]);
    line += '\n';
    for (std::size_t written = 0; written < line.size();) {
        ssize_t got = write(m_descriptor, line.data() + written, line.size() - written);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        written += std::size_t(got);
    }
    if (fsync(m_descriptor) != 0)
        return false;
    if (m_steps.empty())
        SyncFolder(fs::path(m_path).parent_path().string());
    m_steps.push_back(fields);
    KillHook();
    return true;
}

std::string CJournal::Backup(const std::string& path)
{
    fs::path file(path);
    return (file.parent_path() / ("." + file.filename().string() + ".paperly-" + m_id + "-" +
                                  std::to_string(++m_backups)))
        .string();
}

bool CJournal::MakeFolder(const std::string& path)
{
    if (!Record({"folder", path}))
        return false;
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool CJournal::Stage(const std::string& staging, const std::string& target)
{
    if (!Record({"stage", staging, target}))
        return false;
    std::error_code error;
    fs::remove_all(staging, error);
    if (fs::is_directory(target, error)) {
        fs::copy(target, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (error)
            return false;
        fs::permissions(staging, fs::status(target).permissions(), error);
    } else if (!fs::create_directory(staging, error)) {
        return false;
    }
    return true;
}

bool CJournal::WriteFile(const std::string& path, const std::string& source)
{
    std::error_code error;
    bool present = fs::exists(fs::symlink_status(path, error));
    std::string backup = present ? Backup(path) : "-";
    if (!Record({"write", path, backup}))
        return false;
    if (present) {
        fs::rename(path, backup, error);
        if (error)
            return false;
    }
    return CopyInto(source, path);
}

bool CJournal::RemoveFile(const std::string& path)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)))
        return true;
    std::string backup = Backup(path);
    if (!Record({"remove", path, backup}))
        return false;
    fs::rename(path, backup, error);
    return !error;
}

bool CJournal::SetValue(int root, const std::u16string& key, const std::u16string& name, const CSavedValue& value)
{
    NRegistry::CKey open;
    NRegistry::CValue old;
    bool present = open.Open(RootOf(root), key, NRegistry::EAccess::Read) == NRegistry::EStatus::Ok &&
                   open.ReadValue(name, old) == NRegistry::EStatus::Ok;
    open.Close();
    if (!Record({"value", std::to_string(root), Unicode::Utf16ToUtf8Lenient(key), Unicode::Utf16ToUtf8Lenient(name),
                 present ? std::to_string(std::uint32_t(old.type)) : "-", present ? Hex(old.data) : ""}))
        return false;
    return Restore(root, key, name, value);
}

bool CJournal::DeleteValue(int root, const std::u16string& key, const std::u16string& name)
{
    return SetValue(root, key, name, CSavedValue{});
}

bool CJournal::PruneKey(int root, std::u16string key)
{
    // A key right below the root ("Software") always stays.
    for (std::size_t last = key.rfind(u'\\'); last != std::u16string::npos && last > 0; last = key.rfind(u'\\')) {
        NRegistry::CKey open;
        NRegistry::CKeyInfo info;
        if (open.Open(RootOf(root), key, NRegistry::EAccess::Read) != NRegistry::EStatus::Ok)
            return true;
        if (open.QueryInfo(info) != NRegistry::EStatus::Ok || info.subKeys != 0 || info.values != 0)
            return true;
        open.Close();
        if (!Record({"unkey", std::to_string(root), Unicode::Utf16ToUtf8Lenient(key)}))
            return false;
        NRegistry::CKey parent;
        if (parent.Open(RootOf(root), key.substr(0, last), NRegistry::EAccess::ReadWrite) != NRegistry::EStatus::Ok ||
            parent.DeleteKey(key.substr(last + 1)) != NRegistry::EStatus::Ok)
            return false;
        key.resize(last);
    }
    return true;
}

bool CJournal::SaveProduct(const std::u16string& productCode)
{
    std::string cache = ProductCacheFolder(productCode);
    std::error_code error;
    bool registered = IsProductRegistered(productCode) && fs::exists(cache, error);
    std::string backup = registered ? JournalFolder() + "/" + m_id + "-product-" + std::to_string(++m_backups) : "-";
    if (!Record({"product", Unicode::Utf16ToUtf8Lenient(productCode), backup}))
        return false;
    if (registered) {
        fs::remove_all(backup + ".part", error);
        fs::copy(cache, backup + ".part", fs::copy_options::recursive, error);
        if (error)
            return false;
        fs::rename(backup + ".part", backup, error);
    }
    return !error;
}

bool CJournal::Swap(const std::string& staging, const std::string& target)
{
    // The target is swapped once it is the staged folder.
    if (!Record({"swap", staging, target, Identity(staging)}))
        return false;
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error)))
        return renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    return std::rename(staging.c_str(), target.c_str()) == 0;
}

bool CJournal::Commit()
{
    return Record({"commit"});
}

void CJournal::Finish(bool undo)
{
    if (undo) {
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
            if (!step->empty())
                UndoStep(*step);
    } else {
        for (const auto& step : m_steps)
            if (!step.empty())
                CompleteStep(step);
    }
    std::error_code error;
    fs::remove(m_path, error);
    SyncFolder(fs::path(m_path).parent_path().string());
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = -1;
    m_steps.clear();
}

void CJournal::Rollback()
{
    Finish(true);
}

void CJournal::Complete()
{
    Finish(false);
}

namespace {

// The desktop's caches of the file types and entries the journal's steps touched.
void RefreshAfterRecovery(const std::vector<std::vector<std::string>>& steps)
{
    std::set<std::string> mimeFolders, applications;
    for (const auto& step : steps) {
        if (step.size() < 2 || (step[0] != "write" && step[0] != "remove"))
            continue;
        if (IsMimePackage(step[1]))
            mimeFolders.insert(fs::path(step[1]).parent_path().parent_path().string());
        else if (step[1].ends_with(".desktop"))
            applications.insert(fs::path(step[1]).parent_path().string());
    }
    std::string reason;
    for (const std::string& folder : mimeFolders)
        RefreshMimeCache(folder, reason);
    std::error_code error;
    if (!mimeFolders.empty())
        for (const std::string& folder : applications)
            if (fs::is_directory(folder, error))
                RefreshDesktopDatabase(folder, reason);
}

} // namespace

void CJournal::RecoverAll()
{
    std::string folder = JournalFolder();
    std::error_code error;
    if (folder.empty())
        return;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".journal")
            continue;
        int descriptor = open(entry.path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        // A journal still locked belongs to a run that goes on.
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            close(descriptor);
            continue;
        }
        CJournal journal;
        journal.m_descriptor = descriptor;
        journal.m_path = entry.path().string();
        journal.m_steps = ReadSteps(descriptor);
        bool committed = false;
        for (const auto& step : journal.m_steps) {
            if (step[0] == "begin" && step.size() >= 2)
                journal.m_id = step[1];
            if (step[0] == "commit")
                committed = true;
            if (step[0] == "swap" && step.size() >= 4 && !step[3].empty() && Identity(step[2]) == step[3])
                committed = true;
        }
        journal.Finish(!committed);
        RefreshAfterRecovery(journal.m_steps);
    }
}

} // namespace Installer::Runner
