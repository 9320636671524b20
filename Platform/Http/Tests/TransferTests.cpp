// Requests against a real server on 127.0.0.1: what goes on the wire, the
// replies and their status, redirections, every bound, TLS, the proxy of
// the environment and stopping a transfer.

#include "Http/Transfer.h"

#include "TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace HttpTesting;
using Http::TErrorCode;
using namespace std::chrono_literals;

namespace {

// Each test gets its own plain HTTP server and folder. The Run helpers funnel every callback and
// result of a transfer into one CResult, so the tests can compare plain values.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name make the folder unique, so test processes running side
        // by side do not share one.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   ("paperly-http-" + std::to_string(getpid()) + "-" + info->name());
        // A run that died before TearDown may have left a folder of the same name.
        std::filesystem::remove_all(m_folder);
        // Requests to 127.0.0.1 never go through a proxy of the machine.
        for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
            unsetenv(name);
        m_server = std::make_unique<CTestServer>(m_folder / "plain");
    }
    void TearDown() override
    {
        // The server was given a path inside the folder, so it goes before the folder is removed.
        m_server.reset();
        std::filesystem::remove_all(m_folder);
    }

    // The verb is left at the default of CRequest, which the plain GET case below expects to be
    // GET.
    static Http::CRequest Get(const std::string& url)
    {
        Http::CRequest request;
        request.url = url;
        request.agent = "Quorvel.Internet";
        return request;
    }

    // The body received, with the result and the error of the transfer.
    struct CResult {
        bool ok = false;
        std::string body;
        int status = 0;
        std::string statusText;
        Http::CError error;
        int chunks = 0;
        bool sent = false;
    };
    // A fresh transfer for each request, so no stop or earlier reply carries over.
    static CResult Run(const Http::CRequest& request)
    {
        Http::CTransfer transfer;
        return Run(transfer, request);
    }
    // Takes the caller's transfer, for tests where its state must last from one request to the
    // next. The receiver accepts every piece, so a failure seen here comes from the transfer
    // itself.
    static CResult Run(Http::CTransfer& transfer, const Http::CRequest& request)
    {
        CResult result;
        Http::CEvents events;
        events.sent = [&] { result.sent = true; };
        events.chunk = [&](const char* data, std::size_t size) {
            result.body.append(data, size);
            ++result.chunks;
            return true;
        };
        // Status and text are read whatever the outcome. Perform clears them on entry and fills
        // them only on success, so after a failure they are 0 and empty.
        result.ok = transfer.Perform(request, events);
        result.status = transfer.StatusCode();
        result.statusText = transfer.StatusText();
        result.error = transfer.Error();
        return result;
    }

    CTestServer& Server() { return *m_server; }

    std::filesystem::path m_folder;
    std::unique_ptr<CTestServer> m_server;
};

