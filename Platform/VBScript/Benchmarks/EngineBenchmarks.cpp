// The engine against Lua 5.4 on the same workloads (Workloads/NAME.vbs and
// NAME.lua, written the same way), each run as a whole process: vbsrun and
// the Debian lua5.4 program. The time of a run is the child's CPU time
// (user and system) from its start to its exit, so load on the machine
// counts little; the runs of both programs are interleaved, so that what
// load there is falls on both alike. Both outputs must agree.
//
// Run by hand: build/benchmarks/VBScriptBenchmarks; each workload reports
// min and median over its repetitions.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a program to its end with its output in a file; the CPU seconds it
// used, or a negative number when it failed.
double RunProcess(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string OutputFile(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vbs-bench-" + name + "-" + std::to_string(getpid());
}

std::vector<std::string> Command(const std::string& workload, bool lua) {
    const std::string script = std::string(WORKLOAD_DIR) + "/" + workload + (lua ? ".lua" : ".vbs");
    return lua ? std::vector<std::string>{"lua5.4", script} : std::vector<std::string>{VBSRUN, script};
}

// Whether both programs run the workload to the same output.
bool OutputsAgree(const std::string& workload) {
    std::string outputs[2];
    for (bool lua : {false, true}) {
        const std::string out = OutputFile(workload + "-check");
        bool ran = RunProcess(Command(workload, lua), out) >= 0;
        outputs[lua] = ran ? Slurp(out) : std::string();
        std::remove(out.c_str());
        if (!ran)
            return false;
    }
    if (outputs[0] != outputs[1])
        std::fprintf(stderr, "%s: VBScript gives %s, Lua %s", workload.c_str(), outputs[0].c_str(), outputs[1].c_str());
    return outputs[0] == outputs[1];
}

void RunWorkload(benchmark::State& state, const std::string& workload, bool lua) {
    const std::vector<std::string> argv = Command(workload, lua);
    const std::string out = OutputFile(workload + (lua ? "-lua" : "-vbs"));
    for (auto _ : state) {
        double seconds = RunProcess(argv, out);
        if (seconds < 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(Slurp(out).substr(0, 24));
    std::remove(out.c_str());
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Register(const char* workload) {
    for (bool lua : {false, true}) {
        std::string name = std::string(lua ? "Lua/" : "VBScript/") + workload;
        benchmark::RegisterBenchmark(name.c_str(), [workload, lua](benchmark::State& s) { RunWorkload(s, workload, lua); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(15)
            ->ComputeStatistics("min", Min)
            ->ReportAggregatesOnly(true);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const char* workload : {"calls", "concat", "fib", "sort"}) {
        if (!OutputsAgree(workload)) {
            std::fprintf(stderr, "%s: the two programs do not agree\n", workload);
            return 1;
        }
        Register(workload);
    }
    // Interleaved unless asked otherwise on the command line.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
