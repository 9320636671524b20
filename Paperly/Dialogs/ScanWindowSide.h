#pragma once
// The windows' side of scanning: the source dialog over the main window, the
// main window (or the dialog it shows) as the owner of the manager's
// windows, and the wait of a scan, which keeps every window painted and its
// timers running while the user's mouse and keys go nowhere.

#include "ScanWindows.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The user's mouse, keys, pen, touch and drops: what a scan drops.
bool IsUserInput(QEvent::Type type);

class CScanWindowSide : public QObject, public IScanWindows {
public:
    int ChooseSource(const NObj::CArray<NObj::CUnicodeString>& sources, NObj::CUnicodeString& name) override;
    int OwnerWindow() override;
    void BeginScan() override;
    void EndScan() override;
    void WaitForInput(int timeoutMs, bool acceptInput) override;

    bool IsScanning() const { return m_scanning; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_scanning = false;
    bool m_acceptInput = false;
    // The dialog the scan began over, if any; one opened later takes input.
    QPointer<QWidget> m_modalAtStart;
};
