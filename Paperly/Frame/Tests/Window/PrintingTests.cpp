// Printing real forms to PDF files, read back with poppler's tools: a sheet
// per page at the page's paper, the printed text and ink, the print
// settings, the range preset to the current page, the paper check, batch
// printing's log lines, and the preview in the frame.

#include "DocumentTestSupport.h"
#include "NumberLocales.h"

#include "FormPreview.h"
#include "FormPrinting.h"
#include "FormRenderSystem.h"

#include "AppServices.h"
#include "Layout.h"

#include "Wnd/Printing.h"

#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <regex>

using namespace DocumentTesting;
using NObj::CUnicodeString;
using NObj::Testing::U;

namespace {

// A poppler tool's standard output; empty when it failed.
std::string Poppler(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::string();
    return process.readAllStandardOutput().toStdString();
}

// "595 x 842" of each page.
std::vector<std::string> PageSizes(const std::string& pdf)
{
    const std::string info = Poppler("pdfinfo", {"-f", "1", "-l", "99", QString::fromStdString(pdf)});
    std::vector<std::string> sizes;
    const std::regex size(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
    // The tool writes a point whatever the locale; Qt reads one.
    const auto rounded = [](const std::string& text) {
        return std::to_string(std::lround(QString::fromStdString(text).toDouble()));
    };
    for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it)
        sizes.push_back(rounded((*it)[1]) + " x " + rounded((*it)[2]));
    return sizes;
}

std::string PdfText(const std::string& pdf)
{
    // In the order drawn: the turned watermark stays one line.
    return Poppler("pdftotext", {"-raw", QString::fromStdString(pdf), "-"});
}

// The first page at 50 dpi.
QImage FirstPage(const std::string& pdf)
{
    const QString prefix = QString::fromStdString(pdf + ".page");
    Poppler("pdftoppm", {"-r", "50", "-f", "1", "-l", "1", "-png", "-singlefile", QString::fromStdString(pdf), prefix});
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

struct CInk {
    int dark = 0;
    int coloured = 0;
};

CInk InkOf(const QImage& page)
{
    CInk ink;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.lightness() < 128)
                ++ink.dark;
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40)
                ++ink.coloured;
        }
    return ink;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class Printing : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        savedMode = GetShellSettings().PrintMode;
        GetShellSettings().PrintMode = 0;
        log.clear();
        logWriter = SetLogWriter([](const CUnicodeString& text) { log += S(text); });
        pdf = Path("Printed.pdf");
        UsePrinter("pdf:" + pdf);
    }
    void TearDown() override
    {
        SetPaperSource({});
        SetLogWriter(logWriter);
        GetShellSettings().PrintMode = savedMode;
        DocumentTest::TearDown();
    }
    void UsePrinter(const std::string& printer) { env.Set(Wnd::kPrinterVariable, printer); }

    // The sample with its data, opened in filling mode.
    void OpenSampleWithData()
    {
        ASSERT_TRUE(Open(Sample()));
        ASSERT_TRUE(doc->ImportData(U(PROGRAM_DIR "/Samples/Sample.qwdata")));
        messages.Reset();
    }
    // Pages of the given pixel sizes at 300 dpi, filling mode on the first.
    void PagesOfSizes(const std::vector<NObj::CSize>& sizes)
    {
        // The renderer of a form built before goes first: its boxes are that form's.
        doc->DeleteContents();
        BuildForm();
        CFormFile& form = doc->GetFormFile();
        for (int i = 0; i < form.GetDocumentPages().Size() && i < int(sizes.size()); ++i)
            form.GetDocumentPages()[i].GetLayout()->SetPageSize(sizes[size_t(i)]);
        // Nothing to ask about before printing.
        form.SetFormDefId(CUnicodeString());
        messages.Reset();
    }
    // The print dialog accepted as it opens.
    static void AcceptPrintDialog()
    {
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
    }

    int savedMode = 0;
    TLogWriter logWriter = nullptr;
    // The batch log's lines.
    static inline std::string log;
    std::string pdf;
};

const NObj::CSize kA4(2480, 3508);
const NObj::CSize kA3Landscape(4961, 3508);

TEST_F(Printing, TheWatermarkOutlivesWhatIsAskedWhileTheQuestionWaits)
{
    OpenSampleWithData();
    SetField(u"Name", u"");
    messages.answers = {NObj::idYes};
    // The idle passes of the question's loop ask the document of its script.
    messages.whileShown = [this] { doc->ScriptProcedureExists(CUnicodeString(u"OnExportToExcel")); };
    ASSERT_TRUE(PrintForm(*doc, psDirect, nullptr));
    messages.whileShown = nullptr;
    ASSERT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    std::string letters = PdfText(pdf);
    std::erase_if(letters, [](char ch) { return std::isspace(uint8_t(ch)); });
    EXPECT_TRUE(Contains(letters, "THISFORMCONTAINSERROR")) << letters;
}

