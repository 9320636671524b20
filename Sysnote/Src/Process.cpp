#include "SystemQueries.h"

#include "UnicodeString.h"

#include "MfcCore/Path.h"
#include "Unicode/Utf.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Sysnote {

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool any = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
            ++i;
        } else if (c == '\\') {
            // Backslashes count only before a quote: 2n give n and a quote
            // that toggles, 2n + 1 give n and a quote kept.
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(n, '\\');
            }
            any = true;
        } else if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            any = true;
        } else {
            current += c;
            any = true;
            ++i;
        }
    }
    if (any)
        arguments.push_back(current);
    return arguments;
}

bool RunProcess(const CStringExt& executable, const CStringExt& arguments, bool wait)
{
    CStringExt line = "\"" + executable + "\"";
    if (!arguments.IsEmpty())
        line += " " + arguments;
    std::vector<std::string> argv;
    // The arguments reach the program as UTF-8, their separators as written.
    for (const std::string& argument : SplitCommandLine(line.View()))
        argv.push_back(Unicode::Utf16ToUtf8Lenient(CStringExt(argument).UnicodeStrLenient().View()));
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const std::string program = Mfc::NativePath(executable.View());
    if (wait) {
        // Waited for on the dialog's thread: as long as the tool's other outside calls, no longer.
        const CProcessResult run = RunBounded(program, {argv.begin() + 1, argv.end()}, kProgramWaitMs, false);
        return run.started && !run.timedOut && run.exitCode == 0;
    }
    pid_t child = 0;
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, pointers.data(), environ) == 0;
}

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty())
            continue;
        const std::string candidate = std::string(folder) + "/" + name;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace {

using TClock = std::chrono::steady_clock;

long MillisecondsLeft(TClock::time_point deadline)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count());
}

// Reads the child's output until it closes it or the bound is reached.
void ReadUntil(int fd, TClock::time_point deadline, CProcessResult& result)
{
    for (long left; (left = MillisecondsLeft(deadline)) > 0;) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = poll(&wanted, 1, static_cast<int>(left));
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
}

// The exit code, or -1; a child still running at the bound is killed.
int WaitUntil(pid_t child, TClock::time_point deadline, bool& timedOut)
{
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (MillisecondsLeft(deadline) <= 0)
            break;
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    timedOut = true;
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

} // namespace

CProcessResult RunBounded(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                          bool captureOutput)
{
    CProcessResult result;
    int pipeEnds[2] = {-1, -1};
    if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput)
        close(pipeEnds[1]);
    if (spawned == 0) {
        result.started = true;
        const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
        if (captureOutput)
            ReadUntil(pipeEnds[0], deadline, result);
        result.exitCode = WaitUntil(child, deadline, result.timedOut);
    }
    if (captureOutput)
        close(pipeEnds[0]);
    return result;
}

} // namespace Sysnote
