#pragma once
// Printing over Qt's print support: the printers and their papers, the
// print information of one job with the print dialog, and the job's page
// loop. The job prints on the whole sheet: the origin is its corner.

#include <QString>

#include <memory>
#include <vector>

class QPrinter;
class QWidget;

namespace Wnd {

class Dc;

// The environment variable naming the default printer: "pdf:PATH" prints
// to a PDF file at PATH, another value names a printer of the system;
// unset, the system's default printer.
inline constexpr const char* kPrinterVariable = "PAPERLY_PRINTER";

struct PrinterPaper {
    // The paper's QPageSize identifier.
    int id = 0;
    // Tenths of a millimetre.
    int width = 0;
    int height = 0;
};

// The default printer, or none when there is no printer: the one chosen in
// the print set-up, else the one the environment or the system names.
std::unique_ptr<QPrinter> CreateDefaultPrinter();
// The print set-up: the printer and paper later jobs start with; false
// unless accepted.
bool DoPrintSetup(QWidget* parent);
// The printer's papers; a PDF file offers A5, A4, A3, B5, B4, Letter and Legal.
std::vector<PrinterPaper> PrinterPapers(const QPrinter& printer);
// The next page goes to that paper (a QPageSize identifier) turned
// portrait (1) or landscape (2); false when the printer refused it.
bool SetPrinterPaper(QPrinter& printer, int paperId, int orientation);

// Range flags of the print dialog.
enum : unsigned { PD_SELECTION = 0x1, PD_PAGENUMS = 0x2 };

struct PrintInfo {
    PrintInfo();
    ~PrintInfo();
    PrintInfo(const PrintInfo&) = delete;
    PrintInfo& operator=(const PrintInfo&) = delete;

    // The printer once chosen or made.
    std::unique_ptr<QPrinter> printer;
    // One-based pages: the document's first and last, the range to print.
    int minPage = 1;
    int maxPage = 1;
    int fromPage = 1;
    int toPage = 1;
    unsigned flags = 0;
    // Printing without the dialog, on the default printer.
    bool direct = false;
    bool preview = false;
    // The page being printed, one-based.
    int currentPage = 1;

    // The print dialog over parent with the range preset; false unless
    // accepted. The chosen printer, range and flags are kept.
    bool DoPrintDialog(QWidget* parent);
    // The default printer when none is chosen yet; false when there is none.
    bool GetDefaults();
};

// What a job asks of the printed side.
class PrintClient {
public:
    virtual ~PrintClient() = default;
    // False cancels the job before anything is printed.
    virtual bool OnPreparePrinting(PrintInfo& info) = 0;
    // Before each page's sheet starts: the paper of the page.
    virtual void OnPrepareDC(PrintInfo& /*info*/) {}
    virtual void OnPrint(Dc& dc, PrintInfo& info) = 0;
};

// The page loop alone on a printer already set up, without preparing: the
// preview paints through it as often as it needs.
bool PrintPages(PrintClient& client, PrintInfo& info, QPrinter& printer);

enum class PrintResult { Printed, Cancelled, Failed };
// The job on the chosen printer under the document name: the pages of the
// range, each prepared before its sheet starts. Cancelled when preparing
// refused, Failed when the job could not start or finish; an exception
// while a page prints aborts the job and passes on.
PrintResult RunPrintJob(PrintClient& client, PrintInfo& info, const QString& documentName);
// Whether a job can start on the printer: a trial that prints nothing.
bool CanStartPrintJob(const QPrinter& printer, const QString& documentName);

} // namespace Wnd
