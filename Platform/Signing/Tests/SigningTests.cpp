// The signing component through its C calls, loaded from the program folder:
// containers that openssl accepts, the verdicts on changed, foreign and plain
// input, the signer files with their passwords, posting to a server and the
// description of a signature.

#include "SigningTestSupport.h"
#include "TestServer.h"

#include <Components/DocumentSigning.h>
#include <Components/Loader.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <regex>

using namespace SigningTesting;

namespace {

// The settings and the password answers of the program that uses the component.
struct CHost {
    std::map<std::string, std::string> settings;
    std::optional<std::string> password;
    int asked = 0;
    std::string askedFor;
    PaperlySigningHost calls{this, &Setting, &Password};

    static size_t Setting(void* context, const char* name, char* buffer, size_t size)
    {
        const auto& settings = static_cast<CHost*>(context)->settings;
        const auto it = settings.find(name);
        if (it == settings.end())
            return 0;
        if (it->second.size() < size)
            std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
        return it->second.size();
    }
    static int32_t Password(void* context, const char* path, char* buffer, size_t size)
    {
        CHost* host = static_cast<CHost*>(context);
        ++host->asked;
        host->askedFor = path;
        if (!host->password || host->password->size() > size)
            return -1;
        std::memcpy(buffer, host->password->data(), host->password->size());
        return int32_t(host->password->size());
    }
};

struct COutcome {
    int32_t result = 0;
    std::string bytes;
    std::string reason;
    bool bufferEmpty = false;
};

class Signing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::filesystem::temp_directory_path() / ("paperly-signing-" + std::to_string(getpid()));
        keys = new CSigningKeys(folder);
        // Nobody writes to it: whoever opens it to read would wait for ever.
        ASSERT_EQ(mkfifo(keys->File("pipe").c_str(), 0600), 0);
    }
    static void TearDownTestSuite()
    {
        delete keys;
        std::filesystem::remove_all(folder);
    }
    void SetUp() override
    {
        component = Components::CLoader(PROGRAM_DIR).Load(u"DocumentSigning", PAPERLY_SIGNING_ENTRY);
        ASSERT_TRUE(component);
        calls = reinterpret_cast<PaperlySigningEntry>(component->EntryPoint())();
        ASSERT_EQ(calls->version, uint32_t(PAPERLY_SIGNING_VERSION));
        host.settings = {{PAPERLY_SIGNING_SIGNER_FILE, keys->File("signer-bundle.pem")},
                         {PAPERLY_SIGNING_TRUST_FILE, keys->File("ca.pem")}};
        object = calls->create(&host.calls);
        ASSERT_TRUE(object);
    }
    void TearDown() override
    {
        if (object)
            calls->release(object);
        component.reset();
    }

    static const uint8_t* Data(const std::string& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

    COutcome Out(int32_t result, PaperlySigningBuffer* buffer)
    {
        COutcome outcome;
        outcome.result = result;
        outcome.bufferEmpty = buffer && !buffer->data && buffer->size == 0;
        if (buffer && buffer->data)
            outcome.bytes.assign(reinterpret_cast<const char*>(buffer->data), buffer->size);
        if (buffer)
            calls->free_buffer(buffer);
        outcome.reason = calls->reason(object);
        return outcome;
    }
    COutcome Sign(const std::string& data)
    {
        PaperlySigningBuffer container{};
        return Out(calls->sign(object, Data(data), data.size(), &container), &container);
    }
    COutcome Verify(const std::string& container)
    {
        PaperlySigningBuffer data{};
        return Out(calls->verify(object, Data(container), container.size(), &data), &data);
    }
    COutcome View(const std::string& container)
    {
        PaperlySigningBuffer text{};
        return Out(calls->view_sign_info(object, Data(container), container.size(), &text), &text);
    }
    COutcome Send(const std::string& container, const std::string& address)
    {
        return Out(calls->send_to_server(object, Data(container), container.size(), address.data(), address.size()),
                   nullptr);
    }
    std::string Signed(const std::string& data)
    {
        const COutcome outcome = Sign(data);
        EXPECT_EQ(outcome.result, PAPERLY_SIGNING_S_OK) << outcome.reason;
        return outcome.bytes;
    }

    static inline std::filesystem::path folder;
    static inline CSigningKeys* keys = nullptr;
    CHost host;
    std::unique_ptr<Components::CComponent> component;
    const PaperlySigningCalls* calls = nullptr;
    PaperlySigningObject* object = nullptr;
};

