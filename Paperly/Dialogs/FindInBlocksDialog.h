#pragma once
// The modeless find dialog that the form view keeps: a text in any field, a
// number in the number fields or a date in the date fields, with a
// comparison for the last two. Its window is made at each opening, which
// puts every choice but the value and the history back to its first state.

#include "DialogExt.h"
#include "FieldSearch.h"

class CFindInBlocksDialog : public CDialogExt, public IFindInBlocks {
public:
    static constexpr int kTemplate = 182;
    static constexpr int kValue = 1251, kKind = 1247, kComparison = 1255, kPrompt = 1249, kMatchCase = 1192,
                         kWholeField = 1250, kUp = 1242, kDown = 1243, kFindNext = 1168;
    static constexpr int kMaxTextLength = 256;

    // No parent window: the dialog stands beside the main window.
    explicit CFindInBlocksDialog(IFindInBlocksHost& host);
    ~CFindInBlocksDialog() override;

    // IFindInBlocks
    void SetSearchTarget(CFormFile* form) override { m_search.SetTarget(form); }
    bool Open() override { return Create(); }
    void Activate() override;
    void Close() override;
    QWidget* GetWindow() override { return HasWindow() ? this : nullptr; }
    void setVisible(bool visible) override;

    const CFieldSearch& GetSearch() const { return m_search; }
    const CSearchHistory& GetHistory() const { return m_history; }
    const NObj::CUnicodeString& GetSearchText() const { return m_searchText; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    void OnCancel() override { Close(); }
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void ExchangeData(CDataExchangeExt& dx) override;

private:
    void findNext();
    void kindChanged();
    void fillHistory();
    void focusValue();
    void moveAwayFrom(IBlock* field);

    IFindInBlocksHost& m_host;
    CFieldSearch m_search;
    CSearchHistory m_history;
    NObj::CUnicodeString m_searchText;
};
