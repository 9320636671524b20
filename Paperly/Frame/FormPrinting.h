#pragma once
// The printing of a form: the check and questions before a job, the range
// preset to the current page, the rule that every printed page fits a sheet
// of the printer, each page's sheet and the drawing of a page for the
// printer. Batch printing writes its lines to the batch log.

#include "PrintPaper.h"

#include "Messages.h"

#include "Wnd/Printing.h"

#include <functional>
#include <vector>

class CDocumentCore;
class QPrinter;
class QWidget;

extern NObj::CMessage MSG_QW_INCORRECT_PRINT_PAPER_SIZE;
extern NObj::CMessage QW_MSG_PREPARE_PRINTING;
extern NObj::CMessage QW_MSG_PRINT;

// How a job starts: with the print dialog, straight on the default printer,
// for the preview, or in batch mode (no dialog, no question, the log).
enum TPrintStart { psDialog, psDirect, psPreview, psBatch };

// The papers a printer offers; tests put in a list of their own.
using TPaperSource = std::function<std::vector<CPrinterPaper>(const QPrinter&)>;
TPaperSource SetPaperSource(TPaperSource source);

class CFormPrinter : public Wnd::PrintClient {
public:
    // parent: the owner of the dialog and the message boxes.
    CFormPrinter(CDocumentCore& document, TPrintStart start, QWidget* parent);

    bool OnPreparePrinting(Wnd::PrintInfo& info) override;
    void OnPrepareDC(Wnd::PrintInfo& info) override;
    void OnPrint(Wnd::Dc& dc, Wnd::PrintInfo& info) override;

    // The zero-based page being printed; -1 outside a page.
    int PrintedPage() const { return m_printedPage; }
    // The sheet of the zero-based page on the chosen printer.
    std::optional<CPaperChoice> FindPaperForPage(const Wnd::PrintInfo& info, int page) const;

private:
    bool askAboutErrors();
    bool choosePrinter(Wnd::PrintInfo& info);
    bool papersHoldRange(const Wnd::PrintInfo& info);

    CDocumentCore& m_document;
    TPrintStart m_start;
    QWidget* m_parent;
    int m_printedPage = -1;
};

// The zero-based page of the document on a printing context, at the
// printer's resolution over the layout's.
void DrawPrintedPage(CDocumentCore& document, int page, Wnd::Dc& dc);

// The print command: true when the document went to the printer.
bool PrintForm(CDocumentCore& document, TPrintStart start, QWidget* parent);
// Batch printing on the default printer, with its lines in the batch log.
bool PrintFormInBatch(CDocumentCore& document);
// Fills the batch mode's print seam.
void InstallBatchPrinting();
