#include "Helpers.h"

#include "ArchiveReader.h"
#include "Collector.h"
#include "CompressedFile.h"
#include "Delivery.h"
#include "RegClean.h"
#include "Startup.h"
#include "ReportBuilder.h"
#include "ReportState.h"
#include "SysnoteMessages.h"
#include "SystemQueries.h"
#include "SystemQueriesFake.h"

#include "RegistryExport.h"

#include "FileSystem.h"
#include "Library.h"
#include "ResourceModules.h"

#include "MfcCore/Exceptions.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

using namespace Sysnote;
using SysnoteTests::CTempFolder;
using SysnoteTests::Contents;
using SysnoteTests::Put;
using SysnoteTests::S;
namespace fs = std::filesystem;
namespace FileSystem = NimboObjects::FileSystem;

namespace {

std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void SetTime(const std::string& path, std::time_t time)
{
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool FixedVolume(const char*, FileSystem::CVolumeNumbers& numbers)
{
    numbers.bytesFreeToCaller = 5ull << 30;
    numbers.fileSystemId = 0x1A2B3C4D;
    numbers.maxComponentLength = 255;
    return true;
}

// A machine for the report: its own temporary, Windows and cache folders,
// a PATH of its own, fixed volume numbers and fake system facts.
class CReportMachine {
public:
    CReportMachine()
    {
        for (const char* name : {"TMPDIR", "PAPERLY_WINDOWS_DIR", "PATH", "XDG_CACHE_HOME"})
            m_saved.emplace_back(name, Env(name));
        for (const char* folder : {"tmp", "win/System32", "bin", "tool", "product/Support"})
            fs::create_directories(root.Path() / folder);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        setenv("PAPERLY_WINDOWS_DIR", (root / "win").c_str(), 1);
        setenv("PATH", (root / "bin").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        FileSystem::SetVolumeQuery(FixedVolume);
        queries.processor = {0, 6, 0x0801, "GenuineIntel", "x86 Family 6 Model 8 Stepping 1"};
        queries.biosMaker = "Intel Corporation";
        SetQueries(&queries);
        ForgetMailAvailability();
    }
    ~CReportMachine()
    {
        SetQueries(nullptr);
        SetVersionReader({});
        FileSystem::SetVolumeQuery(nullptr);
        ForgetMailAvailability();
        for (const auto& [name, value] : m_saved)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    }
    std::string Path(const std::string& relative) const { return root / relative; }
    // A program of the test's on PATH: a shell script.
    void Tool(const std::string& name, const std::string& script) const
    {
        Put(root / ("bin/" + name), "#!/bin/sh\n" + script);
        chmod((root / ("bin/" + name)).c_str(), 0755);
    }

    CTempFolder root;
    CFakeSystemQueries queries;

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

std::string ListingLine(const std::string& path, const std::string& name)
{
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    std::string shown = name.size() < 8 ? name + "\t" : name;
    for (char& c : shown)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::tm local{};
    localtime_r(&status.st_mtime, &local);
    char date[32];
    std::snprintf(date, sizeof date, "%.2d.%.2d.%.2d %.2d:%.2d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100,
                  local.tm_hour, local.tm_min);
    return shown + "\t" + date + "\t" + std::to_string(static_cast<std::uint32_t>(status.st_size)) + "\r\n";
}

} // namespace

// The report of a fixed machine, byte for byte.
TEST(Report, BuildReportWritesTheWholeReportOfTheMachine)
{
    CReportMachine machine;
    const std::time_t march2005 = LocalTime(2005, 3, 5, 12, 18);
    // Two CD-ROM drives, only the first with installation files, and a
    // removable start-up disk.
    for (const char* folder : {"cd1", "cd2", "usb", "here"})
        fs::create_directories(machine.root.Path() / folder);
    Put(machine.Path("cd1/SETUP.INI"), "[Startup]\n");
    Put(machine.Path("cd1/Install.exe"), "MZ");
    Put(machine.Path("cd2/readme.txt"), "x");
    Put(machine.Path("usb/setup.ini"), "[Startup]\n");
    Put(machine.Path("usb/install.exe"), "MZ");
    Put(machine.Path("here/a.txt"), "0123456789");
    Put(machine.Path("here/late.txt"), "2040");
    SetTime(machine.Path("here/a.txt"), march2005);
    SetTime(machine.Path("here/late.txt"), LocalTime(2040, 6, 1, 8, 0));
    for (const char* path : {"usb/setup.ini", "usb/install.exe", "usb", "here"})
        SetTime(machine.Path(path), march2005);
    machine.queries.drives = {{"/", dtFixed},
                              {S(machine.Path("cd1/")), dtCdRom},
                              {S(machine.Path("cd2/")), dtCdRom},
                              {S(machine.Path("usb/")), dtRemovable}};
    SetVersionReader([](const CStringExt& path, NimboObjects::VS_FIXEDFILEINFO& info) {
        if (FileSystem::GetNameExt(path) != "Regsvr32.exe")
            return false;
        info.dwFileVersionMS = (5u << 16) | 1u;
        info.dwFileVersionLS = 2600u << 16;
        return true;
    });

    CReportState state;
    state.checkStartupDisk = true;
    const CStringExt previous = FileSystem::GetCurrentDir();
    FileSystem::SetCurrentDir(S(machine.Path("here")));
    BuildReport(state);
    FileSystem::SetCurrentDir(previous);

    const std::string win = machine.Path("win/");
    const std::string usb = machine.Path("usb/");
    char serial[16];
    std::snprintf(serial, sizeof serial, "%X", static_cast<unsigned>(GetSystemVolumeSerial()));
    const CVolumeDescription volume = GetVolumeLabelSerial(S(usb));
    ASSERT_TRUE(volume.valid);
    const std::string expected =
        "Quorvel System Information (3.00.02) Report.\r\n"
        "====================================\r\n"
        "UserName=tester\r\nComputerName=TESTBOX\r\nOS=Linux 6.1.0 Version: 6.010000\r\n"
        "WinDir=" + win + " (5120 Mb)\r\n"
        "... Installer NA\r\n"
        "TmpDir=" + machine.Path("tmp/") + " (5120 Mb) Full Control\r\n"
        "UserDefaultLangID=1033\r\nSystemDefaultLangID=1033\r\nACP=65001 OEMCP=65001\r\n"
        "MS Word Version=0  <" + serial + ">\r\n"
        "\r\nDll Versions:\r\n"
        "Riched20.dll \t[[Unknown]]\r\nComctl32.dll \t[[Unknown]]\r\nShell32.dll \t[[Unknown]]\r\n"
        "Shdocvw.dll \t[[Unknown]]\r\nRegsvr32.exe \t[5.1.2600.0]\r\r\n"
        "Twain_32.dll \t[[Unknown]]\r\nTwain.dll \t\t[[Unknown]]\r\nTwunk_32.exe \t[[Unknown]]\r\n"
        "Twunk_16.exe \t[[Unknown]]\r\nMsiexec.exe \t[<System>[Unknown]]\r\n"
        " \t[[Unknown]]\r\r\n"
        "\r\nHardware:\r\n"
        "CPU Vendor=GenuineIntel\r\nIntel mother board\r\nCPU Identifier=x86 Family 6 Model 8 Stepping 1\r\n"
        "CPU=395265\r\nRAM=1024 Mb\r\n"
        "\r\nDisks:\r\n"
        "/ Fixed\r\n" +
        machine.Path("cd1/") + " CD-ROM*\r\n" + machine.Path("cd2/") + " CD-ROM\r\n" + usb + " Removable*\r\n"
        "\r\nLogs:\r\n"
        "\r\n<> Files:\r\n" +
        ListingLine(machine.Path("here/."), ".") + ListingLine(machine.Path("here/.."), "..") +
        "A.TXT\t\t05.03.05 12:18\t10\r\n"
        "LATE.TXT\t ??.??.??\t4\r\n"
        "\r\nStartup disk: " + usb + "\r\n"
        "Label: " + std::string(volume.label.View()) + " Serial Number: 1a2b3c4d\r\n"
        "\r\n<" + usb + "> Files:\r\n" +
        ListingLine(machine.Path("usb/."), ".") + ListingLine(machine.Path("usb/.."), "..") +
        "INSTALL.EXE\t05.03.05 12:18\t2\r\n"
        "SETUP.INI\t05.03.05 12:18\t10\r\n";
    EXPECT_EQ(Contents(std::string(state.reportPath.View())), expected);
    EXPECT_EQ(state.installDisk, S(machine.Path("cd1/")));
    EXPECT_EQ(state.startupDisk, S(usb));
    ASSERT_EQ(state.collected.size(), 1u);
    EXPECT_EQ(state.collected[0]->GetFoundPath(), state.reportPath);
}

TEST(Report, IsInstallDiskAndListableTimes)
{
    CTempFolder folder;
    EXPECT_FALSE(IsInstallDisk(S(folder / "")));
    Put(folder / "Setup.INI", "");
    EXPECT_FALSE(IsInstallDisk(S(folder / "")));
    Put(folder / "INSTALL.exe", "");
    EXPECT_TRUE(IsInstallDisk(S(folder / "")));
    EXPECT_FALSE(IsInstallDisk(S("A")));
    EXPECT_TRUE(IsListableFileTime(LocalTime(1901, 6, 1, 0, 0)));
    EXPECT_TRUE(IsListableFileTime(LocalTime(2037, 12, 31, 23, 0)));
    EXPECT_FALSE(IsListableFileTime(LocalTime(2040, 1, 1, 0, 0)));
    EXPECT_FALSE(IsListableFileTime(LocalTime(1900, 6, 1, 0, 0)));
}

TEST(Report, TheHardwareListsFollowRamWhenTheToolsAreThere)
{
    CReportMachine machine;
    machine.Tool("lspci", "echo '00:00.0 Host bridge: Example'\n");
    machine.Tool("lsusb", "echo 'Bus 001 Device 001: Example hub'\n");
    CReportState state;
    BuildReport(state);
    const std::string report = Contents(std::string(state.reportPath.View()));
    EXPECT_NE(report.find("RAM=1024 Mb\r\nPCI:\r\n00:00.0 Host bridge: Example\r\nUSB:\r\nBus 001 Device 001: Example "
                          "hub\r\n\r\nDisks:"),
              std::string::npos)
        << report;
}

// ---- settings

TEST(Report, SettingsComeFromTheToolsFileWithTheCountrysAddress)
{
    CReportMachine machine;
    const std::string tool = machine.Path("product/Support");
    struct {
        const char* winIni;
        const char* inf;
        const char* locale;
        int country;
        const char* address;
    } const cases[] = {
        {"", "", "C", 7, kDefaultMailAddress},
        {"", "", "lt_LT.UTF-8", 370, kDefaultMailAddress},
        {"", "[E-Mail]\ncurAddress=SMTP:x@example.org\n", "de_DE.UTF-8", 49, "SMTP:x@example.org"},
        {"[intl]\niCountry=49\n", "[E-Mail]\ncurAddress=X\n49=SMTP:y@example.org\n", "C", 49, "SMTP:y@example.org"},
        {"[intl]\niCountry=49\n", "[E-Mail]\ncurAddress=SMTP:x@example.org\n", "C", 49, "SMTP:x@example.org"},
    };
    const std::string lang = Env("LANG"), all = Env("LC_ALL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Put(machine.Path("win/win.ini"), c.winIni);
        Put(tool + "/sysnote.inf", c.inf);
        setenv("LC_ALL", c.locale, 1);
        CReportState state;
        state.ReadSettings(S(tool));
        EXPECT_EQ(state.countryCode, c.country);
        EXPECT_EQ(state.mailAddress, S(c.address));
        EXPECT_EQ(state.programFolder, S(machine.Path("product/")));
        EXPECT_EQ(state.logName, S("MARLSETUP.LOG"));
        EXPECT_EQ(state.settingsRegistryPath, S("Software\\Quorvel\\SETUP"));
        EXPECT_FALSE(state.checkStartupDisk);
    }
    all.empty() ? unsetenv("LC_ALL") : setenv("LC_ALL", all.c_str(), 1);
}

TEST(Report, TheProgramFolderIsTheToolsOwnBesideTheMainProgramElseItsParent)
{
    CReportMachine machine;
    EXPECT_EQ(GetParentProgramFolder(S(machine.Path("product/Support/"))), S(machine.Path("product/")));
    Put(machine.Path("product/Support/Paperly"), "");
    EXPECT_EQ(GetParentProgramFolder(S(machine.Path("product/Support"))), S(machine.Path("product/Support/")));
    EXPECT_EQ(GetParentProgramFolder(S("nowhere")), S(""));

    Put(machine.Path("tool/sysnote.inf"), "[Common]\nAppName=Missing.exe\nCheckStartUpDisk=1\nLogName=*.log\n");
    CReportState state;
    state.ReadSettings(S(machine.Path("tool")));
    EXPECT_EQ(state.programFolder, S("")) << "no App Paths entry";
    EXPECT_TRUE(state.checkStartupDisk);
    EXPECT_EQ(state.logName, S("*.log"));
}

// ---- collecting and packing

namespace {

// The members of an archive, each expanded; empty text for one whose CRC fails.
std::map<std::string, std::string> Members(const std::string& archive, const std::string& scratch)
{
    std::string error;
    std::map<std::string, std::string> members;
    for (const auto& m : SysnoteTests::ReadArchive(Contents(archive), error)) {
        Put(scratch + "/member", m.data);
        const int code = DecompressFile(S(scratch + "/member"), S(scratch + "/plain"));
        members[m.directoryName] = code == czDone ? Contents(scratch + "/plain") : "CRC " + std::to_string(code);
    }
    EXPECT_EQ(error, "");
    return members;
}

class CEditorInUse {
public:
    CEditorInUse() { SetRegistryEditorPath(S(PROGRAM_DIR "/regedit")); }
    ~CEditorInUse() { SetRegistryEditorPath(""); }
};

} // namespace

TEST(Report, GetPackedNameReplacesTheExtensionsLastLetter)
{
    CReportState state;
    const struct {
        const char* path;
        const char* packed;
    } cases[] = {{"/x/SYSNOTE.LOG", "SYSNOTE.LO_"}, {"/x/README", "README._"}, {"/x/a.b", "a._"},
                 {"/x/a,b.l,og", "a_b.l_o_"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPackedName(state, S(c.path)), state.PrivateFolder() + c.packed) << c.path;
    EXPECT_EQ(GetDefaultArchivePath(state), state.PrivateFolder() + "SYSNOTE.~S~");
}

TEST(Report, CollectAndPackTakesOnlyTheUsersOwnFilesWithoutSecrets)
{
    CReportMachine machine;
    CEditorInUse editor;
    const std::string tmp = machine.Path("tmp"), product = machine.Path("product");
    Put(tmp + "/MARLSETUP.LOG", "setup in tmp\n");
    Put(product + "/MARLSETUP.LOG", "setup in product\n");
    Put(product + "/NIMBO.INI", "[Server]\nPassword=hunter2\nHost=db\n");
    Put(product + "/BASIC.QTM", std::string("bin\0ary Password=kept", 21));
    fs::create_directories(product + "/GALLOP.LOG"); // found, but no file to read
    Put(machine.Path("id_key"), "PRIVATE KEY");
    fs::create_symlink(machine.Path("id_key"), tmp + "/QuorvelMsiLog.txt");
    const bool root = geteuid() == 0;
    if (root) {
        Put(tmp + "/TempVardelLog.txt", "another user's");
        ASSERT_EQ(chown((tmp + "/TempVardelLog.txt").c_str(), 12345, 12345), 0);
    }
    for (const char16_t* key : {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", u"SOFTWARE\\Quorvel",
                                u"SOFTWARE\\Classes\\Installer", u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer",
                                u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"}) {
        NRegistry::CKey made;
        ASSERT_EQ(made.Create(NRegistry::ERoot::LocalMachine, key), NRegistry::EStatus::Ok);
    }
    NRegistry::CKey user;
    ASSERT_EQ(user.Create(NRegistry::ERoot::CurrentUser, u"SOFTWARE\\Quorvel"), NRegistry::EStatus::Ok);
    std::vector<int> progress;
    CReportState state;
    state.programFolder = S(product + "/");
    state.progress = [&](int position) { progress.push_back(position); };
    const CStringExt archive = CollectAndPack(state);

    const auto members = Members(std::string(archive.View()), machine.Path(""));
    EXPECT_EQ(members.at("MARLSETUP.LO_"), "setup in tmp\n");
    EXPECT_EQ(members.at("MARLSETUP.L0_"), "setup in product\n");
    EXPECT_EQ(members.at("NIMBO.IN_"), "[Server]\nPassword=<removed>\nHost=db\n");
    EXPECT_EQ(members.at("BASIC.QT_"), std::string("bin\0ary Password=kept", 21)) << "binary files are packed as they are";
    EXPECT_NE(members.at("SYSNOTE.LO_").find("Quorvel System Information (3.00.02) Report."), std::string::npos);
    EXPECT_EQ(members.count("GALLOP.LO_"), 0u);
    EXPECT_EQ(members.count("QuorvelMsiLog.tx_"), 0u) << "a link in the temporary folder";
    EXPECT_EQ(members.count("TempVardelLog.tx_"), 0u) << "another user's file";
    EXPECT_EQ(members.count("LM_SMWC_Run._"), 1u) << "the registry exports, the last with its trailing separator";
    for (const auto& [name, text] : members)
        EXPECT_NE(text.substr(0, 4), "CRC ") << name;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 98);
    EXPECT_TRUE(state.collected.empty());
    EXPECT_GT(state.packed.GetSize(), 0);
    RemovePackedFiles(state);
    EXPECT_EQ(state.packed.GetSize(), 0);
    EXPECT_EQ(progress.back(), kHideProgress);
    EXPECT_FALSE(FileSystem::AccessFile(state.PrivateFolder() + "MARLSETUP.LO_", FileSystem::kExists));
}

TEST(Report, APressAfterAFailedOnePacks)
{
    CReportMachine machine;
    CEditorInUse editor;
    CReportState state;
    // An archive that cannot be written.
    const std::string blocked = std::string(GetDefaultArchivePath(state).View());
    fs::create_directories(blocked + "/inside");
    auto first = SysnoteTests::Raised<Mfc::CException>([&] { CollectAndPack(state); });
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(state.packed.GetSize(), 0);
    EXPECT_TRUE(state.collected.empty());
    fs::remove_all(blocked);
    const CStringExt archive = CollectAndPack(state);
    EXPECT_EQ(Members(std::string(archive.View()), machine.Path("")).count("SYSNOTE.LO_"), 1u);
    RemovePackedFiles(state);
}

// ---- saving and mailing

namespace {

std::string g_shown;
int Shown(std::string_view text, unsigned int, unsigned int)
{
    g_shown = text;
    return Mfc::IDOK;
}

class CShownInUse {
public:
    CShownInUse()
    {
        g_shown.clear();
        Mfc::SetReportHook(Shown);
    }
    ~CShownInUse() { Mfc::SetReportHook(nullptr); }
};

std::string Text(const NimboObjects::CMessage& message)
{
    return std::string(CStringExt(message.UnicodeStr().Ptr()).View());
}

std::string KeptText(const std::string& path)
{
    return std::string(CStringExt(MSG_ARCHIVE_KEPT.SubstParam(S(path).UnicodeStrLenient()).Ptr()).View());
}

} // namespace

TEST(Report, MailHandsTheKeptArchiveToXdgEmail)
{
    CReportMachine machine;
    CShownInUse shown;
    const std::string argv = machine.Path("argv");
    machine.Tool("xdg-email", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argv + "'\nexit ${MAIL_EXIT:-0}\n");
    EXPECT_TRUE(IsMailAvailable());
    const std::string kept = machine.Path("cache/Quorvel/Sysnote/SYSNOTE.~S~");
    struct {
        const char* address;
        const char* exitCode;
        EMailResult result;
        bool ran;
    } const cases[] = {
        {"SMTP:support@quorvel.example", "0", EMailResult::Sent, true},
        {"help@example.org", "4", EMailResult::Failed, true},
        {"SMTP:-x@y", "0", EMailResult::Failed, false},
        {"SMTP:a b@example.org", "0", EMailResult::Failed, false},
        {"SMTP:nobody", "0", EMailResult::Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        g_shown.clear();
        fs::remove(argv);
        setenv("MAIL_EXIT", c.exitCode, 1);
        CReportState state;
        state.mailAddress = S(c.address);
        const CStringExt archive = GetDefaultArchivePath(state);
        Put(std::string(archive.View()), "archive");
        EXPECT_EQ(SendReportMail(state, archive), c.result);
        EXPECT_EQ(Contents(kept), "archive") << "kept for the composer, or after a failure";
        EXPECT_FALSE(fs::exists(std::string(archive.View())));
        if (c.ran) {
            std::string address(c.address);
            if (address.rfind("SMTP:", 0) == 0)
                address = address.substr(5);
            EXPECT_EQ(Contents(argv), "--utf8\n--subject\n" + Text(MSG_SUBJ_MAIL) + "\n--body\n" + Text(MSG_BODY_MAIL) +
                                          "\n--attach\n" + kept + "\n" + address + "\n");
        } else {
            EXPECT_FALSE(fs::exists(argv)) << "refused before anything ran";
        }
        if (c.result == EMailResult::Sent) {
            EXPECT_EQ(g_shown, "");
        } else {
            EXPECT_EQ(g_shown.rfind("Send Mail failed to send message.", 0), 0u) << g_shown;
            EXPECT_NE(g_shown.find(KeptText(kept)), std::string::npos) << "the message says where the archive is";
        }
    }
    unsetenv("MAIL_EXIT");
}

TEST(Report, WithoutXdgEmailThereIsNoMail)
{
    CReportMachine machine;
    CShownInUse shown;
    EXPECT_FALSE(IsMailAvailable());
    CReportState state;
    state.mailAddress = kDefaultMailAddress;
    const CStringExt archive = GetDefaultArchivePath(state);
    Put(std::string(archive.View()), "archive");
    EXPECT_EQ(SendReportMail(state, archive), EMailResult::NoMailSystem);
    EXPECT_EQ(g_shown.rfind("Unable to load mail system support.", 0), 0u) << g_shown;
    EXPECT_EQ(Contents(machine.Path("cache/Quorvel/Sysnote/SYSNOTE.~S~")), "archive");
}

TEST(Report, SaveMovesTheArchiveAndProposesThePathNextTime)
{
    CReportMachine machine;
    CShownInUse shown;
    CReportState state;
    const CStringExt archive = GetDefaultArchivePath(state);
    Put(std::string(archive.View()), "first");
    EXPECT_TRUE(SaveReportAs(archive, S(machine.Path("saved.~S~"))));
    EXPECT_EQ(Contents(machine.Path("saved.~S~")), "first");
    EXPECT_EQ(ProposedSavePath(), S(machine.Path("saved.~S~")));
    Put(std::string(archive.View()), "cancelled");
    EXPECT_TRUE(SaveReportAs(archive, S("")));
    EXPECT_FALSE(fs::exists(std::string(archive.View())));
    EXPECT_EQ(ProposedSavePath(), S(machine.Path("saved.~S~")));
    Put(std::string(archive.View()), "unmovable");
    EXPECT_FALSE(SaveReportAs(archive, S(machine.Path("no folder/x.~S~"))));
    EXPECT_EQ(Contents(machine.Path("cache/Quorvel/Sysnote/SYSNOTE.~S~")), "unmovable");
    EXPECT_NE(g_shown.find(KeptText(machine.Path("cache/Quorvel/Sysnote/SYSNOTE.~S~"))), std::string::npos) << g_shown;
}

// ---- registration clean-up

namespace {

using NRegistry::CKey;
using NRegistry::ERoot;

void MakeKey(ERoot root, const std::u16string& path)
{
    CKey key;
    ASSERT_EQ(key.Create(root, path), NRegistry::EStatus::Ok);
}

bool KeyExists(ERoot root, const std::u16string& path)
{
    CKey key;
    return key.Open(root, path, NRegistry::EAccess::Read) == NRegistry::EStatus::Ok;
}

class CFixedClock {
public:
    CFixedClock()
    {
        const std::time_t at = LocalTime(2026, 12, 17, 9, 5) + 7;
        SetCleanUpClock([at] { return at; });
    }
    ~CFixedClock() { SetCleanUpClock({}); }
};

constexpr const char* kHead = "=====================================================================\r\n"
                              "Quorvel System Information Report Date:12/17/26 Time:09:05:07.\r\n"
                              "=====================================================================\r\n";
constexpr const char* kFoot = "=====================================================================\r\n"
                              "End work                       Date:12/17/26 Time:09:05:07.\r\n"
                              "=====================================================================\r\n";

} // namespace

TEST(Report, PackProductCodeNeedsTheWholeCode)
{
    const struct {
        const char* code;
        const char* packed;
    } cases[] = {
        {"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}", "0A1E62B75D14E8A43B9C"},
        {"{7b26e1a0-41d5-4a8e-b3c9-5e1f0a6d2c47}", "0a1e62b75d14e8a43b9c"},
        {"{A-B-C-D}", ""},
        {"{7B26E1A0-41D5-4A8E-B3C9}", ""},
        {"{7B26E1A0--4A8E-B3C9-5E1F0A6D2C47}", ""},
        {"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C4G}", ""},
        {"7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackProductCode(S(c.code)), S(c.packed)) << c.code;
}

TEST(Report, CleanUpRemovesEveryMatchingKeyAndTheCachedFiles)
{
    for (const char* code : {"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}", "{7b26e1a0-41d5-4a8e-b3c9-5e1f0a6d2c47}"}) {
        SCOPED_TRACE(code);
        CReportMachine machine;
        CFixedClock clock;
        const std::u16string products = u"SOFTWARE\\Classes\\Installer\\Products\\";
        MakeKey(ERoot::LocalMachine, products + u"0A1E62B75D14E8A43B9CE5F1A0D6C274\\SourceList");
        MakeKey(ERoot::LocalMachine, products + u"0A1E62B75D14E8A43B9C000000000000");
        MakeKey(ERoot::LocalMachine, products + u"FFFF62B75D14E8A43B9C000000000000");
        MakeKey(ERoot::LocalMachine, u"SOFTWARE\\Classes\\Installer\\Components\\0A1E62B75D14E8A43B9C000000000001");
        MakeKey(ERoot::LocalMachine,
                u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}");
        const std::string cache = machine.Path("win/Installer/") + code;
        fs::create_directories(cache);
        Put(cache + "/product.msi", "msi");
        chmod((cache + "/product.msi").c_str(), 0444);

        CleanInstallerRegistration(S(code));

        EXPECT_FALSE(KeyExists(ERoot::LocalMachine, products + u"0A1E62B75D14E8A43B9CE5F1A0D6C274"));
        EXPECT_FALSE(KeyExists(ERoot::LocalMachine, products + u"0A1E62B75D14E8A43B9C000000000000"));
        EXPECT_TRUE(KeyExists(ERoot::LocalMachine, products + u"FFFF62B75D14E8A43B9C000000000000"));
        EXPECT_TRUE(KeyExists(ERoot::LocalMachine,
                              u"SOFTWARE\\Classes\\Installer\\Components\\0A1E62B75D14E8A43B9C000000000001"));
        EXPECT_FALSE(KeyExists(ERoot::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                                    u"{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}"));
        EXPECT_FALSE(fs::exists(cache));
        const std::string log = Contents(machine.Path("tmp/Quorvel Sysnote RegClean.log"));
        EXPECT_NE(log.find("Delete key [SourceList] in registry [SOFTWARE\\Classes\\Installer\\Products\\"
                           "0A1E62B75D14E8A43B9CE5F1A0D6C274\\]\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Search files and remove directory: " + cache + "\r\nremove file: " + cache +
                           "/product.msi\r\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.substr(0, std::strlen(kHead)), kHead);
        EXPECT_EQ(log.substr(log.size() - std::strlen(kFoot)), kFoot);
        // Remove the test's keys for the next code.
        CKey installer;
        ASSERT_EQ(installer.Open(ERoot::LocalMachine, u"SOFTWARE", NRegistry::EAccess::ReadWrite),
                  NRegistry::EStatus::Ok);
        installer.DeleteTree(u"Classes");
    }
}

TEST(Report, AnIllegalCodeIsReportedAndLoggedAndTheLogFollowsNoLink)
{
    CReportMachine machine;
    CFixedClock clock;
    CShownInUse shown;
    MakeKey(ERoot::LocalMachine, u"SOFTWARE\\Classes\\Installer\\Products\\A000");
    CleanInstallerRegistration(S("{A-B-C-D}"));
    EXPECT_EQ(g_shown, Text(MSG_ILLEGAL_PRODUCT_CODE));
    EXPECT_TRUE(KeyExists(ERoot::LocalMachine, u"SOFTWARE\\Classes\\Installer\\Products\\A000"));
    const std::string logPath = machine.Path("tmp/Quorvel Sysnote RegClean.log");
    EXPECT_EQ(Contents(logPath), std::string(kHead) + "Illegal Product Code {A-B-C-D}\r\n");

    // A link planted at the log's name is not followed.
    fs::remove(logPath);
    Put(machine.Path("victim"), "keep me");
    fs::create_symlink(machine.Path("victim"), logPath);
    CleanInstallerRegistration(S("{A-B-C-D}"));
    EXPECT_EQ(Contents(machine.Path("victim")), "keep me");
}

// ---- start-up

namespace {

class CRuntimeFolder {
public:
    explicit CRuntimeFolder(const CReportMachine& machine) : m_saved(Env("XDG_RUNTIME_DIR"))
    {
        fs::create_directories(machine.Path("run"));
        chmod(machine.Path("run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", machine.Path("run").c_str(), 1);
    }
    ~CRuntimeFolder() { m_saved.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

struct CStartupRun {
    std::vector<int> waits;
    int dialogs = 0;
    CStartupHooks Hooks()
    {
        return {[this](int ms) { waits.push_back(ms); }, [this] { ++dialogs; }, S(PROGRAM_DIR)};
    }
};

} // namespace

TEST(Startup, TheArgumentsChooseTheMode)
{
    CReportMachine machine;
    CRuntimeFolder runtime(machine);
    CShownInUse shown;
    MakeKey(ERoot::LocalMachine, u"SOFTWARE\\Classes\\Installer\\Products\\0A1E62B75D14E8A43B9CE5F1A0D6C274");
    const struct {
        std::vector<std::string> arguments;
        bool usage;
        int dialogs;
    } cases[] = {
        {{"Sysnote"}, false, 1},
        {{"Sysnote", "{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}", "more"}, true, 0},
        {{"Sysnote", "--help"}, true, 0},
        {{"Sysnote", "--save"}, false, 0}, // the usage goes to stderr without a window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        g_shown.clear();
        CStartupRun run;
        EXPECT_EQ(RunStartup(c.arguments, run.Hooks()), 0);
        EXPECT_EQ(run.dialogs, c.dialogs);
        EXPECT_TRUE(run.waits.empty());
        if (c.usage) {
            EXPECT_EQ(g_shown.rfind("Illegal syntax of command line.\n\nUsage: Sysnote <Product code>", 0), 0u) << g_shown;
        }
        EXPECT_TRUE(KeyExists(ERoot::LocalMachine,
                              u"SOFTWARE\\Classes\\Installer\\Products\\0A1E62B75D14E8A43B9CE5F1A0D6C274"));
    }
    // One argument, a product code: the clean-up and no window.
    CStartupRun run;
    EXPECT_EQ(RunStartup({"Sysnote", "{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}"}, run.Hooks()), 0);
    EXPECT_EQ(run.dialogs, 0);
    EXPECT_FALSE(KeyExists(ERoot::LocalMachine,
                           u"SOFTWARE\\Classes\\Installer\\Products\\0A1E62B75D14E8A43B9CE5F1A0D6C274"));
}

TEST(Startup, ASecondCopyWaitsAndEndsWhileTheFirstOnesDialogIsUp)
{
    CReportMachine machine;
    CRuntimeFolder runtime(machine);
    CInstanceMarker first;
    ASSERT_FALSE(first.OtherExists());
    {
        CInstanceMarker::CDialogLock up;
        CStartupRun run;
        EXPECT_EQ(RunStartup({"Sysnote"}, run.Hooks()), 0);
        EXPECT_EQ(run.waits, std::vector<int>{10000});
        EXPECT_EQ(run.dialogs, 0) << "the first copy's dialog is up";
    }
    // A marker left without a dialog only delays the start.
    CStartupRun run;
    EXPECT_EQ(RunStartup({"Sysnote"}, run.Hooks()), 0);
    EXPECT_EQ(run.waits, std::vector<int>{10000});
    EXPECT_EQ(run.dialogs, 1);
}

TEST(Startup, AKilledCopyLeavesNoDelay)
{
    CReportMachine machine;
    CRuntimeFolder runtime(machine);
    // A copy that holds the marker until it is killed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        CInstanceMarker held;
        const char state = held.OtherExists() ? 'o' : 'h';
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'h');
    {
        CStartupRun run;
        EXPECT_EQ(RunStartup({"Sysnote"}, run.Hooks()), 0);
        EXPECT_EQ(run.waits, std::vector<int>{10000}) << "the copy runs";
    }
    kill(copy, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    // Its marker file stays behind; the next start goes on at once.
    EXPECT_TRUE(fs::exists(machine.Path("run") + "/" + kInstanceName + ".atom"));
    CStartupRun run;
    EXPECT_EQ(RunStartup({"Sysnote"}, run.Hooks()), 0);
    EXPECT_TRUE(run.waits.empty());
    EXPECT_EQ(run.dialogs, 1);
}

TEST(Startup, SaveWithoutAWindowWritesTheArchive)
{
    CReportMachine machine;
    CRuntimeFolder runtime(machine);
    fs::create_directories(machine.Path("out"));
    CStartupRun run;
    EXPECT_EQ(RunStartup({"Sysnote", "--save", machine.Path("out")}, run.Hooks()), 0);
    EXPECT_TRUE(run.waits.empty());
    EXPECT_EQ(run.dialogs, 0);
    EXPECT_EQ(Members(machine.Path("out/SYSNOTE.~S~"), machine.Path("")).count("SYSNOTE.LO_"), 1u);
    EXPECT_EQ(RunStartup({"Sysnote", "--save", machine.Path("no folder/x.~S~")}, run.Hooks()), 1);
    Mfc::SetReportHook(nullptr);
}

// ---- the collector's edge cases

namespace {

std::vector<std::string> CollectedNames(const CReportState& state, bool foundOnly)
{
    std::vector<std::string> names;
    for (const auto& entry : state.collected)
        if (!foundOnly || entry->IsFound())
            names.emplace_back(entry->Name().View());
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(Report, TheCollectorsRowsFollowTheSettingsAndTheMachine)
{
    CReportMachine machine;
    CShownInUse shown;
    const std::string data = Env("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", machine.Path("data").c_str(), 1);
    fs::create_directories(machine.Path("data/Quorvel/DedaVozizov/6.00"));
    Put(machine.Path("data/Quorvel/DedaVozizov/6.00/SCANLOG.TXT"), "scanner");
    Put(machine.Path("tmp/setup1.log"), "1");
    Put(machine.Path("tmp/setup2.log"), "2");
    // A CD-ROM drive without installation files is walked all the same.
    fs::create_directories(machine.Path("cd"));
    Put(machine.Path("cd/data.bin"), "x");
    machine.queries.drives = {{"/", dtFixed}, {S(machine.Path("cd/")), dtCdRom}};
    // An open registry editor, and the user declines to close it.
    SetRegistryEditorPath(S(PROGRAM_DIR "/regedit"));
    NRegistry::CEditorLock running;
    ASSERT_TRUE(running.TryHold());
    std::vector<int> progress;
    CReportState state;
    state.logName = "setup*.log";
    state.progress = [&](int position) { progress.push_back(position); };
    Mfc::SetReportHook([](std::string_view, unsigned int, unsigned int) { return int(Mfc::IDNO); });
    CollectFiles(state);
    SetRegistryEditorPath("");

    const std::vector<std::string> found = CollectedNames(state, true);
    EXPECT_TRUE(Has(found, "SETUP1.LOG") || Has(found, "setup1.log"));
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const std::string& n) { return n.rfind("setup", 0) == 0; }), 2)
        << "a pattern collects every match";
    EXPECT_TRUE(Has(found, "SCANLOG.TXT")) << "the 6.00 folder when 7.00 is missing";
    EXPECT_TRUE(Has(found, "~SN19456.TMP")) << "the last CD-ROM drive's check listing";
    EXPECT_TRUE(Has(found, "SYSNOTE.LOG"));
    for (const char* never : {"AUTOEXEC.BAT", "CONFIG.SYS", "WIN.INI", "SYSTEM.INI", "regLM_SMWC_AppPaths"})
        EXPECT_FALSE(Has(CollectedNames(state, false), never)) << never;
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 50})) << "no export: straight to 50";
    EXPECT_EQ(state.logName, S("SETUP*.LOG"));
    const std::string listing = Contents(std::string(state.diskCheckPath.View()));
    EXPECT_NE(listing.find("data.bin CRC:"), std::string::npos) << listing;
    data.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", data.c_str(), 1);
}

TEST(Report, WithoutAnInstallationDiskThereIsNoCheckListing)
{
    CReportMachine machine;
    machine.queries.drives = {{"/", dtFixed}};
    CReportState state;
    CollectFiles(state);
    EXPECT_FALSE(Has(CollectedNames(state, false), "~SN19456.TMP"));
}

TEST(Report, TheInterfaceLanguageComesFromTheUserBeforeTheMachine)
{
    CReportMachine machine;
    NimboObjects::AddResourcePrefix(PROGRAM_DIR, "Sysnote");
    ASSERT_TRUE(NimboObjects::Initialize(nullptr, nullptr, nullptr, 1033));
    const auto set = [](ERoot root, const char16_t* value) {
        CKey key;
        ASSERT_EQ(key.Create(root, u"Software\\Quorvel\\LANGTEST"), NRegistry::EStatus::Ok);
        ASSERT_EQ(key.WriteString(u"InterfaceLanguage", value), NRegistry::EStatus::Ok);
    };
    const int before = NimboObjects::GetCurrentLanguageCode();
    ASSERT_NE(before, 18);
    set(ERoot::LocalMachine, u"18");
    set(ERoot::CurrentUser, u"Lithuanian");
    ReadInterfaceLanguage("Software\\Quorvel\\LANGTEST");
    EXPECT_EQ(NimboObjects::GetCurrentLanguageCode(), before) << "the user's value fails: the machine's is not read";
    set(ERoot::CurrentUser, u"18");
    ReadInterfaceLanguage("Software\\Quorvel\\LANGTEST");
    EXPECT_EQ(NimboObjects::GetCurrentLanguageCode(), 18);
    NimboObjects::SetCurrentLanguageCode(before);
    NimboObjects::Clean();
}

TEST(Report, ACachedFilesFolderWithASubFolderStays)
{
    CReportMachine machine;
    const char* code = "{7B26E1A0-41D5-4A8E-B3C9-5E1F0A6D2C47}";
    const std::string cache = machine.Path("win/Installer/") + code;
    fs::create_directories(cache + "/sub");
    Put(cache + "/a.msi", "a");
    CleanInstallerRegistration(S(code));
    EXPECT_TRUE(fs::exists(cache + "/sub"));
    EXPECT_FALSE(fs::exists(cache + "/a.msi"));
}

// In a process of its own, so that no module of an earlier test is listed.
TEST(StartupDeathTest, WithoutAResourceModuleTheMessageNamesTheProgramFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CReportMachine machine;
            CRuntimeFolder runtime(machine);
            CShownInUse shown;
            CStartupRun run;
            CStartupHooks hooks = run.Hooks();
            hooks.programFolder = S(machine.Path("tool"));
            RunStartup({"Sysnote"}, hooks);
            const bool named = g_shown.find(machine.Path("tool")) != std::string::npos && run.dialogs == 0;
            std::_Exit(named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Report, ThePackMovesTheBarOnlyForFoundFiles)
{
    CReportMachine machine;
    CReportState state;
    const std::set<int> found = {1, 4, 5, 8};
    for (int i = 0; i < 10; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        if (found.count(i))
            Put(machine.Path("tool/" + name), name);
        state.collected.push_back(std::make_unique<CCollectedFile>("", S(name), S(machine.Path("tool")), false, false, false));
    }
    std::vector<int> progress;
    state.progress = [&](int position) { progress.push_back(position); };
    CArray<CDistFile*> members;
    PackCollectedFiles(state, members);
    EXPECT_EQ(progress, (std::vector<int>{60, 75, 80, 95}));
    ASSERT_EQ(members.GetSize(), 4);
    EXPECT_EQ(FileSystem::GetNameExt(members[0]->Path()), S("f1.tx_"));
    for (int i = 0; i < members.GetSize(); ++i)
        delete members[i];
    RemovePackedFiles(state);
}

// Found by the archive's fuzz target: a collected file with a "," in its
// name failed the whole pack, its member's list line cut at the ",".
TEST(Report, AFileWithACommaInItsNameIsPacked)
{
    CReportMachine machine;
    CReportState state;
    Put(machine.Path("tool/a,b.txt"), "comma");
    state.collected.push_back(std::make_unique<CCollectedFile>("", S("a,b.txt"), S(machine.Path("tool")), false, false, false));
    CArray<CDistFile*> members;
    PackCollectedFiles(state, members);
    ASSERT_EQ(members.GetSize(), 1);
    EXPECT_EQ(FileSystem::GetNameExt(members[0]->Path()), S("a_b.tx_"));
    delete members[0];
    RemovePackedFiles(state);
}

// Every message of the tool has its text in both resource modules.
TEST(Report, BothModulesHoldEveryMessageOfTheTool)
{
    for (const char* name : {"Sysnote0.so", "Sysnote18.so"}) {
        void* module = dlopen((std::string(PROGRAM_DIR) + "/" + name).c_str(), RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        NimboObjects::AddResourceModule(module);
        NimboObjects::CArray<CStringExt> undefined;
        NimboObjects::CollectUndefinedMessages(undefined);
        for (int i = 0; i < undefined.GetSize(); ++i)
            ADD_FAILURE() << name << " lacks " << undefined[i].Ptr();
        NimboObjects::RemoveResourceModule(module);
        dlclose(module);
    }
}
