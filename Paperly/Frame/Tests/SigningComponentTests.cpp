// The application's signing wrapper over the real component: signing with
// the user's settings, verifying whole files, the failures and their texts,
// posting, the signature's description, and no secret left behind.

#include "BatchTestSupport.h"
#include "DocumentCore.h"
#include "FormFiles.h"
#include "ProgramRun.h"
#include "SigningSetup.h"
#include "TestServer.h"

#include "Exceptions.h"
#include "String.h"

#include <cstring>

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;
using SigningTesting::kPassword;
using SigningTesting::MixedBytes;

namespace {

const std::string kId = "{11111111-2222-3333-4444-555555555555}";

std::string Bytes(const CString& text)
{
    return std::string(text.Ptr(), size_t(text.Length()));
}

// Zero bytes included.
CString Data(const std::string& bytes)
{
    CString text;
    if (!bytes.empty())
        std::memcpy(text.GetBufferSetLength(int(bytes.size())), bytes.data(), bytes.size());
    return text;
}

class Signing : public CApplicationTest {
protected:
    void SetUp() override
    {
        CApplicationTest::SetUp();
        signing = std::make_unique<CSigningSetup>(Path("keys"), env);
        ASSERT_TRUE(app->InitSigningComponent());
    }
    void TearDown() override
    {
        SetSigningPasswordPrompt(nullptr);
        app.reset();
        signing.reset();
        CApplicationTest::TearDown();
    }
    CDSCDllWraper& Component() { return app->GetSigningComponent(); }

    std::string Signed(const std::string& data)
    {
        CString container;
        EXPECT_TRUE(Component().Sign(Data(data), container)) << Utf8(Component().GetFailureText());
        return Bytes(container);
    }
    // The verdict on the file with these bytes; -1 when there is none.
    int VerdictOf(const std::string& bytes, std::string& content)
    {
        WriteBytes("verified.qwdata", bytes);
        CString document("left over");
        int verdict = -1;
        if (!Component().VerifySignature(UPath("verified.qwdata"), document, verdict))
            return -1;
        content = Bytes(document);
        return verdict;
    }

