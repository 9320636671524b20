// The form readers and the image codecs against the libraries beneath them,
// on the same bytes in the same run: a 50-page form package opened by the
// form document and parsed by libxml2 (time and peak memory), its filled
// data written by the form document and serialised by libxml2, and ten A4
// form pages decoded from memory by the library's read chains and by libtiff,
// libjpeg-turbo, libpng and OpenJPEG (and coded as Group 4 by both). Before
// anything is timed, the pages the library decodes are compared with the
// hashes of Data/DecodedPages.txt, so that a faster decoder is still the
// same decoder.
//
//   LibraryPeersBenchmark [--write-golden | --unchecked] [benchmark options]
//
// --write-golden writes the hashes of what the library decodes now;
// --unchecked leaves the comparison out (for profiling one benchmark).

#include "FormPackage.h"
#include "FormPages.h"
#include "PageDecoders.h"

#include "FormBlockBase.h"
#include "FormFile.h"
#include "TiffImageDocument.h"

#include "FileSystem.h"
#include "TempFile.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using FormPages::ECoding;

// ---- peak memory -----------------------------------------------------------

long StatusKB(const char* field)
{
    // Returns the number of the first line that starts with the field: "VmRSS:   51200 kB" gives
    // 51200, as stol skips the blanks and stops at the unit. A field that is not found gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

// What the process's resident memory grew to above where it stood, in MB;
// the measuring itself is left out of the round's time.
class CPeakMeter {
public:
    explicit CPeakMeter(benchmark::State& state) : m_state(state)
    {
        m_state.PauseTiming();
        // Gives freed heap memory back to the system. Otherwise memory kept from the previous
        // round would already be in the starting value and hide the growth of this one.
        malloc_trim(0);
        // Writing 5 resets the peak resident size (VmHWM) to the present one; without it the
        // highest earlier round would show in every later one. The temporary stream closes at the
        // end of the statement, so the reset is done before VmRSS is read.
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = StatusKB("VmRSS");
        m_state.ResumeTiming();
    }
    double GrowthMB() const
    {
        m_state.PauseTiming();
        // The kernel reports kB: a start of 51200 and a peak of 153600 give 100 MB.
        const double growth = double(StatusKB("VmHWM") - m_start) / 1024.0;
        m_state.ResumeTiming();
        return growth;
    }

private:
    benchmark::State& m_state;
    long m_start;
};

// The median of the growths of the rounds.
void ReportPeak(benchmark::State& state, std::vector<double> peaks)
{
    // Sorts its own copy. With an even count the upper of the two middle values is taken: 1, 2, 3,
    // 5 reports 3.
    std::sort(peaks.begin(), peaks.end());
    state.counters["peak_MB"] = peaks.empty() ? 0.0 : peaks[peaks.size() / 2];
}

// ---- the form package ------------------------------------------------------

NObj::CUnicodeString Unicode(const std::string& text)
{
    return NObj::CUnicodeString(text.c_str(), 65001);
}

// What the form document needs around it: the image library's stand-in and
// a temporary folder of its own.
class CFormSetting {
public:
    // The process number in the folder name keeps runs at the same time apart, which matters
    // because the destructor deletes the whole folder.
    CFormSetting()
    {
        const std::string folder = FormPages::InputFolder() + "/tmp-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
        NObj::TempFile::SetTemporaryDirOverride(Unicode(folder));
        m_folder = folder;
    }
    ~CFormSetting()
    {
        // The override is replaced before the folder goes, so temporary files are no longer
        // directed to a place that is being removed.
        NObj::TempFile::SetTemporaryDirOverride(NObj::CUnicodeString());
        std::filesystem::remove_all(m_folder);
    }
    const std::string& Folder() const { return m_folder; }

private:
    // Declared first, so it is in place before the constructor's body runs and is released last.
    PixwellDouble::CRegistration m_registration;
    std::string m_folder;
};

void OpenPackageOurs(benchmark::State& state)
{
    // Asking for the path here creates a missing package before the timing starts.
    const NObj::CUnicodeString path = Unicode(FormPackage::PackagePath());
    CFormSetting setting;
    std::vector<double> peaks;
    for (auto _ : state) {
        CPeakMeter meter(state);
        {
            // The form is destroyed inside this scope, so its clean-up is timed just as xmlFreeDoc
            // is for the peer. The growth can still be read afterwards, because VmHWM keeps the
            // peak after the memory is freed.
            CFormFile form;
            if (!form.Open(path, false) || form.GetPageDefs().Size() != FormPackage::kPages)
                state.SkipWithError("the package did not open");
        }
        peaks.push_back(meter.GrowthMB());
    }
    ReportPeak(state, peaks);
}

void OpenPackagePeer(benchmark::State& state)
{
    const std::string& path = FormPackage::PackagePath();
    std::vector<double> peaks;
    for (auto _ : state) {
        CPeakMeter meter(state);
        // XML_PARSE_HUGE lifts the parser's built-in size limits for the large image texts, and
        // XML_PARSE_NONET keeps it off the network.
        xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        if (!doc)
            state.SkipWithError("libxml2 did not parse the package");
        xmlFreeDoc(doc);
        peaks.push_back(meter.GrowthMB());
    }
    ReportPeak(state, peaks);
}

// The package in filling mode with a value in every field that takes one.
class CFilledForm {
public:
    CFilledForm()
    {
        // When the package does not open, nothing is filled and the count stays 0, which
        // WriteDataOurs shows as fields_filled.
        if (!form.Open(Unicode(FormPackage::PackagePath()), false))
            return;
        form.SetMode(CFormFile::modeFilling);
        // Not reset between pages, so the same field gets another value on each page.
        int n = 0;
        for (const CDocumentPage& page : form.GetDocumentPages()) {
            IBlocks* blocks = page.GetLayout()->GetBlocks();
            for (int i = 0; i < blocks->Size(); ++i, ++n) {
                IBlock* block = blocks->GetAt(i);
                // Counts only the fields that accepted the text.
                filled += block->SetText(ValueFor(block->GetKind(), n), 0) ? 1 : 0;
            }
        }
    }
    static NObj::CUnicodeString ValueFor(int kind, int n)
    {
        // For n = 123 a number is "861,23" and a date "2003-04-12". The comma and the date order
        // are those the package declares. Days stop at 28, so each date exists in every month, and
        // the years 2000 to 2029 lie within the declared limits.
        switch (kind) {
        case BLOCK_TEXT:
            // The ampersand has to be escaped in XML, so both writers have escaping to do.
            return NObj::CUnicodeString::Sprintf(u"Answer %d & more", n);
        case BLOCK_NUMBER:
            return NObj::CUnicodeString::Sprintf(u"%d,%02d", n * 7, n % 100);
        case BLOCK_DATE:
            return NObj::CUnicodeString::Sprintf(u"20%02d-%02d-%02d", n % 30, 1 + n % 12, 1 + n % 28);
        case BLOCK_CHECKMARK:
            return NObj::CUnicodeString(n % 3 ? u"1" : u"0");
        default:
            return NObj::CUnicodeString(u"1");
        }
    }

    // Declared before the form, so the temporary folder and the registration exist when the form
    // is made and outlast it on destruction.
    CFormSetting setting;
    CFormFile form;
    int filled = 0;
};

void WriteDataOurs(benchmark::State& state)
{
    // Opening and filling happen once, outside the timed loop; only the writing is measured.
    CFilledForm filled;
    const NObj::CUnicodeString path = Unicode(filled.setting.Folder() + "/ours.qwdata");
    for (auto _ : state)
        filled.form.WriteQWDataFile(path);
    state.counters["fields_filled"] = filled.filled;
    // Each round writes the same data over the same file, so the final size times the iterations
    // is the total written.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(
                                                              filled.setting.Folder() + "/ours.qwdata")));
}