TEST_F(Signing, ContainersVerifyWithOpensslAndGiveTheDataBackWhole)
{
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"qwdata", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QWData Version=\"1\">\n<City>Šiauliai</City></QWData>"},
        {"2048 bytes", MixedBytes(2048)},
        {"2049 bytes", MixedBytes(2049)},
        {"every byte value", MixedBytes(70000)},
        {"empty", ""},
        {"only line ends", "\n\r\n\r\r\n\n"},
        {"a final line end", "a\r\nb\n"},
        {"a line longer than one read", std::string(5000, 'x') + "\n" + std::string(1023, 'y') + "\n"},
        {"lines like boundaries", "--\n------\n--x--\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string container = Signed(c.data);
        EXPECT_EQ(container.rfind("MIME-Version: 1.0", 0), 0u);
        EXPECT_NE(container.find("multipart/signed"), std::string::npos);
        EXPECT_NE(container.find("micalg=\"sha-256\""), std::string::npos);
        std::string content;
        EXPECT_TRUE(keys->OpensslVerifies(container, "ca.pem", content));
        EXPECT_EQ(content, c.data);
        const COutcome verified = Verify(container);
        EXPECT_EQ(verified.result, PAPERLY_SIGNING_S_OK) << verified.reason;
        EXPECT_EQ(verified.bytes, c.data);
        EXPECT_EQ(verified.reason, "");
    }
}

