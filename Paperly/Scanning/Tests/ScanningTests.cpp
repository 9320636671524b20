#include "ScanTestSupport.h"

#include "DedaVozizov.h"
#include "ImageManager.h"
#include "ScanSupport.h"
#include "ShellSettings.h"

#include "FileSystem.h"
#include "TempFile.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>

extern char** environ;

using namespace ScanTesting;
using NObj::CArray;
using NObj::CUnicodeString;
using NObj::Testing::U;

namespace {

// The image library, for the facade's image-tools mode.
void LoadImageLibrary()
{
    NObj::LoadModule(U(std::string(PROGRAM_DIR) + "/Image.so").Ptr());
}

std::pair<uint32_t, uint32_t> TiffSize(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return {0, 0};
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFClose(tiff);
    return {width, height};
}

std::string Narrow(const CUnicodeString& text)
{
    return NObj::Testing::Utf8(text);
}

} // namespace

TEST_F(CScanTest, RealManagerListsSanesTestScannersAndScansOneFlatbedPage)
{
    LoadImageLibrary();
    ShellSettings& settings = GetShellSettings();
    settings.TwainSourceName = u"gone:scanner";
    settings.CorrectSkew = 1;
    const CUnicodeString image = ImageManager::ScanImage();

    // The stored source the manager no longer lists gave way to its default.
    EXPECT_EQ(Text(settings.TwainSourceName), u"test:0");
    const CArray<CUnicodeString>& sources = GetDedaVozizov().GetSources();
    ASSERT_EQ(sources.Size(), 2);
    EXPECT_EQ(Text(sources[1]), u"test:1");

    // 80 by 100 mm at 150 dpi.
    ASSERT_GT(image.Length(), 0);
    EXPECT_EQ(Text(NObj::FileSystem::GetPath(image)), Text(NObj::FileSystem::AddSeparatorIfNone(
                                                          NObj::TempFile::GetTemporaryDir())));
    EXPECT_EQ(TiffSize(Narrow(image)), std::make_pair(uint32_t(472), uint32_t(590)));
    EXPECT_EQ(FilesIn(Narrow(NObj::TempFile::GetTemporaryDir())).size(), 1u);

    // The manager's socket is the user's alone.
    struct stat st {};
    ASSERT_EQ(OwnEndpoints().size(), 1u);
    const std::string socket = Path("run/" + OwnEndpoints()[0]);
    ASSERT_EQ(stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Disconnecting ends the manager and collects it.
    const pid_t manager = ScanRpcManagerProcess();
    ASSERT_GT(manager, 0);
    GetDedaVozizov().Disconnect();
    EXPECT_EQ(ScanRpcManagerProcess(), 0);
    EXPECT_EQ(kill(manager, 0), -1);
    EXPECT_NE(stat(socket.c_str(), &st), 0);
}

TEST_F(CScanTest, FeederScanKeepsTheFirstPageAndDeletesTheOthers)
{
    LoadImageLibrary();
    std::ofstream(Path("feeder.ini")) << "[test:0]\nsource=Automatic Document Feeder\nresolution=50\n";
    DedaVozizov& manager = GetDedaVozizov();
    manager.Connect();
    ScanRpcSetSettingsFile(UPath("feeder.ini"));
    std::filesystem::create_directories(Path("scans"));

    const CUnicodeString image =
        GetScanSupport().Scan(u"test:0", UPath("scans"), false, false, false, false);
    ASSERT_GT(image.Length(), 0);
    // The test scanner's feeder holds ten pages: nine were deleted.
    EXPECT_EQ(FilesIn(Path("scans")), std::vector<std::string>{Narrow(NObj::FileSystem::GetNameExt(image))});
    EXPECT_EQ(TiffSize(Narrow(image)), std::make_pair(uint32_t(157), uint32_t(196)));
    EXPECT_FALSE(manager.IsScanning(u"test:0"));
}

TEST_F(CScanTest, FakeManagerSeesTheClientAndOnlyFilesOfTheFolderAreDeleted)
{
    LoadImageLibrary();
    IntSetting(u"ReuseServer", 1);
    std::filesystem::create_directories(Path("scans"));
    std::filesystem::create_directories(Path("elsewhere"));
    std::ofstream(Path("scans/first.tif")) << "1";
    std::ofstream(Path("scans/second.tif")) << "2";
    std::ofstream(Path("elsewhere/victim")) << "keep";
    std::filesystem::create_symlink(Path("elsewhere/victim"), Path("scans/link"));
    std::vector<std::string> named = {Path("scans/first.tif"), Path("scans/second.tif"), Path("elsewhere/victim"),
                                      Path("scans/link"), Path("scans/../elsewhere/victim"), "victim"};

    // A list longer than the first buffer arrives through the second question.
    std::u16string list;
    for (int i = 0; i < 60; ++i)
        list += u"Scanner with a long name number " + std::u16string(1, char16_t(u'A' + i % 26)) +
                std::u16string(1, char16_t(u'a' + i / 26)) + u'\0';
    list += u'\0';
    ASSERT_GT(list.size(), 1024u);

    CFakeManager fake;
    std::vector<int32_t> offered;
    fake.On(ScanManager::procGetSourceList, [&](CReader& in, CWriter& out) {
        offered.push_back(in.I32());
        if (offered.back() < int32_t(list.size())) {
            out.I32(-int32_t(list.size()));
            out.Units(u"");
        } else {
            out.I32(int32_t(list.size()));
            out.Units(list);
        }
        return 0u;
    });
    fake.On(ScanManager::procGetSourceInfo, [](CReader&, CWriter& out) {
        out.I32(1);
        out.I32(0);
        out.I32(0);
        return 0u;
    });
    TScanParams sent;
    fake.On(ScanManager::procScan, [&](CReader& in, CWriter&) {
        in.String();
        in.String();
        sent = in.Params();
        return 0u;
    });
    fake.On(ScanManager::procGetScanState, [](CReader&, CWriter& out) {
        for (int i = 0; i < 5; ++i)
            out.I32(0);
        return 0u;
    });
    size_t next = 0;
    fake.On(ScanManager::procGetNextImageFile, [&](CReader&, CWriter& out) {
        out.Name(next < named.size() ? U(named[next++]).Ptr() : u"");
        return 0u;
    });

    const CArray<CUnicodeString>& sources = GetDedaVozizov().GetSources();
    ASSERT_EQ(sources.Size(), 60);
    EXPECT_EQ(Text(sources[59]), u"Scanner with a long name number Hc");
    EXPECT_EQ(offered, (std::vector<int32_t>{1024, int32_t(list.size())}));
    ASSERT_EQ(fake.Strings().size(), 2u);
    EXPECT_EQ(Text(NObj::FileSystem::GetNameExt(CUnicodeString(fake.Strings()[1].c_str()))), u"ScanForm.ini");

    const CUnicodeString image = GetScanSupport().Scan(sources[0], UPath("scans"), true, true, true, false);
    EXPECT_EQ(Narrow(image), Path("scans/first.tif"));
    EXPECT_EQ(sent.mode, 0x113);
    EXPECT_EQ(sent.options, 0x10801);
    EXPECT_EQ(sent.fixed70, 70);
    EXPECT_EQ(sent.fixed2400, 2400);
    EXPECT_EQ(FilesIn(Path("scans")), (std::vector<std::string>{"first.tif", "link"}));
    EXPECT_TRUE(std::filesystem::exists(Path("elsewhere/victim")));
    EXPECT_EQ(fake.Calls().back(), ScanManager::procEndScan);
}

TEST_F(CScanTest, ReuseServerOffStartsAManagerOfItsOwn)
{
    CFakeManager everybody;
    ScanRpcConnect();
    const std::vector<uint32_t> calls = everybody.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], ScanManager::procOpenSession);
    EXPECT_EQ(calls.back(), ScanManager::procCloseSession);
    EXPECT_GT(ScanRpcManagerProcess(), 0);
    const std::vector<std::string> first = OwnEndpoints();
    ASSERT_EQ(first.size(), 1u);
    ScanRpcDisconnect();
    EXPECT_TRUE(OwnEndpoints().empty());
    ScanRpcConnect();
    // The next start has the next suffix.
    const std::vector<std::string> second = OwnEndpoints();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second, first);
}

