#pragma once
// What the form files need of the application object: the batch command it
// runs, the way it reports exceptions and the program's title. The application shell fills these
// in; until it exists, the form model keeps them here.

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

// The program's full title in the interface language (MSG_QW_BRISK_TITLE_FULL).
NObj::CUnicodeString GetProgramTitle();
// The title followed by " (build 190)", as the files the program writes name
// their writer.
NObj::CUnicodeString GetProgramTitleWithBuild();