TEST_F(Printing, TheSampleGoesToAnA4SheetAPageWithItsValuesAndTheWatermarkOnlyForErrors)
{
    const struct {
        const char* what;
        int printMode;
        const char16_t* name;
        bool values;
        bool watermark;
    } cases[] = {
        {"a required field empty", 0, u"", true, true},
        {"a warning alone", 0, u"Ona Petraite", true, false},
        {"the template only", 1, u"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(pdf);
        OpenSampleWithData();
        SetField(u"Name", c.name);
        GetShellSettings().PrintMode = c.printMode;
        // The check's question, answered Yes; "Template" asks none.
        messages.answers = {NObj::idYes};
        ASSERT_TRUE(PrintForm(*doc, psDirect, nullptr));
        EXPECT_EQ(messages.texts.size(), c.printMode == 0 ? 1u : 0u) << Joined(messages.texts);

        // The application and its two books.
        EXPECT_EQ(PageSizes(pdf), std::vector<std::string>(3, "595 x 842"));
        const std::string text = PdfText(pdf);
        EXPECT_EQ(Contains(text, "Kaunas"), c.values) << text;
        EXPECT_EQ(Contains(text, "12,50"), c.values) << text;
        EXPECT_EQ(Contains(text, "Altorių šešėly"), c.values) << text;
        if (*c.name) {
            EXPECT_TRUE(Contains(text, "Ona Petraite")) << text;
        }
        // The turned watermark comes a letter a line.
        std::string letters = text;
        std::erase_if(letters, [](char ch) { return std::isspace(uint8_t(ch)); });
        EXPECT_EQ(Contains(letters, "THISFORMCONTAINSERROR"), c.watermark) << text;

        const QImage page = FirstPage(pdf);
        // 8.27 by 11.69 inches, give or take a pixel's rounding.
        ASSERT_NEAR(page.width(), 413, 1);
        ASSERT_NEAR(page.height(), 585, 1);
        const CInk ink = InkOf(page);
        // The page's own lines and labels; the fields' frame colours stay on the screen.
        EXPECT_GT(ink.dark, 500);
        EXPECT_EQ(ink.coloured, 0);
    }
}

TEST_F(Printing, ThePagesDrawingPrintsTheSameUnderEveryNumberFormat)
{
    // The template alone: the page's frame, band, lines and labels.
    GetShellSettings().PrintMode = 1;
    OpenSampleWithData();
    ASSERT_TRUE(PrintForm(*doc, psDirect, nullptr));
    const QImage inC = FirstPage(pdf);
    ASSERT_GT(InkOf(inC).dark, 500);
    for (const char* name : LocaleTesting::kCommaLocales) {
        SCOPED_TRACE(name);
        LocaleTesting::CProcessLocale user(name);
        const std::string printed = Path(std::string(name) + ".pdf");
        UsePrinter("pdf:" + printed);
        ASSERT_TRUE(PrintForm(*doc, psDirect, nullptr));
        EXPECT_TRUE(FirstPage(printed) == inC);
    }
}

TEST_F(Printing, EachPageGoesToTheSheetThatHoldsIt)
{
    PagesOfSizes({kA4, kA3Landscape});
    ASSERT_TRUE(PrintForm(*doc, psDirect, nullptr));
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"595 x 842", "1191 x 842", "595 x 842"}));
}

