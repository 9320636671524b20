// The text of every page of the corpus's 200-page document: opened by the
// own reader and read page by page, and by "pdftotext -raw" (a process per
// run, as the program is used) in the same run. The document is made on the
// first run; before timing, both must find the same number of words.

#include "PDFPageText.h"
#include "PDFTextExtractor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

const std::filesystem::path& Document()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder = PDF_CORPUS_DIR;
        const std::filesystem::path mixed = folder / "mixed.pdf";
        if (!std::filesystem::exists(mixed)) {
            std::filesystem::create_directories(folder);
            const std::string command = "/usr/bin/python3 '" PDF_CORPUS_TOOL "' '" + folder.string() + "'";
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "the corpus could not be made\n");
                std::exit(1);
            }
        }
        return mixed;
    }();
    return file;
}

NObj::CUnicodeString Path(const std::filesystem::path& path)
{
    return NObj::CUnicodeString(path.c_str(), 65001);
}

// Words of every page, blank-separated runs.
long OwnWords(int& pages)
{
    NObj::CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
    reader->Open(Path(Document()), nullptr);
    pages = reader->GetPageCount();
    long words = 0;
    for (int page = 0; page < pages; ++page) {
        NObj::CPtr<IPDFPageText> text = reader->GetPageText(page, false, nullptr);
        if (!text)
            continue;
        const IPDFStrings& strings = *text->GetStrings();
        for (int i = 0; i < strings.Size(); ++i) {
            const NObj::CUnicodeString s = strings.GetAt(i)->GetText();
            bool inWord = false;
            for (int k = 0; k < s.Length(); ++k) {
                const bool blank = s[k] == u' ';
                words += !blank && !inWord;
                inWord = !blank;
            }
        }
    }
    return words;
}

long PopplerWords()
{
    const std::string command = "pdftotext -raw '" + Document().string() + "' - | wc -w";
    FILE* pipe = popen(command.c_str(), "r");
    long words = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%ld", &words) != 1)
            words = -1;
        pclose(pipe);
    }
    return words;
}

void OwnReader(benchmark::State& state)
{
    int pages = 0;
    const long own = OwnWords(pages);
    const long poppler = PopplerWords();
    if (own != poppler || pages != 200) {
        state.SkipWithError("the reader and pdftotext disagree on the document");
        return;
    }
    for (auto _ : state) {
        NObj::CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        reader->Open(Path(Document()), nullptr);
        for (int page = 0; page < reader->GetPageCount(); ++page) {
            NObj::CPtr<IPDFPageText> text = reader->GetPageText(page, false, nullptr);
            benchmark::DoNotOptimize(text.Get());
        }
        reader->Close();
    }
    state.counters["pages"] = pages;
}

void Pdftotext(benchmark::State& state)
{
    const std::string file = Document().string();
    char program[] = "pdftotext";
    char raw[] = "-raw";
    char out[] = "/dev/null";
    char* argv[] = {program, raw, const_cast<char*>(file.c_str()), out, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("pdftotext did not run");
            return;
        }
    }
}

// Wall time: pdftotext works in a process of its own.
BENCHMARK(OwnReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