// Sends each request to the catch-all route and compares what the server logged with the expected
// line, headers and body. Malformed requests must then fail without reaching the server.
TEST_F(Transfer, WhatGoesOnTheWire)
{
    Server().Route("*", "answer");
    struct CCase {
        const char* name;
        Http::CRequest request;
        std::string line;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    Http::CRequest post = Get(Server().Url("/in"));
    post.verb = "POST";
    post.body = "<QWData/>";
    post.headers = {"Content-Type: text/xml", "X-Form: 7"};
    // The %7B and %7D are already encoded and must arrive as they are, not as %257B.
    Http::CRequest accepting = Get(Server().Url("/svc/getActualFormVersionId?formId=%7Bab%7D"));
    accepting.acceptTypes = {"text/xml", "application/xml"};
    Http::CRequest put = Get(Server().Url("/store/a"));
    put.verb = "PUT";
    put.body = "abc";
    const CCase cases[] = {
        {"plain GET", Get(Server().Url("/a/b?x=1")), "GET /a/b?x=1 HTTP/1.1", {}, ""},
        {"POST with headers", post, "POST /in HTTP/1.1", {{"Content-Type", "text/xml"}, {"X-Form", "7"}}, "<QWData/>"},
        {"accept types", accepting, "GET /svc/getActualFormVersionId?formId=%7Bab%7D HTTP/1.1",
         {{"Accept", "text/xml, application/xml"}}, ""},
        {"PUT", put, "PUT /store/a HTTP/1.1", {}, "abc"},
    };
    for (const CCase& c : cases) {
        const CResult result = Run(c.request);
        ASSERT_TRUE(result.ok) << c.name << ": " << result.error.text;
        EXPECT_EQ(result.body, "answer") << c.name;
        // The requests run one after another, so the last entry logged belongs to this case.
        const CLoggedRequest logged = Server().Requests().back();
        EXPECT_EQ(logged.line, c.line) << c.name;
        EXPECT_EQ(logged.Header("Host"), "127.0.0.1:" + std::to_string(Server().Port())) << c.name;
        EXPECT_EQ(logged.Header("User-Agent"), "Quorvel.Internet") << c.name;
        EXPECT_EQ(logged.Header("Pragma"), "no-cache") << c.name;
        EXPECT_FALSE(logged.HasHeader("Cookie")) << c.name;
        // libcurl can add "Expect: 100-continue" to an upload by itself, so its absence shows that
        // Perform took it out.
        EXPECT_FALSE(logged.HasHeader("Expect")) << c.name;
        EXPECT_EQ(logged.HasHeader("Accept"), !c.request.acceptTypes.empty()) << c.name;
        for (const auto& [name, value] : c.headers)
            EXPECT_EQ(logged.Header(name), value) << c.name << " " << name;
        EXPECT_EQ(logged.body, c.body) << c.name;
    }
    // One request per case. The same count is checked again at the end to show that the malformed
    // requests sent nothing.
    EXPECT_EQ(Server().Requests().size(), std::size(cases));

    // A line break would start a header or a request of its own.
    Http::CRequest injected = Get(Server().Url("/a"));
    injected.headers = {"X-A: 1\r\nX-B: 2"};
    EXPECT_EQ(Run(injected).error.code, TErrorCode::badRequest);
    Http::CRequest badVerb = Get(Server().Url("/a"));
    badVerb.verb = "GET /x HTTP/1.1\r\n";
    EXPECT_EQ(Run(badVerb).error.code, TErrorCode::badRequest);
    EXPECT_EQ(Server().Requests().size(), std::size(cases));
}

// A transfer succeeds when a complete reply arrives, whatever its status: 404 and 500 give ok with
// their body. Only a redirection that cannot be followed is an error.
TEST_F(Transfer, StatusOfTheLastReply)
{
    Server().Route("/ok", "fine");
    Server().Route("/broken", CRoute().Status(500, "Broken Service").Body("sorry"));
    Server().Route("/moved", CRoute().Status(302, "Found").Header("Location", "/ok"));
    // Built from the end backwards: /hop5 points to /ok, /hop4 to /hop5, and so on up to /hop1.
    // Starting at /hop1 therefore takes five redirections and must succeed, while /hop0 puts a
    // sixth in front.
    std::string chain = "/ok";
    for (int i = 5; i >= 1; --i) {
        Server().Route("/hop" + std::to_string(i), CRoute().Status(301, "Moved").Header("Location", chain));
        chain = "/hop" + std::to_string(i);
    }
    Server().Route("/hop0", CRoute().Status(301, "Moved").Header("Location", "/hop1"));
    Server().Route("/ftp", CRoute().Status(302, "Found").Header("Location", "ftp://127.0.0.1/x"));
    Server().Route("/file", CRoute().Status(302, "Found").Header("Location", "file:///etc/passwd"));

    struct CCase {
        const char* path;
        int status;
        const char* text;
        const char* body;
    };
    for (const CCase& c : {CCase{"/ok", 200, "OK", "fine"}, CCase{"/missing", 404, "Not Found", ""},
                           CCase{"/broken", 500, "Broken Service", "sorry"}, CCase{"/moved", 200, "OK", "fine"},
                           CCase{"/hop1", 200, "OK", "fine"}}) {
        const CResult result = Run(Get(Server().Url(c.path)));
        ASSERT_TRUE(result.ok) << c.path << ": " << result.error.text;
        EXPECT_TRUE(result.sent) << c.path;
        EXPECT_EQ(result.status, c.status) << c.path;
        // The text belongs to the last reply: /moved must give "OK" and not the "Found" of its
        // redirection.
        EXPECT_EQ(result.statusText, c.text) << c.path;
        EXPECT_EQ(result.body, c.body) << c.path;
    }
    // Six hops are one too many; other schemes are never followed.
    for (const char* path : {"/hop0", "/ftp", "/file"}) {
        const CResult result = Run(Get(Server().Url(path)));
        EXPECT_FALSE(result.ok) << path;
        EXPECT_EQ(result.error.code, TErrorCode::redirect) << path << ": " << result.error.text;
    }
}

// Each case sets a bound that its server is sure to break, and expects the matching code with the
// bound itself as the error's limit: bytes for sizes, milliseconds for times, and 0 for the
// refused connection, where no bound is involved.
TEST_F(Transfer, EveryBoundEndsWithItsOwnError)
{
    const std::string big(3000, 'x');
    Server().Route("/big", big);
    // A chunked reply announces no length, so the bound can only be noticed by counting the bytes
    // as they arrive.
    Server().Route("/big-chunked", CRoute().Body(big).Mode("chunked", 500));
    // Its case sets a stall of 5000 ms beside a total of 400 ms. Bytes keep arriving, so the total
    // is the bound that must end it.
    Server().Route("/slow", CRoute().Body(std::string(200, 's')).Mode("slow"));
    Server().Route("/hold", CRoute().Mode("hold"));
    // Both ports are held until the test ends, as the cases only store their numbers.
    const CSilentPort silent;
    const CFullPort full;

    struct CCase {
        const char* name;
        std::string url;
        Http::CLimits limits;
        TErrorCode code;
        int64_t limit;
    };
    const CCase cases[] = {
        {"size from the length", Server().Url("/big"), {.maxBytes = 1000}, TErrorCode::tooLarge, 1000},
        {"size while chunks arrive", Server().Url("/big-chunked"), {.maxBytes = 1000}, TErrorCode::tooLarge, 1000},
        {"a server that never answers", "http://127.0.0.1:" + std::to_string(silent.Port()) + "/",
         {.stall = 300ms}, TErrorCode::stalled, 300},
        {"a reply that stops", Server().Url("/hold"), {.stall = 300ms}, TErrorCode::stalled, 300},
        {"a slow reply", Server().Url("/slow"), {.stall = 5000ms, .total = 400ms}, TErrorCode::timedOut, 400},
        {"a connection that never completes", "http://127.0.0.1:" + std::to_string(full.Port()) + "/",
         {.connect = 300ms}, TErrorCode::connectTimeout, 300},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/", {},
         TErrorCode::connect, 0},
    };
    for (const CCase& c : cases) {
        Http::CRequest request = Get(c.url);
        request.limits = c.limits;
        const auto start = std::chrono::steady_clock::now();
        const CResult result = Run(request);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.error.code, c.code) << c.name << ": " << result.error.text;
        EXPECT_EQ(result.error.limit, c.limit) << c.name;
        EXPECT_FALSE(result.error.text.empty()) << c.name;
        // The time bounds used are at most 400 ms, so 5 s leaves room for a loaded machine and
        // still shows a bound that was not kept.
        EXPECT_LT(took, 5s) << c.name;
    }
}

