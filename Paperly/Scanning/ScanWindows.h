#pragma once
// What scanning needs of the windows: the source dialog, the owner of the
// manager's windows, and the wait that keeps the windows painted while
// dropping the user's mouse and keys. Without windows the dialog is
// cancelled and the wait simply sleeps.

#include "UnicodeString.h"

class IScanWindows {
public:
    virtual ~IScanWindows() = default;
    // The source dialog over the list; its result, and the chosen name in
    // name when it is 1.
    virtual int ChooseSource(const NObj::CArray<NObj::CUnicodeString>& sources, NObj::CUnicodeString& name) = 0;
    // The handle of the main window's last active pop-up, 0 when none.
    virtual int OwnerWindow() = 0;
    // The stretch of one scan, from its start to its end: the wait cursor
    // shows, and the waits below belong to it. Ended also when the scan fails.
    virtual void BeginScan() = 0;
    virtual void EndScan() = 0;
    // Handles what arrives for up to timeoutMs; the user's mouse and keys are
    // dropped unless acceptInput.
    virtual void WaitForInput(int timeoutMs, bool acceptInput) = 0;
};

IScanWindows& GetScanWindows();
// Installs the window side; null returns to the window-less one.
void SetScanWindows(IScanWindows* windows);
