#pragma once
// What the form files need of the application object: the batch command it
// runs, the way it reports exceptions, its batch log and the program's title.
// The application installs its own reporter and log; without them a warning
// box shows the exception and nothing is logged.

#include "UnicodeString.h"

namespace NObj {
class CException;
}

enum TBatchCommand : int {
    bcNone = 0,
    bcOpen = 1,
    bcPrint = 2,
    bcCheck = 3,
};

TBatchCommand GetBatchCommand();
void SetBatchCommand(TBatchCommand command);

// Reports the exception as the batch command requires (a warning box without
// a batch). The caller deletes it afterwards.
void ReportException(const NObj::CException* e);
using TExceptionReporter = void (*)(const NObj::CException* e);
// Null restores the warning box. Returns the previous reporter.
TExceptionReporter SetExceptionReporter(TExceptionReporter reporter);

// Appends the text to the batch log; nothing while no log is open.
void WriteToLog(const NObj::CUnicodeString& text);
using TLogWriter = void (*)(const NObj::CUnicodeString& text);
// Null writes nothing. Returns the previous writer.
TLogWriter SetLogWriter(TLogWriter writer);

// The program's full title in the interface language (MSG_QW_BRISK_TITLE_FULL).
NObj::CUnicodeString GetProgramTitle();
// The title followed by " (build 190)", as the files the program writes name
// their writer.
NObj::CUnicodeString GetProgramTitleWithBuild();
