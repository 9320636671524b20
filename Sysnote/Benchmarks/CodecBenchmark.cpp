// CompressFile beside "gzip -6" on one 20 MB report made of real folder
// listings (the report's own listing lines over /usr), in the same run.
// Wall time, since gzip works in a child process. At the end: the ratios.

#include "CompressedFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReportSize = 20u << 20;

std::string Upper(std::string text)
{
    for (auto& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Listing sections as the report writes them, folder after folder, to 20 MB.
const std::string& Report()
{
    static const std::string path = [] {
        fs::create_directories(INPUT_DIR);
        const std::string file = std::string(INPUT_DIR) + "/SysnoteReport.txt";
        std::error_code error;
        if (fs::exists(file, error) && fs::file_size(file, error) == kReportSize)
            return file;
        std::string text;
        for (const char* top : {"/usr/share", "/usr/include", "/usr/lib", "/usr/bin", "/etc"}) {
            for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, error);
                 it != fs::recursive_directory_iterator() && text.size() < kReportSize; it.increment(error)) {
                if (!it->is_directory(error))
                    continue;
                text += "\r\n<" + it->path().string() + "> Files:\r\n";
                for (const auto& entry : fs::directory_iterator(it->path(), error)) {
                    std::string name = Upper(entry.path().filename().string());
                    if (name.size() < 8)
                        name += '\t';
                    const auto written = fs::last_write_time(entry.path(), error);
                    const std::time_t when = std::chrono::system_clock::to_time_t(
                        std::chrono::file_clock::to_sys(written));
                    std::tm local{};
                    localtime_r(&when, &local);
                    char line[512];
                    std::snprintf(line, sizeof line, "%s\t%.2u.%.2u.%.2u %.2u:%.2u\t%lu\r\n", name.c_str(),
                                  unsigned(local.tm_mday), unsigned(local.tm_mon + 1), unsigned(local.tm_year % 100),
                                  unsigned(local.tm_hour), unsigned(local.tm_min),
                                  entry.is_regular_file(error) ? static_cast<unsigned long>(entry.file_size(error)) : 0ul);
                    text += line;
                }
            }
        }
        while (text.size() < kReportSize) // a small machine: the listing again
            text += text.substr(0, kReportSize - text.size());
        text.resize(kReportSize);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }();
    return path;
}

// The fastest repetition's wall time, and the processor time of each coding
// (gzip's is its child's), which a loaded machine disturbs less.
std::map<std::string, double> g_seconds;
std::map<std::string, double> g_cpu;
std::map<std::string, double> g_bytes;

double ProcessCpu()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

void KeepLeast(const char* name, double cpu)
{
    if (!g_cpu.count(name) || cpu < g_cpu[name])
        g_cpu[name] = cpu;
}

void BM_CompressFile(benchmark::State& state)
{
    const std::string source = Report();
    const std::string packed = std::string(INPUT_DIR) + "/SysnoteReport.cmp";
    std::int64_t length = 0, codeSize = 0;
    for (auto _ : state) {
        const double start = ProcessCpu();
        if (Sysnote::CompressFile(source.c_str(), packed.c_str(), length, codeSize) != Sysnote::czDone)
            state.SkipWithError("CompressFile failed");
        KeepLeast("BM_CompressFile", ProcessCpu() - start);
    }
    state.counters["out_bytes"] = static_cast<double>(fs::file_size(packed));
    g_bytes["codec"] = static_cast<double>(fs::file_size(packed));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kReportSize));
}

void BM_Gzip6(benchmark::State& state)
{
    const std::string source = Report();
    const std::string packed = std::string(INPUT_DIR) + "/SysnoteReport.txt.gz";
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, packed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char* argv[] = {"gzip", "-6", "-c", source.c_str(), nullptr};
        pid_t child = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawnp(&child, "gzip", &actions, nullptr, const_cast<char**>(argv), environ) != 0 ||
            wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("gzip failed");
        KeepLeast("BM_Gzip6", usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
        posix_spawn_file_actions_destroy(&actions);
    }
    state.counters["out_bytes"] = static_cast<double>(fs::file_size(packed));
    g_bytes["gzip"] = static_cast<double>(fs::file_size(packed));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kReportSize));
}

BENCHMARK(BM_CompressFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Gzip6)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string& name = run.run_name.function_name;
                if (!g_seconds.count(name) || run.GetAdjustedRealTime() < g_seconds[name])
                    g_seconds[name] = run.GetAdjustedRealTime();
            }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_seconds.count("BM_CompressFile") && g_seconds.count("BM_Gzip6") && g_bytes.count("gzip"))
        std::printf("CompressFile / gzip -6: wall time %.2fx, processor time %.2fx (%.2f s and %.2f s; at most 6), "
                    "size %.3fx (at most 1.3; %.0f and %.0f bytes of %zu)\n",
                    g_seconds["BM_CompressFile"] / g_seconds["BM_Gzip6"], g_cpu["BM_CompressFile"] / g_cpu["BM_Gzip6"],
                    g_cpu["BM_CompressFile"], g_cpu["BM_Gzip6"], g_bytes["codec"] / g_bytes["gzip"], g_bytes["codec"],
                    g_bytes["gzip"], kReportSize);
    benchmark::Shutdown();
    return 0;
}
