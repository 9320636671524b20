#include "BatchPrint.h"
#include "ShellMessages.h"

#include "AppServices.h"

#include "Messages.h"

#include <utility>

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
