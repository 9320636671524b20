#pragma once
// Helpers of the PDF library's tests: byte buffers from text, the test-PDF
// generator and qpdf, and runs in a child process with bounded memory and time.

#include "PDFMessages.h"
#include "PDFScanners.h"

#include "Reports.h"
#include "SanitizerBuild.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace PDFTesting {

inline CPDFByteBuffer Buffer(const std::string& text)
{
    CPDFByteBuffer buffer;
    AppendData(buffer, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    return buffer;
}

inline std::string Text(const CPDFByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Size()));
}

inline std::string Text(const NObj::CString& text)
{
    return std::string(text.Ptr(), static_cast<size_t>(text.Length()));
}

inline std::string Utf8(const NObj::CUnicodeString& text)
{
    return Text(NObj::CString(text.Ptr(), 65001));
}

inline NObj::CUnicodeString Path(const std::filesystem::path& path)
{
    return NObj::CUnicodeString(path.c_str(), 65001);
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

// A folder of the test program's own.
inline std::filesystem::path Folder(const std::string& name)
{
    const std::filesystem::path folder = NObj::Testing::TestFolder() / name;
    std::filesystem::create_directories(folder);
    return folder;
}

// A folder of the test's own with a copy of the text corpus the build made
// (Tools/MakeTextCorpus.py), for the test to add files beside it.
inline std::filesystem::path CorpusCopy(const std::string& name)
{
    const std::filesystem::path folder = Folder(name);
    for (const char* file : {"standard.pdf", "truetype.pdf", "type0.pdf", "type3.pdf", "mixed.pdf"}) {
        std::error_code error;
        std::filesystem::copy_file(std::filesystem::path(PDF_TEST_CORPUS_DIR) / file, folder / file,
                                   std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << "the build's text corpus lacks " << file << ": " << error.message();
    }
    return folder;
}

// Writes the files of a JSON list of descriptions (see the generator's
// header) into the folder; false when the generator fails.
inline bool MakePdfFiles(const std::filesystem::path& folder, const std::string& descriptions)
{
    const std::filesystem::path list = folder / "descriptions.json";
    WriteFile(list, descriptions);
    const std::string command = "/usr/bin/python3 '" PDF_TEST_TOOLS_DIR "/MakeTestPdf.py' '" + list.string() +
                                "' '" + folder.string() + "'";
    return std::system(command.c_str()) == 0;
}

inline bool RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command writes to its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, pipe)) > 0)
            output.append(block, n);
        pclose(pipe);
    }
    return output;
}

// NFKC, then split on white space.
inline std::vector<std::string> Words(const std::string& utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const icu::UnicodeString text = nfkc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::vector<std::string> words;
    icu::UnicodeString word;
    for (int32_t i = 0; i <= text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = i < text.length() ? text.char32At(i) : U' ';
        if (!u_isUWhiteSpace(c)) {
            word.append(c);
            if (i < text.length())
                continue;
        }
        if (!word.isEmpty()) {
            std::string out;
            words.push_back(word.toUTF8String(out));
            word.remove();
        }
        if (i == text.length())
            break;
    }
    return words;
}

// pdftotext's text of each page, in reading order.
inline std::vector<std::string> PopplerPages(const std::filesystem::path& file)
{
    const std::string text = CommandOutput("pdftotext -raw -enc UTF-8 '" + file.string() + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(text.substr(start, end - start));
    return pages;
}

inline std::string Joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

inline bool QpdfAccepts(const std::filesystem::path& file)
{
    return RunCommand("qpdf --check '" + file.string() + "'");
}

// Runs body in a child process limited to 512 MiB of address space (not
// under the address sanitizer, whose shadow memory needs more) and 60
// seconds, a bound against hangs that a loaded machine does not reach;
// body's result is the exit code, -1 when the child was killed.
inline int InLimitedChild(const std::function<int()>& body)
{
    std::fflush(nullptr);
    return NObj::Testing::InChild([&] {
        if (!NOBJ_TEST_SANITIZED) {
            const rlimit memory{512ul << 20, 512ul << 20};
            setrlimit(RLIMIT_AS, &memory);
        }
        alarm(60);
        return body();
    });
}

// Runs body in a child process whose failures fail the test: what a body
// reads of a setting kept for the life of a process (the text switch) stays
// unread for the tests after it.
inline void InOwnProcess(const std::function<void()>& body)
{
    std::fflush(nullptr);
    EXPECT_EQ(NObj::Testing::InChild([&] {
                  body();
                  std::fflush(nullptr);
                  return ::testing::Test::HasFailure() ? 1 : 0;
              }),
              0);
}

// How an operation on file data ended, as a child's exit code.
enum TOutcome {
    kCompleted = 0,
    kInvalidPdfFile = 1,
    kInternalError = 2,
    kOtherException = 3,
};

inline int Outcome(const std::function<void()>& operation)
{
    try {
        operation();
        return kCompleted;
    } catch (NObj::CCheckException* e) {
        const bool invalid = &e->Error() == &ERR_PDF_INVALID_PDF_FILE;
        e->Delete();
        return invalid ? kInvalidPdfFile : kOtherException;
    } catch (NObj::CInternalError* e) {
        e->Delete();
        return kInternalError;
    } catch (NObj::CException* e) {
        e->Delete();
        return kOtherException;
    }
}

inline const char* OutcomeName(int outcome)
{
    switch (outcome) {
    case kCompleted:
        return "completed";
    case kInvalidPdfFile:
        return "ERR_PDF_INVALID_PDF_FILE";
    case kInternalError:
        return "internal error";
    case kOtherException:
        return "another exception";
    default:
        return "killed or out of bounds";
    }
}

} // namespace PDFTesting
