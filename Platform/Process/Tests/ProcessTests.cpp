// Programs started with an argument vector: their exit, their arguments
// and descriptors, a missing program, and the kill at the bound of a wait.

#include "Process/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using Process::CExit;
using Process::CProcess;
using Process::IsProgramRunning;
using namespace std::chrono_literals;

namespace {

std::filesystem::path Scratch(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("paperly-process-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

std::string Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Members of the group that still run: not gone and not dead awaiting
// collection (a killed grandchild waits for an init that may be slow to
// collect it).
int Running(pid_t group)
{
    int running = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends between the listing and the read leaves a
        // file that can no longer be read: it runs no more.
        std::string stat;
        try {
            std::ifstream in(entry.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), {});
        } catch (const std::exception&) {
            continue;
        }
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        long pgrp = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 && pgrp == group &&
            state != 'Z' && state != 'X')
            ++running;
    }
    return running;
}

// A kill takes effect soon but not at once: looked at for up to a minute
// (a loaded machine may be slow to end and collect the group).
bool GroupGone(pid_t group)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (Running(group) > 0)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    return true;
}

TEST(Process, GivesTheExitOfAProgram)
{
    const struct {
        const char* script;
        bool exited;
        int code;
        int signal;
    } cases[] = {
        {"exit 0", true, 0, 0},
        {"exit 3", true, 3, 0},
        // A negative code of the program arrives as its low byte.
        {"exit 254", true, 254, 0},
        {"kill -TERM $$", false, 0, SIGTERM},
    };
    for (const auto& c : cases) {
        CProcess process;
        ASSERT_EQ(process.Start("/bin/sh", {"-c", c.script}), 0);
        CExit exit;
        ASSERT_TRUE(process.Wait(60s, exit)) << c.script;
        EXPECT_EQ(exit.exited, c.exited) << c.script;
        EXPECT_EQ(exit.code, c.code) << c.script;
        EXPECT_EQ(exit.signal, c.signal) << c.script;
        EXPECT_FALSE(process.IsRunning());
    }
}

TEST(Process, PassesArgumentsUnreadAndOnlyTheStandardDescriptors)
{
    const std::filesystem::path out = Scratch("arguments.txt");
    // A descriptor of ours that a program could otherwise inherit.
    const int extra = open("/dev/null", O_RDONLY);
    ASSERT_GT(extra, 2);
    CProcess process;
    const std::string script = "printf '%s\\n' \"$@\" > \"$0\"; ls /proc/$$/fd >> \"$0\"";
    ASSERT_EQ(process.Start("/bin/sh", {"-c", script, out.string(), "a b", "c\"d", "$HOME", "; true"}), 0);
    CExit exit;
    ASSERT_TRUE(process.Wait(60s, exit));
    EXPECT_TRUE(exit.exited && exit.code == 0);
    const std::string text = Read(out);
    EXPECT_EQ(text.substr(0, text.find("0\n")), "a b\nc\"d\n$HOME\n; true\n");
    // The shell's own redirection aside, only 0, 1 and 2.
    EXPECT_EQ(text.find("\n" + std::to_string(extra) + "\n"), std::string::npos) << text;
    close(extra);
}

TEST(Process, ReadsTheGivenDescriptorAsItsInput)
{
    const std::filesystem::path out = Scratch("input.txt");
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(write(ends[1], "secret line\n", 12), 12);
    close(ends[1]);
    CProcess process;
    ASSERT_EQ(process.Start("/bin/sh", {"-c", "read line; printf '%s' \"$line\" > \"$0\"", out.string()}, {.input = ends[0]}), 0);
    close(ends[0]);
    CExit exit;
    ASSERT_TRUE(process.Wait(60s, exit));
    EXPECT_TRUE(exit.exited && exit.code == 0);
    EXPECT_EQ(Read(out), "secret line");
}

TEST(Process, ReportsAMissingProgram)
{
    CProcess process;
    EXPECT_EQ(process.Start(Scratch("no-such-program").string(), {}), ENOENT);
    EXPECT_FALSE(process.IsRunning());
    CExit exit;
    EXPECT_FALSE(process.Wait(0ms, exit));
}

TEST(Process, KillsAProgramThatDoesNotEndWithWhatItStarted)
{
    CProcess process;
    // The program starts a second one in its group and waits for ever.
    ASSERT_EQ(process.Start("/bin/sh", {"-c", "sleep 1000 & while :; do sleep 1000; done"}), 0);
    const pid_t group = process.Id();
    CExit exit;
    EXPECT_FALSE(process.Wait(50ms, exit));
    EXPECT_TRUE(process.IsRunning());
    process.Kill();
    EXPECT_FALSE(process.IsRunning());
    EXPECT_TRUE(GroupGone(group));
}

TEST(Process, EndsWhatAnEndedProgramLeftRunning)
{
    CProcess process;
    ASSERT_EQ(process.Start("/bin/sh", {"-c", "sleep 1000 & exit 7"}), 0);
    const pid_t group = process.Id();
    CExit exit;
    ASSERT_TRUE(process.Wait(60s, exit));
    EXPECT_EQ(exit.code, 7);
    EXPECT_TRUE(GroupGone(group));
}

