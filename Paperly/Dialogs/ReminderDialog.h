#pragma once
// The reminder that the program should look for updates: OK asks for the
// check, No does not, More... shows the help page about the check and
// leaves the dialog open.

#include "DialogExt.h"

#include "UnicodeString.h"

class CReminderDlg : public CDialogExt {
public:
    static constexpr int kOk = 1168, kNo = 1169, kMore = 1170;

    explicit CReminderDlg(QWidget* parent);
    // Set only by OK.
    bool IsCheckRequested() const { return m_checkRequested; }

    // The page "Customize.htm" of the help file the resource module names,
    // in the program folder (see HelpSupport.h).
    static NObj::CUnicodeString HelpPage();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    bool m_checkRequested = false;
};
