#include "BatchPrint.h"

#include "AppServices.h"

#include "Messages.h"

#include <utility>

NObj::CMessage QW_MSG_NO_PRINTER(u"QW_MSG_NO_PRINTER", 0);

namespace {

TBatchPrinter& Printer()
{
    static TBatchPrinter printer;
    return printer;
}

} // namespace

TBatchPrinter SetBatchPrinter(TBatchPrinter printer)
{
    return std::exchange(Printer(), std::move(printer));
}

bool PrintInBatch(CDocumentCore& document)
{
    if (Printer())
        return Printer()(document);
    WriteToLog(QW_MSG_NO_PRINTER.UnicodeStr());
    return false;
}
