#include "Wnd/Printing.h"

#include "Wnd/Dc.h"

#include <QAbstractPrintDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Wnd {

namespace {

const QPageSize::PageSizeId kPdfPapers[] = {QPageSize::A5, QPageSize::A4,     QPageSize::A3,   QPageSize::B5,
                                            QPageSize::B4, QPageSize::Letter, QPageSize::Legal};

PrinterPaper PaperOf(const QPageSize& size)
{
    const QSizeF mm = size.definitionUnits() == QPageSize::Millimeter ? size.definitionSize()
                                                                       : size.size(QPageSize::Millimeter);
    return PrinterPaper{int(size.id()), qRound(mm.width() * 10), qRound(mm.height() * 10)};
}

// The printer the print set-up chose, for the program's lifetime.
std::unique_ptr<QPrinter>& SetUpPrinter()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

std::unique_ptr<QPrinter> CopyOf(const QPrinter& printer)
{
    auto copy = std::make_unique<QPrinter>(QPrinter::HighResolution);
    copy->setOutputFormat(printer.outputFormat());
    if (printer.outputFormat() == QPrinter::NativeFormat)
        copy->setPrinterName(printer.printerName());
    copy->setOutputFileName(printer.outputFileName());
    copy->setPageLayout(printer.pageLayout());
    return copy;
}

bool IsPdf(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat;
}

} // namespace

bool PrintPages(PrintClient& client, PrintInfo& info, QPrinter& printer)
{
    printer.setFullPage(true);
    if (info.fromPage > info.toPage)
        return false;
    info.currentPage = info.fromPage;
    client.OnPrepareDC(info);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    try {
        Dc dc(painter);
        for (int page = info.fromPage; page <= info.toPage; ++page) {
            if (page != info.fromPage) {
                info.currentPage = page;
                client.OnPrepareDC(info);
                if (!printer.newPage())
                    throw std::runtime_error("the printer refused a page");
            }
            client.OnPrint(dc, info);
        }
    } catch (...) {
        printer.abort();
        painter.end();
        throw;
    }
    return painter.end();
}

std::unique_ptr<QPrinter> CreateDefaultPrinter()
{
    if (SetUpPrinter())
        return CopyOf(*SetUpPrinter());
    const QString chosen = qEnvironmentVariable(kPrinterVariable);
    if (chosen.startsWith(QLatin1String("pdf:"))) {
        const QString path = chosen.mid(4);
        if (path.isEmpty())
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
    // Any other value names a printer of the system.
    const QPrinterInfo system = chosen.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(chosen);
    if (system.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(system, QPrinter::HighResolution);
}

bool DoPrintSetup(QWidget* parent)
{
    std::unique_ptr<QPrinter> printer = CreateDefaultPrinter();
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SetUpPrinter() = std::move(printer);
    return true;
}

std::vector<PrinterPaper> PrinterPapers(const QPrinter& printer)
{
    std::vector<PrinterPaper> papers;
    if (IsPdf(printer)) {
        for (QPageSize::PageSizeId id : kPdfPapers)
            papers.push_back(PaperOf(QPageSize(id)));
        return papers;
    }
    for (const QPageSize& size : QPrinterInfo::printerInfo(printer.printerName()).supportedPageSizes())
        papers.push_back(PaperOf(size));
    return papers;
}

bool SetPrinterPaper(QPrinter& printer, int paperId, int orientation)
{
    const QPageSize size{QPageSize::PageSizeId(paperId)};
    if (!size.isValid())
        return false;
    // A preview's sheets keep the layout they started with.
    if (printer.printerState() == QPrinter::Active && printer.paintEngine()->type() != QPaintEngine::Pdf)
        return false;
    QPageLayout layout = printer.pageLayout();
    layout.setPageSize(size);
    layout.setOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    layout.setMargins(QMarginsF());
    return printer.setPageLayout(layout);
}

PrintInfo::PrintInfo() = default;
PrintInfo::~PrintInfo() = default;

bool PrintInfo::GetDefaults()
{
    if (!printer)
        printer = CreateDefaultPrinter();
    return printer != nullptr;
}

bool PrintInfo::DoPrintDialog(QWidget* parent)
{
    if (!printer)
        printer = CreateDefaultPrinter();
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(minPage, maxPage);
    dialog.setFromTo(fromPage, toPage);
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    flags = 0;
    if (dialog.printRange() == QAbstractPrintDialog::Selection)
        flags |= PD_SELECTION;
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        flags |= PD_PAGENUMS;
        fromPage = dialog.fromPage();
        toPage = dialog.toPage();
    }
    return true;
}

PrintResult RunPrintJob(PrintClient& client, PrintInfo& info, const QString& documentName)
{
    if (!client.OnPreparePrinting(info) || !info.printer)
        return PrintResult::Cancelled;
    QPrinter& printer = *info.printer;
    printer.setDocName(documentName);
    const QString target = printer.outputFileName();
    if (target.isEmpty())
        return PrintPages(client, info, printer) ? PrintResult::Printed : PrintResult::Failed;
    // A file is written beside its place and put there whole.
    const QString part = target + QLatin1String(".part");
    printer.setOutputFileName(part);
    bool printed = false;
    try {
        printed = PrintPages(client, info, printer);
    } catch (...) {
        printer.setOutputFileName(target);
        QFile::remove(part);
        throw;
    }
    printer.setOutputFileName(target);
    std::error_code error;
    if (printed)
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (!printed || error) {
        QFile::remove(part);
        return PrintResult::Failed;
    }
    return PrintResult::Printed;
}

bool CanStartPrintJob(const QPrinter& printer, const QString& documentName)
{
    if (!printer.isValid())
        return false;
    // The trial goes to a file of its own: nothing reaches the printer.
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    QPrinter trial(QPrinter::HighResolution);
    trial.setOutputFormat(QPrinter::PdfFormat);
    if (!IsPdf(printer))
        trial.setPrinterName(printer.printerName());
    trial.setOutputFileName(folder.filePath(QStringLiteral("trial.pdf")));
    trial.setDocName(documentName);
    QPainter painter;
    if (!painter.begin(&trial))
        return false;
    return painter.end();
}

} // namespace Wnd
