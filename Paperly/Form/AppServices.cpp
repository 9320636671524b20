/*
 * Holds the batch command, the exception reporter and the log writer as plain variables for the
 * whole process, with no locking. Exceptions and log text go through the installed function
 * pointer, or to the fallback when it is null. Both setters return the pointer they replace, so a
 * caller can install its own for a while and then put the old one back.
 */
#include "AppServices.h"

#include "Exceptions.h"
#include "Messages.h"

#include <utility>

NObj::CMessage MSG_QW_BRISK_TITLE_FULL(u"MSG_QW_BRISK_TITLE_FULL", 0);

namespace {
// The form model runs on the user-interface thread only.
TBatchCommand batchCommand = bcNone;
TExceptionReporter reporter = nullptr;
TLogWriter logWriter = nullptr;
} // namespace // namespace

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

void WriteToLog(const NObj::CUnicodeString& text)
{
    if (logWriter)
        logWriter(text);
}

TLogWriter SetLogWriter(TLogWriter writer)
{
    return std::exchange(logWriter, writer);
}

NObj::CUnicodeString GetProgramTitle()
{
    return MSG_QW_BRISK_TITLE_FULL.UnicodeStr();
}

NObj::CUnicodeString GetProgramTitleWithBuild()
{
    constexpr int kBuildNumber = 190;
    return GetProgramTitle() + u" (build " + NObj::UnicodeStr(kBuildNumber) + u")";
}