void WriteDataPeer(benchmark::State& state)
{
    CFilledForm filled;
    const std::string ours = filled.setting.Folder() + "/ours.qwdata";
    // The peer's input is the form document's own output, parsed once before timing, so both sides
    // serialise the same data.
    filled.form.WriteQWDataFile(Unicode(ours));
    xmlDocPtr doc = xmlReadFile(ours.c_str(), nullptr, XML_PARSE_NONET);
    const std::string path = filled.setting.Folder() + "/peer.qwdata";
    for (auto _ : state)
        if (xmlSaveFileEnc(path.c_str(), doc, "UTF-8") < 0)
            state.SkipWithError("libxml2 did not save");
    xmlFreeDoc(doc);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// The "ours" and "peer" names pair up under a common prefix, so a benchmark filter can pick both.
// Process CPU time also counts work done on other threads.
void RegisterPackage()
{
    benchmark::RegisterBenchmark("Open/Package/ours", OpenPackageOurs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("Open/Package/peer", OpenPackagePeer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("Write/QWData/ours", WriteDataOurs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("Write/QWData/peer", WriteDataPeer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

// ---- the pages -------------------------------------------------------------

void DecodeOurs(benchmark::State& state, ECoding coding)
{
    // The files are put into memory before the loop, so the timing leaves out reading the disk.
    std::vector<NObj::CPtr<CFileObject>> files;
    for (int page = 0; page < FormPages::kPages; ++page)
        files.push_back(FormPages::MemoryFileOf(FormPages::PageFile(page, coding)));
    uint64_t bytes = 0;
    for (auto _ : state)
        for (const NObj::CPtr<CFileObject>& file : files)
            bytes += FormPages::DecodeWithOurs(coding, file);
    // The sum already runs over all iterations, so it is not multiplied by them as in the write
    // benchmarks.
    state.SetBytesProcessed(int64_t(bytes));
}

void DecodePeer(benchmark::State& state, ECoding coding)
{
    // The results are dropped on purpose: this pass takes any first-call work of PageFile out of
    // the timed loop.
    for (int page = 0; page < FormPages::kPages; ++page)
        FormPages::PageFile(page, coding);
    uint64_t bytes = 0;
    for (auto _ : state)
        for (int page = 0; page < FormPages::kPages; ++page)
            bytes += FormPages::DecodeWithPeer(coding, FormPages::PageFile(page, coding));
    state.SetBytesProcessed(int64_t(bytes));
}

std::vector<std::vector<uint8_t>> BitPages()
{
    std::vector<std::vector<uint8_t>> pages;
    for (int page = 0; page < FormPages::kPages; ++page)
        pages.push_back(FormPages::PagePixels(page, 1));
    return pages;
}

void EncodeOurs(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> pages = BitPages();
    uint64_t bytes = 0;
    for (auto _ : state)
        for (const std::vector<uint8_t>& bits : pages)
            bytes += FormPages::WriteG4WithOurs(bits);
    // Divided by the iterations, this is the size of one coding of all the pages, which shows
    // whether speed was bought with larger files.
    state.counters["file_bytes"] = double(bytes) / double(state.iterations());
}

void EncodePeer(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> pages = BitPages();
    uint64_t bytes = 0;
    for (auto _ : state)
        for (const std::vector<uint8_t>& bits : pages)
            bytes += FormPages::WriteG4Tiff(bits).size();
    state.counters["file_bytes"] = double(bytes) / double(state.iterations());
}

void RegisterPages()
{
    benchmark::RegisterBenchmark("Encode/G4/ours", EncodeOurs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("Encode/G4/peer", EncodePeer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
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
    // CheckGolden builds the same "name page" form by hand when it reads the file, so the two must
    // change together.
    return std::string(FormPages::Name(coding)) + " " + std::to_string(page);
}

// False, with the differences on stderr, when a page decodes otherwise than
// it did when the hashes were written.
bool CheckGolden(bool write)
{
    std::map<std::string, uint64_t> golden;
    // A missing file leaves the map empty. When checking, each page then counts as different.
    if (std::ifstream in{GOLDEN_FILE}) {
        std::string name, line;
        int page = 0;
        uint64_t hash = 0;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            // Blank lines, comments and lines that do not parse are skipped. The page is read as
            // decimal because std::hex comes after it, and the stream is new for each line, so the
            // setting does not carry over.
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
            // Sixteen hexadecimal digits and the terminator need 17 characters.
            char text[32];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
            written << FormPages::Name(coding) << ' ' << page << ' ' << text << '\n';
            const auto found = golden.find(Key(page, coding));
            // A page without a stored hash fails like one with another hash. The loop goes on, so
            // one run lists all the differences.
            if (!write && (found == golden.end() || found->second != hash)) {
                std::fprintf(stderr, "%s decodes otherwise: %s\n", Key(page, coding).c_str(), text);
                same = false;
            }
        }
    // The file is replaced only after every page has been decoded. In this mode no difference is
    // recorded, so the result is true.
    if (write)
        std::ofstream(GOLDEN_FILE) << written.str();
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    bool writeGolden = false, unchecked = false;
    // Takes the program's own flags out of argv before the benchmark library parses the rest. The
    // index does not advance after a removal, because the next argument has moved into its place.
    for (int i = 1; i < argc;) {
        // Anything that is not --write-golden is first taken as a candidate for --unchecked; the
        // next condition lets other arguments through untouched.
        bool& flag = std::strcmp(argv[i], "--write-golden") == 0 ? writeGolden : unchecked;
        if (&flag == &unchecked && std::strcmp(argv[i], "--unchecked") != 0) {
            ++i;
            continue;
        }
        flag = true;
        // With "prog --unchecked --x" the last argument moves to index 1 and argc drops from 3 to
        // 2.
        for (int k = i; k + 1 < argc; ++k)
            argv[k] = argv[k + 1];
        --argc;
    }
    // --unchecked wins when both flags are given: nothing is compared or written. After
    // --write-golden the benchmarks still run, while a difference ends the program with status 2
    // before any is registered.
    if (!unchecked && !CheckGolden(writeGolden))
        return 2;
    RegisterPackage();
    RegisterPages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
