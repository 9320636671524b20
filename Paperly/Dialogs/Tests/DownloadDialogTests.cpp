// The form download's progress dialog over real requests to a server of
// the test's own: the bar and the text for each percentage, completion with
// the stored file, and Cancel with everything still on its way dropped.

#include "DialogChecks.h"
#include "DialogTestSupport.h"
#include "TestServer.h"

#include "FormDownloadDialog.h"
#include "QueuedDispatcher.h"

#include <QLabel>
#include <QProgressBar>

using namespace DialogTesting;
using namespace HttpTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;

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
    EXPECT_EQ(std::u16string(kPartialDataReceivedMessage), u"NIMBO_WM_PARTAL_DATA_RECEIVED ");
    EXPECT_EQ(std::u16string(kRequestThreadCompleteMessage), u"NIMBO_WM_REQUEST_THREAD_COMPLETE");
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
