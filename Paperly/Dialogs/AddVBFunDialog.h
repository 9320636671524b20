#pragma once
// The entry of a new user script function: its alias, description and
// whether new forms include it. The dialog only collects and checks them;
// the caller decides what to do with them.

#include "DialogExt.h"

#include "Messages.h"

#include <QFont>

extern NObj::CMessage MSG_QW_FILL_FIELD_ALIAS;

class CAddVBFunDlg : public CDialogExt {
public:
    static constexpr int kAlias = 1217, kDescription = 1218, kDescriptionLabel = 1213, kDefault = 1192;
    static constexpr int kAdd = 1168, kCancel = 1169;

    explicit CAddVBFunDlg(QWidget* parent);
    ~CAddVBFunDlg() override;

    // After the modal run.
    int accepted = 0;
    NObj::CUnicodeString alias;
    NObj::CUnicodeString description;
    int defaultFunction = 0;

protected:
    bool OnInitDialog() override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    void add();

    QFont m_font;
    bool m_fontSet = false;
    int m_textsPending = 1;
};
