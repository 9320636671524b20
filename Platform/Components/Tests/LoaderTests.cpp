/*
 * Checks the loader against real files: a fixture makes a fresh temporary folder, copies a small
 * probe module into it under several names and modes, and removes it afterwards. A table then
 * pairs identifiers and entry names with the expected outcome, and the count of loaded components
 * is compared before, during and after each load. Name parsing and the program's own folder are
 * tested without the fixture.
 */
#include <Components/Loader.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Components::CLoader;

namespace {

TEST(ComponentLoader, ModuleNameIsTheIdentifierUpToItsFirstDot)
{
    // The identifier is a std::u16string so that a zero character can be part of it: the last case
    // passes its length of 12, since a plain literal would end after "a".
    const struct {
        std::u16string identifier;
        std::string module;
    } cases[] = {
        {u"SampleSubmit.Receiver", "SampleSubmit"}, {u"Probe", "Probe"}, {u"a_1.b.c", "a_1"},
        {u"", ""}, {u".Receiver", ""}, {u"../x.Receiver", ""}, {u"..", ""}, {u"a/b.Receiver", ""},
        {u"/usr/lib/x.Receiver", ""}, {u"ą.Receiver", ""}, {u"a b.Receiver", ""}, {u"a-b.Receiver", ""},
        {u"a\\b.Receiver", ""}, {std::u16string(u"a\0b.Receiver", 12), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLoader::ModuleName(c.identifier), c.module) << c.module;
}

class ComponentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = fs::temp_directory_path().string() + "/components-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // The probe module copied in under the name, with the mode.
    void Module(const std::string& name, fs::perms mode) const
    {
        fs::copy_file(PROBE_MODULE, folder / (name + ".so"));
        fs::permissions(folder / (name + ".so"), mode);
    }

    fs::path folder;
};

TEST_F(ComponentFiles, OnlyATrustedRegularModuleLoads)
{
    using P = fs::perms;
    // This adds up to 0755; the two variants below add one write bit each, giving 0775 and 0757.
    const P plain = P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
    Module("Good", plain);
    Module("GroupWritable", plain | P::group_write);
    Module("OthersWritable", plain | P::others_write);
    Module("Stranger", plain);
    // The link leads to a module that loads under its own name, so a refusal comes from the link
    // itself.
    fs::create_symlink(folder / "Good.so", folder / "Link.so");
    fs::create_directory(folder / "Folder.so");
    // Nothing ever writes to this pipe, so a blocking open for reading would hang the test here.
    ASSERT_EQ(mkfifo((folder / "Pipe.so").c_str(), 0644), 0);
    std::ofstream(folder / "Text.so") << "not a module";
    // Giving a file to another owner takes the superuser; otherwise Stranger.so still belongs to
    // the user running the test.
    const bool superuser = geteuid() == 0;
    if (superuser) {
        ASSERT_EQ(chown((folder / "Stranger.so").c_str(), 65534, 65534), 0);
    }

    const CLoader loader(folder);
    const struct {
        const char16_t* identifier;
        const char* entry;
        bool loads;
    } cases[] = {
        {u"Good.Object", "ProbeEntry", true},
        {u"Good", "ProbeEntry", true},
        {u"Good.Object", "NoSuchEntry", false},
        {u"good.Object", "ProbeEntry", false},
        {u"Missing.Object", "ProbeEntry", false},
        {u"GroupWritable.Object", "ProbeEntry", false},
        {u"OthersWritable.Object", "ProbeEntry", false},
        {u"Link.Object", "ProbeEntry", false},
        {u"Folder.Object", "ProbeEntry", false},
        {u"Pipe.Object", "ProbeEntry", false},
        {u"Text.Object", "ProbeEntry", false},
        {u"Stranger.Object", "ProbeEntry", !superuser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fs::path(std::u16string(c.identifier)).string());
        // Counts are compared with this value rather than with zero, so components held elsewhere
        // in the process do not matter.
        const size_t before = Components::LoadedCount();
        {
            const std::unique_ptr<Components::CComponent> component = loader.Load(c.identifier, c.entry);
            ASSERT_EQ(component != nullptr, c.loads);
            if (component) {
                // The call has to happen while component lives, because its destructor closes the
                // module that holds the code.
                EXPECT_EQ(reinterpret_cast<int (*)()>(component->EntryPoint())(), 42);
                EXPECT_EQ(component->Path(), folder / "Good.so");
                EXPECT_EQ(Components::LoadedCount(), before + 1);
            }
        }
        // The inner block has ended, so the component is gone and the count must be back.
        EXPECT_EQ(Components::LoadedCount(), before);
    }
    // Nothing is looked for beyond the loader's folder.
    EXPECT_EQ(CLoader(folder / "Folder.so").Load(u"Good.Object", "ProbeEntry"), nullptr);
}

TEST(ComponentLoader, ProgramLoaderLooksInTheRunningProgramsFolder)
{
    EXPECT_EQ(Components::ProgramLoader().Folder(), fs::read_symlink("/proc/self/exe").parent_path());
}

} // namespace
