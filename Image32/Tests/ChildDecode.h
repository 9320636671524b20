#pragma once
// Decoding a file in a child process whose registry and temporary folder are
// its own, with the memory the child took on its way measured: for the
// readers' memory limits, which a test must not reach in its own process.

#include "FormatTestSupport.h"

#include "ImageFile.h"
#include "ImageMessages.h"

#include "Exceptions.h"
#include "NimboObjects.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace ImageTesting {

// Consumes the lines, keeping only their hash.
class CHashPump : public CPump {
public:
    CHashPump() { inputAlignment[0] = 0; }
    TPumpStepResult Step() override
    {
        const int n = GetInputSize(0, 0);
        const uint8_t* in = GetInputBuffer(0);
        for (int i = 0; i < n; ++i)
            hash = (hash ^ in[i]) * 1099511628211ull;
        bytes += uint64_t(n);
        ConsumeInput(0, n);
        return PSR_Wait;
    }
    uint64_t hash = 14695981039346656037ull;
    uint64_t bytes = 0;
};

struct CDecodeOutcome {
    enum { decoded, refusedForMemory, otherError } result = otherError;
    // The check error that stopped it (the child's constants lie where the
    // parent's do), and whether opening the file raised it.
    const NObj::CError* error = nullptr;
    bool refusedWhenOpened = false;
    uint64_t hash = 0;
    uint64_t bytes = 0;
    // The peak growth of the child's memory from before the file was opened.
    long growthKB = 0;
    int filesLeft = -1;
};

inline long StatusKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

// Opens and decodes the file as R, G, B in the child, after `configure` has
// set what the test needs in the child's settings.
inline CDecodeOutcome DecodeInChild(const TBytes& file, const std::function<void()>& configure)
{
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        CDecodeOutcome outcome;
        const std::filesystem::path home = TempFolder() / ("child-" + std::to_string(getpid()));
        std::filesystem::create_directories(home / "tmp");
        setenv("PAPERLY_REGISTRY", (home / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("TMPDIR", (home / "tmp").c_str(), 1);
        try {
            if (NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5")) {
                configure();
                NObj::CPtr<CFileObject> object = MemoryFile(file);
                // The peak from here on.
                std::ofstream("/proc/self/clear_refs") << "5";
                const long start = StatusKB("VmRSS");
                auto* sink = new CHashPump;
                CPipeLine line;
                try {
                    outcome.refusedWhenOpened = true;
                    std::unique_ptr<CImageFile> image(OpenImageFileForReading(object, PF_RGB, false));
                    outcome.refusedWhenOpened = false;
                    line.AddPipe(65536)->Attach(image->CreateReadPump(0, 0))->Attach(sink);
                    if (line.Run() == CPipeLine::rrFinished)
                        outcome.result = CDecodeOutcome::decoded;
                } catch (NObj::CCheckException* e) {
                    outcome.error = &e->Error();
                    if (&e->Error() == &ERR_IMG32_JPEG_MEMORY_LIMIT &&
                        NObj::Testing::Text(e->GetMessageText()).find(u"needs more than") != std::u16string::npos)
                        outcome.result = CDecodeOutcome::refusedForMemory;
                    e->Delete();
                }
                outcome.growthKB = StatusKB("VmHWM") - start;
                outcome.hash = sink->hash;
                outcome.bytes = sink->bytes;
            }
        } catch (...) {
        }
        outcome.filesLeft = int(std::distance(std::filesystem::directory_iterator(home / "tmp"), {}));
        ssize_t written = write(channel[1], &outcome, sizeof outcome);
        _exit(written == ssize_t(sizeof outcome) ? 0 : 1);
    }
    close(channel[1]);
    CDecodeOutcome outcome;
    EXPECT_EQ(read(channel[0], &outcome, sizeof outcome), ssize_t(sizeof outcome));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return outcome;
}

} // namespace ImageTesting
