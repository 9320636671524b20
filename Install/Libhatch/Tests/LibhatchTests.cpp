// The installer helper loaded as the package runner loads it, on an
// installation of a package built here, with the temporary and Windows
// folders in a temporary folder and the port recording its boxes.
#include "UnicodeLayerProbe.h"

#include "Installer/Installer.h"
#include "Installer/PackageBuilder.h"
#include "Installer/UserInterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Installer::Handle;

const std::string kHelper = std::string(PROGRAM_DIR) + "/Libhatch.so";
const std::string kTarget = "unicows_Redbrook_6_5_0_145.TMP";

// Answers every box with one button and keeps what it was shown.
class CRecordingPort : public Installer::CSilentUserInterface {
public:
    explicit CRecordingPort(int answer) : m_answer(answer) {}
    int MessageBox(Installer::WindowId, std::u16string_view text, std::u16string_view caption,
                   std::uint32_t flags) override
    {
        boxes.push_back({std::u16string(text), std::u16string(caption), flags});
        return m_answer;
    }
    struct CBox {
        std::u16string text, caption;
        std::uint32_t flags;
    };
    std::vector<CBox> boxes;

private:
    int m_answer;
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CLibhatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const fs::path base = fs::temp_directory_path();
        std::string pattern = (base / "paperly-libhatch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_temp = pattern;
        setenv("TMPDIR", (m_temp / "tmp").c_str(), 1);
        setenv("PAPERLY_WINDOWS_DIR", (m_temp / "Windows").c_str(), 1);
        setenv("PAPERLY_REGISTRY", (m_temp / "registry").c_str(), 1);
        setenv("PAPERLY_WINDOWS_VERSION", "9x 4.10", 1);
        m_helper = dlopen(kHelper.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_helper, nullptr) << dlerror();
        m_extract = reinterpret_cast<std::uint32_t (*)(Handle)>(dlsym(m_helper, "ExtractUnicowsDll"));
        ASSERT_NE(m_extract, nullptr);
    }

    void TearDown() override
    {
        Installer::SetUserInterface(nullptr);
        if (m_install)
            Installer::CloseHandle(m_install);
        if (m_helper)
            dlclose(m_helper);
        unsetenv("PAPERLY_WINDOWS_VERSION");
        fs::remove_all(m_temp);
    }

    // A package whose Binary row "unicows.dll" holds layer, or nothing when empty.
    Handle Install(const std::string& layer)
    {
        std::ofstream description(m_temp / "p.txt");
        description << "Property: ProductCode | {11111111-0000-4000-8000-0000000000B1}\n"
                       "Property: ProductName | Paperly\n"
                       "Directory: TARGETDIR | | SourceDir\n";
        if (layer.empty()) {
            description << "Binary: unicows.dll |\n";
        } else {
            std::ofstream(m_temp / "layer.bin", std::ios::binary) << layer;
            description << "Binary: unicows.dll | @" << (m_temp / "layer.bin").string() << "\n";
        }
        description.close();
        EXPECT_EQ(Installer::BuildPackage((m_temp / "p.txt").string(), (m_temp / "p.msi").string(), false), "");
        EXPECT_EQ(Installer::OpenInstallation((m_temp / "p.msi").string(), {}, {}, &m_install), Installer::Success);
        return m_install;
    }

    std::shared_ptr<CRecordingPort> Port(int answer)
    {
        auto port = std::make_shared<CRecordingPort>(answer);
        Installer::SetUserInterface(port);
        return port;
    }

    fs::path m_temp;
    void* m_helper = nullptr;
    std::uint32_t (*m_extract)(Handle) = nullptr;
    Handle m_install = 0;
};

std::string Bytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = char(i * 7 + i / 1024);
    return bytes;
}

