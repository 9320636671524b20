// The form service's requests against a real server: the check of a form's
// version with every reply and failure it meets, and the download of the
// newer form with its file, its messages and its progress.

#include "RequestTestSupport.h"

#include "HttpFormRequest.h"
#include "HttpFormService.h"
#include "RequestDialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace HttpTesting;
using namespace RequestTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

constexpr char kFormId[] = "{0B5E2A64-3C1F-4D2A-9E71-5A1C2B3D4E5F}";
constexpr char kEncodedId[] = "%7B0B5E2A64-3C1F-4D2A-9E71-5A1C2B3D4E5F%7D";
const std::u16string kParsing = u"Connection is interrupted. The new form version has been downloaded not completely";
// The check downloads nothing: a reply it cannot read says so, and why.
std::u16string Unreadable(const std::u16string& why)
{
    return u"The form service's reply cannot be read: " + why;
}

// A reply of the service: each element present when given.
std::string Response(const std::map<std::string, std::string>& elements, const std::string& declaration =
                                                                              "<?xml version=\"1.0\"?>")
{
    std::string xml = declaration + "<response>";
    for (const auto& [name, text] : elements)
        xml += "<" + name + ">" + text + "</" + name + ">";
    return xml + "</response>";
}

// Every byte value, several times over.
std::string Payload(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

class FormService : public CRequestTest {
protected:
    void SetUp() override
    {
        CRequestTest::SetUp();
        std::filesystem::create_directories(Path("forms"));
        WriteBytes("forms/sample.mptd", "<MPTD/>");
    }

    // A check of the sample form made on 2026-11-30 at 10:00, run to its end.
    std::unique_ptr<CHttpCheckFormIdAsynchron> Check(const std::string& service)
    {
        auto request = std::make_unique<CHttpCheckFormIdAsynchron>();
        request->Start(NObj::CString(service.c_str()), UPath("forms/sample.mptd"), NObj::Testing::U(kFormId),
                       NObj::SYSTEMTIME{2026, 11, 1, 30, 10, 0, 0, 0});
        EXPECT_TRUE(request->Wait(10000));
        request->Complete();
        return request;
    }
    std::unique_ptr<CHttpCheckFormIdAsynchron> Check() { return Check(Server().Url("/svc")); }

    // A finished check that found the newer form "{NEW}" of 1000 bytes.
    std::unique_ptr<CHttpCheckFormIdAsynchron> NewerFound(const std::string& size = "1000")
    {
        Server().Route("/svc/getActualFormVersionId",
                       Response({{"status", "OK"}, {"formSize", size}, {"formId", "{NEW}"}, {"createdOn", "2026-12-1"}}));
        auto check = Check();
        EXPECT_TRUE(check->Succeeded() && check->HasNewerForm());
        return check;
    }
};

TEST_F(FormService, TheCheckAndWhatItsRepliesShow)
{
    struct CCase {
        const char* name;
        CRoute reply;
        bool ok, newer;
        std::u16string shown; // empty: nothing
    };
    const auto ok = [](const std::string& id, const std::string& createdOn) {
        return CRoute().Body(Response({{"status", "OK"}, {"formSize", "1234"}, {"formId", id}, {"createdOn", createdOn}}));
    };
    const CCase cases[] = {
        {"the same form of the same day", ok(kFormId, "2026-11-30"), true, false, u""},
        {"the same form of a later day", ok(kFormId, "2026-12-1"), true, true, u""},
        {"the same form of an earlier day", ok(kFormId, "2025-01-31"), true, false, u""},
        {"another form, whatever its date", ok("{NEW}", "not a date"), true, true, u""},
        {"another form without a date", CRoute().Body(Response({{"status", "OK"}, {"formSize", "1"}, {"formId", "{NEW}"}})),
         true, true, u""},
        {"a date with slashes", ok(kFormId, "2026/12/01"), false, false, u"The server's reply holds an invalid createdOn."},
        {"a day that does not exist", ok(kFormId, "2026-02-30"), false, false,
         u"The server's reply holds an invalid createdOn."},
        {"the same form without its date", CRoute().Body(Response({{"status", "OK"}, {"formSize", "1"}, {"formId", kFormId}})),
         false, false, Unreadable(u"Cannot find the tag createdOn.")},
        {"a status in lower case",
         CRoute().Body(Response({{"status", "ok"}, {"formSize", "0"}, {"errorMessage", "Unknown form"}})), false, false,
         u"The request error:'Unknown form'"},
        // The status decides first: a refusal needs nothing else, and says
        // at least what it is.
        {"a failure without its message", CRoute().Body(Response({{"status", "FAILED"}, {"formSize", "0"}})), false, false,
         u"The request error:'FAILED'"},
        {"no size", CRoute().Body(Response({{"status", "OK"}, {"formId", kFormId}, {"createdOn", "2026-11-30"}})), false,
         false, Unreadable(u"Cannot find the tag formSize.")},
        {"no size in a failure",
         CRoute().Body(Response({{"status", "ERROR"}, {"errorMessage", "The form is withdrawn."}})), false, false,
         u"The request error:'The form is withdrawn.'"},
        {"an empty reply", CRoute(), false, false, Unreadable(u"Cannot find the tag response.")},
        {"a reply that is no XML", CRoute().Body("<html>Service down"), false, false,
         Unreadable(u"Cannot find the tag response.")},
        {"random bytes", CRoute().Body(std::string("\x1f\x8b\x08\x00\x93\xfe\x01<\x00>\xc3", 11)), false, false,
         Unreadable(u"The server's reply is not valid text in the encoding UTF-8.")},
        {"a reply that is no UTF-8", CRoute().Body(Response({{"status", "\xff"}})), false, false,
         Unreadable(u"The server's reply is not valid text in the encoding UTF-8.")},
        {"a broken service", CRoute().Status(500, "Broken Service"), false, false,
         u"Connection failed:\r\nInternet HTTP status error N 500: Broken Service"},
    };
    for (const CCase& c : cases) {
        Server().Route("/svc/getActualFormVersionId", c.reply);
        shown.texts.clear();
        const auto request = Check();
        EXPECT_EQ(request->Succeeded(), c.ok) << c.name;
        EXPECT_EQ(request->HasNewerForm(), c.newer) << c.name;
        ASSERT_EQ(shown.texts.size(), c.shown.empty() ? 0u : 1u) << c.name;
        if (!c.shown.empty()) {
            EXPECT_EQ(shown.texts[0], c.shown) << c.name;
        }
    }

    // What the check keeps of a good reply, and how it asked.
    Server().Route("/svc/getActualFormVersionId", ok("{NEW}", "2026-12-1"));
    const auto request = Check();
    EXPECT_EQ(Text(request->GetFormId()), u"{NEW}");
    EXPECT_EQ(Text(request->GetReplyCreatedOn()), u"2026-12-1");
    EXPECT_EQ(Text(request->GetReplyFormSize()), u"1234");
    EXPECT_TRUE(request->HasReply());
    const CLoggedRequest logged = Server().Requests().back();
    EXPECT_EQ(logged.line, std::string("GET /svc/getActualFormVersionId?formId=") + kEncodedId + " HTTP/1.1");
    EXPECT_EQ(logged.Header("Host"), "127.0.0.1:" + std::to_string(Server().Port()));
    EXPECT_EQ(logged.Header("User-Agent"), "Quorvel.Internet");
    EXPECT_EQ(logged.Header("Pragma"), "no-cache");
    EXPECT_FALSE(logged.HasHeader("Cookie"));
}

TEST_F(FormService, TheCheckWithoutAService)
{
    CTestServer secure(Path("secure"), "Server");
    secure.Route("*", "never read");
    struct CCase {
        const char* name;
        std::string service;
        std::u16string shownStart;
    };
    const CCase cases[] = {
        {"a refused connection", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/svc",
         u"Connection failed:\r\nCannot connect to the server: "},
        {"an untrusted server", secure.Url("/svc"),
         u"Connection failed:\r\nThe secure connection to the server cannot be trusted: "},
        {"no web address", "mailto:forms@example.com",
         u"Connection failed:\r\nThe address cannot be used: \"mailto:forms@example.com/getActualFormVersionId?"},
    };
    for (const CCase& c : cases) {
        shown.texts.clear();
        const auto request = Check(c.service);
        EXPECT_FALSE(request->Succeeded()) << c.name;
        EXPECT_FALSE(request->HasNewerForm()) << c.name;
        ASSERT_EQ(shown.texts.size(), 1u) << c.name;
        EXPECT_EQ(shown.texts[0].substr(0, c.shownStart.size()), c.shownStart) << c.name;
    }
    EXPECT_TRUE(secure.Requests().empty());
}

// A service that holds the reply: the wait ends at its bound and says so.
TEST_F(FormService, ASilentServiceEndsTheWaitAtItsBound)
{
    Server().Route("/svc/getActualFormVersionId", CRoute().Mode("hold"));
    CHttpCheckFormIdAsynchron request;
    request.Start(NObj::CString(Server().Url("/svc").c_str()), UPath("forms/sample.mptd"), NObj::Testing::U(kFormId),
                  NObj::SYSTEMTIME{2026, 11, 1, 30, 10, 0, 0, 0});
    EXPECT_FALSE(request.Wait(2000));
    EXPECT_FALSE(request.Succeeded());
    EXPECT_EQ(shown.texts, std::vector<std::u16string>{
                               u"The form service did not answer within 2 seconds. The form opens as it is."});
}

TEST_F(FormService, TheDownloadWritesTheDecodedFormBesideThePackage)
{
    const std::string payload = Payload(5000);
    const std::string formFile = Base64Lines(payload);
    ASSERT_EQ(formFile.find("\r\n"), 76u);
    struct CCase {
        const char* name;
        CRoute reply;
        std::string written; // the file's name in forms/; empty: none
        std::u16string shown;
    };
    const auto reply = [&](const std::string& name) {
        return CRoute().Body(
            Response({{"status", "OK"}, {"name", name}, {"title", "Sample"}, {"formFile", formFile}}));
    };
    const CCase cases[] = {
        {"a name with a folder", reply("forms\\a.mptd"), "a.gzip", u""},
        {"a name with the other separator", reply("../../b.mptd"), "b.gzip", u""},
        {"an empty name", reply(""), "", kParsing},
        {"a name that is only an extension", reply(".mptd"), "", kParsing},
        {"a name with a control character", reply("a\tb.mptd"), "", kParsing},
        {"no title", CRoute().Body(Response({{"status", "OK"}, {"name", "c.mptd"}, {"formFile", formFile}})), "", kParsing},
        {"no form", CRoute().Body(Response({{"status", "OK"}, {"name", "c.mptd"}, {"title", "t"}})), "", kParsing},
        {"a form that is no base64", reply("c.mptd").Body(Response({{"status", "OK"}, {"name", "c.mptd"}, {"title", "t"},
                                                                    {"formFile", "*not base64*"}})),
         "", kParsing},
        {"a refusal", CRoute().Body(Response({{"status", "REFUSED"}, {"errorMessage", "Form withdrawn"}})), "",
         u"The request error:'Form withdrawn'"},
        {"a broken service", CRoute().Status(500, "Broken Service"), "",
         u"Internet HTTP status error N 500: Broken Service"},
    };
    CHttpFormService service;
    const auto check = NewerFound();
    for (const CCase& c : cases) {
        Server().Route("/svc/getFormById", c.reply);
        shown.texts.clear();
        std::filesystem::remove_all(Path("forms"));
        std::filesystem::create_directories(Path("forms"));
        const std::unique_ptr<IFormDownload> download = service.CreateDownload(*check, UPath("forms"));
        EXPECT_EQ(download->DoModal(), NObj::idOk) << c.name;
        EXPECT_EQ(download->Completed(), !c.written.empty()) << c.name;
        ASSERT_EQ(shown.texts.size(), c.shown.empty() ? 0u : 1u) << c.name;
        if (!c.shown.empty()) {
            EXPECT_EQ(shown.texts[0], c.shown) << c.name;
        }
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("forms")))
            ++files;
        EXPECT_EQ(files, c.written.empty() ? 0u : 1u) << c.name;
        if (!c.written.empty()) {
            EXPECT_EQ(Text(download->DownloadedPath()), Text(UPath("forms/" + c.written))) << c.name;
            EXPECT_EQ(ReadBytes("forms/" + c.written), payload) << c.name;
        }
    }
    EXPECT_EQ(Server().Requests().back().line, "GET /svc/getFormById?formId=%7BNEW%7D HTTP/1.1");
}

