// The load hook of the Unicode layer: the file the installer helper writes
// is loaded only when it is the user's own, from the first folder that
// passes the helper's probe; the module start calls it on Windows 9x.
#include "UnicodeLayerHook.h"
#include "UnicodeLayerProbe.h"

#include "Installer/UserInterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CBoxPort : public Installer::CSilentUserInterface {
public:
    explicit CBoxPort(int answer) : m_answer(answer) {}
    int MessageBox(Installer::WindowId, std::u16string_view text, std::u16string_view caption, std::uint32_t flags) override
    {
        texts.emplace_back(text);
        captions.emplace_back(caption);
        this->flags = flags;
        return m_answer;
    }
    std::vector<std::u16string> texts, captions;
    std::uint32_t flags = 0;

private:
    int m_answer;
};

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class CUnicodeLayerHookTest : public ::testing::Test {
public: // the cases' planting functions reach in
    void SetUp() override
    {
        static const fs::path base = fs::temp_directory_path();
        std::string pattern = (base / "paperly-layer-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_temp = pattern;
        m_savedTemp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        setenv("TMPDIR", (m_temp / "tmp").c_str(), 1);
        setenv("PAPERLY_WINDOWS_DIR", (m_temp / "Windows").c_str(), 1);
        unsetenv("PAPERLY_TEST_LAYER_LOADED");
        m_target = m_temp / "tmp" / Libhatch::TargetFileName();
    }
    void TearDown() override
    {
        Installer::SetUserInterface(nullptr);
        unsetenv("PAPERLY_WINDOWS_VERSION");
        setenv("TMPDIR", m_savedTemp.c_str(), 1);
        fs::remove_all(m_temp);
    }
    void Plant(fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write)
    {
        fs::create_directories(m_target.parent_path());
        fs::copy_file(LAYER_STAND_IN, m_target, fs::copy_options::overwrite_existing);
        fs::permissions(m_target, permissions);
    }
    std::shared_ptr<CBoxPort> Port(int answer)
    {
        auto port = std::make_shared<CBoxPort>(answer);
        Installer::SetUserInterface(port);
        return port;
    }
    static bool Loaded() { return getenv("PAPERLY_TEST_LAYER_LOADED") != nullptr; }
    // A layer loaded once stays loaded: whatever loads one runs in a process of its own.
    static int InChild(int (*body)())
    {
        pid_t child = fork();
        if (child == 0)
            _exit(body());
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    fs::path m_temp, m_target;
    std::string m_savedTemp;
};

TEST_F(CUnicodeLayerHookTest, LoadsTheUsersOwnLayer)
{
    Plant();
    EXPECT_EQ(InChild([] {
                  auto port = std::make_shared<CBoxPort>(1);
                  Installer::SetUserInterface(port);
                  void* layer = Msi::LoadUnicodeLayer();
                  auto loaded = layer ? reinterpret_cast<int (*)()>(dlsym(layer, "LayerStandInLoaded")) : nullptr;
                  return loaded && loaded() == 145 && port->texts.empty() ? 0 : 1;
              }),
              0);
}

TEST_F(CUnicodeLayerHookTest, RefusesWhatOthersCouldHaveWritten)
{
    struct CCase {
        const char* name;
        void (*plant)(CUnicodeLayerHookTest&);
    };
    const CCase cases[] = {
        {"missing", [](CUnicodeLayerHookTest&) {}},
        {"group-writable", [](CUnicodeLayerHookTest& t) { t.Plant(fs::perms::owner_all | fs::perms::group_write); }},
        {"other-writable", [](CUnicodeLayerHookTest& t) { t.Plant(fs::perms::owner_all | fs::perms::others_write); }},
        {"link", [](CUnicodeLayerHookTest& t) {
             fs::create_directories(t.m_target.parent_path());
             fs::copy_file(LAYER_STAND_IN, t.m_temp / "elsewhere.so");
             fs::create_symlink(t.m_temp / "elsewhere.so", t.m_target);
         }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_temp / "tmp");
        c.plant(*this);
        auto port = Port(1);
        EXPECT_EQ(Msi::LoadUnicodeLayer(), nullptr);
        EXPECT_FALSE(Loaded());
        ASSERT_EQ(port->texts.size(), 1u);
        EXPECT_EQ(port->texts[0], u"Can not load unicows.dll from path. Press Cancel to terminate application.");
        EXPECT_EQ(port->flags, 0x2031u);
    }
}

TEST_F(CUnicodeLayerHookTest, WithoutAFolderNamesTheLastOneAndCancelEnds)
{
    std::ofstream(m_temp / "plain") << "x";
    setenv("TMPDIR", (m_temp / "plain" / "tmp").c_str(), 1);
    setenv("PAPERLY_WINDOWS_DIR", (m_temp / "plain" / "Windows").c_str(), 1);
    auto port = Port(1);
    EXPECT_EQ(Msi::LoadUnicodeLayer(), nullptr);
    ASSERT_EQ(port->captions.size(), 1u);
    EXPECT_EQ(port->captions[0], Wide((m_temp / "plain" / "tmp").string()));

    EXPECT_EQ(InChild([] {
                  Installer::SetUserInterface(std::make_shared<CBoxPort>(2));
                  Msi::LoadUnicodeLayer();
                  return 0;
              }),
              1);
}

TEST_F(CUnicodeLayerHookTest, TheCaptionIsThePathInTheAnsiCodePage)
{
    // "Žalia" in UTF-8 and in windows-1257: the same folder name either way.
    const struct {
        const char* codePage;
        std::string name;
    } cases[] = {{"65001", "\xC5\xBD" "alia"}, {"1257", "\xDE" "alia"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        setenv("PAPERLY_ANSI_CODEPAGE", c.codePage, 1);
        const fs::path plain = m_temp / c.name;
        std::ofstream(plain) << "x"; // a file where the folder should be: nothing passes
        setenv("TMPDIR", (plain / "tmp").c_str(), 1);
        setenv("PAPERLY_WINDOWS_DIR", (plain / "Windows").c_str(), 1);
        auto port = Port(1);
        EXPECT_EQ(Msi::LoadUnicodeLayer(), nullptr);
        ASSERT_EQ(port->captions.size(), 1u);
        EXPECT_EQ(port->captions[0], Wide(m_temp.string()) + u"/\u017Dalia/tmp");
    }
    unsetenv("PAPERLY_ANSI_CODEPAGE");
}

TEST_F(CUnicodeLayerHookTest, TheModuleStartLoadsItOnWindows9xOnly)
{
    Plant();
    EXPECT_EQ(InChild([] {
                  auto port = std::make_shared<CBoxPort>(1);
                  Installer::SetUserInterface(port);
                  void* module = dlopen((std::string(PROGRAM_DIR) + "/RedbrookInstall.so").c_str(), RTLD_NOW | RTLD_LOCAL);
                  auto started = module ? reinterpret_cast<int (*)()>(dlsym(module, "CustomActionModuleStarted")) : nullptr;
                  if (!started)
                      return 10;
                  setenv("PAPERLY_WINDOWS_VERSION", "nt 5.1", 1);
                  if (started() != 1 || Loaded())
                      return 11;
                  setenv("PAPERLY_WINDOWS_VERSION", "9x 4.10", 1);
                  return started() == 1 && Loaded() && port->texts.empty() ? 0 : 12;
              }),
              0);
}

} // namespace
