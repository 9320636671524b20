#pragma once
// A program started by the system and waited for with a bound.
//
// The program gets the argument vector as given (no shell reads it), only
// the standard descriptors 0, 1 and 2, the default signal dispositions and a
// process group of its own, so that killing it also ends whatever it
// started. A process still running when its object goes is killed.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Process {

// How a program ended.
struct CExit {
    // False when a signal ended it.
    bool exited = false;
    // The exit status, 0 to 255.
    int code = 0;
    int signal = 0;
    // The program's whole exit code: what it wrote to the exit-code channel
    // when it was started with one and wrote there; else the status, or 128
    // plus the signal.
    std::int64_t reported = 0;
};

// What a start may add to the program and its arguments.
struct CStartOptions {
    // The program's working folder; empty keeps ours.
    std::string workingFolder;
    // A status holds 8 bits only: with the channel the program gets a pipe
    // named in PAPERLY_EXIT_CODE_FD, through which Exit hands its whole code.
    bool exitCodeChannel = false;
    // A descriptor of 0 or more becomes the program's standard input;
    // otherwise it reads ours.
    int input = -1;
    // A descriptor of 0 or more open on the program's file: that file runs,
    // whatever its path names by then (the path stays argv[0]). The program
    // keeps it open after the channel, where a script's interpreter reads it.
    int image = -1;
};

class CProcess {
public:
    CProcess() = default;
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Starts the program at its path (not looked up on PATH) with the
    // arguments after argv[0], which is the path. 0 when it runs, else the
    // errno of the failure (ENOENT for a program that is not there).
    int Start(const std::string& program, const std::vector<std::string>& arguments,
              const CStartOptions& options = {});
    // True when the program ended within the timeout: its end in exit.
    // Whatever it left running in its group is killed. False at the
    // timeout, with the program still running, and when it can no longer be
    // waited for (collected elsewhere): then IsRunning() is false and its
    // end is unknown.
    bool Wait(std::chrono::milliseconds timeout, CExit& exit);
    // Kills the program's whole group and collects the program.
    void Kill();
    // Lets the program run on when this object goes, for a start nobody
    // waits for; it stays a zombie until it is collected or we end.
    void Detach();

    bool IsRunning() const { return m_pid > 0; }
    // The program's id, which is also its group's.
    pid_t Id() const { return m_pid; }

private:
    void collect(int status, CExit& exit);
    void forget();

    pid_t m_pid = 0;
    int m_pidfd = -1;
    int m_channel = -1; // the read end of the exit-code channel
};

// The environment variable that names the exit-code channel's descriptor.
constexpr const char* kExitCodeChannel = "PAPERLY_EXIT_CODE_FD";

// The 8-bit status that stands for an exit code: the code itself from 0 to
// 255, 0 for 3010 (success, restart needed), 1 for any other.
int StatusFor(std::uint32_t code);

// Ends the process with the code: the whole code goes through the channel
// the parent named (if any), the status is StatusFor(code). Static objects
// are destroyed as by std::exit.
[[noreturn]] void Exit(std::uint32_t code);

// A command line split into arguments by the Windows rules: blanks and tabs
// part arguments outside double quotes; 2n backslashes before a quote give n
// and the quote opens or closes, 2n+1 give n and a literal quote; "" inside
// quotes is a literal quote; other backslashes are kept. The first argument,
// the program, ends at the next blank outside quotes and keeps its
// backslashes as they are.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The program as given when the name has a folder, else the first runnable
// file of that name on PATH; a missing "x.exe" is tried as "x". Empty when
// nothing runnable is found.
std::string FindProgram(const std::string& program);

// Whether a process of this user runs a program file of that name (the file
// name alone, compared without case).
bool IsProgramRunning(std::string_view fileName);

} // namespace Process
