// The real program and the services it asks over HTTP: the scheduled update
// check of start-up, and the form service that a package names, from which
// opening the package installs its newer version.

#include "BatchTestSupport.h"
#include "FormFiles.h"
#include "ProgramRun.h"
#include "TestServer.h"

#include "HttpUpdateRequest.h"
#include "NimboApp.h"
#include "PaperlyApp.h"

#include "Automation/DateSerial.h"

#include <zlib.h>

#include <ctime>

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;
using namespace HttpTesting;

namespace {

const std::string kOldId = "{11111111-2222-3333-4444-555555555555}";
const std::string kNewId = "{99999999-8888-7777-6666-555555555555}";

double Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    double day = 0;
    Automation::DateFromParts({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0}, day);
    return day;
}

class ServiceRun : public CProgramFolder {
protected:
    void SetUp() override
    {
        CProgramFolder::SetUp();
        AddBuiltModules();
        m_server = std::make_unique<CTestServer>(Path("server"));
    }
    void TearDown() override
    {
        m_server.reset();
        CProgramFolder::TearDown();
    }

    std::string Gzip(const std::string& bytes) const
    {
        const std::string file = Path("packed.gz");
        gzFile out = gzopen(file.c_str(), "wb");
        gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(out);
        return ReadBytes("packed.gz");
    }

    std::unique_ptr<CTestServer> m_server;
};

TEST_F(ServiceRun, StartUpSendsTheCheckThatIsDue)
{
    m_server->Route("/update", "<UpdateInfo><ProductInfo ProductVersion=\"6.5.1.190\" "
                               "DownloadURL=\"https://download.example/\"/></UpdateInfo>");
    Store(kInstallationKey, u"URLUpdateProgramm", U(m_server->Url("/update")).Ptr(), stMachine);
    Store(kInstallationKey, u"AutomaticCheck", u"1", stMachine);
    const CProgramResult run = Run({});
    EXPECT_EQ(run.exitCode, 1);
    // The dates moved when the request went, and were kept at the end.
    double lastUpdate = 0, nextUpdate = 0;
    ASSERT_TRUE(CUnicodeString(Stored(kInstallationKey, u"LastUpdate", stUser).c_str()).Value(lastUpdate));
    ASSERT_TRUE(CUnicodeString(Stored(kInstallationKey, u"NextUpdate", stUser).c_str()).Value(nextUpdate));
    EXPECT_EQ(lastUpdate, Today());
    EXPECT_EQ(nextUpdate, Today() + 30);
}

TEST_F(ServiceRun, OpeningAPackageInstallsTheNewerOneFromItsService)
{
    std::filesystem::create_directories(Path("forms"));
    std::string old = FormText(kOldId, "2024-06-01");
    const std::string none = "URLUpdateForm=\"\"";
    old.replace(old.find(none), none.size(), "URLUpdateForm=\"" + m_server->Url("/svc") + "\"");
    WriteBytes("forms/Form.mptd", old);
    WriteBytes("forms/Data.qwdata", DataText(kNewId, "", {{"Name", "Ona"}}));
    const std::string newer = FormText(kNewId, "2024-07-01");
    m_server->Route("/svc/getActualFormVersionId",
                    "<response><status>OK</status><formSize>2000</formSize><formId>" + kNewId +
                        "</formId><createdOn>2024-07-01</createdOn></response>");
    m_server->Route("/svc/getFormById", "<response><status>OK</status><name>Form.mptd</name><title>Form</title>"
                                        "<formFile>" +
                                            Base64Lines(Gzip(newer)) + "</formFile></response>");

    const CProgramResult run =
        Run({"/open", "-form:" + Path("forms/Form.mptd"), "-data:" + Path("forms/Data.qwdata")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<CLoggedRequest> requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].line,
              "GET /svc/getActualFormVersionId?formId=%7B11111111-2222-3333-4444-555555555555%7D HTTP/1.1");
    EXPECT_EQ(requests[1].line, "GET /svc/getFormById?formId=%7B99999999-8888-7777-6666-555555555555%7D HTTP/1.1");
    // Installed beside the old package, which stays; the download went.
    EXPECT_EQ(ReadBytes("forms/Form.MPTD"), newer);
    EXPECT_EQ(ReadBytes("forms/Form.mptd"), old);
    EXPECT_FALSE(Exists("forms/Form.gzip"));
    // The newer form was the one the data were loaded into.
    const std::string bytes = ReadBytes("config/Quorvel/PaperlyBrisk/LogFile.log");
    std::u16string log;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        log += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    EXPECT_NE(log.find(u"The qwdata file is loaded successfully."), std::u16string::npos) << Utf8(log.c_str());
}

// The check the user asks for: each time a new request, which runs.
class UsersUpdateCheck : public CApplicationTest {
protected:
    void SetUp() override
    {
        CApplicationTest::SetUp();
        m_server = std::make_unique<CTestServer>(Path("server"));
        m_server->Route("/update", "<UpdateInfo><ProductInfo ProductVersion=\"6.5.1.190\" "
                                   "DownloadURL=\"https://download.example/\"/></UpdateInfo>");
        CSetup<CUnicodeString>(kInstallationKey, u"URLUpdateProgramm", u"", stMachine)
            .Set(U(m_server->Url("/update")));
    }
    void TearDown() override
    {
        app->ExitApplicationInstance();
        m_server.reset();
        CApplicationTest::TearDown();
    }

    std::unique_ptr<CTestServer> m_server;
};

TEST_F(UsersUpdateCheck, EachCheckReplacesTheRequestAndIsTheOneThatRuns)
{
    for (size_t round = 1; round <= 2; ++round) {
        app->RestartUpdateCheck();
        CHttpUpdateRequest* request = app->GetUpdateRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(*GetManualCheckFlag(), 1);
        EXPECT_TRUE(request->ProcessNotifications(10000));
        EXPECT_EQ(*GetUpdateCheckInProgressFlag(), 0);
        EXPECT_EQ(m_server->Requests().size(), round);
    }
}

} // namespace
