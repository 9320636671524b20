// Request objects against a real server: the states on the GUI thread, the
// reply or its error, progress, credentials, and the lifetime of the worker.

#include "RequestTestSupport.h"

#include "HttpRequestHandler.h"
#include "InternetException.h"
#include "QueuedDispatcher.h"

#include "ResourceInfo.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace HttpTesting;
using namespace RequestTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;
using namespace std::chrono_literals;

namespace {

// Records what reaches it; optionally leaves the worker waiting after the reply.
class CRecordingRequest : public CHttpRequestHandler {
public:
    void Send(const std::string& url, bool notify = true, int expected = 0)
    {
        SendRequest(NObj::CString(url.c_str()), "GET", {}, {}, NObj::CString(), nullptr, notify, expected);
    }
    void OnRequestNotify(int state) override
    {
        states.push_back(state);
        threads.push_back(std::this_thread::get_id());
        if (state == RS_DataReceived)
            progress.push_back(GetWorker().GetProgress());
        if (state == RS_ResponseReceived && holdAfterReply)
            return;
        CHttpRequestHandler::OnRequestNotify(state);
    }
    void OnRequestComplete() override
    {
        completed = true;
        try {
            GetResponse(body);
        } catch (NObj::CException* e) {
            error = Text(e->GetMessageText());
            e->Delete();
        }
    }

    std::vector<int> states;
    std::vector<std::thread::id> threads;
    std::vector<int> progress;
    std::vector<uint8_t> body;
    std::u16string error;
    bool completed = false;
    bool holdAfterReply = false;
};

std::string Text8(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// 1, then 2 and the 3s, then 4, then 5; as many 4s as sendings.
void ExpectOrderedStates(const std::vector<int>& states, bool replied, const char* name)
{
    ASSERT_GE(states.size(), 2u) << name;
    EXPECT_EQ(states.front(), RS_Sending) << name;
    EXPECT_EQ(states.back(), RS_Finished) << name;
    EXPECT_EQ(std::count(states.begin(), states.end(), RS_Finished), 1) << name;
    if (!replied) {
        EXPECT_EQ(std::count(states.begin(), states.end(), RS_ResponseReceived), 0) << name;
        return;
    }
    EXPECT_EQ(states[states.size() - 2], RS_ResponseReceived) << name;
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end())) << name;
}

class HttpRequest : public CRequestTest {};

TEST_F(HttpRequest, TheReplyOrItsErrorReachesTheRequest)
{
    Server().Route("/forms", "<list/>");
    Server().Route("/broken", CRoute().Status(500, "Broken Service").Body("sorry"));
    Server().Route("/empty", "");
    CTestServer secure(Path("secure"), "Server");
    secure.Route("/a", "secret");
    struct CCase {
        const char* name;
        std::string url;
        bool replied;
        std::string body;
        std::u16string error; // its beginning
    };
    const CCase cases[] = {
        {"a reply", Server().Url("/forms"), true, "<list/>", u""},
        {"an empty reply", Server().Url("/empty"), true, "", u""},
        {"a status error", Server().Url("/broken"), true, "", u"Internet HTTP status error N 500: Broken Service"},
        {"not found", Server().Url("/none"), true, "", u"Internet HTTP status error N 404: Not Found"},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/", false, "",
         u"Cannot connect to the server: "},
        {"an untrusted server", secure.Url("/a"), false, "", u"The secure connection to the server cannot be trusted: "},
    };
    for (const CCase& c : cases) {
        CRecordingRequest request;
        request.Send(c.url);
        ASSERT_TRUE(request.ProcessNotifications(10000)) << c.name;
        ExpectOrderedStates(request.states, c.replied, c.name);
        EXPECT_TRUE(request.completed) << c.name;
        EXPECT_EQ(Text8(request.body), c.body) << c.name;
        EXPECT_EQ(request.error.substr(0, c.error.size()), c.error) << c.name << ": " << NObj::Testing::Narrow(request.error.c_str());
        EXPECT_EQ(request.error.empty(), c.error.empty()) << c.name;
        // Every state was handed over on this, the GUI, thread.
        for (const std::thread::id& thread : request.threads)
            EXPECT_EQ(thread, std::this_thread::get_id()) << c.name;
    }
    EXPECT_TRUE(secure.Requests().empty());
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(HttpRequest, WithoutNotificationTheCallerWaitsAndCompletes)
{
    Server().Route("/forms", "<list/>");
    CRecordingRequest request;
    request.Send(Server().Url("/forms"), false);
    ASSERT_TRUE(request.ProcessNotifications(10000));
    EXPECT_TRUE(request.states.empty());
    EXPECT_FALSE(request.completed);
    request.OnRequestComplete();
    EXPECT_EQ(Text8(request.body), "<list/>");

    // The worker's error waits for the caller, whatever the settings say.
    request.Send("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/", false);
    ASSERT_TRUE(request.ProcessNotifications(10000));
    std::vector<uint8_t> bytes;
    NObj::CException* thrown = nullptr;
    try {
        request.GetResponse(bytes);
    } catch (NObj::CException* e) {
        thrown = e;
    }
    const NObj::Testing::TCaught<NObj::CException> caught(thrown);
    const auto* failure = dynamic_cast<const CInternetException*>(caught.get());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->GetErrorCode(), Http::TErrorCode::connect);
}

