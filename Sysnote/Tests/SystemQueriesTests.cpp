#include "Helpers.h"
#include "NumberLocales.h"

#include "SystemQueries.h"
#include "SystemQueriesFake.h"
#include "SystemQueriesImpl.h"
#include "SysnoteMessages.h"

#include "FileSystem.h"
#include "TempFile.h"

#include "MfcCore/Exceptions.h"
#include "RegistryExport.h"
#include "Unicode/Utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace Sysnote;
using NimboObjects::CInternalError;
using NRegistry::CKey;
using NRegistry::ERoot;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::Raised;
using SysnoteTests::S;

namespace {

// A machine made of files: what /proc, /sys and /etc would hold.
class CFixtureQueries : public CSystemQueriesImpl {
public:
    explicit CFixtureQueries(const std::string& root, std::string machine = "i686")
        : CSystemQueriesImpl(root), m_machine(std::move(machine))
    {
    }
    std::string locale = "lt_LT.UTF-8";

protected:
    std::string KernelRelease() const override { return "6.1.0-18-amd64"; }
    std::string Machine() const override { return m_machine; }
    std::string Locale() const override { return locale; }

private:
    std::string m_machine;
};

class CFixture {
public:
    void File(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = m_folder.Path() / path;
        std::filesystem::create_directories(full.parent_path());
        Put(full.string(), text);
    }
    std::string Root() const { return m_folder.Path().string(); }

private:
    CTempFolder m_folder;
};

CKey Key(ERoot root, const std::u16string& path)
{
    CKey key;
    EXPECT_EQ(key.Create(root, path), NRegistry::EStatus::Ok);
    return key;
}

// The queries in use for one test.
class CQueriesInUse {
public:
    explicit CQueriesInUse(const ISystemQueries& queries) { SetQueries(&queries); }
    ~CQueriesInUse() { SetQueries(nullptr); }
};

// The answers of the message box, and what it was asked.
int g_answer = Mfc::IDNO;
std::string g_asked;
unsigned int g_style = 0;
int Answer(std::string_view text, unsigned int style, unsigned int)
{
    g_asked = std::string(text);
    g_style = style;
    return g_answer;
}

const char kCpuInfo[] = "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 8\n"
                        "model name\t: Pentium III (Coppermine)\nstepping\t: 1\n\nprocessor\t: 1\n"
                        "vendor_id\t: Other\n";

} // namespace