TEST(Process, KillsWhenItGoes)
{
    pid_t group = 0;
    {
        CProcess process;
        ASSERT_EQ(process.Start("/bin/sh", {"-c", "while :; do sleep 1000; done"}), 0);
        group = process.Id();
    }
    EXPECT_TRUE(GroupGone(group));
}

TEST(Process, HandsTheWholeExitCodeThroughTheChannel)
{
    // The child is this shell: it writes as Exit does, or not at all.
    const struct {
        const char* script;
        std::int64_t reported;
        int status;
    } cases[] = {
        {"echo 1602 >&$PAPERLY_EXIT_CODE_FD; exit 1", 1602, 1},
        {"echo 3010 >&$PAPERLY_EXIT_CODE_FD; exit 0", 3010, 0},
        {"exit 5", 5, 5},
        {"kill -KILL $$", 128 + SIGKILL, 0},
        {"echo junk >&$PAPERLY_EXIT_CODE_FD; exit 4", 4, 4},
    };
    for (const auto& c : cases) {
        CProcess process;
        Process::CStartOptions options;
        options.exitCodeChannel = true;
        ASSERT_EQ(process.Start("/bin/sh", {"-c", c.script}, options), 0);
        CExit exit;
        ASSERT_TRUE(process.Wait(60s, exit)) << c.script;
        EXPECT_EQ(exit.reported, c.reported) << c.script;
        EXPECT_EQ(exit.code, c.status) << c.script;
    }
    const struct {
        std::uint32_t code;
        int status;
    } statuses[] = {{0, 0}, {255, 255}, {3010, 0}, {1602, 1}, {1603, 1}, {256, 1}};
    for (const auto& s : statuses)
        EXPECT_EQ(Process::StatusFor(s.code), s.status) << s.code;
}

TEST(Process, StartsInTheWorkingFolderGiven)
{
    const std::filesystem::path out = Scratch("folder.txt");
    CProcess process;
    Process::CStartOptions options;
    options.workingFolder = "/usr";
    ASSERT_EQ(process.Start("/bin/sh", {"-c", "pwd > \"$0\"", out.string()}, options), 0);
    CExit exit;
    ASSERT_TRUE(process.Wait(60s, exit));
    EXPECT_EQ(Read(out), "/usr\n");
}

TEST(Process, SplitsACommandLineByTheWindowsRules)
{
    using Args = std::vector<std::string>;
    const struct {
        const char* line;
        Args arguments;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\"/home/u/Program Files/x/a\" -q", {"/home/u/Program Files/x/a", "-q"}},
        {"/home/u/Program Files/x/a -q", {"/home/u/Program", "Files/x/a", "-q"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\\"b c\" d", {"p", "a\\b c", "d"}},
        {"p a\\\"b", {"p", "a\"b"}},
        {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p \"\"", {"p", ""}},
        {"C:\\x\\y.exe\t/i", {"C:\\x\\y.exe", "/i"}},
        {"\"C:\\a b\\\" c", {"C:\\a b\\", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Process::SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(FindProgram, FolderNamesPathAndTheWindowsSuffix)
{
    const std::filesystem::path folder = Scratch("bin");
    std::filesystem::create_directories(folder);
    const std::filesystem::path tool = folder / "paperly-tool";
    std::ofstream(tool) << "#!/bin/sh\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::filesystem::path plain = folder / "paperly-plain";
    std::ofstream(plain) << "text\n";
    std::filesystem::create_directories(folder / "paperly-folder");

    const char* saved = std::getenv("PATH");
    const std::string before = saved ? saved : "";
    setenv("PATH", ("/nonexistent::" + folder.string()).c_str(), 1);
    EXPECT_EQ(Process::FindProgram("paperly-tool"), tool.string());
    EXPECT_EQ(Process::FindProgram("paperly-tool.exe"), tool.string());
    EXPECT_EQ(Process::FindProgram("paperly-plain"), "");
    EXPECT_EQ(Process::FindProgram("paperly-folder"), "");
    EXPECT_EQ(Process::FindProgram(tool.string()), tool.string());
    EXPECT_EQ(Process::FindProgram((folder / "missing").string()), "");
    setenv("PATH", before.c_str(), 1);
}

} // namespace

TEST(Process, KnowsWhichProgramsOfTheUserRun)
{
    const std::string folder = Scratch("running").string();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/bin/sleep", folder + "/PaperlyProbe", std::filesystem::copy_options::overwrite_existing);
    const struct {
        const char* name;
        bool running;
    } during[] = {{"PaperlyProbe", true}, {"paperlyprobe", true}, {"PaperlyProb", false}};
    EXPECT_FALSE(IsProgramRunning("PaperlyProbe"));
    {
        CProcess process;
        ASSERT_EQ(process.Start(folder + "/PaperlyProbe", {"1000"}), 0);
        for (const auto& c : during)
            EXPECT_EQ(IsProgramRunning(c.name), c.running) << c.name;
        process.Kill();
    }
    EXPECT_FALSE(IsProgramRunning("PaperlyProbe"));
    std::filesystem::remove_all(folder);
}

TEST(Process, LetsADetachedProgramRunOn)
{
    pid_t pid = 0;
    {
        CProcess process;
        ASSERT_EQ(process.Start("/bin/sleep", {"1000"}), 0);
        pid = process.Id();
        process.Detach();
        EXPECT_FALSE(process.IsRunning());
    }
    EXPECT_EQ(kill(pid, 0), 0);
    kill(-pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
}