TEST_F(HttpRequest, ProgressIsAShareOfTheExpectedLength)
{
    const std::string payload(100000, 'p');
    Server().Route("/form", CRoute().Body(payload).Mode("chunked", 4000));
    struct CCase {
        int expected;
        int last;
    };
    for (const CCase& c : {CCase{0, 0}, CCase{100000, 100}, CCase{40000, 250}}) {
        CRecordingRequest request;
        request.Send(Server().Url("/form"), true, c.expected);
        ASSERT_TRUE(request.ProcessNotifications(10000));
        EXPECT_EQ(request.body.size(), payload.size());
        ASSERT_GE(request.progress.size(), 3u) << c.expected;
        EXPECT_TRUE(std::is_sorted(request.progress.begin(), request.progress.end())) << c.expected;
        EXPECT_EQ(request.progress.back(), c.last) << c.expected;
        if (c.expected == 0) {
            EXPECT_EQ(request.progress.front(), 0);
        }
    }
}

TEST_F(HttpRequest, CredentialsAreAskedForOverHttpsOnly)
{
    CTestServer secure(Path("secure"), "Server");
    for (CTestServer* server : {&Server(), &secure})
        server->Route("/forms", CRoute().Body("<list/>").Credentials("ona", "slaptas"));
    std::vector<std::string> asked;
    bool answer = true;
    SetCredentialsPrompt([&](void*, const NObj::CString& host, bool proxy, NObj::CString& user, NObj::CString& password) {
        asked.push_back(std::string(host.Ptr()) + (proxy ? " proxy" : ""));
        user = "ona";
        password = "slaptas";
        return answer;
    });

    CRecordingRequest plain;
    plain.Send(Server().Url("/forms"));
    ASSERT_TRUE(plain.ProcessNotifications(10000));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(plain.error, u"Internet HTTP status error N 401: Unauthorized");
    EXPECT_FALSE(Server().Requests().back().HasHeader("Authorization"));

    CRecordingRequest entered;
    entered.GetWorker().SetCertificates(ServerFile("ServerCert.pem").c_str());
    entered.Send(secure.Url("/forms"));
    ASSERT_TRUE(entered.ProcessNotifications(10000));
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(Text8(entered.body), "<list/>");
    EXPECT_TRUE(entered.error.empty());
    // Sent twice: the first reply was dropped.
    EXPECT_EQ(std::count(entered.states.begin(), entered.states.end(), RS_ResponseReceived), 2);
    EXPECT_TRUE(secure.Requests().back().HasHeader("Authorization"));

    answer = false;
    CRecordingRequest declined;
    declined.GetWorker().SetCertificates(ServerFile("ServerCert.pem").c_str());
    declined.Send(secure.Url("/forms"));
    ASSERT_TRUE(declined.ProcessNotifications(10000));
    EXPECT_EQ(declined.error, u"Internet HTTP status error N 401: Unauthorized");
    SetCredentialsPrompt(nullptr);
}

TEST_F(HttpRequest, DestroyingARunningRequestEndsItsWorkerAtOnce)
{
    Server().Route("/slow", CRoute().Body(std::string(10000, 's')).Mode("slow"));
    Server().Route("/forms", "<list/>");
    const CSilentPort silent;
    struct CCase {
        const char* name;
        std::string url;
        bool holdAfterReply;
        int waitFor; // the state delivered before the request goes
    };
    const CCase cases[] = {
        {"in a slow reply", Server().Url("/slow"), false, RS_DataReceived},
        {"waiting after the reply", Server().Url("/forms"), true, RS_ResponseReceived},
        {"at a server that never answers", "http://127.0.0.1:" + std::to_string(silent.Port()) + "/", false,
         RS_Sending},
    };
    for (const CCase& c : cases) {
        auto request = std::make_unique<CRecordingRequest>();
        request->holdAfterReply = c.holdAfterReply;
        request->Send(c.url);
        ASSERT_TRUE(request->ProcessNotifications(5000, c.waitFor)) << c.name;
        const auto start = std::chrono::steady_clock::now();
        request.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.name;
    }
}