TEST(SystemQueries, TheMachineFromItsFiles)
{
    CFixture fixture;
    fixture.File("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    fixture.File("proc/meminfo", "MemTotal:       16318480 kB\nMemFree:         1000 kB\n");
    fixture.File("proc/cpuinfo", kCpuInfo);
    fixture.File("etc/default/locale", "# set by the installer\nLANG=\"de_AT.UTF-8\"\n");
    CFixtureQueries queries(fixture.Root());
    EXPECT_STREQ(queries.OsText().Ptr(), "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 Version: 6.010000");
    EXPECT_EQ(queries.TotalRamMb(), 15937u);
    const CProcessor cpu = queries.Processor();
    EXPECT_STREQ(cpu.vendor.Ptr(), "GenuineIntel");
    EXPECT_STREQ(cpu.identifier.Ptr(), "x86 Family 6 Model 8 Stepping 1");
    EXPECT_EQ((cpu.architecture * 256 + cpu.level) * 65536 + cpu.revision, 395265);
    EXPECT_EQ(queries.UserDefaultLangId(), 1063u);
    EXPECT_EQ(queries.SystemDefaultLangId(), 3079u);

    CFixture bare;
    bare.File("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\nCPU part\t: 0xd08\nModel\t\t: Raspberry Pi 4\n");
    CFixtureQueries arm(bare.Root(), "aarch64");
    EXPECT_STREQ(arm.OsText().Ptr(), "Linux 6.1.0-18-amd64 Version: 6.010000");
    for (const char* name : LocaleTesting::kCommaLocales) {
        LocaleTesting::CProcessLocale user(name);
        EXPECT_STREQ(arm.OsText().Ptr(), "Linux 6.1.0-18-amd64 Version: 6.010000") << "the report's point under " << name;
    }
    EXPECT_EQ(arm.TotalRamMb(), 0u);
    EXPECT_EQ(arm.Processor().architecture, 12);
    EXPECT_STREQ(arm.Processor().identifier.Ptr(), "Raspberry Pi 4");
    EXPECT_STREQ(arm.Processor().vendor.Ptr(), "");
    EXPECT_EQ(arm.SystemDefaultLangId(), 1033u) << "no /etc/default/locale: the C locale";
    EXPECT_EQ(CFixtureQueries(bare.Root(), "x86_64").Processor().architecture, 9);
    EXPECT_EQ(CFixtureQueries(bare.Root(), "armv7l").Processor().architecture, 5);

    // The live machine answers too.
    const CSystemQueriesImpl live;
    EXPECT_FALSE(live.UserName().IsEmpty());
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_STREQ(live.ComputerName().Ptr(), host) << "whole, however long";
    EXPECT_GT(live.TotalRamMb(), 0u);
}

TEST(SystemQueries, TheBiosMaker)
{
    struct {
        const char* vendor; // null: no file
        bool answered;
        bool intel;
    } const cases[] = {
        {"Intel Corporation\n", true, true},
        {"American Megatrends Inc.\n", true, false},
        {"INTEL corp", true, true},
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vendor ? c.vendor : "no file");
        CFixture fixture;
        if (c.vendor)
            fixture.File("sys/class/dmi/id/bios_vendor", c.vendor);
        CFixtureQueries queries(fixture.Root());
        CQueriesInUse use(queries);
        CStringExt maker;
        EXPECT_EQ(QueryWmiProperty("Win32_BIOS", "Manufacturer", maker), c.answered);
        EXPECT_EQ(IsIntelBoard(), c.intel);
        EXPECT_FALSE(QueryWmiProperty("Win32_BIOS", "SerialNumber", maker));
        EXPECT_FALSE(QueryWmiProperty("Win32_Processor", "Manufacturer", maker));
    }
}

