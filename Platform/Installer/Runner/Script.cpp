// The script: what InstallInitialize and InstallFinalize enclose, carried
// out at InstallFinalize under the journal, with the files of INSTALLDIR
// staged beside it and swapped in at the end.
#include "Run.h"

#include "Desktop.h"
#include "Text.h"

#include "Installer/ProductStore.h"

#include <Process/Process.h>
#include <Unicode/Utf.h>

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Installer::Runner {

namespace {

// A Registry row's value: "#123" a number, "#x0a1b" bytes, "#%text" an
// expandable text, "##text" a text beginning with "#", anything else a text.
CSavedValue TypedValue(const std::u16string& text)
{
    CSavedValue value;
    value.present = true;
    auto utf16 = [&](std::u16string_view body, std::uint32_t type) {
        value.type = type;
        for (char16_t c : body) {
            value.data.push_back(std::uint8_t(c & 0xFF));
            value.data.push_back(std::uint8_t(c >> 8));
        }
        value.data.push_back(0);
        value.data.push_back(0);
    };
    std::u16string_view body = text;
    if (body.starts_with(u"#x") || body.starts_with(u"#X")) {
        value.type = 3;
        std::string hex = U8(body.substr(2));
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            value.data.push_back(std::uint8_t(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    } else if (body.starts_with(u"#%")) {
        utf16(body.substr(2), 2);
    } else if (body.starts_with(u"##")) {
        utf16(body.substr(1), 1);
    } else if (body.starts_with(u"#") && body.size() > 1) {
        value.type = 4;
        auto number = std::uint32_t(std::strtoll(U8(body.substr(1)).c_str(), nullptr, 10));
        for (int i = 0; i < 4; ++i)
            value.data.push_back(std::uint8_t(number >> (8 * i)));
    } else {
        utf16(body, 1);
    }
    return value;
}

std::string RunnerPath()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

} // namespace

std::uint32_t CRun::Schedule(const std::u16string& name, std::function<std::uint32_t()> act)
{
    if (!m_inScript) {
        m_trace.Line(U8(name) + " runs only between InstallInitialize and InstallFinalize");
        return InstallFailure;
    }
    CStep step;
    step.name = name;
    step.act = std::move(act);
    m_script.push_back(std::move(step));
    return Success;
}

// What the product is once the run is over, from the package and the states.
void CRun::ComputeManifest()
{
    m_installDir = WithoutSlash(TargetPath(u"INSTALLDIR"));
    CProductRegistration& product = m_new.product;
    product.productCode = m_productCode;
    product.productName = Property(u"ProductName");
    product.version = Property(u"ProductVersion");
    product.upgradeCode = Property(u"UpgradeCode");
    product.installLocation = U16(m_installDir);
    product.uninstallString = U16(RunnerPath() + " /x " + U8(m_productCode));
    product.sources.push_back(Property(u"SourceDir"));
    for (const CRow& row : Rows("SELECT Feature, Feature_Parent FROM Feature")) {
        int installed = 0, action = 0;
        GetFeatureState(m_install, row[0], &installed, &action);
        if (action == StateLocal || (installed == StateLocal && action == StateUnknown) || (m_advertise && action == StateLocal))
            product.features.push_back({row[0], row[1], m_advertise ? StateAdvertised : StateLocal});
    }
    if (m_advertise || m_admin)
        return;
    for (const CRow& row : Rows("SELECT Component, ComponentId, Directory_, KeyPath FROM Component")) {
        if (!EndsLocal(row[0]))
            continue;
        std::string keyPath = row[3].empty() ? TargetPath(row[2]) : FilePath(row[3]);
        product.components.push_back({row[1], U16(keyPath)});
    }
    for (const CRow& row : Rows("SELECT File, Component_ FROM File"))
        if (EndsLocal(row[1]))
            m_new.files.insert(FilePath(row[0]));
    for (const CRow& row : Rows("SELECT Directory_, Name, Component_ FROM Shortcut"))
        if (EndsLocal(row[2]))
            m_new.files.insert(TargetPath(row[0]) + U8(LongName(row[1])) + ".desktop");
    if (!MimeTypes({}).empty())
        m_new.files.insert(MimePackage());
    bool machine = Property(u"ALLUSERS") == u"1";
    for (const CRow& row : Rows("SELECT Root, Key, Name, Component_ FROM Registry"))
        if (EndsLocal(row[3])) {
            int root = std::atoi(U8(row[0]).c_str());
            m_new.values.insert({root == -1 ? (machine ? 2 : 1) : root, Format(row[1]), Format(row[2])});
        }
}

// The path in the staging folder when it lies in INSTALLDIR, which is then
// staged; empty when it lies elsewhere. ok turns false when staging failed.
std::string CRun::Staged(const std::string& path, bool& ok)
{
    ok = true;
    if (m_installDir.empty() || !path.starts_with(m_installDir + "/"))
        return {};
    if (m_staging.empty()) {
        fs::path target(m_installDir);
        std::string staging = (target.parent_path() / ("." + target.filename().string() + ".paperly-staging")).string();
        if (!MakeParents(m_installDir) || !m_journal.Stage(staging, m_installDir)) {
            ok = false;
            return {};
        }
        std::error_code error;
        if (!fs::exists(m_installDir, error))
            m_new.folders.insert(m_installDir);
        m_staging = staging;
    }
    return m_staging + path.substr(m_installDir.size());
}

// Makes the missing folders above path, each a step of the journal.
bool CRun::MakeParents(const std::string& path)
{
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path folder = fs::path(path).parent_path(); !folder.empty() && !fs::exists(folder, error);
         folder = folder.parent_path())
        missing.push_back(folder);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!m_journal.MakeFolder(folder->string()))
            return false;
        m_new.folders.insert(folder->string());
    }
    return true;
}