TEST_F(HttpRequest, StoppedRequestsCompleteNothing)
{
    Server().Route("/slow", CRoute().Body(std::string(10000, 's')).Mode("slow"));
    CRecordingRequest request;
    request.Send(Server().Url("/slow"));
    ASSERT_TRUE(request.ProcessNotifications(5000, RS_DataReceived));
    // A second request while the first runs.
    EXPECT_TRUE(NObj::Testing::Caught<NObj::CInternalError>([&] { request.Send(Server().Url("/slow")); }));
    EXPECT_EQ(request.StopAndWait(2000), CAsyncObject::waitSignalled);
    EXPECT_TRUE(request.IsStopped());
    EXPECT_TRUE(request.ProcessNotifications(1000));
    EXPECT_FALSE(request.completed);
    // Stopping is no error of the worker, and the object serves again.
    EXPECT_FALSE(request.GetWorker().HasException());
    Server().Route("/forms", "<list/>");
    request.Send(Server().Url("/forms"));
    ASSERT_TRUE(request.ProcessNotifications(10000));
    EXPECT_EQ(Text8(request.body), "<list/>");
}

TEST_F(HttpRequest, AServerThatNeverAnswersEndsWithTheStallError)
{
    const CSilentPort silent;
    CRecordingRequest request;
    request.GetWorker().Limits().stall = 300ms;
    request.Send("http://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    ASSERT_TRUE(request.ProcessNotifications(10000));
    EXPECT_EQ(request.error, u"The server sent nothing for 0.3 seconds.");
}

TEST_F(HttpRequest, WithTheQueuedDispatcherStatesArriveThroughQtsLoop)
{
    Server().Route("/forms", "<list/>");
    int argc = 1;
    char name[] = "PaperlyUnsupTests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    InstallQueuedRequestDispatcher();
    CRecordingRequest request;
    request.Send(Server().Url("/forms"));
    // The loop runs until the request completed (or a bound passed).
    QTimer::singleShot(10000, &application, &QCoreApplication::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (request.completed)
            application.quit();
    });
    poll.start(10);
    application.exec();
    RemoveQueuedRequestDispatcher();
    ASSERT_TRUE(request.completed);
    ExpectOrderedStates(request.states, true, "queued");
    EXPECT_EQ(Text8(request.body), "<list/>");
    for (const std::thread::id& thread : request.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(HttpRequest, TheTransportsMessagesInBothLanguages)
{
    using Http::TErrorCode;
    struct CCase {
        TErrorCode code;
        int64_t limit;
        std::u16string english, lithuanian;
    };
    const CCase cases[] = {
        {TErrorCode::connect, 0, u"Cannot connect to the server: refused.",
         u"Nepavyko prisijungti prie serverio: refused."},
        {TErrorCode::stalled, 30000, u"The server sent nothing for 30 seconds.", u"Serveris nieko nesiuntė 30 s."},
        {TErrorCode::connectTimeout, 15000, u"The server did not accept the connection within 15 seconds.",
         u"Serveris nepriėmė ryšio per 15 s."},
        {TErrorCode::timedOut, 300000, u"The transfer did not end within 300 seconds.",
         u"Perdavimas nesibaigė per 300 s."},
        {TErrorCode::tooLarge, 268435456, u"The server's reply is larger than 268435456 bytes.",
         u"Serverio atsakymas didesnis nei 268435456 baitų."},
        {TErrorCode::tls, 0, u"The secure connection to the server cannot be trusted: refused.",
         u"Saugiu ryšiu su serveriu pasitikėti negalima: refused."},
        {TErrorCode::aborted, 0, u"The transfer was stopped.", u"Perdavimas sustabdytas."},
    };
    for (const CCase& c : cases) {
        const CInternetException e(Http::CError{c.code, "refused", c.limit});
        EXPECT_EQ(Text(e.GetMessageText()), c.english);
        NObj::SetCurrentLanguageCode(18);
        EXPECT_EQ(Text(e.GetMessageText()), c.lithuanian);
        NObj::SetCurrentLanguageCode(0);
    }
}

} // namespace