TEST(SystemQueries, DrivesOfTheMounts)
{
    CFixture fixture;
    fixture.File("proc/self/mounts",
                 "sysfs /sys sysfs rw 0 0\nproc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n"
                 "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n//server/share /mnt/share cifs rw 0 0\n"
                 "server:/export /mnt/nfs nfs4 rw 0 0\n/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                 "tmpfs /run tmpfs rw 0 0\n/dev/nvme0n1p2 /data ext4 rw 0 0\ncgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n");
    fixture.File("sys/block/sda/removable", "0\n");
    fixture.File("sys/block/sdb/removable", "1\n");
    fixture.File("sys/block/sr0/removable", "1\n");
    fixture.File("sys/block/nvme0n1/removable", "0\n");
    const std::vector<CDrive> drives = CFixtureQueries(fixture.Root()).Drives();
    const std::pair<const char*, EDriveType> expected[] = {
        {"/", dtFixed},           {"/media/usb stick/", dtRemovable}, {"/mnt/share/", dtRemote},
        {"/mnt/nfs/", dtRemote},  {"/media/cdrom/", dtCdRom},         {"/run/", dtRamDisk},
        {"/data/", dtFixed},
    };
    ASSERT_EQ(drives.size(), std::size(expected));
    for (std::size_t i = 0; i < drives.size(); ++i) {
        EXPECT_STREQ(drives[i].root.Ptr(), expected[i].first);
        EXPECT_EQ(drives[i].type, expected[i].second) << expected[i].first;
    }
}

TEST(SystemQueries, LanguageOfALocale)
{
    const std::pair<const char*, unsigned int> cases[] = {
        {"lt_LT.UTF-8", 1063}, {"en_US", 1033}, {"C", 1033},     {"POSIX", 1033}, {"C.UTF-8", 1033},
        {"de_AT.UTF-8", 3079}, {"de_LU", 1031}, {"en_IN", 1033}, {"xx_YY", 0},    {"sr_RS@latin", 3098},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(LangIdOfLocale(locale), id) << locale;
}

TEST(SystemQueries, TheFakeAnswersTheReportsQueries)
{
    CFakeSystemQueries fake;
    fake.biosMaker = "Intel Corporation";
    fake.processor.vendor = "AuthenticAMD";
    CQueriesInUse use(fake);
    EXPECT_STREQ(GetUserNameText().Ptr(), "tester");
    EXPECT_STREQ(GetComputerNameText().Ptr(), "TESTBOX");
    EXPECT_STREQ(GetOsText().Ptr(), "Linux 6.1.0 Version: 6.010000");
    EXPECT_EQ(GetTotalRamMb(), 1024u);
    EXPECT_TRUE(IsIntelBoard());
    CStringExt value;
    ASSERT_TRUE(ReadRegistryValue(ERoot::LocalMachine, "hardware\\DESCRIPTION\\System\\CentralProcessor\\0\\",
                                  "vendoridentifier", value));
    EXPECT_STREQ(value.Ptr(), "AuthenticAMD");
    EXPECT_FALSE(ReadRegistryValue(ERoot::LocalMachine, "hardware\\DESCRIPTION\\System\\CentralProcessor\\0",
                                   "Identifier", value))
        << "an empty identifier is no value";
}

TEST(SystemQueries, RegistryValuesAndWhatTheyName)
{
    CTempFolder folder;
    CKey key = Key(ERoot::LocalMachine, u"SOFTWARE\\Quorvel\\Queries");
    key.WriteString(u"", u"the default");
    key.WriteString(u"Identifier", u"x86 Family 6");
    key.WriteNumber(u"Count", 0x00414243);
    CStringExt value;
    ASSERT_TRUE(ReadRegistryValue(ERoot::LocalMachine, "SOFTWARE\\Quorvel\\Queries", "", value));
    EXPECT_STREQ(value.Ptr(), "the default");
    ASSERT_TRUE(ReadRegistryValue(ERoot::LocalMachine, "SOFTWARE\\Quorvel\\Queries", "identifier", value));
    EXPECT_STREQ(value.Ptr(), "x86 Family 6");
    ASSERT_TRUE(ReadRegistryValue(ERoot::LocalMachine, "SOFTWARE\\Quorvel\\Queries", "Count", value));
    EXPECT_STREQ(value.Ptr(), "CBA") << "a number's bytes up to the first zero";
    EXPECT_FALSE(ReadRegistryValue(ERoot::LocalMachine, "SOFTWARE\\Quorvel\\Queries", "Missing", value));
    EXPECT_FALSE(ReadRegistryValue(ERoot::LocalMachine, "SOFTWARE\\Quorvel\\None", "", value));

    // App Paths: the folder of a file that exists, nothing for one deleted.
    const std::string tool = folder / "tool.exe";
    Put(tool, "MZ");
    Key(ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe")
        .WriteString(u"", Unicode::Utf8ToUtf16(tool));
    CStringExt where;
    ASSERT_TRUE(FindAppPath("tool.exe", where));
    EXPECT_STREQ(where.Ptr(), (folder.Path().string() + "/").c_str());
    unlink(tool.c_str());
    EXPECT_FALSE(FindAppPath("tool.exe", where));
    EXPECT_FALSE(FindAppPath("none.exe", where));

    EXPECT_STREQ(GetProgramFilesDir().Ptr(), "");
    Key(ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion")
        .WriteString(u"ProgramFilesDir", u"/opt/programs");
    EXPECT_STREQ(GetProgramFilesDir().Ptr(), "/opt/programs/");
}

TEST(SystemQueries, TheWordProcessor)
{
    EXPECT_EQ(GetWordVersion(), 0) << "no CurVer";
    const std::pair<const char16_t*, int> versions[] = {
        {u"Word.Application.11", 11}, {u"word.application.9", 9}, {u"Word.Application.", 0}, {u"Word.Application.x", 0},
        {u"Excel.Application.11", 0},
    };
    CKey current = Key(ERoot::ClassesRoot, u"Word.Application\\CurVer");
    for (const auto& [text, version] : versions) {
        current.WriteString(u"", text);
        EXPECT_EQ(GetWordVersion(), version) << Unicode::Utf16ToUtf8Lenient(text);
    }

    CTempFolder folder;
    const std::string word = folder / "WINWORD.EXE";
    Put(word, "MZ");
    Key(ERoot::ClassesRoot, u"Word.Application\\CLSID").WriteString(u"", u"{000209FF-0000-0000-C000-000000000046}");
    CKey server = Key(ERoot::ClassesRoot, u"CLSID\\{000209FF-0000-0000-C000-000000000046}\\LocalServer32");
    const std::pair<std::string, std::string> commands[] = {
        {word + " /automation", word},
        {word, word},
        {folder / "Microsoft Office/WINWORD.EXE /automation", ""}, // a long name without quotes is cut at its blank
        {folder / "missing.exe", ""},
        {folder / "WINWORD.COM", ""},
    };
    for (const auto& [command, executable] : commands) {
        server.WriteString(u"", Unicode::Utf8ToUtf16(command));
        EXPECT_STREQ(GetWordExecutable().Ptr(), executable.c_str()) << command;
    }
}

TEST(SystemQueries, FoldersAndVolumes)
{
    CTempFolder folder;
    EXPECT_TRUE(IsFolderWritable(S(folder.Path().string())));
    EXPECT_FALSE(IsFolderWritable(S(folder / "missing")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "the probe is removed";

    EXPECT_TRUE(Raised<CInternalError>([] { GetVolumeLabelSerial(S("")); }));
    EXPECT_FALSE(GetVolumeLabelSerial(S("\\\\server\\share")).valid);
    const CVolumeDescription volume = GetVolumeLabelSerial(S(folder.Path().string()));
    EXPECT_TRUE(volume.valid);
    EXPECT_LE(volume.label.GetLength(), 31);

    const std::string scanner(GetDedaVozizovFolder("7.00").Ptr());
    EXPECT_EQ(scanner, std::string(GetSpecialFolder(24).Ptr()) + "/Quorvel/DedaVozizov/7.00");

    CStringExt path = "/opt/x";
    AddBackslash(path);
    EXPECT_STREQ(path.Ptr(), "/opt/x/");
    AddBackslash(path);
    EXPECT_STREQ(path.Ptr(), "/opt/x/");
    CStringExt empty;
    AddBackslash(empty);
    EXPECT_STREQ(empty.Ptr(), "");
    EXPECT_EQ(GetOemCodePage(), GetAnsiCodePage());
}

TEST(SystemQueries, CommandLinesSplitAsTheWindowSystemSplitsThem)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"\"/bin/reg edit\" /e \"/tmp/a b.reg\" \"HKEY_CURRENT_USER\\Software\"",
         {"/bin/reg edit", "/e", "/tmp/a b.reg", "HKEY_CURRENT_USER\\Software"}},
        {"a\\\\\\\"b c\\\\\"d e\"", {"a\\\"b", "c\\d e"}},
        {"  x\t\ty  ", {"x", "y"}},
        {"\"\" \"say \"\"hi\"\"\"", {"", "say \"hi\""}},
        {"a;rm -rf $HOME", {"a;rm", "-rf", "$HOME"}},
    };
    for (const auto& [line, arguments] : cases)
        EXPECT_EQ(SplitCommandLine(line), arguments) << line;

    EXPECT_TRUE(RunProcess("/bin/true", "", true));
    EXPECT_FALSE(RunProcess("/bin/false", "", true));
    EXPECT_FALSE(RunProcess("/bin/sh", "-c \"exit 3\"", true));
    EXPECT_FALSE(RunProcess("/nonexistent/program", "", true));
    CTempFolder folder;
    EXPECT_TRUE(RunProcess("/bin/sh", "-c \"touch '" + S(folder / "ran") + "'\"", true));
    EXPECT_EQ(access((folder / "ran").c_str(), F_OK), 0);
    EXPECT_TRUE(RunProcess("/bin/true", "", false));
}

TEST(SystemQueries, ExportingABranch)
{
    SetRegistryEditorPath(S(PROGRAM_DIR "/regedit"));
    CKey key = Key(ERoot::CurrentUser, u"Software\\Quorvel\\Export");
    key.WriteString(u"", u"default \"quoted\" \\ back");
    key.WriteString(u"ServerPassword", u"hunter2");
    key.WriteString(u"Connection", u"Provider=SQLOLEDB;User ID=sa;Pwd=s3cret;Data Source=db");
    key.WriteNumber(u"Count", 7);
    key.WriteBinary(u"Blob", std::vector<std::uint8_t>{1, 0xAB});
    Key(ERoot::CurrentUser, u"Software\\Quorvel\\Export\\Sub").WriteString(u"Name", u"Ąžuolas");

    CStringExt file = "export.reg";
    ASSERT_TRUE(ExportRegistryKey("HKEY_CURRENT_USER\\Software\\Quorvel\\Export", file));
    EXPECT_NE(file.View().find("/export.reg"), std::string_view::npos);
    const std::string bytes = Contents(std::string(file.Ptr()));
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    const std::string utf8 = Unicode::Utf16ToUtf8Lenient(text);
    // Value by value, in the order the registry lists them.
    EXPECT_EQ(utf8, "Windows Registry Editor Version 5.00\r\n"
                    "\r\n[HKEY_CURRENT_USER\\Software\\Quorvel\\Export]\r\n"
                    "@=\"default \\\"quoted\\\" \\\\ back\"\r\n"
                    "\"Blob\"=hex:01,ab\r\n"
                    "\"Connection\"=\"Provider=SQLOLEDB;User ID=sa;Pwd=<removed>;Data Source=db\"\r\n"
                    "\"Count\"=dword:00000007\r\n"
                    "\"ServerPassword\"=\"<removed>\"\r\n"
                    "\r\n[HKEY_CURRENT_USER\\Software\\Quorvel\\Export\\Sub]\r\n"
                    "\"Name\"=\"Ąžuolas\"\r\n"
                    "\r\n");
    unlink(file.Ptr());

    CStringExt missing = "missing.reg";
    EXPECT_FALSE(ExportRegistryKey("HKEY_CURRENT_USER\\Software\\Quorvel\\None", missing));
    SetRegistryEditorPath("");
}

TEST(SystemQueries, AnOpenEditorAnsweredNoStopsTheExport)
{
    SetRegistryEditorPath(S(PROGRAM_DIR "/regedit"));
    Key(ERoot::CurrentUser, u"Software\\Quorvel\\Held").WriteString(u"Name", u"value");
    NRegistry::CEditorLock running;
    ASSERT_TRUE(running.TryHold());
    Mfc::SetReportHook(Answer);
    g_answer = Mfc::IDNO;
    CStringExt file = "held.reg";
    EXPECT_FALSE(ExportRegistryKey("HKEY_CURRENT_USER\\Software\\Quorvel\\Held", file));
    Mfc::SetReportHook(nullptr);
    const CStringExt editor(PROGRAM_DIR "/regedit");
    EXPECT_EQ(g_asked, CStringExt(MSG_APPS_ARE_RUNNING.SubstParam(editor.UnicodeStrLenient()).Ptr()).View());
    EXPECT_EQ(g_style & 0xFFF, 0x114u);
    EXPECT_EQ(Contents(std::string(file.Ptr())), "") << "only the moved temporary file, empty";
    unlink(file.Ptr());
    SetRegistryEditorPath("");
}
