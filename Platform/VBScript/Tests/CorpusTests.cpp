// Runs every script of Data/Corpus through vbsrun and compares its output
// (NAME.out) and its error line (NAME.err) with the expected ones. Scripts
// other than the err_ ones run with the corpus library's procedures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(TEST_DATA_DIR) / "Corpus"))
        if (entry.path().extension() == ".vbs")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CorpusTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vbscorpus.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_P(CorpusTest, OutputAndErrorMatch) {
    const fs::path corpus = fs::path(TEST_DATA_DIR) / "Corpus";
    const fs::path script = corpus / (GetParam() + ".vbs");
    const fs::path out = m_dir / "stdout", err = m_dir / "stderr";
    const std::string library = GetParam().starts_with("err_")
                                    ? std::string()
                                    : " --library '" + (fs::path(TEST_DATA_DIR) / "CorpusLibrary.vbs").string() + "'";
    std::string command = std::string(PROGRAM_DIR) + "/vbsrun '" + script.string() + "'" + library + " >'" +
                          out.string() + "' 2>'" + err.string() + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);

    const fs::path expectedOut = corpus / (GetParam() + ".out");
    const fs::path expectedErr = corpus / (GetParam() + ".err");
    EXPECT_EQ(ReadFile(out), fs::exists(expectedOut) ? ReadFile(expectedOut) : std::string());
    std::string expectedError = fs::exists(expectedErr) ? ReadFile(expectedErr) : std::string();
    EXPECT_EQ(ReadFile(err), expectedError);
    if (expectedError.empty()) {
        EXPECT_EQ(code, 0);
    } else {
        // "Error N: ..." gives the exit code N, capped at 255.
        int number = std::atoi(expectedError.c_str() + 6);
        EXPECT_EQ(code, number < 255 ? number : 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, CorpusTest, ::testing::ValuesIn(CorpusNames()),
                         [](const auto& info) { return info.param; });

} // namespace
