#include "Process/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

int CProcess::Start(const std::string& program, const std::vector<std::string>& arguments, int input)
{
    if (m_pid > 0)
        return EBUSY;
    CSpawnSetup setup;
    if (input > 0) {
        if (int error = posix_spawn_file_actions_adddup2(&setup.actions, input, 0))
            return error;
    }
    // Only the standard descriptors reach the program.
    if (int error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3))
        return error;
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
    pid_t pid = 0;
    if (int error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ))
        return error;
    m_pid = pid;
    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return 0;
}

void CProcess::collect(int status, CExit& exit)
{
    exit.exited = WIFEXITED(status);
    exit.code = exit.exited ? WEXITSTATUS(status) : 0;
    exit.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
        if (waited < 0 && errno != EINTR)
            return false;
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

} // namespace Process