TEST_F(Signing, VerdictsOnChangedForeignAndPlainInput)
{
    const std::string data = "<QWData>\n<Sum>100</Sum>\n</QWData>\n";
    const std::string container = Signed(data);
    std::string changed = container;
    changed[changed.find("100")] = '9';
    host.settings[PAPERLY_SIGNING_SIGNER_FILE] = keys->File("stranger-bundle.pem");
    const std::string foreign = Signed(data);
    const struct {
        const char* name;
        std::string input;
        std::string trust;
        int32_t result;
        std::string content;
    } cases[] = {
        {"changed byte", changed, "ca.pem", PAPERLY_SIGNING_E_FAIL, "<QWData>\n<Sum>900</Sum>\n</QWData>\n"},
        {"untrusted signer", foreign, "ca.pem", PAPERLY_SIGNING_E_FAIL, data},
        {"trusted by its own authority", foreign, "stranger-ca.pem", PAPERLY_SIGNING_S_OK, data},
        // The system's authorities do not know the test's.
        {"system's store", container, "", PAPERLY_SIGNING_E_FAIL, data},
        {"trust file missing", container, "missing.pem", PAPERLY_SIGNING_E_FAIL, data},
        {"trust file a pipe", container, "pipe", PAPERLY_SIGNING_E_FAIL, data},
        {"plain qwdata", data, "ca.pem", PAPERLY_SIGNING_S_FALSE, ""},
        {"nothing", "", "ca.pem", PAPERLY_SIGNING_S_FALSE, ""},
        {"MIME without a signature", "MIME-Version: 1.0\nContent-Type: text/plain\n\nhello\n", "ca.pem",
         PAPERLY_SIGNING_S_FALSE, ""},
        {"bytes", MixedBytes(3000), "ca.pem", PAPERLY_SIGNING_S_FALSE, ""},
        // OpenSSL passes over a line that is no header; an empty line ends the headers.
        {"after a line that is no header", "<?xml version=\"1.0\"?>\n" + container, "ca.pem", PAPERLY_SIGNING_S_OK,
         data},
        {"after an empty line", "\r\n" + container, "ca.pem", PAPERLY_SIGNING_S_FALSE, ""},
        {"a form of no empty line", "<?xml version=\"1.0\"?>\n<MPTD>\n<Page Type=\"content-type: text\"/>\n</MPTD>\n",
         "ca.pem", PAPERLY_SIGNING_S_FALSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.settings[PAPERLY_SIGNING_TRUST_FILE] = c.trust.empty() ? "" : keys->File(c.trust);
        const COutcome verified = Verify(c.input);
        EXPECT_EQ(verified.result, c.result);
        EXPECT_EQ(verified.bytes, c.content);
        // A failed check says why.
        EXPECT_EQ(verified.reason.empty(), c.result != PAPERLY_SIGNING_E_FAIL) << verified.reason;
    }
}

TEST_F(Signing, SignerFilesWithTheirPasswordsAskedAtEachUse)
{
    const struct {
        const char* name;
        std::string file;
        std::optional<std::string> password;
        int32_t result;
        int asked;
        std::string reason;
    } cases[] = {
        {"PEM", keys->File("signer-bundle.pem"), std::nullopt, PAPERLY_SIGNING_S_OK, 0, ""},
        {"PKCS#12", keys->File("signer.p12"), kPassword, PAPERLY_SIGNING_S_OK, 1, ""},
        {"encrypted PEM", keys->File("signer-encrypted.pem"), kPassword, PAPERLY_SIGNING_S_OK, 1, ""},
        {"PKCS#12, wrong password", keys->File("signer.p12"), "wrong", PAPERLY_SIGNING_E_FAIL, 1, "mac verify failure"},
        {"encrypted PEM, wrong password", keys->File("signer-encrypted.pem"), "wrong", PAPERLY_SIGNING_E_FAIL, 1,
         "bad decrypt"},
        {"PKCS#12, no password", keys->File("signer.p12"), std::nullopt, PAPERLY_SIGNING_E_FAIL, 1,
         "no password was given"},
        {"missing file", keys->File("missing.p12"), kPassword, PAPERLY_SIGNING_E_FAIL, 0, "No such file or directory"},
        {"a pipe", keys->File("pipe"), kPassword, PAPERLY_SIGNING_E_FAIL, 0, "is not a regular file"},
        {"a folder", folder.string(), kPassword, PAPERLY_SIGNING_E_FAIL, 0, "is not a regular file"},
        {"certificate only", keys->File("signer.pem"), kPassword, PAPERLY_SIGNING_E_FAIL, 0, "no private key"},
        {"not set", "", kPassword, PAPERLY_SIGNING_E_NO_SIGNER, 0, "no signer file is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.settings[PAPERLY_SIGNING_SIGNER_FILE] = c.file;
        host.password = c.password;
        host.asked = 0;
        for (int use = 1; use <= 2; ++use) {
            const COutcome outcome = Sign("<QWData/>");
            EXPECT_EQ(outcome.result, c.result);
            EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
            EXPECT_EQ(host.asked, c.asked * use);
            if (c.result == PAPERLY_SIGNING_S_OK) {
                std::string content;
                EXPECT_TRUE(keys->OpensslVerifies(outcome.bytes, "ca.pem", content));
                EXPECT_EQ(content, "<QWData/>");
            } else {
                EXPECT_TRUE(outcome.bufferEmpty);
            }
        }
        if (c.asked) {
            EXPECT_EQ(host.askedFor, c.file);
        }
    }
}

TEST_F(Signing, ContainersArePostedByteForByte)
{
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    const std::filesystem::path served = folder / ("server-" + std::to_string(getpid()));
    HttpTesting::CTestServer server(served);
    server.Route("/inbox", HttpTesting::CRoute().Status(201, "Created"));
    server.Route("/broken", HttpTesting::CRoute().Status(500, "Internal Server Error"));
    const std::string container = Signed(MixedBytes(3000));

    const struct {
        std::string address;
        int32_t result;
        std::string reason;
    } cases[] = {
        {server.Url("/inbox"), PAPERLY_SIGNING_S_OK, ""},
        {server.Url("/broken"), PAPERLY_SIGNING_E_FAIL, "500 Internal Server Error"},
        {"http://127.0.0.1:" + std::to_string(HttpTesting::RefusingPort()) + "/inbox", PAPERLY_SIGNING_E_FAIL, ""},
        {"file:///etc/passwd", PAPERLY_SIGNING_E_INVALIDARG, ""},
        {"", PAPERLY_SIGNING_E_INVALIDARG, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const COutcome sent = Send(container, c.address);
        EXPECT_EQ(sent.result, c.result);
        EXPECT_NE(sent.reason.find(c.reason), std::string::npos) << sent.reason;
        EXPECT_EQ(sent.reason.empty(), c.result == PAPERLY_SIGNING_S_OK);
    }
    const std::vector<HttpTesting::CLoggedRequest> requests = server.Requests();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].line, "POST /inbox HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(container.size()));
    // The log keeps the body whole between its label and the end of the entry.
    EXPECT_NE(ReadFileBytes(served / "requests.log").find("Body: " + container + "\n\n"), std::string::npos);
}

TEST_F(Signing, SignInfoNamesTheSignerInTheChosenLanguage)
{
    const std::string container = Signed("<QWData/>");
    const std::string time = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\n";
    const struct {
        const char* code;
        std::string pattern;
    } cases[] = {
        {"EN", "Signer: CN = Ona Šimkutė, O = Paperly bandymai\nIssuer: CN = Paperly Test CA\nValid from: " + time +
                   "Valid until: " + time + "Signed at: " + time},
        {"LT", "Pasirašė: CN = Ona Šimkutė, O = Paperly bandymai\nIšdavė: CN = Paperly Test CA\nGalioja nuo: " + time +
                   "Galioja iki: " + time + "Pasirašyta: " + time},
        {"RU", "Signer: CN = Ona Šimkutė, O = Paperly bandymai\nIssuer: [\\s\\S]*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(calls->set_language(object, c.code, std::strlen(c.code)), PAPERLY_SIGNING_S_OK);
        const COutcome shown = View(container);
        EXPECT_EQ(shown.result, PAPERLY_SIGNING_S_OK) << shown.reason;
        EXPECT_TRUE(std::regex_match(shown.bytes, std::regex(c.pattern))) << shown.bytes;
    }
    const COutcome plain = View("<QWData/>");
    EXPECT_EQ(plain.result, PAPERLY_SIGNING_E_FAIL);
    EXPECT_EQ(plain.reason, "the data are not signed");
}

} // namespace
