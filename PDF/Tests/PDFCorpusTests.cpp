// The reader's page text against poppler's pdftotext on the generated
// corpus: the same words in the same order on every page, and every
// string's origin at the left edge of its first word, on its line.

#include "PDFTestSupport.h"

#include "PDFFileString.h"
#include "PDFTextExtractor.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <regex>
#include <vector>

using namespace PDFTesting;
using NObj::CPtr;

namespace {

// Made once by the build, before the tests run.
std::filesystem::path CorpusFolder()
{
    return PDF_TEST_CORPUS_DIR;
}

struct CBox {
    std::string word;
    double xMin, yMin, yMax;
};

std::string Unescaped(std::string text)
{
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::strlen(entity), character);
    return text;
}

// The tool's number, read with its point whatever the process's locale says.
double Point(const std::ssub_match& match)
{
    const std::string text = match.str();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// pdftotext -bbox: the words of each page with their boxes in points.
std::vector<std::vector<CBox>> Boxes(const std::filesystem::path& file)
{
    const std::string html = CommandOutput("pdftotext -bbox '" + file.string() + "' -");
    std::vector<std::vector<CBox>> pages;
    static const std::regex item(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            pages.emplace_back();
            continue;
        }
        pages.back().push_back({Unescaped(m[4]), Point(m[1]), Point(m[2]), Point(m[3])});
    }
    return pages;
}

class TextCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(TextCorpus, GivesPdftotextsWordsAndTheirPositions)
{
    const std::filesystem::path file = CorpusFolder() / GetParam();
    const std::vector<std::string> poppler = PopplerPages(file);
    const std::vector<std::vector<CBox>> boxes = Boxes(file);
    CPtr<CPDFTextExtractor> reader = new CPDFTextExtractor;
    reader->Open(Path(file), nullptr);
    ASSERT_EQ(reader->GetPageCount(), static_cast<int>(poppler.size()));
    ASSERT_EQ(boxes.size(), poppler.size());
    for (int page = 0; page < reader->GetPageCount(); ++page) {
        CPtr<IPDFPageText> text = reader->GetPageText(page, false, nullptr);
        ASSERT_TRUE(text) << "page " << page;
        const IPDFStrings& strings = *text->GetStrings();
        std::string shown;
        for (int i = 0; i < strings.Size(); ++i)
            shown += (i ? " " : "") + Utf8(strings.GetAt(i)->GetText());
        const std::vector<std::string> words = Words(shown);
        ASSERT_EQ(Joined(words), Joined(Words(poppler[page]))) << "page " << page;
        ASSERT_EQ(words.size(), boxes[page].size()) << "page " << page;
        size_t first = 0;
        for (int i = 0; i < strings.Size(); ++i) {
            const IPDFString& s = *strings.GetAt(i);
            const size_t count = Words(Utf8(s.GetText())).size();
            if (count == 0)
                continue;
            const CBox& box = boxes[page][first];
            const double scale = 300.0 / 72;
            EXPECT_LE(std::abs(s.GetX() - box.xMin * scale), 2) << box.word << " on page " << page;
            EXPECT_GE(s.GetY(), box.yMin * scale) << box.word << " on page " << page;
            EXPECT_LE(s.GetY(), box.yMax * scale) << box.word << " on page " << page;
            first += count;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontKinds, TextCorpus,
                         ::testing::Values("standard.pdf", "truetype.pdf", "type0.pdf", "type3.pdf", "mixed.pdf"),
                         [](const auto& info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
