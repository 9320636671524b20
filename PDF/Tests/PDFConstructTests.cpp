// One construct of the syntax per file, from Tools/MakeConstructPdfs.py:
// the reader gives the words that poppler's pdftotext gives, and reports the
// files and pages whose content cannot be read.

#include "PDFTestSupport.h"

#include "PDFFileString.h"
#include "PDFTextExtractor.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace PDFTesting;
using NObj::CPtr;

namespace {

struct CConstruct {
    std::string file;
    // "text": pdftotext's words; "same:<file>": pdftotext's words of that
    // file; "damaged": no page can be read; "last-damaged": the last page
    // cannot be read, the others give pdftotext's words.
    std::string expectation;
};

void PrintTo(const CConstruct& c, std::ostream* os)
{
    *os << c.file;
}

const std::filesystem::path& ConstructFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = Folder("Constructs");
        EXPECT_TRUE(RunCommand("/usr/bin/python3 '" PDF_TEST_TOOLS_DIR "/MakeConstructPdfs.py' '" + f.string() + "'"));
        return f;
    }();
    return folder;
}

const CConstruct kConstructs[] = {
    {"comment-trailer.pdf", "text"},
    {"comment-page.pdf", "text"},
    {"comment-font.pdf", "text"},
    {"comment-catalog.pdf", "text"},
    {"comment-array.pdf", "text"},
    {"comment-content.pdf", "text"},
    {"comment-object.pdf", "text"},
    {"size-zero.pdf", "text"},
    {"size-negative.pdf", "text"},
    {"size-tiny.pdf", "text"},
    {"joint-operators.pdf", "text"},
    {"joint-operands.pdf", "text"},
    // Poppler brings a freed object back from its old bytes.
    {"freed-contents.pdf", "same:freed-contents-expected.pdf"},
    {"freed-then-replaced.pdf", "text"},
    {"damage-length.pdf", "damaged"},
    {"damage-contents-cycle.pdf", "damaged"},
    {"damage-length-cycle.pdf", "damaged"},
    {"damage-flate-bomb.pdf", "damaged"},
    {"damage-second-page.pdf", "last-damaged"},
};

// The words of the page's strings in their order; the outcome's name when the
// page text ends in an exception.
std::string PageWords(CPDFTextExtractor& reader, int page)
{
    std::string shown;
    const int outcome = Outcome([&] {
        CPtr<IPDFPageText> text = reader.GetPageText(page, false, nullptr);
        if (!text)
            return;
        const IPDFStrings& strings = *text->GetStrings();
        for (int i = 0; i < strings.Size(); ++i)
            shown += (i ? " " : "") + Utf8(strings.GetAt(i)->GetText());
    });
    return outcome == kCompleted ? Joined(Words(shown)) : OutcomeName(outcome);
}

class Constructs : public ::testing::TestWithParam<CConstruct> {};

TEST_P(Constructs, ReadAsPdftotextReadsThemOrReportTheirDamage)
{
    const CConstruct& c = GetParam();
    const std::filesystem::path file = ConstructFolder() / c.file;
    const std::string expectation = c.expectation;
    std::vector<std::string> expected;
    if (expectation == "text" || expectation == "last-damaged" || expectation.rfind("same:", 0) == 0) {
        const std::filesystem::path reference =
            expectation.rfind("same:", 0) == 0 ? ConstructFolder() / expectation.substr(5) : file;
        for (const std::string& page : PopplerPages(reference))
            expected.push_back(Joined(Words(page)));
        ASSERT_FALSE(expected.empty()) << "pdftotext read nothing of " << reference;
        if (expectation == "last-damaged")
            expected.back() = OutcomeName(kInvalidPdfFile);
    }
    // A damaged file may be a bomb: the memory of its reading is bounded.
    const int outcome = InLimitedChild([&] {
        CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
        const int opened = Outcome([&] { reader->Open(Path(file), nullptr); });
        if (expectation == "damaged")
            return opened == kInvalidPdfFile ? 0 : 10 + opened;
        if (opened != kCompleted)
            return 10 + opened;
        if (reader->GetPageCount() != static_cast<int>(expected.size()))
            return 20;
        for (int page = 0; page < reader->GetPageCount(); ++page) {
            const std::string words = PageWords(*reader, page);
            if (words != expected[page]) {
                std::cerr << c.file << " page " << page + 1 << ": \"" << words << "\", not \"" << expected[page]
                          << "\"\n";
                return 30;
            }
        }
        return 0;
    });
    EXPECT_EQ(outcome, 0) << c.file << " (" << expectation << ")";
}

INSTANTIATE_TEST_SUITE_P(Generated, Constructs, ::testing::ValuesIn(kConstructs), [](const auto& info) {
    std::string name = info.param.file.substr(0, info.param.file.find('.'));
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

} // namespace
