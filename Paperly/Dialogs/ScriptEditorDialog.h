#pragma once
// The modal editor of a form's script: one edit under the editor's menu, its
// keys taken by the dialog before the edit sees them, a syntax check that
// only parses, and the window's place and the font remembered in the
// settings. A read-only editor only shows and checks the script.

#include "DialogExt.h"

#include "ScriptEditorLogic.h"

#include "AccelText.h"

#include <memory>

class CFindTextDialog;
class CFormFile;
class QKeyEvent;
class QMenuBar;
class QPlainTextEdit;

class CScriptEditorDlg : public CDialogExt {
public:
    static constexpr int kEdit = 1097;
    enum : int {
        kClear = 40145, kSave = 40146, kCheckSyntax = 40147, kClose = 40152, kGoToLine = 40174, kFindText = 40175,
        kFindNext = 40176, kFont = 40151,
    };

    CScriptEditorDlg(QWidget* parent, CFormFile* form, bool readOnly);
    ~CScriptEditorDlg() override;

    QPlainTextEdit* Edit() const;
    QMenuBar* MenuBar() const { return m_menuBar; }
    CFindTextDialog& FindDialog() { return *m_find; }

protected:
    bool OnInitDialog() override;
    void UpdateControls() override;
    void OnOK() override;
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The dialog's own keys; true when one was taken.
    bool HandleKey(const QKeyEvent& key);
    void BuildMenuBar();
    void ApplyFont();
    void FitEdit();
    void ReplaceSelection(const QString& text);

    void Save();
    void Clear();
    void Close();
    void CheckSyntax();
    void ChooseFont();
    void GoToLine();
    void FindText();
    void FindNext();

    CFormFile* m_form;
    const bool m_readOnly;
    ScriptEditor::CFontRecord m_fontRecord;
    CAccelTable m_accelTable;
    std::unique_ptr<CFindTextDialog> m_find;
    QMenuBar* m_menuBar = nullptr;
};
