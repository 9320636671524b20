#pragma once
// A program started by the system and waited for with a bound.
//
// The program gets the argument vector as given (no shell reads it), only
// the standard descriptors 0, 1 and 2, the default signal dispositions and a
// process group of its own, so that killing it also ends whatever it
// started. A process still running when its object goes is killed.

#include <chrono>
#include <string>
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
};

class CProcess {
public:
    CProcess() = default;
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Starts the program at its path (not looked up on PATH) with the
    // arguments after argv[0], which is the path. 0 when it runs, else the
    // errno of the failure (ENOENT for a program that is not there). An
    // input descriptor of 0 or more becomes the program's standard input;
    // otherwise it reads the caller's.
    int Start(const std::string& program, const std::vector<std::string>& arguments, int input = -1);
    // True when the program ended within the timeout: its end in exit.
    // Whatever it left running in its group is killed.
    bool Wait(std::chrono::milliseconds timeout, CExit& exit);
    // Kills the program's whole group and collects the program.
    void Kill();

    bool IsRunning() const { return m_pid > 0; }
    // The program's id, which is also its group's.
    pid_t Id() const { return m_pid; }

private:
    void collect(int status, CExit& exit);

    pid_t m_pid = 0;
    int m_pidfd = -1;
};

} // namespace Process