TEST_F(CLibhatchTest, WritesTheLayerWholeInChunksOfOneKilobyte)
{
    auto port = Port(1);
    // 2048 bytes: two full chunks and an empty read; the others end on a short chunk.
    for (std::size_t size : {std::size_t(2048), std::size_t(1), std::size_t(1023), std::size_t(3000)}) {
        SCOPED_TRACE(size);
        Handle install = Install(Bytes(size));
        EXPECT_EQ(m_extract(install), 0u);
        fs::path written = m_temp / "tmp" / kTarget;
        EXPECT_EQ(ReadAll(written), Bytes(size));
        struct stat status;
        ASSERT_EQ(stat(written.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        Installer::CloseHandle(m_install);
        m_install = 0;
    }
    EXPECT_TRUE(port->boxes.empty());
    // No probe file stays behind.
    for (const auto& entry : fs::directory_iterator(m_temp / "tmp"))
        EXPECT_EQ(entry.path().filename(), kTarget);
}

TEST_F(CLibhatchTest, OnTheNtLineWritesNothing)
{
    auto port = Port(1);
    for (const char* version : {"nt 5.0", "nt 5.1.2", "garbage"}) {
        SCOPED_TRACE(version);
        setenv("PAPERLY_WINDOWS_VERSION", version, 1);
        EXPECT_EQ(m_extract(Install(Bytes(10))), 0u);
        EXPECT_FALSE(fs::exists(m_temp / "tmp"));
        Installer::CloseHandle(m_install);
        m_install = 0;
    }
    EXPECT_TRUE(port->boxes.empty());
}

TEST_F(CLibhatchTest, FallsBackToTheWindowsFoldersTemp)
{
    auto port = Port(1);
    // TMPDIR below a plain file cannot be made.
    std::ofstream(m_temp / "plain") << "x";
    setenv("TMPDIR", (m_temp / "plain" / "tmp").c_str(), 1);
    EXPECT_EQ(m_extract(Install(Bytes(100))), 0u);
    EXPECT_EQ(ReadAll(m_temp / "Windows" / "TEMP" / kTarget), Bytes(100));
    std::string path, last;
    ASSERT_TRUE(Libhatch::FindTargetPath(path, last));
    EXPECT_EQ(path, (m_temp / "Windows" / "TEMP" / kTarget).string());
}

TEST_F(CLibhatchTest, PlantedLinksAreNeverFollowed)
{
    auto port = Port(1);
    fs::create_directories(m_temp / "tmp");
    std::ofstream(m_temp / "victim") << "keep";
    // A link on a probe name fails the folder; the next one is taken.
    fs::create_symlink(m_temp / "victim", m_temp / "tmp" / "~quor0");
    EXPECT_EQ(m_extract(Install(Bytes(50))), 0u);
    EXPECT_FALSE(fs::exists(m_temp / "tmp" / kTarget));
    EXPECT_EQ(ReadAll(m_temp / "Windows" / "TEMP" / kTarget), Bytes(50));
    // A link on the target's name: nothing is written through it.
    fs::create_directories(m_temp / "Windows" / "TEMP");
    fs::remove(m_temp / "Windows" / "TEMP" / kTarget);
    fs::create_symlink(m_temp / "victim", m_temp / "Windows" / "TEMP" / kTarget);
    EXPECT_EQ(m_extract(m_install), 0u);
    EXPECT_EQ(ReadAll(m_temp / "victim"), "keep");
    EXPECT_TRUE(port->boxes.empty());
}

TEST_F(CLibhatchTest, AnotherUsersProbeFileFailsTheFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can plant another user's file";
    Port(1);
    fs::create_directories(m_temp / "tmp");
    std::ofstream(m_temp / "tmp" / "~quor0") << "theirs";
    ASSERT_EQ(chown((m_temp / "tmp" / "~quor0").c_str(), 65534, 65534), 0);
    EXPECT_EQ(m_extract(Install(Bytes(20))), 0u);
    EXPECT_EQ(ReadAll(m_temp / "tmp" / "~quor0"), "theirs");
    EXPECT_FALSE(fs::exists(m_temp / "tmp" / kTarget));
    EXPECT_EQ(ReadAll(m_temp / "Windows" / "TEMP" / kTarget), Bytes(20));
}

TEST_F(CLibhatchTest, AnEarlierTargetOfTheUserIsReplaced)
{
    Port(1);
    fs::create_directories(m_temp / "tmp");
    std::ofstream(m_temp / "tmp" / kTarget) << std::string(5000, 'o');
    fs::permissions(m_temp / "tmp" / kTarget, fs::perms::owner_read);
    EXPECT_EQ(m_extract(Install(Bytes(64))), 0u);
    EXPECT_EQ(ReadAll(m_temp / "tmp" / kTarget), Bytes(64));
}

TEST_F(CLibhatchTest, AFailedReadLeavesNoFile)
{
    // OK goes on without a file; Cancel fails the action.
    for (int answer : {1, 2}) {
        SCOPED_TRACE(answer);
        auto port = Port(answer);
        EXPECT_EQ(m_extract(Install("")), answer == 1 ? 0u : 1603u);
        EXPECT_FALSE(fs::exists(m_temp / "tmp" / kTarget));
        ASSERT_EQ(port->boxes.size(), 1u);
        EXPECT_EQ(port->boxes[0].text,
                  u"Can not read data from unicows.dll from BinaryData table. Press Cancel to terminate application.");
        EXPECT_EQ(port->boxes[0].caption, u"NimboObjects");
        EXPECT_EQ(port->boxes[0].flags, 0x2031u);
        Installer::CloseHandle(m_install);
        m_install = 0;
    }
}

TEST_F(CLibhatchTest, EveryFailingStepAsksAndCancelFails)
{
    // No session: no database; no writable folder: no path.
    auto port = Port(2);
    EXPECT_EQ(m_extract(0), 1603u);
    ASSERT_EQ(port->boxes.size(), 1u);
    EXPECT_EQ(port->boxes[0].text,
              u"Can not get active database for extracting unicows.dll. Press Cancel to terminate application.");

    port = Port(2);
    std::ofstream(m_temp / "plain") << "x";
    setenv("TMPDIR", (m_temp / "plain" / "tmp").c_str(), 1);
    setenv("PAPERLY_WINDOWS_DIR", (m_temp / "plain" / "Windows").c_str(), 1);
    EXPECT_EQ(m_extract(Install(Bytes(10))), 1603u);
    ASSERT_EQ(port->boxes.size(), 1u);
    EXPECT_EQ(port->boxes[0].text, u"Can not get path for extracting unicows.dll. Press Cancel to terminate application.");

    // OK on every box goes on and writes nothing.
    port = Port(1);
    EXPECT_EQ(m_extract(0), 0u);
    EXPECT_EQ(port->boxes.size(), 4u);
}

} // namespace
