#include "Process/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Process {

namespace {

// Undone in every case, whatever the start gave.
struct CSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    CSpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~CSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

CProcess::~CProcess()
{
    Kill();
}

// Our environment with the channel's variable set to descriptor 3.
std::vector<std::string> ChannelEnvironment()
{
    std::vector<std::string> variables;
    const std::string prefix = std::string(kExitCodeChannel) + "=";
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            variables.emplace_back(*entry);
    variables.push_back(prefix + "3");
    return variables;
}

int CProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                    const CStartOptions& options)
{
    if (m_pid > 0)
        return EBUSY;
    CSpawnSetup setup;
    if (options.input > 0) {
        if (int error = posix_spawn_file_actions_adddup2(&setup.actions, options.input, 0))
            return error;
    }
    int channel[2] = {-1, -1};
    if (options.exitCodeChannel && pipe2(channel, O_CLOEXEC) != 0)
        return errno;
    auto closeChannel = [&] {
        for (int& end : channel)
            if (end >= 0)
                close(end), end = -1;
    };
    // Only the standard descriptors reach the program, the channel as 3 and
    // the program's file after it.
    int firstClosed = 3;
    if (channel[1] >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, channel[1], 3);
        firstClosed = 4;
    }
    // A copy above the slots the actions fill, so that none of them overwrites it first.
    int image = -1;
    std::string path = program;
    if (options.image >= 0) {
        image = fcntl(options.image, F_DUPFD_CLOEXEC, 10);
        if (image < 0) {
            const int error = errno;
            closeChannel();
            return error;
        }
        posix_spawn_file_actions_adddup2(&setup.actions, image, firstClosed);
        path = "/proc/self/fd/" + std::to_string(firstClosed);
        ++firstClosed;
    }
    auto closeImage = [&] {
        if (image >= 0)
            close(image), image = -1;
    };
    if (int error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, firstClosed)) {
        closeChannel();
        closeImage();
        return error;
    }
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingFolder.c_str());
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    std::vector<char*> envp;
    if (channel[1] >= 0) {
        variables = ChannelEnvironment();
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    const int error = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                  channel[1] >= 0 ? envp.data() : environ);
    closeImage();
    if (error) {
        closeChannel();
        return error;
    }
    if (channel[1] >= 0) {
        close(channel[1]);
        m_channel = channel[0];
    }
    m_pid = pid;
    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return 0;
}

void CProcess::collect(int status, CExit& exit)
{
    exit.exited = WIFEXITED(status);
    exit.code = exit.exited ? WEXITSTATUS(status) : 0;
    exit.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    exit.reported = exit.exited ? exit.code : 128 + exit.signal;
    if (m_channel >= 0) {
        // The program has ended and its group is killed: what it wrote is all there.
        std::string text;
        char buffer[32];
        fcntl(m_channel, F_SETFL, O_NONBLOCK);
        for (ssize_t got; (got = read(m_channel, buffer, sizeof buffer)) > 0 && text.size() < 64;)
            text.append(buffer, static_cast<size_t>(got));
        char* end = nullptr;
        const long long code = std::strtoll(text.c_str(), &end, 10);
        if (!text.empty() && end != text.c_str() && (*end == '\n' || *end == 0) && code >= 0 && code <= 0xFFFFFFFFLL)
            exit.reported = code;
        close(m_channel);
        m_channel = -1;
    }
    if (m_pidfd >= 0)
        close(m_pidfd);
    m_pidfd = -1;
    m_pid = 0;
}

