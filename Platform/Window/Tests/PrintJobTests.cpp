// Print jobs on PDF printers: the default printer the environment names,
// the papers a PDF file offers, the page loop on whole sheets with each
// sheet's paper set before it starts, and a file put in place only whole.

#include "Wnd/Dc.h"
#include "Wnd/Printing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace Wnd;

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Pages on the papers given, one a page; a page may throw.
class CPagesClient : public PrintClient {
public:
    bool OnPreparePrinting(PrintInfo& info) override
    {
        info.minPage = info.fromPage = 1;
        info.maxPage = info.toPage = int(papers.size());
        return info.GetDefaults();
    }
    void OnPrepareDC(PrintInfo& info) override
    {
        const auto& [id, orientation] = papers[size_t(info.currentPage - 1)];
        SetPrinterPaper(*info.printer, id, orientation);
    }
    void OnPrint(Dc& dc, PrintInfo& info) override
    {
        offsets.push_back(dc.GetDeviceCaps(PHYSICALOFFSETX) + dc.GetDeviceCaps(PHYSICALOFFSETY));
        if (info.currentPage == failingPage)
            throw std::runtime_error("page");
        dc.FillRect(Rect(0, 0, 100, 100), Qt::black);
    }

    std::vector<std::pair<int, int>> papers;
    std::vector<int> offsets;
    int failingPage = 0;
};

class PrintJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(TEST_OUTPUT_DIR);
        // A file of each test's own: the tests may run side by side.
        path = QString(TEST_OUTPUT_DIR) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf";
        QFile::remove(path);
        qputenv(kPrinterVariable, ("pdf:" + path).toUtf8());
    }
    void TearDown() override { qunsetenv(kPrinterVariable); }

    QString path;
};

TEST_F(PrintJob, TheEnvironmentNamesTheDefaultPrinter)
{
    const struct {
        const char* value;
        bool printer;
    } cases[] = {
        {"pdf:/tmp/a.pdf", true},
        {"pdf:", false},
        {"no such printer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        qputenv(kPrinterVariable, c.value);
        const std::unique_ptr<QPrinter> printer = CreateDefaultPrinter();
        ASSERT_EQ(printer != nullptr, c.printer);
        if (printer) {
            EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
            EXPECT_EQ(printer->outputFileName(), "/tmp/a.pdf");
        }
    }
}

TEST_F(PrintJob, APdfFileOffersTheCommonPapers)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    std::vector<std::tuple<int, int, int>> papers;
    for (const PrinterPaper& paper : PrinterPapers(printer))
        papers.emplace_back(paper.id, paper.width, paper.height);
    EXPECT_EQ(papers, (std::vector<std::tuple<int, int, int>>{{QPageSize::A5, 1480, 2100},
                                                              {QPageSize::A4, 2100, 2970},
                                                              {QPageSize::A3, 2970, 4200},
                                                              {QPageSize::B5, 1760, 2500},
                                                              {QPageSize::B4, 2500, 3530},
                                                              {QPageSize::Letter, 2159, 2794},
                                                              {QPageSize::Legal, 2159, 3556}}));
}

TEST_F(PrintJob, EachSheetTakesThePaperSetBeforeItAndStartsAtItsCorner)
{
    CPagesClient client;
    client.papers = {{QPageSize::A4, 1}, {QPageSize::A3, 2}, {QPageSize::A5, 1}};
    PrintInfo info;
    ASSERT_EQ(RunPrintJob(client, info, "Job"), PrintResult::Printed);
    EXPECT_EQ(client.offsets, (std::vector<int>{0, 0, 0}));
    const QString pdf = QString::fromLatin1(Read(path));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    QStringList boxes;
    const QRegularExpression box(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])");
    for (auto it = box.globalMatch(pdf); it.hasNext();) {
        const auto match = it.next();
        boxes << QString::number(qRound(match.captured(1).toDouble())) + "x" +
                     QString::number(qRound(match.captured(2).toDouble()));
    }
    EXPECT_EQ(boxes, (QStringList{"595x842", "1191x842", "420x595"}));
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

TEST_F(PrintJob, AJobThatFailsLeavesTheOldFileAsItWas)
{
    Write(path, "old");
    CPagesClient client;
    client.papers = {{QPageSize::A4, 1}, {QPageSize::A4, 1}};
    client.failingPage = 2;
    PrintInfo info;
    EXPECT_THROW(RunPrintJob(client, info, "Job"), std::runtime_error);
    EXPECT_EQ(Read(path), "old");
    EXPECT_FALSE(QFile::exists(path + ".part"));

    // A folder that is not there: the job cannot start.
    qputenv(kPrinterVariable, ("pdf:" + QString(TEST_OUTPUT_DIR) + "/missing/" + QFileInfo(path).fileName()).toUtf8());
    client.failingPage = 0;
    PrintInfo elsewhere;
    EXPECT_EQ(RunPrintJob(client, elsewhere, "Job"), PrintResult::Failed);
}

} // namespace