bool CRun::PutFile(const std::string& path, const std::string& source)
{
    bool ok = true;
    std::string staged = Staged(path, ok);
    if (!ok)
        return false;
    m_written.insert(path);
    if (IsMimePackage(path))
        m_mimeFolders.insert(fs::path(path).parent_path().parent_path().string());
    if (staged.empty())
        return MakeParents(path) && m_journal.WriteFile(path, source);
    std::error_code error;
    // Folders made in the staging folder are the installation's when the target has none.
    for (fs::path folder = fs::path(path).parent_path(); folder.string().size() > m_installDir.size();
         folder = folder.parent_path())
        if (!fs::exists(folder, error))
            m_new.folders.insert(folder.string());
    fs::create_directories(fs::path(staged).parent_path(), error);
    return !error && fs::copy_file(source, staged, fs::copy_options::overwrite_existing, error);
}

bool CRun::PutText(const std::string& path, const std::string& text)
{
    const char* folder = std::getenv("TMPDIR");
    std::string temporary = std::string(folder && *folder ? folder : "/tmp") + "/paperly-text-XXXXXX";
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    bool written = write(descriptor, text.data(), text.size()) == ssize_t(text.size());
    fchmod(descriptor, 0644);
    close(descriptor);
    written = written && PutFile(path, temporary);
    unlink(temporary.c_str());
    return written;
}

bool CRun::DropFile(const std::string& path)
{
    bool ok = true;
    std::string staged = Staged(path, ok);
    if (!ok)
        return false;
    if (IsMimePackage(path))
        m_mimeFolders.insert(fs::path(path).parent_path().parent_path().string());
    if (staged.empty())
        return m_journal.RemoveFile(path);
    std::error_code error;
    fs::remove(staged, error);
    return !error;
}

std::uint32_t CRun::InstallFiles()
{
    if (m_advertise)
        return Success;
    for (const CRow& row : Rows("SELECT File, Component_, FileName FROM File")) {
        if (!GoesLocal(row[1]))
            continue;
        auto component = Rows("SELECT Directory_ FROM Component WHERE Component = ?", row[1]);
        if (component.empty())
            return InstallFailure;
        std::string source = SourcePath(component[0][0]) + U8(LongName(row[2]));
        std::string target = FilePath(row[0]);
        m_trace.Line("File: " + target);
        if (target.empty() || !PutFile(target, source)) {
            m_trace.Line("Cannot install " + source + " as " + target);
            return InstallFailure;
        }
    }
    return Success;
}

// This product's files (or shortcuts) that the run leaves out.
std::uint32_t CRun::RemoveStale(bool shortcuts)
{
    if (m_old)
        for (const std::string& path : m_old->files) {
            if (path.ends_with(".desktop") != shortcuts || m_new.files.contains(path) || m_written.contains(path))
                continue;
            m_trace.Line("Remove: " + path);
            if (!DropFile(path))
                return InstallFailure;
        }
    return shortcuts ? Success : RemoveListedFiles();
}

// The RemoveFile rows whose component is installed or removed as their mode asks.
std::uint32_t CRun::RemoveListedFiles()
{
    for (const CRow& row : Rows("SELECT FileKey, Component_, FileName, DirProperty, InstallMode FROM RemoveFile")) {
        const int mode = std::atoi(U8(row[4]).c_str());
        const int action = ComponentStates(row[1]).second;
        if (!((mode & 1) && action == StateLocal) && !((mode & 2) && action == StateAbsent))
            continue;
        std::string folder = U8(Property(row[3]));
        if (folder.empty())
            folder = TargetPath(row[3]);
        const std::string pattern = U8(LongName(row[2]));
        if (folder.empty() || pattern.empty() || pattern.find('/') != std::string::npos)
            continue;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file(error) || fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0)
                continue;
            const std::string path = entry.path().string();
            m_trace.Line("Remove: " + path);
            if (!DropFile(path))
                return InstallFailure;
        }
    }
    return Success;
}

