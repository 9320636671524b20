#include "FormPrinting.h"

#include "DocumentCore.h"
#include "DocumentRules.h"
#include "FormRenderSystem.h"
#include "PaperlyDoc.h"
#include "BatchPrint.h"
#include "ShellMessages.h"

#include "AppServices.h"
#include "BoxPresentations.h"
#include "Layout.h"
#include "MessageHandlers.h"
#include "ShellSettings.h"
#include "WindowAdapters.h"

#include "Wnd/Application.h"
#include "Wnd/Dc.h"

#include <QGuiApplication>
#include <QPrinter>

#include <algorithm>
#include <memory>
#include <utility>

NObj::CMessage MSG_QW_INCORRECT_PRINT_PAPER_SIZE(u"MSG_QW_INCORRECT_PRINT_PAPER_SIZE", 0);
NObj::CMessage QW_MSG_PREPARE_PRINTING(u"QW_MSG_PREPARE_PRINTING", 0);
NObj::CMessage QW_MSG_PRINT(u"QW_MSG_PRINT", 0);

using Unsup::FromQt;
using Unsup::ToQt;

namespace {

// The class library's "Could not start print job.".
constexpr int kCannotStartJob = 61702;
// The longest document name a print job takes.
constexpr int kJobNameLength = 31;
// "PrintMode" printing the template only.
constexpr int kPrintAll = 0;

const NObj::CUnicodeString kLineEnd(u"\r\n");

TPaperSource& PaperSource()
{
    static TPaperSource source;
    return source;
}

std::vector<CPrinterPaper> PapersOf(const QPrinter& printer)
{
    if (PaperSource())
        return PaperSource()(printer);
    std::vector<CPrinterPaper> papers;
    for (const Wnd::PrinterPaper& paper : Wnd::PrinterPapers(printer))
        papers.push_back(CPrinterPaper{paper.id, paper.width, paper.height});
    return papers;
}

QString JobName(CDocumentCore& document)
{
    return ToQt(document.GetTitle()).left(kJobNameLength);
}

} // namespace

TPaperSource SetPaperSource(TPaperSource source)
{
    return std::exchange(PaperSource(), std::move(source));
}

CFormPrinter::CFormPrinter(CDocumentCore& document, TPrintStart start, QWidget* parent)
    : m_document(document), m_start(start), m_parent(parent)
{
}

bool CFormPrinter::OnPreparePrinting(Wnd::PrintInfo& info)
{
    if (!askAboutErrors())
        return false;
    if (m_start == psBatch)
        WriteToLog(QW_MSG_PREPARE_PRINTING.UnicodeStr());
    const CFormFile& form = m_document.GetFormFile();
    info.minPage = 1;
    info.maxPage = std::max(1, GetPageCount(form));
    info.fromPage = info.toPage = std::clamp(form.GetCurrentPage() + 1, info.minPage, info.maxPage);
    info.preview = m_start == psPreview;
    info.direct = m_start == psDirect;
    if (!choosePrinter(info))
        return false;
    if (!(info.flags & (Wnd::PD_SELECTION | Wnd::PD_PAGENUMS))) {
        info.fromPage = info.minPage;
        info.toPage = info.maxPage;
    }
    return papersHoldRange(info);
}

bool CFormPrinter::askAboutErrors()
{
    const CFormFile& form = m_document.GetFormFile();
    if (form.GetMode() != CFormFile::modeFilling || !form.IsPublished())
        return true;
    m_document.CheckForm();
    if (GetShellSettings().PrintMode != kPrintAll || m_start == psBatch || form.GetErrors().Size() == 0)
        return true;
    const NObj::CMessage& question = m_document.HasOnlyWarnings() ? MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_WARNING
                                                                   : MSG_QW_CHECK_FORM_BEFORE_DATA_EXPORT_FAILS;
    return NObj::MessageBoxW(question, NObj::mbYesNo | NObj::mbDefaultButton2) != NObj::idNo;
}

bool CFormPrinter::choosePrinter(Wnd::PrintInfo& info)
{
    switch (m_start) {
    case psBatch:
        return info.GetDefaults();
    case psDirect:
    case psPreview:
        // Without a default printer the user may still pick one.
        return info.GetDefaults() || info.DoPrintDialog(m_parent);
    case psDialog:
        return info.DoPrintDialog(m_parent);
    }
    return false;
}

bool CFormPrinter::papersHoldRange(const Wnd::PrintInfo& info)
{
    for (int page = info.fromPage; page <= info.toPage; ++page) {
        if (FindPaperForPage(info, page - 1))
            continue;
        if (m_start == psBatch)
            WriteToLog(QW_MSG_ERROR.UnicodeStr() + MSG_QW_INCORRECT_PRINT_PAPER_SIZE.UnicodeStr() + kLineEnd);
        else
            NObj::MessageBoxW(MSG_QW_INCORRECT_PRINT_PAPER_SIZE, NObj::mbOk);
        return false;
    }
    return true;
}

