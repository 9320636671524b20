#pragma once
// Runs the real program: copied with its libraries into a program folder of
// the test's own, beside the resource modules a test chooses, with the
// environment the test gives and no display.

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ShellTesting {

struct CProgramResult {
    int exitCode = -1;
    std::string out, err;
};

class CProgramFolder : public CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        m_program = Path("program");
        std::filesystem::create_directories(m_program);
        const std::filesystem::path built(PROGRAM_FILE);
        std::filesystem::copy_file(built, m_program + "/Paperly");
        for (const auto& entry : std::filesystem::directory_iterator(built.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".so" && name.rfind("PaperlyRes", 0) != 0)
                std::filesystem::copy_file(entry.path(), m_program + "/" + name);
        }
        m_environment = {
            {"PAPERLY_REGISTRY", Path("registry")},  {"XDG_CONFIG_HOME", Path("config")},
            {"XDG_DOCUMENTS_DIR", Path("documents")}, {"XDG_PICTURES_DIR", Path("pictures")},
            {"HOME", Path("home")},                  {"TMPDIR", Path("tmp")},
            {"LANG", "en_US.UTF-8"},                 {"PAPERLY_ANSI_CODEPAGE", "65001"},
            {"PATH", "/usr/bin:/bin"},
        };
    }

    // A module of the program folder of the build, or a test-built one.
    void AddModule(const std::string& from, const std::string& name)
    {
        std::filesystem::copy_file(from, m_program + "/" + name, std::filesystem::copy_options::overwrite_existing);
    }
    void AddBuiltModules()
    {
        const std::filesystem::path folder = std::filesystem::path(PROGRAM_FILE).parent_path();
        AddModule((folder / "PaperlyRes0.so").string(), "PaperlyRes0.so");
        AddModule((folder / "PaperlyRes18.so").string(), "PaperlyRes18.so");
    }

    // Runs the program with these arguments; ends it after a minute at most.
    CProgramResult Run(const std::vector<std::string>& arguments) const
    {
        int out[2], err[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {out[0], out[1], err[0], err[1]})
                close(fd);
            clearenv();
            for (const auto& [name, value] : m_environment)
                setenv(name.c_str(), value.c_str(), 1);
            const std::string file = m_program + "/Paperly";
            std::vector<char*> argv{const_cast<char*>(file.c_str())};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            alarm(60);
            execv(file.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        CProgramResult result;
        readBoth(out[0], err[0], result);
        int status = 0;
        waitpid(child, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result;
    }

    std::string m_program;
    std::map<std::string, std::string> m_environment;

private:
    static void readBoth(int outFd, int errFd, CProgramResult& result)
    {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        std::string* targets[2] = {&result.out, &result.err};
        int open = 2;
        while (open > 0 && poll(fds, 2, 70000) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    targets[i]->append(buffer, size_t(n));
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        for (const pollfd& f : fds)
            if (f.fd >= 0)
                close(f.fd);
    }
};

} // namespace ShellTesting
