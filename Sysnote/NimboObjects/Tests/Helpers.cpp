#include "Helpers.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace SysnoteTests {

namespace {

std::filesystem::path g_root;
pid_t g_owner = 0;

// Also at the exit of a death test's child, which runs no tear-down; a
// forked child leaves its parent's folder alone.
void RemoveRoot()
{
    if (getpid() == g_owner && !g_root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_root, ignored);
    }
}

// Every test runs against a registry and a temporary folder of its own
// process, never the user's.
class CEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sysnote-tests-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        g_root = m_root;
        g_owner = getpid();
        std::atexit(RemoveRoot);
        std::filesystem::create_directories(m_root / "registry");
        setenv("PAPERLY_REGISTRY", (m_root / "registry").c_str(), 1);
        // Texts are UTF-8 unless a test says otherwise, whatever the locale.
        setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
    }
    void TearDown() override { RemoveRoot(); }

private:
    std::filesystem::path m_root;
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new CEnvironment);

} // namespace

CTempFolder::CTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sysnote-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    m_path = pattern;
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool UnderSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

} // namespace SysnoteTests
