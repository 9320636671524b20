#pragma once
// The fields of one page by name, to pick the one to go to. Fields of the
// same name are items of their own.

#include "DialogExt.h"
#include "UnicodeListBox.h"

class IBlock;
class ILayout;

class CGotoDialog : public CDialogExt {
public:
    static constexpr int kFields = 1040;

    // A null layout is an internal error; field may be null.
    CGotoDialog(ILayout* layout, IBlock* field, QWidget* parent);
    // After IDOK: the chosen field.
    IBlock* GetField() const { return m_field; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    ILayout* m_layout;
    IBlock* m_field;
    CUnicodeListBox m_list;
};
