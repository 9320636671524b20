#pragma once
// The batch print of the document: the default printer, no dialog, its
// lines in the batch log. The printing side fills it in; until then there is
// no printer.

#include <functional>

class CDocumentCore;

// True when the document was sent to the printer.
using TBatchPrinter = std::function<bool(CDocumentCore& document)>;
// An empty printer restores "no printer". Returns the previous one.
TBatchPrinter SetBatchPrinter(TBatchPrinter printer);
bool PrintInBatch(CDocumentCore& document);