// Records the progress of a download and completes it when it finishes.
class CProgressLog : public IDownloadProgress {
public:
    explicit CProgressLog(CHttpGetNewFormAsynchron& request) : m_request(request) {}
    void OnDownloadProgress(int percent) override { percents.push_back(percent); }
    void OnDownloadFinished() override
    {
        ++finished;
        m_request.OnRequestComplete();
    }
    std::vector<int> percents;
    int finished = 0;

private:
    CHttpGetNewFormAsynchron& m_request;
};

TEST_F(FormService, ADownloadLongerThanAnnouncedRisesAbove100Percent)
{
    const std::string payload = Payload(60000);
    const std::string body = Response({{"status", "OK"}, {"name", "a.mptd"}, {"title", "t"}, {"formFile", Base64Lines(payload)}});
    Server().Route("/svc/getFormById", CRoute().Body(body).Mode("chunked", 8000));
    struct CCase {
        std::string formSize;
        int last;
    };
    const auto size = static_cast<long long>(body.size());
    for (const CCase& c : {CCase{std::to_string(size / 2), 200}, CCase{std::to_string(size), 100}, CCase{"many", 0}}) {
        const auto check = NewerFound(c.formSize);
        CHttpGetNewFormAsynchron download;
        CProgressLog log(download);
        download.CopyFrom(*check);
        download.SetProgressSink(&log);
        download.DownloadForm(UPath("forms"));
        ASSERT_TRUE(download.ProcessNotifications(10000)) << c.formSize;
        EXPECT_EQ(log.finished, 1);
        EXPECT_GE(log.percents.size(), 5u) << c.formSize;
        EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end())) << c.formSize;
        ASSERT_FALSE(log.percents.empty());
        EXPECT_EQ(log.percents.back(), c.last) << c.formSize;
        EXPECT_TRUE(download.IsReplyOk());
        EXPECT_EQ(ReadBytes("forms/a.gzip"), payload);
    }
}

TEST_F(FormService, ADownloadStoppedBeforeItsEndCompletesNothing)
{
    Server().Route("/svc/getFormById", CRoute().Body(std::string(10000, ' ')).Mode("slow"));
    const auto check = NewerFound();
    CHttpGetNewFormAsynchron download;
    CProgressLog log(download);
    download.CopyFrom(*check);
    download.SetProgressSink(&log);
    download.DownloadForm(UPath("forms"));
    ASSERT_TRUE(download.ProcessNotifications(5000, RS_DataReceived));
    download.StopAndWait(CHttpRequestHandler::kStopWaitMs);
    EXPECT_TRUE(download.ProcessNotifications(1000));
    EXPECT_EQ(log.finished, 0);
    EXPECT_FALSE(download.HasReply());
    EXPECT_TRUE(shown.texts.empty());
}

} // namespace
