#pragma once
// The choice of a subform to add while filling in, with what is there
// already and how many more may come.

#include "SubformInsertion.h"

#include "DialogExt.h"
#include "UnicodeListBox.h"
#include "UnicodeRichEdit.h"

class CInsertPagesDlg : public CDialogExt {
public:
    static constexpr int kInsert = 1104;
    static constexpr int kSubforms = 1088;
    static constexpr int kInfo = 1106;

    // After IDOK the subform was inserted; Close (IDCANCEL) inserts nothing.
    CInsertPagesDlg(CFormFile& form, CPageTreeModel& tree, QWidget* parent);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    void UpdateInfo();
    void InsertSelected();

    CSubformInsertion m_insertion;
    CUnicodeListBox m_list;
    CUnicodeRichEdit m_info;
    bool m_insertAllowed = false;
};