std::optional<CPaperChoice> CFormPrinter::FindPaperForPage(const Wnd::PrintInfo& info, int page) const
{
    CPageDef* pageDef = nullptr;
    ILayout* layout = nullptr;
    if (!info.printer || !FormPageOf(m_document.GetFormFile(), page, pageDef, layout) || !layout)
        return std::nullopt;
    return ::FindPaperForPage(PapersOf(*info.printer), layout->GetPageSize(), layout->GetResolution());
}

void CFormPrinter::OnPrepareDC(Wnd::PrintInfo& info)
{
    if (const std::optional<CPaperChoice> paper = FindPaperForPage(info, info.currentPage - 1))
        Wnd::SetPrinterPaper(*info.printer, paper->paperId, paper->orientation);
}

void CFormPrinter::OnPrint(Wnd::Dc& dc, Wnd::PrintInfo& info)
{
    m_printedPage = info.currentPage - 1;
    // Page coordinate 0,0 is the sheet's corner, not the printable area's.
    const QPoint origin = dc.GetViewportOrg();
    dc.SetViewportOrg(origin - QPoint(dc.GetDeviceCaps(Wnd::PHYSICALOFFSETX), dc.GetDeviceCaps(Wnd::PHYSICALOFFSETY)));
    try {
        DrawPrintedPage(m_document, m_printedPage, dc);
    } catch (...) {
        dc.SetViewportOrg(origin);
        m_printedPage = -1;
        throw;
    }
    dc.SetViewportOrg(origin);
    m_printedPage = -1;
}

void DrawPrintedPage(CDocumentCore& document, int page, Wnd::Dc& dc)
{
    CPageDef* pageDef = nullptr;
    ILayout* layout = nullptr;
    if (!FormPageOf(document.GetFormFile(), page, pageDef, layout) || !layout)
        return;
    CFormRenderSystem render(&document, pageDef->GetImageSource(), layout, nullptr);
    if (CBoxPresentations* presentations = render.CreatePresentations())
        presentations->Relabel();
    const int dpi = std::max(dc.GetDeviceCaps(Wnd::LOGPIXELSX), dc.GetDeviceCaps(Wnd::LOGPIXELSY));
    const NObj::rational scale(dpi, layout->GetResolution());
    render.Draw(dc, scale.Numerator32(), scale.Denominator32());
}

bool PrintForm(CDocumentCore& document, TPrintStart start, QWidget* parent)
{
    CFormPrinter printer(document, start, parent);
    Wnd::PrintInfo info;
    switch (Wnd::RunPrintJob(printer, info, JobName(document))) {
    case Wnd::PrintResult::Printed:
        return true;
    case Wnd::PrintResult::Failed:
        NObj::MessageBoxW(FromQt(Wnd::LoadString(kCannotStartJob)).Ptr(), NObj::mbOk);
        return false;
    case Wnd::PrintResult::Cancelled:
        break;
    }
    return false;
}

bool PrintFormInBatch(CDocumentCore& document)
{
    // Batch mode has no display: Qt's printing needs an application.
    std::unique_ptr<QGuiApplication> qt;
    if (!QGuiApplication::instance()) {
        static int argc = 3;
        static char name[] = "Paperly", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        qt = std::make_unique<QGuiApplication>(argc, argv);
    }
    Wnd::PrintInfo info;
    if (!info.GetDefaults()) {
        WriteToLog(QW_MSG_NO_PRINTER.UnicodeStr());
        return false;
    }
    const QString name = JobName(document);
    if (!Wnd::CanStartPrintJob(*info.printer, name)) {
        WriteToLog(QW_MSG_ERROR.UnicodeStr() + FromQt(Wnd::LoadString(kCannotStartJob)) + kLineEnd);
        return false;
    }
    CFormPrinter printer(document, psBatch, nullptr);
    switch (Wnd::RunPrintJob(printer, info, name)) {
    case Wnd::PrintResult::Printed:
        break;
    case Wnd::PrintResult::Failed:
        WriteToLog(QW_MSG_ERROR.UnicodeStr() + FromQt(Wnd::LoadString(kCannotStartJob)) + kLineEnd);
        return false;
    case Wnd::PrintResult::Cancelled:
        return false;
    }
    WriteToLog(QW_MSG_PRINT.UnicodeStr());
    return true;
}

void InstallBatchPrinting()
{
    SetBatchPrinter([](CDocumentCore& document) { return PrintFormInBatch(document); });
}