    std::unique_ptr<CSigningSetup> signing;
};

TEST_F(Signing, SignedFilesVerifyWithOpensslAndThroughTheWrapper)
{
    for (const std::string& data : {DataText(kId, "", {{"City", "Šiauliai"}}), MixedBytes(2048), MixedBytes(2049)}) {
        SCOPED_TRACE(data.size());
        const std::string container = Signed(data);
        std::string content;
        EXPECT_TRUE(signing->keys.OpensslVerifies(container, "ca.pem", content));
        EXPECT_EQ(content, data);
        EXPECT_EQ(VerdictOf(container, content), 1);
        EXPECT_EQ(content, data);
    }
}

TEST_F(Signing, VerdictsOnChangedForeignAndPlainFiles)
{
    const std::string data = DataText(kId, "", {{"Sum", "100"}});
    const std::string container = Signed(data);
    // The field's value, not the first "100" of the container: the signing
    // time holds one at some moments of the clock.
    std::string changed = container;
    changed[changed.find(">100<") + 1] = '9';
    signing->UseSigner("stranger-bundle.pem");
    const std::string foreign = Signed(data);
    std::string expectedChange = data;
    expectedChange[expectedChange.find(">100<") + 1] = '9';

    const struct {
        const char* name;
        std::string bytes;
        int verdict;
        std::string content;
    } cases[] = {
        {"changed byte", changed, 2, expectedChange},
        {"untrusted signer", foreign, 2, data},
        {"plain qwdata", data, 0, ""},
        {"empty file", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = "left over";
        EXPECT_EQ(VerdictOf(c.bytes, content), c.verdict);
        EXPECT_EQ(content, c.content);
    }
    CString document;
    int verdict = -1;
    EXPECT_FALSE(Component().VerifySignature(UPath("missing.qwdata"), document, verdict));
    EXPECT_EQ(verdict, -1);
}

TEST_F(Signing, ASignatureThatCannotBeMadeSaysWhy)
{
    const struct {
        const char* name;
        std::string signer;
        const char* password; // null: the variable is not set
        std::u16string failure;
    } cases[] = {
        {"wrong password", "signer.p12", "wrong", u"The document could not be signed: PKCS12 routines: mac verify failure"},
        {"no password", "signer.p12", nullptr,
         u"The document could not be signed: the file is encrypted and no password was given"},
        {"missing file", "missing.p12", kPassword.c_str(),
         u"The document could not be signed: cannot open " + Text(U(signing->keys.File("missing.p12"))) +
             u": No such file or directory"},
        {"no setting", "", kPassword.c_str(), u"No file with a certificate and key for signing is set."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signing->UseSigner(c.signer);
        c.password ? env.Set("PAPERLY_SIGNING_PASSWORD", c.password) : env.Unset("PAPERLY_SIGNING_PASSWORD");
        CString container("left over");
        EXPECT_FALSE(Component().Sign(CString("<QWData/>"), container));
        EXPECT_EQ(Text(Component().GetFailureText()), c.failure);
        EXPECT_EQ(Bytes(container), "left over");
    }

    // The dialogs' prompt, asked for the file at each use, takes the place
    // of the variable.
    signing->UseSigner("signer.p12");
    env.Set("PAPERLY_SIGNING_PASSWORD", "wrong");
    std::vector<std::u16string> asked;
    SetSigningPasswordPrompt([&](const CUnicodeString& path, CSigningPassword& password) {
        asked.push_back(Text(path));
        return password.Set(kPassword);
    });
    Signed("<QWData/>");
    Signed("<QWData/>");
    EXPECT_EQ(Text(Component().GetFailureText()), u"");
    EXPECT_EQ(asked, std::vector<std::u16string>(2, Text(U(signing->keys.File("signer.p12")))));
}

TEST_F(Signing, FailureTextsAreInBothLanguages)
{
    const struct {
        const CMessage& message;
        std::u16string english, lithuanian;
    } cases[] = {
        {MSG_QW_SIGNING_NO_SIGNER, u"No file with a certificate and key for signing is set.",
         u"Nenurodytas failas su pasirašymo sertifikatu ir raktu."},
        {MSG_QW_SIGNING_FAILED, u"The document could not be signed: %0", u"Dokumento pasirašyti nepavyko: %0"},
        {MSG_QW_SIGNED_SENDING_FAILED, u"The signed document could not be sent: %0",
         u"Pasirašyto dokumento išsiųsti nepavyko: %0"},
        {MSG_QW_SIGN_INFO_FAILED, u"The signature information cannot be shown: %0",
         u"Parašo informacijos parodyti negalima: %0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.message.UnicodeStr(0)), c.english);
        EXPECT_EQ(Text(c.message.UnicodeStr(18)), c.lithuanian);
    }
}

TEST_F(Signing, SentContainersReachTheServerWhole)
{
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
        env.Unset(name);
    HttpTesting::CTestServer server(Path("server"));
    server.Route("/inbox", "");
    server.Route("/broken", HttpTesting::CRoute().Status(500, "Internal Server Error"));
    const std::string container = Signed(MixedBytes(5000));

    EXPECT_TRUE(Component().SendToServer(Data(container), CString(server.Url("/inbox").c_str())));
    EXPECT_NE(ReadBytes("server/requests.log").find("Body: " + container + "\n\n"), std::string::npos);
    EXPECT_FALSE(Component().SendToServer(Data(container), CString(server.Url("/broken").c_str())));
    EXPECT_EQ(Text(Component().GetFailureText()),
              u"The signed document could not be sent: the server answered 500 Internal Server Error");
    // One request each, not repeated; counted by their bodies, whose blank
    // lines the log's entry parser would take for ends of entries.
    const std::string log = ReadBytes("server/requests.log");
    size_t bodies = 0;
    for (size_t at = log.find(container); at != std::string::npos; at = log.find(container, at + 1))
        ++bodies;
    EXPECT_EQ(bodies, 2u);
    EXPECT_EQ(server.Requests().front().line, "POST /inbox HTTP/1.1");
}

TEST_F(Signing, SignInfoIsShownInTheInterfaceLanguage)
{
    const std::string container = Signed("<QWData/>");
    ASSERT_TRUE(Component().ViewSignInfo(Data(container)));
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_EQ(handler.texts[0].rfind(u"Signer: CN = Ona Šimkutė, O = Paperly bandymai\nIssuer: CN = Paperly Test CA\n"
                                     u"Valid from: ",
                                     0),
              0u);
    EXPECT_EQ(handler.flags[0] & mbIconMask, int(mbIconInformation));

    Component().SetLanguage("LT");
    ASSERT_TRUE(Component().ViewSignInfo(Data(container)));
    EXPECT_EQ(handler.texts.back().rfind(u"Pasirašė: CN = Ona Šimkutė", 0), 0u);

    EXPECT_FALSE(Component().ViewSignInfo(CString("<QWData/>")));
    EXPECT_EQ(Text(Component().GetFailureText()), u"The signature information cannot be shown: the data are not signed");
    EXPECT_EQ(handler.texts.size(), 2u);
}

TEST_F(Signing, TheComponentSpeaksTheInterfaceLanguage)
{
    const std::string container = Signed("<QWData/>");
    const struct {
        int language;
        std::u16string start;
    } cases[] = {
        {18, u"Pasirašė: CN = Ona Šimkutė"},
        {0, u"Signer: CN = Ona Šimkutė"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SetCurrentLanguageCode(c.language);
        CPaperlyApp other;
        ASSERT_TRUE(other.InitSigningComponent());
        ASSERT_TRUE(other.GetSigningComponent().ViewSignInfo(Data(container)));
        EXPECT_EQ(handler.texts.back().rfind(c.start, 0), 0u) << Utf8(CUnicodeString(handler.texts.back().c_str()));
    }
}

TEST_F(Signing, WithoutTheModuleThereIsNoComponent)
{
    std::filesystem::create_directories(Path("empty"));
    const Components::CLoader empty(Path("empty"));
    const Components::CLoader* previous = SetSigningLoader(&empty);
    CPaperlyApp other;
    EXPECT_FALSE(other.InitSigningComponent());
    EXPECT_FALSE(other.GetSigningComponent().IsCreated());
    CString container;
    EXPECT_FALSE(other.GetSigningComponent().Sign(CString("<QWData/>"), container));
    bool thrown = false;
    try {
        other.GetSigningComponent().Create();
    } catch (CCOMException* e) {
        thrown = e->Result() == long(0x80040154L);
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    SetSigningLoader(previous);
    EXPECT_TRUE(handler.texts.empty());
}

// The real program, started on a signed file in batch mode after a signing
// with the right and with a wrong password: what it and the component leave
// where the program keeps things holds neither the key nor its password.
class SigningRun : public CProgramFolder {
protected:
    void SetUp() override
    {
        CProgramFolder::SetUp();
        AddBuiltModules();
        Initialize();
        signing = std::make_unique<CSigningSetup>(Path("keys"), env);
        m_environment["PAPERLY_SIGNING_PASSWORD"] = kPassword;
    }
    void TearDown() override
    {
        signing.reset();
        CProgramFolder::TearDown();
    }
    std::unique_ptr<CSigningSetup> signing;
};

TEST_F(SigningRun, TheKeyAndItsPasswordAreLeftNowhere)
{
    CDSCDllWraper component;
    component.Create();
    CString container;
    ASSERT_TRUE(component.Sign(CString(DataText(kId, "", {{"City", "Kaunas"}}).c_str()), container));
    std::filesystem::create_directories(Path("forms"));
    WriteBytes("forms/B.qwdata", Bytes(container));
    env.Set("PAPERLY_SIGNING_PASSWORD", "wrong-" + kPassword);
    CString refused;
    EXPECT_FALSE(component.Sign(CString("<QWData/>"), refused));
    component.Release();

    // The program's own component verifies the signed data in batch open,
    // which loads them and ends as no window comes.
    WriteBytes("forms/A.mptd", FormText(kId, "2024-06-01"));
    const CProgramResult run = Run({"/open", "-form:" + Path("forms/A.mptd"), "-data:" + Path("forms/B.qwdata")});
    EXPECT_EQ(run.exitCode, 1);
    const std::string log = ReadBytes("config/Quorvel/PaperlyBrisk/LogFile.log");
    EXPECT_NE(log.find(Le(u"The qwdata file is loaded successfully.")), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("config/Quorvel/PaperlyBrisk/TeporaryFileForContainer.txt"));

    std::vector<std::string> secrets = signing->keys.KeySecrets("signer.key");
    ASSERT_FALSE(secrets.empty());
    secrets.push_back(kPassword);
    std::vector<std::string> kept{run.out, run.err, Utf8(component.GetFailureText())};
    for (const char* folder : {"registry", "tmp", "config", "forms"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Path(folder)))
            if (entry.is_regular_file())
                kept.push_back(SigningTesting::ReadFileBytes(entry.path()));
    for (const std::string& secret : secrets)
        for (const std::string& bytes : kept) {
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
            EXPECT_EQ(bytes.find(Le(Text(U(secret)))), std::string::npos) << secret;
        }
}

} // namespace