// Three handshakes: an unknown certificate, the same one named as trusted, and a trusted one whose
// host name does not match. Only the second may deliver a body.
TEST_F(Transfer, TlsPeerAndHostAreVerified)
{
    CTestServer secure(m_folder / "secure", "Server");
    CTestServer otherName(m_folder / "other", "Other");
    secure.Route("/a", "secret");
    otherName.Route("/a", "secret");

    Http::CRequest untrusted = Get(secure.Url("/a"));
    // No CA file is given, so the certificate is judged by the default trust store.
    const CResult refused = Run(untrusted);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.code, TErrorCode::tls) << refused.error.text;
    EXPECT_TRUE(refused.body.empty());

    Http::CRequest trusted = Get(secure.Url("/a"));
    // Same server and address as before; the CA file alone turns the refusal into a reply.
    trusted.caFile = ServerFile("ServerCert.pem");
    const CResult served = Run(trusted);
    ASSERT_TRUE(served.ok) << served.error.text;
    EXPECT_EQ(served.body, "secret");

    // A trusted certificate of another host.
    Http::CRequest misnamed = Get(otherName.Url("/a"));
    misnamed.caFile = ServerFile("OtherCert.pem");
    const CResult mismatch = Run(misnamed);
    EXPECT_EQ(mismatch.error.code, TErrorCode::tls) << mismatch.error.text;
    EXPECT_TRUE(mismatch.body.empty());
    // The handshake fails before any HTTP is sent, so the server must not have logged a request.
    EXPECT_TRUE(otherName.Requests().empty());
}

