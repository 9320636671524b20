// The form download's progress dialog over real requests to a server of
// the test's own: the bar and the text for each percentage, completion with
// the stored file, and Cancel with everything still on its way dropped.

#include "DialogChecks.h"
#include "DialogTestSupport.h"
#include "TestServer.h"

#include "DialogSeams.h"
#include "FormDownloadDialog.h"
#include "HttpFormService.h"
#include "QueuedDispatcher.h"

#include "FormFile.h"

#include <QLabel>
#include <QProgressBar>

#include <zlib.h>

#include <fstream>
#include <iterator>

using namespace DialogTesting;
using namespace HttpTesting;
using NObj::CUnicodeString;


namespace {

std::string Response(const std::string& elements)
{
    return "<?xml version=\"1.0\"?><response>" + elements + "</response>";
}

class DownloadDialog : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.Unset(name);
        server = std::make_unique<CTestServer>(Path("server"));
        std::filesystem::create_directories(Path("forms"));
        WriteBytes("forms/sample.mptd", "<MPTD/>");
        InstallQueuedRequestDispatcher();
        server->Route("/svc/getActualFormVersionId",
                      CRoute().Body(Response("<status>OK</status><formSize>100</formSize><formId>{NEW}</formId>"
                                             "<createdOn>2026-12-1</createdOn>")));
        server->Route("/svc/getFormById", CRoute().Body(Response("<status>OK</status><name>a.mptd</name>"
                                                                 "<title>t</title><formFile>Zm9ybQ==</formFile>")));
        check.Start(NObj::CString(server->Url("/svc").c_str()), UPath("forms/sample.mptd"), u"{OLD}",
                    NObj::SYSTEMTIME{2026, 11, 1, 30, 10, 0, 0, 0});
        ASSERT_TRUE(check.Wait(10000));
        check.Complete();
        ASSERT_TRUE(check.HasNewerForm());
    }
    void TearDown() override
    {
        RemoveQueuedRequestDispatcher();
        server.reset();
        CDialogTest::TearDown();
    }

    std::unique_ptr<CTestServer> server;
    CHttpCheckFormIdAsynchron check;
};

TEST_F(DownloadDialog, TheBarMovesInStepsOfFivePercentAndTheTextSaysThePercentage)
{
    struct CCase {
        int percent, position;
        const char* text;
    } cases[] = {{0, 0, "Download status 0%"},   {4, 0, "Download status 4%"},   {5, 1, "Download status 5%"},
                 {99, 19, "Download status 99%"}, {100, 20, "Download status 100%"}};
    for (const CCase& c : cases) {
        const CDownloadStatus status = DownloadStatusOf(c.percent);
        EXPECT_EQ(status.position, c.position) << c.percent;
        EXPECT_EQ(Text(status.text), c.text) << c.percent;
    }
    EXPECT_EQ(DownloadStatusOf(200).position, 20);
}

TEST_F(DownloadDialog, ProgressShowsInTheOpenDialogInBothLanguages)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        CFormDownLoadingDlg dialog(check, UPath("forms/"), nullptr);
        Later([&] {
            auto* bar = dialog.ItemAs<QProgressBar>(CFormDownLoadingDlg::kProgressBar);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->maximum(), 20);
            EXPECT_DIALOG_FITS(&dialog);
            dialog.OnDownloadProgress(100);
            EXPECT_EQ(bar->value(), 20);
            EXPECT_DIALOG_FITS(&dialog);
            dialog.OnDownloadProgress(4);
            EXPECT_EQ(bar->value(), 0);
            if (language == 0) {
                EXPECT_EQ(dialog.ItemAs<QLabel>(CFormDownLoadingDlg::kStatusText)->text(),
                          QStringLiteral("Download status 4%"));
            }
        });
        // The request started with the window finishes the dialog.
        EXPECT_EQ(dialog.DoModal(), IDOK) << language;
    }
}

TEST_F(DownloadDialog, CompletionEndsWithTheStoredFile)
{
    CFormDownLoadingDlg dialog(check, UPath("forms/"), nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.Completed());
    EXPECT_EQ(Text(dialog.DownloadedPath()), Path("forms/a.gzip"));
    EXPECT_EQ(ReadBytes("forms/a.gzip"), "form");
    EXPECT_EQ(dialog.Request(), nullptr);
    EXPECT_EQ(server->Requests().back().line, "GET /svc/getFormById?formId=%7BNEW%7D HTTP/1.1");
}

TEST_F(DownloadDialog, CancelDropsTheRequestAndACompletionQueuedBeforeIt)
{
    // The reply never ends: Cancel comes while it arrives.
    server->Route("/svc/getFormById", CRoute().Body(std::string(200000, ' ')).Mode("hold"));
    CFormDownLoadingDlg dialog(check, UPath("forms/"), nullptr);
    bool hadRequest = false;
    Later([&] {
        hadRequest = dialog.Request() != nullptr;
        // A completion already on its way when the user cancels.
        QMetaObject::invokeMethod(&dialog, [&] { dialog.OnDownloadFinished(); }, Qt::QueuedConnection);
        dialog.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hadRequest);
    EXPECT_EQ(dialog.Request(), nullptr);
    EXPECT_FALSE(dialog.Completed());
    EXPECT_TRUE(dialog.DownloadedPath().IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(Path("forms/a.gzip")));
}

} // namespace

namespace {

// Watches for a download dialog being shown.
class CShownDownloads : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<CFormDownLoadingDlg*>(watched))
            ++count;
        return false;
    }
};

std::string Gzipped(const std::string& bytes)
{
    std::string packed(compressBound(static_cast<uLong>(bytes.size())) + 64, '\0');
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

std::string Base64(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(DownloadDialog, APackageUpdateShowsTheDownloadThenOpensTheNewerPackage)
{
    std::ifstream in(PROGRAM_DIR "/Samples/Sample.mptd", std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(sample.empty());
    const std::string newer = Replaced(sample, "FormDefId=\"{7C1D4E2A-5B3F-4A6E-9D81-2F4C6B8A0E13}\"", "FormDefId=\"{NEW}\"");
    WriteBytes("forms/sample.mptd",
               Replaced(sample, "URLUpdateForm=\"\"", "URLUpdateForm=\"" + server->Url("/svc") + "\""));
    server->Route("/svc/getFormById",
                  CRoute().Body(Response("<status>OK</status><name>newer.mptd</name><title>Sample</title><formFile>" +
                                         Base64(Gzipped(newer)) + "</formFile>")));
    CHttpFormService service;
    IFormService* previous = SetFormService(&service);
    Dialogs::InstallDialogs();
    CShownDownloads downloads;
    qApp->installEventFilter(&downloads);
    shown.answer = NObj::idYes;

    CFormFile form;
    const bool opened = form.Open(UPath("forms/sample.mptd"), false);
    qApp->removeEventFilter(&downloads);
    Dialogs::RemoveDialogs();
    SetFormService(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ(downloads.count, 1);
    EXPECT_EQ(Text(form.GetFormDefId()), "{NEW}");
    EXPECT_TRUE(std::filesystem::exists(Path("forms/newer.MPTD")));
    EXPECT_FALSE(std::filesystem::exists(Path("forms/newer.gzip")));
}

} // namespace
