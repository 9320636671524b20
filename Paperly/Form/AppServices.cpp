#include "AppServices.h"

#include "Exceptions.h"

#include <utility>

namespace {
// The form model runs on the user-interface thread only.
TBatchCommand batchCommand = bcNone;
TExceptionReporter reporter = nullptr;
} // namespace

TBatchCommand GetBatchCommand()
{
    return batchCommand;
}

void SetBatchCommand(TBatchCommand command)
{
    batchCommand = command;
}

void ReportException(const NObj::CException* e)
{
    if (reporter)
        reporter(e);
    else
        e->Warning();
}

TExceptionReporter SetExceptionReporter(TExceptionReporter newReporter)
{
    return std::exchange(reporter, newReporter);
}