TEST_F(Transfer, CredentialsAndTheirRedirections)
{
    CTestServer secure(m_folder / "secure", "Server");
    // The password holds a two-byte UTF-8 letter, which checks that bytes outside ASCII reach the
    // server unchanged.
    secure.Route("/forms", CRoute().Body("list").Credentials("ona", "p\xc4\x85ss"));
    secure.Route("/downgrade", CRoute().Status(302, "Found").Header("Location", Server().Url("/forms")));
    // The target of the downgrade exists and would answer, so a followed redirection would show up
    // as a success and in this server's log.
    Server().Route("/forms", "plain");

    Http::CRequest anonymous = Get(secure.Url("/forms"));
    anonymous.caFile = ServerFile("ServerCert.pem");
    // A 401 is a complete reply like any other and is read from the status.
    EXPECT_EQ(Run(anonymous).status, 401);

    // The copy keeps the address and the CA file, so only the credentials differ.
    Http::CRequest named = anonymous;
    named.credentials = {"ona", "p\xc4\x85ss"};
    const CResult served = Run(named);
    ASSERT_TRUE(served.ok) << served.error.text;
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "list");

    // Credentials never follow the request onto plain HTTP.
    Http::CRequest downgraded = named;
    downgraded.url = secure.Url("/downgrade");
    const CResult refused = Run(downgraded);
    EXPECT_EQ(refused.error.code, TErrorCode::redirect) << refused.error.text;
    EXPECT_TRUE(Server().Requests().empty());
}

// The plain server plays the proxy. A proxied request names the full address in its first line, so
// the route is registered under that address and the host never has to be resolved.
TEST_F(Transfer, TheEnvironmentsProxyIsUsed)
{
    Server().Route("http://forms.example/a", "through the proxy");
    // libcurl reads this variable in lower case only for plain HTTP.
    setenv("http_proxy", Server().Base().c_str(), 1);
    const CResult result = Run(Get("http://forms.example/a"));
    // Cleared before the assertions, since a failing ASSERT leaves the test at once.
    unsetenv("http_proxy");
    ASSERT_TRUE(result.ok) << result.error.text;
    EXPECT_EQ(result.body, "through the proxy");
    EXPECT_EQ(Server().Requests().back().line, "GET http://forms.example/a HTTP/1.1");
}

// Covers both ways to stop: Abort from another thread, which lasts until Rearm, and a receiver
// that returns false. Both end with the same error code.
TEST_F(Transfer, StoppingATransfer)
{
    Server().Route("/slow", CRoute().Body(std::string(10000, 's')).Mode("slow"));
    Server().Route("/a", std::string(100000, 'a'));

    // From another thread, while bytes still trickle in.
    Http::CTransfer transfer;
    // Set by the first piece of the body, so Abort lands in the middle of the transfer and not
    // before its start.
    std::atomic<bool> begun{false};
    std::thread stopper([&] {
        while (!begun.load())
            std::this_thread::yield();
        transfer.Abort();
    });
    Http::CEvents events;
    events.chunk = [&](const char*, std::size_t) {
        begun.store(true);
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(transfer.Perform(Get(Server().Url("/slow")), events));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(transfer.Error().code, TErrorCode::aborted);

    // Stopped stays stopped until rearmed, also for the next request.
    EXPECT_EQ(Run(transfer, Get(Server().Url("/a"))).error.code, TErrorCode::aborted);
    // Without this the next request would end as aborted too, as the one before it did.
    transfer.Rearm();
    // The full size shows that a transfer stopped midway can be used again for a complete reply.
    EXPECT_EQ(Run(transfer, Get(Server().Url("/a"))).body.size(), 100000u);

    // The receiver refusing a piece.
    Http::CEvents refusing;
    int pieces = 0;
    // The first call returns true (1 < 2), the second false (2 < 2). Exactly two calls prove that
    // nothing is delivered after the refusal.
    refusing.chunk = [&](const char*, std::size_t) { return ++pieces < 2; };
    EXPECT_FALSE(transfer.Perform(Get(Server().Url("/a")), refusing));
    EXPECT_EQ(transfer.Error().code, TErrorCode::aborted);
    EXPECT_EQ(pieces, 2);
}

} // namespace