TEST_F(CScanTest, ConnectionFailuresNameTheirCause)
{
    ScanManagerSetting("NoSuchManager");
    CUnicodeString text;
    EXPECT_EQ(RaisedError([] { ScanRpcConnect(); }, &text), u"ERR_SMC_NO_DEDAVOZIZOV_MODULE");
    EXPECT_NE(Text(text).find(Text(NObj::FileSystem::GetEXEDir()) + u"NoSuchManager"), std::u16string::npos);

    // A manager that never says it listens: the short question, then the
    // long one; No gives up, and the manager is stopped and collected.
    std::ofstream(Path("silent.sh")) << "#!/bin/sh\nexec sleep 60\n";
    chmod(Path("silent.sh").c_str(), 0700);
    ScanManagerSetting(Path("silent.sh"));
    IntSetting(u"LoadTimeout", 10);
    CScanRpcTimings fast = ScanRpcTimings();
    fast.firstWaitMs = 10;
    SetScanRpcTimings(fast);
    shown.answers = {NObj::idYes, NObj::idNo};
    DedaVozizov& manager = GetDedaVozizov();
    EXPECT_EQ(RaisedError([&] { manager.Connect(); }), u"ERR_SMC_NO_RPC_INTERFACE");
    ASSERT_EQ(shown.texts.size(), 2u);
    EXPECT_EQ(shown.texts[0], Text(MSG_SMC_WAIT_TWAIN_MORE.UnicodeStr()));
    EXPECT_EQ(shown.texts[1], Text(MSG_SMC_WAIT_TWAIN_MORE_REPEAT.UnicodeStr()));
    EXPECT_EQ(shown.flags[1] & NObj::mbDefaultButton2, NObj::mbDefaultButton2);
    EXPECT_EQ(ScanRpcManagerProcess(), 0);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1); // nothing left to collect

    // Every later operation reports the failure of the scanner.
    EXPECT_EQ(manager.State(), DedaVozizov::stFailed);
    EXPECT_EQ(RaisedError([&] { manager.GetSources(); }), u"ERR_QW_SCANMAN_FAILED");
    CUnicodeString name;
    EXPECT_EQ(RaisedError([&] { GetScanSupport().ValidateSource(name); }), u"ERR_QW_SCANMAN_FAILED");
}

