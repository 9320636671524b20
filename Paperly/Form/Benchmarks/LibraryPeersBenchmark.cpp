// The form readers and the image codecs against the libraries beneath them,
// on the same bytes in the same run: ten A4 form pages decoded from memory
// by the library's read chains and by libtiff, libjpeg-turbo, libpng and
// OpenJPEG. Before anything is timed, the pages the library decodes are
// compared with the hashes of Data/DecodedPages.txt, so that a faster
// decoder is still the same decoder.
//
//   LibraryPeersBenchmark [--write-golden | --unchecked] [benchmark options]
//
// --write-golden writes the hashes of what the library decodes now;
// --unchecked leaves the comparison out (for profiling one benchmark).

#include "FormPages.h"
#include "PageDecoders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using FormPages::ECoding;

// ---- the pages -------------------------------------------------------------

void DecodeOurs(benchmark::State& state, ECoding coding)
{
    std::vector<NObj::CPtr<CFileObject>> files;
    for (int page = 0; page < FormPages::kPages; ++page)
        files.push_back(FormPages::MemoryFileOf(FormPages::PageFile(page, coding)));
    uint64_t bytes = 0;
    for (auto _ : state)
        for (const NObj::CPtr<CFileObject>& file : files)
            bytes += FormPages::DecodeWithOurs(coding, file);
    state.SetBytesProcessed(int64_t(bytes));
}

void DecodePeer(benchmark::State& state, ECoding coding)
{
    for (int page = 0; page < FormPages::kPages; ++page)
        FormPages::PageFile(page, coding);
    uint64_t bytes = 0;
    for (auto _ : state)
        for (int page = 0; page < FormPages::kPages; ++page)
            bytes += FormPages::DecodeWithPeer(coding, FormPages::PageFile(page, coding));
    state.SetBytesProcessed(int64_t(bytes));
}

void RegisterPages()
{
    for (ECoding coding : FormPages::kCodings) {
        const std::string name = std::string("Decode/") + FormPages::Name(coding);
        benchmark::RegisterBenchmark((name + "/ours").c_str(), DecodeOurs, coding)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((name + "/peer").c_str(), DecodePeer, coding)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
}

// ---- the golden hashes -----------------------------------------------------

std::string Key(int page, ECoding coding)
{
    return std::string(FormPages::Name(coding)) + " " + std::to_string(page);
}

// False, with the differences on stderr, when a page decodes otherwise than
// it did when the hashes were written.
bool CheckGolden(bool write)
{
    std::map<std::string, uint64_t> golden;
    if (std::ifstream in{GOLDEN_FILE}) {
        std::string name, line;
        int page = 0;
        uint64_t hash = 0;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            if (line.empty() || line[0] == '#' || !(fields >> name >> page >> std::hex >> hash))
                continue;
            golden[name + " " + std::to_string(page)] = hash;
        }
    }
    std::ostringstream written;
    written << "# FNV-1a of the ten pages as the library decodes them: coding, page, hash.\n";
    bool same = true;
    for (ECoding coding : FormPages::kCodings)
        for (int page = 0; page < FormPages::kPages; ++page) {
            const uint64_t hash = FormPages::HashOfOurs(coding, FormPages::PageFile(page, coding));
            char text[32];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
            written << FormPages::Name(coding) << ' ' << page << ' ' << text << '\n';
            const auto found = golden.find(Key(page, coding));
            if (!write && (found == golden.end() || found->second != hash)) {
                std::fprintf(stderr, "%s decodes otherwise: %s\n", Key(page, coding).c_str(), text);
                same = false;
            }
        }
    if (write)
        std::ofstream(GOLDEN_FILE) << written.str();
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    bool writeGolden = false, unchecked = false;
    for (int i = 1; i < argc;) {
        bool& flag = std::strcmp(argv[i], "--write-golden") == 0 ? writeGolden : unchecked;
        if (&flag == &unchecked && std::strcmp(argv[i], "--unchecked") != 0) {
            ++i;
            continue;
        }
        flag = true;
        for (int k = i; k + 1 < argc; ++k)
            argv[k] = argv[k + 1];
        --argc;
    }
    if (!unchecked && !CheckGolden(writeGolden))
        return 2;
    RegisterPages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