std::uint32_t CRun::CreateShortcuts()
{
    if (m_advertise || m_admin)
        return Success;
    for (const CRow& row : Rows("SELECT Shortcut, Directory_, Name, Component_, Target, Arguments, Description, "
                                "Icon_, IconIndex, WkDir FROM Shortcut")) {
        if (!GoesLocal(row[3]))
            continue;
        CDesktopEntry entry;
        entry.name = U8(LongName(row[2]));
        if (!Rows("SELECT Feature FROM Feature WHERE Feature = ?", row[4]).empty()) {
            auto component = Rows("SELECT ComponentId, KeyPath FROM Component WHERE Component = ?", row[3]);
            if (component.empty())
                return InstallFailure;
            entry.command.push_back(FilePath(component[0][1]));
            entry.product = U8(m_productCode);
            entry.component = U8(component[0][0]);
            entry.feature = U8(row[4]);
        } else {
            entry.command.push_back(U8(Format(row[4])));
        }
        std::vector<std::string> arguments = Process::SplitCommandLine("x " + U8(Format(row[5])));
        entry.command.insert(entry.command.end(), arguments.begin() + 1, arguments.end());
        for (const CMimeType& type : MimeTypes(row[3]))
            entry.mimeTypes.push_back(type.contentType);
        entry.comment = U8(row[6]);
        entry.icon = U8(row[7]);
        entry.iconIndex = std::atoi(U8(row[8]).c_str());
        if (!row[9].empty())
            entry.workingFolder = WithoutSlash(TargetPath(row[9]));
        std::string path = TargetPath(row[1]) + entry.name + ".desktop";
        m_trace.Line("Shortcut: " + path);
        if (!PutText(path, DesktopEntryText(entry)))
            return InstallFailure;
    }
    return Success;
}

std::uint32_t CRun::WriteRegistryValues()
{
    if (m_advertise || m_admin)
        return Success;
    bool machine = Property(u"ALLUSERS") == u"1";
    for (const CRow& row : Rows("SELECT Registry, Root, Key, Name, Value, Component_ FROM Registry")) {
        if (!GoesLocal(row[5]))
            continue;
        int root = std::atoi(U8(row[1]).c_str());
        root = root == -1 ? (machine ? 2 : 1) : root;
        if (!m_journal.SetValue(root, Format(row[2]), Format(row[3]), TypedValue(Format(row[4]))))
            return InstallFailure;
    }
    return Success;
}

// A value the installation leaves, with the keys it leaves empty.
bool CRun::DropValue(const CRegistryEntry& value)
{
    return m_journal.DeleteValue(value.root, value.key, value.name) && m_journal.PruneKey(value.root, value.key);
}

std::uint32_t CRun::RemoveRegistryValues()
{
    if (!m_old)
        return Success;
    for (const CRegistryEntry& value : m_old->values)
        if (!m_new.values.contains(value) && !DropValue(value))
            return InstallFailure;
    return Success;
}

// A product the upgrade replaces: what its manifest lists and the new product
// does not keep, then its registration.
std::uint32_t CRun::RemoveProduct(const std::u16string& code)
{
    m_trace.Line("Removing the earlier product " + U8(code));
    auto manifest = ReadManifest(ProductCacheFolder(code));
    if (!manifest) {
        m_trace.Line("The earlier product " + U8(code) + " has no manifest");
        return InstallFailure;
    }
    for (const std::string& path : manifest->files)
        if (!m_new.files.contains(path) && !m_written.contains(path) && !DropFile(path))
            return InstallFailure;
    for (const CRegistryEntry& value : manifest->values)
        if (!m_new.values.contains(value) && !DropValue(value))
            return InstallFailure;
    if (!m_journal.SaveProduct(code) || UnregisterProduct(code) != Success)
        return InstallFailure;
    m_removed.push_back(std::move(*manifest));
    return Success;
}

std::uint32_t CRun::RemoveExistingProducts()
{
    for (const CRow& row : Rows("SELECT UpgradeCode, Attributes, ActionProperty FROM Upgrade")) {
        // 0x2: the row only detects.
        if ((std::atol(U8(row[1]).c_str()) & 2) || row[2].empty())
            continue;
        std::u16string codes = Property(row[2]);
        for (std::size_t at = 0; at < codes.size();) {
            std::size_t semicolon = codes.find(u';', at);
            std::u16string code = codes.substr(at, semicolon == std::u16string::npos ? std::u16string::npos : semicolon - at);
            if (!code.empty() && IsProductRegistered(code))
                if (std::uint32_t status = RemoveProduct(code); status != Success)
                    return status;
            if (semicolon == std::u16string::npos)
                break;
            at = semicolon + 1;
        }
    }
    return Success;
}

