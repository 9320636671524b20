#pragma once
// What the workbook tests share: a workbook read back by openpyxl, and the
// file system seen as a user without rights for a while.

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace WorkbookTesting {

// The sheets in their order as "[name]", each followed by "A1=text" lines
// for its cells that hold a value (ReadWorkbook.py); "unreadable" when
// openpyxl cannot read the file.
inline std::string ReadWorkbook(const std::string& path)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string python = "/usr/bin/python3", script = WORKBOOK_READER_SCRIPT, file = path;
    char* argv[] = {python.data(), script.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(out[0]);
    if (spawned != 0)
        return "no python";
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "unreadable";
}

// While it lives this thread meets the file system as a user of no rights,
// so that a folder without write permission refuses even the superuser.
class CFileSystemStranger {
public:
    CFileSystemStranger() : m_previous(setfsuid(kNobody)) {}
    ~CFileSystemStranger() { setfsuid(uid_t(m_previous)); }
    CFileSystemStranger(const CFileSystemStranger&) = delete;
    CFileSystemStranger& operator=(const CFileSystemStranger&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    int m_previous;
};

} // namespace WorkbookTesting
