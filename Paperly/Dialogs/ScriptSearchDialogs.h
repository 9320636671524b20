#pragma once
// The script editor's two small dialogs: going to a line by its number, and
// finding a text, whose search text and options the editor keeps between
// searches.

#include "DialogExt.h"

#include "UnicodeString.h"

#include <QString>

class QPlainTextEdit;

class CGoToLineDialog : public CDialogExt {
public:
    static constexpr int kLine = 1163;

    CGoToLineDialog(QWidget* parent, int lineCount, int lineNumber);
    // After IDOK: the line chosen, from 1.
    int GetLineNumber() const { return m_lineNumber; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;

private:
    int m_lineCount;
    int m_lineNumber;
};

class CFindTextDialog : public CDialogExt {
public:
    static constexpr int kWhat = 1164, kUp = 1165, kDown = 1166, kMatchCase = 1167, kFindNext = 1169;

    explicit CFindTextDialog(QWidget* parent);

    QPlainTextEdit* GetEditControl() const { return m_edit; }
    void SetEditControl(QPlainTextEdit* edit) { m_edit = edit; }
    // Takes the edit's text and the start of its selection; no edit is an
    // internal error.
    void Refresh();
    // The start of the next match from the position, -1 for none.
    int Find() const;
    const NObj::CUnicodeString& GetSearchText() const { return m_searchText; }
    bool IsDown() const { return m_down; }
    bool IsMatchCase() const { return m_matchCase; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    void UpdateControls() override;

private:
    void FindNext();

    QPlainTextEdit* m_edit = nullptr;
    QString m_text;
    NObj::CUnicodeString m_searchText;
    int m_position = 0;
    bool m_matchCase = false;
    bool m_down = true;
};

// Selects length characters from position of the edit (none for -1) and
// shows them.
void SelectInEdit(QPlainTextEdit& edit, int position, int length);
// "The text %0 has not been found."
void ShowTextNotFound(const NObj::CUnicodeString& text);