TEST_F(Printing, APageNoPaperHoldsRefusesTheWholeRange)
{
    const std::vector<CPrinterPaper> a4Only = {{int(QPageSize::A4), 2100, 2970}};
    const struct {
        const char* what;
        std::vector<NObj::CSize> pages;
        bool batch;
    } cases[] = {
        {"the A3 page in the middle", {kA4, kA3Landscape, kA4}, false},
        {"the A3 page last", {kA4, kA4, kA3Landscape}, false},
        {"in batch mode", {kA4, kA3Landscape, kA4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PagesOfSizes(c.pages);
        SetPaperSource([&](const QPrinter&) { return a4Only; });
        log.clear();
        const bool printed = c.batch ? PrintFormInBatch(*doc) : PrintForm(*doc, psDirect, nullptr);
        EXPECT_FALSE(printed);
        EXPECT_FALSE(std::filesystem::exists(pdf));
        EXPECT_FALSE(std::filesystem::exists(pdf + ".part"));
        const std::string refusal = S(MSG_QW_INCORRECT_PRINT_PAPER_SIZE.UnicodeStr());
        if (c.batch) {
            EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
            EXPECT_EQ(log, "\t Preparing for printing: \r\n\t\t ERROR: " + refusal + "\r\n");
        } else {
            EXPECT_EQ(messages.texts, std::vector<std::u16string>{Text(MSG_QW_INCORRECT_PRINT_PAPER_SIZE.UnicodeStr())});
        }
        messages.Reset();
    }
}

TEST_F(Printing, TheDialogOffersTheCurrentPageAndOnlyThatPageIsTested)
{
    const std::vector<CPrinterPaper> a4Only = {{int(QPageSize::A4), 2100, 2970}};
    const struct {
        const char* what;
        int currentPage;
        bool printed;
    } cases[] = {
        {"an A4 page beside the A3 page", 0, true},
        {"the A3 page itself", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(pdf);
        PagesOfSizes({kA4, kA3Landscape, kA4});
        doc->SetCurrentPage(c.currentPage, true);
        SetPaperSource([&](const QPrinter&) { return a4Only; });
        AcceptPrintDialog();
        EXPECT_EQ(PrintForm(*doc, psDialog, nullptr), c.printed);
        if (c.printed) {
            EXPECT_EQ(PageSizes(pdf), std::vector<std::string>{"595 x 842"});
        } else {
            EXPECT_FALSE(std::filesystem::exists(pdf));
        }
    }
}

TEST_F(Printing, BatchPrintingWritesItsLinesAroundTheJob)
{
    OpenSampleWithData();
    UsePrinter("no such printer");
    EXPECT_FALSE(PrintFormInBatch(*doc));
    EXPECT_EQ(log, "\t\t ERROR: There is no default printer \r\n");

    log.clear();
    UsePrinter("pdf:" + pdf);
    EXPECT_TRUE(PrintFormInBatch(*doc));
    // The check's findings are logged, not asked about.
    EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
    EXPECT_EQ(log, "\t\tWARNING: The deposit is below the usual 20,00.\r\n\t\tERROR: The field must be filled in.\r\n"
                   "\t Preparing for printing: \r\n\t The document was sent to the printer. \r\n");
    EXPECT_EQ(PageSizes(pdf), std::vector<std::string>(3, "595 x 842"));
}

TEST_F(Printing, AJobThatCannotStartIsToldAndLogged)
{
    OpenSampleWithData();
    UsePrinter("pdf:" + Path("missing/Printed.pdf"));
    log.clear();
    EXPECT_FALSE(PrintFormInBatch(*doc));
    EXPECT_TRUE(log.ends_with("\t Preparing for printing: \r\n\t\t ERROR: Could not start print job.\r\n")) << log;

    GetShellSettings().PrintMode = 1;
    EXPECT_FALSE(PrintForm(*doc, psDirect, nullptr));
    EXPECT_EQ(messages.texts, std::vector<std::u16string>{u"Could not start print job."});
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(Printing, ANoToTheCheckQuestionPrintsNothing)
{
    OpenSampleWithData();
    messages.answers = {NObj::idNo};
    EXPECT_FALSE(PrintForm(*doc, psDirect, nullptr));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], Text(MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS.UnicodeStr()));
    EXPECT_EQ(messages.flags[0], NObj::mbYesNo | NObj::mbDefaultButton2);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// ---------------------------------------------------------------- preview

TEST_F(Printing, ThePreviewTakesTheViewsPlaceUntilClosed)
{
    const struct {
        const char* what;
        int pages;
        bool enabled;
    } cases[] = {
        {"three pages", 3, true},
        {"one page", 1, false},
    };
    auto* frame = dynamic_cast<Wnd::FrameWindow*>(container->window());
    ASSERT_NE(frame, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pages == 1) {
            // The template alone asks nothing.
            ASSERT_TRUE(Open(Form(u"")));
            GetShellSettings().PrintMode = 1;
        } else {
            PagesOfSizes({});
        }
        ASSERT_EQ(GetPageCount(doc->GetFormFile()), c.pages);
        frame->show();
        ShowPrintPreview(*doc, *container);
        CFormPreviewView* preview = FindPrintPreview(*container);
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_FALSE(container->isVisible());
        // However often it paints, nothing is asked again.
        preview->Preview().updatePreview();
        preview->Preview().updatePreview();
        EXPECT_EQ(preview->Preview().pageCount(), c.pages);
        QPushButton* pages = preview->Button(Wnd::ID_PREVIEW_NUMPAGE);
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->text(), "Two Pages");
        EXPECT_EQ(pages->isEnabled(), c.enabled);
        if (c.enabled) {
            pages->click();
            EXPECT_EQ(pages->text(), "One Page");
        }
        preview->Button(Wnd::ID_PREVIEW_CLOSE)->click();
        EXPECT_EQ(FindPrintPreview(*container), nullptr);
        EXPECT_TRUE(container->isVisible());
        EXPECT_TRUE(messages.texts.empty()) << Joined(messages.texts);
        frame->hide();
    }
}

TEST_F(Printing, ThePreviewAsksTheCheckQuestionOnce)
{
    OpenSampleWithData();
    auto* frame = dynamic_cast<Wnd::FrameWindow*>(container->window());
    ASSERT_NE(frame, nullptr);
    frame->show();
    messages.answers = {NObj::idYes};
    ShowPrintPreview(*doc, *container);
    CFormPreviewView* preview = FindPrintPreview(*container);
    ASSERT_NE(preview, nullptr);
    for (int i = 0; i < 3; ++i)
        preview->Preview().updatePreview();
    EXPECT_EQ(messages.texts.size(), 1u) << Joined(messages.texts);
    preview->Button(Wnd::ID_PREVIEW_CLOSE)->click();
    frame->hide();
}


TEST_F(Printing, APreviewWithoutAFrameIsACommandThatFailed)
{
    PagesOfSizes({});
    QWidget alone;
    ShowPrintPreview(*doc, alone);
    EXPECT_EQ(FindPrintPreview(alone), nullptr);
    EXPECT_EQ(messages.texts, std::vector<std::u16string>{u"Command failed."});
}

} // namespace