// A manager that refuses a call while the connection is made is of no more
// use: the session is closed at once and the failure stays.
TEST_F(CScanTest, AConnectionFailingHalfwayLetsTheManagerGo)
{
    IntSetting(u"ReuseServer", 1);
    CFakeManager fake;
    fake.On(ScanManager::procSetSettingsFile, [](CReader&, CWriter&) { return ScanManager::kStatusCallFailed; });
    DedaVozizov& manager = GetDedaVozizov();
    EXPECT_EQ(RaisedError([&] { manager.Connect(); }), u"ERR_SMC_RPC_ERROR");
    EXPECT_EQ(manager.State(), DedaVozizov::stFailed);
    EXPECT_FALSE(ScanRpcIsConnected());
    EXPECT_EQ(fake.Calls().back(), ScanManager::procCloseSession);
    EXPECT_EQ(RaisedError([&] { manager.Connect(); }), u"ERR_QW_SCANMAN_FAILED");
}

TEST_F(CScanTest, NoSourceAtAllIsReported)
{
    IntSetting(u"ReuseServer", 1);
    CFakeManager fake;
    fake.On(ScanManager::procGetSourceList, [](CReader&, CWriter& out) {
        out.I32(1);
        out.Units(std::u16string(1, u'\0'));
        return 0u;
    });
    fake.On(ScanManager::procGetDefaultSource, [](CReader&, CWriter& out) {
        out.Name(u"");
        return 0u;
    });
    GetShellSettings().TwainSourceName = u"";
    EXPECT_EQ(GetDedaVozizov().GetSources().Size(), 0);
    // Without a window the source dialog is cancelled: no scan, no message.
    EXPECT_EQ(Text(ImageManager::ScanImage()), u"");
    EXPECT_TRUE(shown.texts.empty());
    EXPECT_EQ(ImageManager::SelectScanSource(), NObj::idCancel);
}

TEST_F(CScanTest, PeersOfAnotherUserAreRefused)
{
    CFakeManager fake;
    ScanManager::SetPeerUidSource([](int, uint32_t& uid) {
        uid = geteuid() + 1;
        return true;
    });
    EXPECT_EQ(TryBind("", false), 3);
    ScanManager::SetPeerUidSource(nullptr);
    EXPECT_EQ(TryBind("", false), 0);
}

TEST_F(CScanTest, BrokenAnswersAreRefusedWithoutACrash)
{
    IntSetting(u"ReuseServer", 1);
    struct CCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<CCase> cases = {
        {"a length below its own head", {2, 0, 0, 0, 0, 0, 0, 0}},
        {"a length above 64 KiB", {0, 0, 2, 0, 0, 0, 0, 0}},
        // Status 0, then a string of 40000 units.
        {"an oversized string", {8, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x9c, 0, 0}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeManager fake;
        fake.RawAnswer(ScanManager::procGetNextImageFile, c.bytes);
        ScanRpcConnect();
        EXPECT_EQ(RaisedError([] { ScanRpcGetNextImageFile(u"any"); }), u"ERR_SMC_RPC_ERROR");
        ScanRpcDisconnect();
    }
}

TEST_F(CScanTest, ManagerRefusesBrokenCallsAndServesTheNext)
{
    // Without a suffix the manager serves everybody, one session after another.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    char* argv[] = {const_cast<char*>(SCAN_MANAGER_FILE), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, SCAN_MANAGER_FILE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    const std::string endpoint = ScanManager::EndpointPath("");
    const std::vector<std::vector<uint8_t>> broken = {
        {0, 0, 2, 0, 2, 0, 0, 0},                       // above 64 KiB
        {8, 0, 0, 0, 2, 0, 0, 0, 0x40, 0x9c, 0, 0}, // a name of 40000 units
    };
    for (const auto& bytes : broken) {
        const int fd = ScanManager::Connect(endpoint);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        uint32_t status = 0;
        std::vector<uint8_t> answer;
        // The oversized string gets a status; the oversized frame, no answer.
        if (bytes[0] == 8) {
            ASSERT_TRUE(ScanManager::ReceiveFrame(fd, 5000, status, answer));
            EXPECT_EQ(status, ScanManager::kStatusBadData);
        } else {
            EXPECT_FALSE(ScanManager::ReceiveFrame(fd, 5000, status, answer));
        }
        close(fd);
    }
    EXPECT_EQ(TryBind("", false), 0);
    ScanRpcDisconnect();
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(endpoint));
}