std::uint32_t CRun::PublishProduct()
{
    if (m_register || m_admin)
        return Success;
    m_register = true;
    return m_journal.SaveProduct(m_productCode) ? Success : InstallFailure;
}

// Writes the product's cache (package and manifest) and its registration,
// or takes them away when nothing of it stays.
bool CRun::Register()
{
    if (m_new.product.features.empty())
        return !IsProductRegistered(m_productCode) || UnregisterProduct(m_productCode) == Success;
    std::string cache = ProductCacheFolder(m_productCode);
    std::error_code error;
    fs::create_directories(cache, error);
    std::string package = cache + fs::path(m_package).filename().string();
    if (fs::absolute(m_package, error) != fs::path(package) &&
        !fs::copy_file(m_package, package, fs::copy_options::overwrite_existing, error))
        return false;
    m_new.product.localPackage = U16(package);
    m_new.transforms.clear();
    for (const std::string& transform : m_transforms) {
        std::string kept = cache + fs::path(transform).filename().string();
        if (fs::absolute(transform, error) != fs::path(kept) &&
            !fs::copy_file(transform, kept, fs::copy_options::overwrite_existing, error))
            return false;
        m_new.transforms.push_back(kept);
    }
    // Folders of earlier manifests that still hold the new files stay listed.
    auto keep = [&](const CManifest& earlier) {
        for (const std::string& folder : earlier.folders)
            for (const std::string& file : m_new.files)
                if (file.starts_with(folder + "/")) {
                    m_new.folders.insert(folder);
                    break;
                }
    };
    if (m_old)
        keep(*m_old);
    for (const CManifest& removed : m_removed)
        keep(removed);
    std::string temporary = cache + kManifestName + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << m_new.Text();
        out.flush();
        if (!out)
            return false;
    }
    fs::rename(temporary, cache + kManifestName, error);
    return !error && RegisterProduct(m_new.product) == Success;
}

std::uint32_t CRun::RunDeferred(const CStep& step, ERunMode mode)
{
    Handle context = 0;
    if (OpenDeferredContext(mode, step.data, &context) != Success)
        return InstallFailure;
    m_trace.Line((mode == ModeRollback ? "Rollback: " : mode == ModeCommit ? "Commit: " : "Deferred: ") + U8(step.name));
    std::uint32_t status = RunCustom(step.name, step.type, step.source, step.target, context);
    CloseHandle(context);
    return status;
}

std::uint32_t CRun::InstallFinalize()
{
    m_inScript = false;
    if (!m_journal.Begin()) {
        m_trace.Line("The journal cannot be written");
        return InstallFailure;
    }
    std::vector<const CStep*> rollbacks;
    auto rollBack = [&](std::uint32_t status) {
        m_trace.Line("Rolling back");
        for (auto step = rollbacks.rbegin(); step != rollbacks.rend(); ++step)
            RunDeferred(**step, ModeRollback);
        m_journal.Rollback();
        return status == UserExit ? UserExit : InstallFailure;
    };
    for (const CStep& step : m_script) {
        std::uint32_t status = Success;
        if (step.act) {
            status = step.act();
        } else if (step.type & 0x100) {
            rollbacks.push_back(&step);
            continue;
        } else if (step.type & 0x200) {
            continue;
        } else {
            status = RunDeferred(step, ModeScheduled);
            if (step.type & 0x40)
                status = Success;
        }
        if (status != Success)
            return rollBack(status);
    }
    if (m_register && !Register())
        return rollBack(InstallFailure);
    if (!m_staging.empty() && !m_journal.Swap(m_staging, m_installDir))
        return rollBack(InstallFailure);
    if (!m_journal.Commit())
        return rollBack(InstallFailure);
    for (const CStep& step : m_script)
        if (!step.act && (step.type & 0x200) && !(step.type & 0x100))
            RunDeferred(step, ModeCommit);
    m_journal.Complete();
    RefreshDesktopCaches();
    RemoveEmptyFolders();
    m_script.clear();
    return Success;
}

// Folders that earlier installations made and that are now empty.
void CRun::RemoveEmptyFolders()
{
    std::vector<std::string> folders;
    auto add = [&](const CManifest& manifest) {
        for (const std::string& folder : manifest.folders)
            if (!m_new.folders.contains(folder))
                folders.push_back(folder);
    };
    if (m_old)
        add(*m_old);
    for (const CManifest& removed : m_removed)
        add(removed);
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::error_code error;
    for (const std::string& folder : folders)
        fs::remove(folder, error);
}

} // namespace Installer::Runner