bool CProcess::Wait(std::chrono::milliseconds timeout, CExit& exit)
{
    if (m_pid <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        siginfo_t info{};
        const int waited = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (waited == 0 && info.si_pid == m_pid) {
            // What the program left running in its group ends with it; the
            // program is collected only then, so that its id still names
            // the group.
            kill(-m_pid, SIGKILL);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            collect(status, exit);
            return true;
        }
        if (waited < 0 && errno != EINTR) {
            // Collected elsewhere (SIGCHLD ignored, another waiter): it has
            // ended and can be waited for no more.
            forget();
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Without a process descriptor the wait looks again every 10 ms.
        const int slice = static_cast<int>(left.count() < 10 || m_pidfd >= 0 ? left.count() : 10);
        if (m_pidfd >= 0) {
            pollfd ready{m_pidfd, POLLIN, 0};
            poll(&ready, 1, slice);
        } else {
            usleep(static_cast<useconds_t>(slice) * 1000);
        }
    }
}

void CProcess::Kill()
{
    if (m_pid <= 0)
        return;
    kill(-m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    CExit ignored;
    collect(status, ignored);
}

void CProcess::Detach()
{
    forget();
}

void CProcess::forget()
{
    if (m_pidfd >= 0)
        close(m_pidfd);
    if (m_channel >= 0)
        close(m_channel);
    m_pidfd = m_channel = -1;
    m_pid = 0;
}

int StatusFor(std::uint32_t code)
{
    if (code <= 255)
        return static_cast<int>(code);
    return code == 3010 ? 0 : 1;
}

void Exit(std::uint32_t code)
{
    if (const char* named = std::getenv(kExitCodeChannel)) {
        char* end = nullptr;
        const long descriptor = std::strtol(named, &end, 10);
        if (*named && *end == 0 && descriptor > 2 && fcntl(static_cast<int>(descriptor), F_GETFD) >= 0) {
            const std::string text = std::to_string(code) + "\n";
            while (write(static_cast<int>(descriptor), text.data(), text.size()) < 0 && errno == EINTR) {
            }
        }
    }
    std::exit(StatusFor(code));
}

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> arguments;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    while (at < line.size() && blank(line[at]))
        ++at;
    if (at == line.size())
        return arguments;
    // The program: quotes group, backslashes stay.
    std::string program;
    for (bool quoted = false; at < line.size() && (quoted || !blank(line[at])); ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        else
            program += line[at];
    }
    arguments.push_back(program);
    while (true) {
        while (at < line.size() && blank(line[at]))
            ++at;
        if (at == line.size())
            break;
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || !blank(line[at]))) {
            std::size_t slashes = 0;
            while (at < line.size() && line[at] == '\\')
                ++slashes, ++at;
            if (at < line.size() && line[at] == '"') {
                argument.append(slashes / 2, '\\');
                if (slashes % 2) {
                    argument += '"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    argument += '"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(slashes, '\\');
                if (slashes == 0 && at < line.size())
                    argument += line[at++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::string FindProgram(const std::string& program)
{
    auto runnable = [](const std::string& path) {
        struct stat status {};
        return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    std::vector<std::string> names{program};
    if (program.size() > 4 && program.ends_with(".exe"))
        names.push_back(program.substr(0, program.size() - 4));
    for (const std::string& name : names) {
        if (name.find('/') != std::string::npos) {
            if (runnable(name))
                return name;
            continue;
        }
        const char* path = std::getenv("PATH");
        const std::string folders = path ? path : "/usr/bin:/bin";
        for (std::size_t at = 0; at <= folders.size();) {
            const std::size_t colon = folders.find(':', at);
            const std::string folder = folders.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
            if (!folder.empty() && runnable(folder + "/" + name))
                return folder + "/" + name;
            if (colon == std::string::npos)
                break;
            at = colon + 1;
        }
    }
    return {};
}

bool IsProgramRunning(std::string_view fileName)
{
    DIR* processes = opendir("/proc");
    if (!processes)
        return false;
    const uid_t user = getuid();
    bool found = false;
    while (struct dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || st.st_uid != user)
            continue;
        char target[4096];
        const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue; // ended, or not ours to read
        std::string_view path(target, std::size_t(length));
        // A program file replaced while it runs reads "path (deleted)".
        if (path.ends_with(" (deleted)"))
            path.remove_suffix(10);
        const std::string_view name = path.substr(path.rfind('/') + 1);
        if (name.size() == fileName.size() && strncasecmp(name.data(), fileName.data(), name.size()) == 0) {
            found = true;
            break;
        }
    }
    closedir(processes);
    return found;
}

} // namespace Process
