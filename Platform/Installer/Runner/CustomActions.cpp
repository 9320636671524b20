// Custom actions: modules of the Binary table (1) or installed (17), a
// property set from a formatted text (51), an error (19), programs (34, 50).
#include "Run.h"
#include "Text.h"

#include <Process/Process.h>
#include <Unicode/Utf.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Installer::Runner {

namespace {

// Flags of a custom action's type.
constexpr int kContinue = 0x40;
constexpr int kInScript = 0x400;

std::uint32_t Result(std::uint32_t status)
{
    return status == Success || status == UserExit ? status : InstallFailure;
}

} // namespace

std::uint32_t CRun::CustomAction(const CRow& row)
{
    const std::u16string& name = row[0];
    int type = std::atoi(U8(row[1]).c_str());
    if (type & kInScript) {
        if (!m_inScript) {
            m_trace.Line(U8(name) + " is deferred but stands outside the script");
            return InstallFailure;
        }
        // The deferred action's data is the property of its name, as it is now.
        CStep step;
        step.name = name;
        step.type = type;
        step.source = row[2];
        step.target = row[3];
        step.data = Property(name);
        m_script.push_back(std::move(step));
        m_trace.Line("Scheduled: " + U8(name));
        return Success;
    }
    std::uint32_t status = RunCustom(name, type, row[2], row[3], m_install);
    return (type & kContinue) ? Success : status;
}

std::uint32_t CRun::RunCustom(const std::u16string& name, int type, const std::u16string& source,
                              const std::u16string& target, Handle context)
{
    switch (type & 0x3F) {
    case 1: {
        void* module = BinaryModule(source);
        return module ? CallModule(module, name, target, context) : InstallFailure;
    }
    case 17: {
        std::string path = FilePath(source);
        bool ok = true;
        if (std::string staged = m_staging.empty() ? std::string() : Staged(path, ok); !staged.empty())
            path = staged;
        std::u16string key = u"file:" + U16(path);
        void* module = m_modules.contains(key) ? m_modules[key] : LoadModule(key, path);
        return module ? CallModule(module, name, target, context) : InstallFailure;
    }
    case 51:
        if (context != m_install)
            return InstallFailure;
        SetProperty(source, Format(target));
        return Success;
    case 19:
        m_trace.Line("Error: " + U8(Format(target)));
        return InstallFailure;
    case 34:
        return RunProgram(Process::SplitCommandLine(U8(Format(target))), TargetPath(source));
    case 50: {
        std::vector<std::string> command = Process::SplitCommandLine("x " + U8(Format(target)));
        command[0] = U8(Property(source));
        return RunProgram(command, {});
    }
    default:
        m_trace.Line("The custom action " + U8(name) + " has a type this runner does not run: " + std::to_string(type));
        return InstallFailure;
    }
}

std::uint32_t CRun::CallModule(void* module, const std::u16string& name, const std::u16string& exportName, Handle context)
{
    using CEntry = std::uint32_t (*)(Handle);
    auto entry = reinterpret_cast<CEntry>(dlsym(module, U8(exportName).c_str()));
    if (!entry) {
        m_trace.Line("The module has no " + U8(exportName) + " for " + U8(name));
        return InstallFailure;
    }
    std::uint32_t status = InstallFailure;
    try {
        status = entry(context);
    } catch (...) {
        m_trace.Line("An exception left " + U8(exportName));
    }
    return Result(status);
}

// The Binary row written once, without following or replacing anything, into
// a folder of this run that only the user may enter; loaded until the end.
void* CRun::BinaryModule(const std::u16string& name)
{
    if (auto found = m_modules.find(name); found != m_modules.end())
        return found->second;
    if (m_moduleFolder.empty()) {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/paperly-install-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            m_trace.Line("No private folder for the custom-action modules");
            return nullptr;
        }
        m_moduleFolder = pattern;
    }
    std::string file = U8(name);
    for (char& c : file)
        if (c == '/')
            c = '_';
    std::string path = m_moduleFolder + "/" + std::to_string(m_modules.size()) + "-" + file;
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (descriptor < 0) {
        m_trace.Line("Cannot write the module " + path);
        return nullptr;
    }
    bool written = false;
    Handle view = 0, record = 0;
    Handle parameters = CreateRecord(1);
    RecordSetString(parameters, 1, name);
    if (DatabaseOpenView(m_database, std::string_view("SELECT Data FROM Binary WHERE Name = ?"), &view) == Success &&
        ViewExecute(view, parameters) == Success && ViewFetch(view, &record) == Success) {
        written = true;
        char buffer[65536];
        for (std::uint32_t size = sizeof buffer; RecordReadStream(record, 1, buffer, &size) == Success && size > 0;
             size = sizeof buffer)
            written = written && write(descriptor, buffer, size) == ssize_t(size);
    }
    for (Handle handle : {record, view, parameters})
        if (handle)
            CloseHandle(handle);
    written = close(descriptor) == 0 && written;
    if (!written) {
        m_trace.Line("The Binary row " + file + " cannot be read");
        return nullptr;
    }
    return LoadModule(name, path);
}

// Loaded until the end of the run; a module whose start answers 0 is not loaded.
void* CRun::LoadModule(const std::u16string& key, const std::string& path)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        m_trace.Line("Cannot load " + path + ": " + dlerror());
        return nullptr;
    }
    using CStarted = int (*)();
    if (auto started = reinterpret_cast<CStarted>(dlsym(module, "CustomActionModuleStarted")); started && !started()) {
        m_trace.Line("The module " + path + " did not start");
        dlclose(module);
        return nullptr;
    }
    m_modules[key] = module;
    return module;
}

std::uint32_t CRun::RunProgram(std::vector<std::string> command, const std::string& folder)
{
    if (command.empty())
        return InstallFailure;
    std::string program = Process::FindProgram(command[0]);
    if (program.empty()) {
        m_trace.Line("The program " + command[0] + " is not there");
        return InstallFailure;
    }
    Process::CProcess process;
    Process::CStartOptions options;
    options.workingFolder = folder;
    if (int error = process.Start(program, {command.begin() + 1, command.end()}, options)) {
        m_trace.Line("Cannot start " + program + (folder.empty() ? "" : " in " + folder) + ": " + std::strerror(error));
        return InstallFailure;
    }
    // An installer waits for its programs as long as they run.
    Process::CExit exit;
    while (!process.Wait(std::chrono::hours(24), exit))
        if (!process.IsRunning())
            return InstallFailure;
    m_trace.Line(program + " ended with " + std::to_string(exit.reported));
    return exit.exited && exit.code == 0 ? Success : InstallFailure;
}

void CRun::UnloadModules()
{
    for (auto& [name, module] : m_modules)
        dlclose(module);
    m_modules.clear();
    if (!m_moduleFolder.empty()) {
        std::error_code error;
        fs::remove_all(m_moduleFolder, error);
        m_moduleFolder.clear();
    }
}

} // namespace Installer::Runner
