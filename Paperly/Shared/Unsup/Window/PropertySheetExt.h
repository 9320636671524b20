#pragma once
// The bases of the program's property sheets and pages. Pages get the
// dialogs' exchange pass, UpdateControls hook and template-named help
// (DialogExt.h), a modified state that follows the user's edits when
// auto-modify is on, and in a wizard the page path of WizardPath.h: each
// page may name the page after it, Back returns along the path taken, and
// every page passes explicit enter and leave steps that may refuse.
//
//   class CMyPage : public CPropertyPageExt {
//       CMyPage() : CPropertyPageExt(u"IDD_QW_PROP_FORMAT") { m_autoModify = 1; }
//       void ExchangeData(CDataExchangeExt& dx) override { DDX_CheckBox(dx, 1015, m_autoSize); }
//   };
//   CPropertySheetExt sheet(caption, parent);
//   sheet.AddPage(&page);
//   sheet.DoModal();
//
// A modeless sheet destroys its window by itself once OK or Cancel closed
// its last page.

#include "DialogExt.h"
#include "WizardPath.h"

#include "Messages.h"

#include "Wnd/PropertySheet.h"

class CPropertySheetExt;

class CPropertyPageExt : public Wnd::PropertyPage, public IWizardPage {
public:
    explicit CPropertyPageExt(NObj::CResourceId templateName);
    ~CPropertyPageExt() override;

    const NObj::CResourceId& GetTemplateName() const { return m_templateName; }
    // The parent sheet; another parent or none is an internal error.
    Wnd::PropertySheet* GetParentSheet() const;
    CPropertySheetExt* GetParentSheetExt() const;
    bool IsWizard() const;
    // The page and its sheet have windows and the page is the top of the
    // path (wizard) or the sheet's active page.
    bool IsActivePage() const;

    bool ValidateData();
    bool ExchangeDialogData(bool save);
    bool UpdateDialogData(bool save) override;

    // The explicit next page when set, else the next of the sheet, -1 after the last.
    TWizardPageId GetNextPageId() const;
    TWizardPageId GetPrevPageId() const;
    bool Advance();
    void Retreat();
    int GetWizardState() const;

    // ---- own operations, in their slot order
    virtual void SetNextPage(TWizardPageId pageId);
    virtual void OnApplied() {}
    virtual NObj::CResourceId GetHelpTemplate() const { return m_templateName; }
    virtual void ExchangeData(CDataExchangeExt&) {}
    virtual void UpdateControls() {}
    virtual void OnAddToSheet(CPropertySheetExt*) {}
    // (OnWizardEnter, OnWizardEnterUndone, OnWizardLeave,
    // OnWizardLeaveUndone, OnWizardDiscard: IWizardPage's.)
    virtual void UpdateWizardButtons();

    TWizardPageId GetPageId() const override;
    bool HasWindow() const override { return Wnd::PropertyPage::HasWindow(); }

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;
    void OnOK() override;
    bool OnQueryCancel() override;
    std::intptr_t OnWizardBack() override;
    std::intptr_t OnWizardNext() override;
    bool OnWizardFinish() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    bool OnNotify(int id, int code, QWidget* control) override;
    bool OnHelpCommand() override;
    bool OnHelpKey(Qt::KeyboardModifiers modifiers) override;
    void OnDestroy() override;
    bool LoadTemplate(Wnd::DialogTemplate& dialogTemplate) override;
    QPixmap LoadIcon(int id) override;

    // While set, commands and notifications run no UpdateControls; on a
    // sheet of ours the flag is the wizard path's record.
    bool InUpdate() const;
    void SetInUpdate(bool inUpdate);
    // UpdateControls unless in update; an exception is shown as a warning.
    void RefreshControls();

    // Set by a derived page: the controls' changes mark the page modified.
    int m_autoModify = 0;

private:
    CPropertySheetExt* SheetExt() const;
    void AfterMessage(bool isChange, bool refresh);

    NObj::CResourceId m_templateName;
    bool m_inUpdate = true;
};

class CPropertySheetExt : public Wnd::PropertySheet, public IWizardSheet {
public:
    CPropertySheetExt(const NObj::CUnicodeString& caption, QWidget* parent, int selectPage = 0);
    ~CPropertySheetExt() override;

    // A null page is an internal error; a page of ours hears OnAddToSheet.
    void AddPage(Wnd::PropertyPage* page) override;
    void RemovePage(Wnd::PropertyPage* page) override;
    // The page at index, which must be one of ours.
    CPropertyPageExt* GetPageExt(int index) const;
    int FindPageIndex(TWizardPageId pageId) const;
    CPropertyPageExt* FindPage(TWizardPageId pageId) const;

    // Posts the buttons unless force is false and they are the last posted.
    void SetWizardButtons(int flags, bool force);
    int DoModal() override;

    CWizardPath& Path() { return m_path; }
    const CWizardPath& Path() const { return m_path; }
    bool IsInitialized() const { return m_initialized; }

    // ---- own operations, in their slot order
    virtual void OnSysCommand(int id, intptr_t param);
    virtual void SaveWindowRect(const NObj::CRect&) {}
    virtual bool GetSavedWindowRect(NObj::CRect&) { return false; }
    // (OnPageEnter, OnPageEnterUndone, OnPageCommit, OnPageCommitUndone,
    // OnPageDiscard: IWizardSheet's.)

    bool ActivatePage(TWizardPageId id) override;
    void PostWizardButtons(int flags) override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnNcDestroy() override;
    bool OnHelpKey(Qt::KeyboardModifiers modifiers) override;
    void OnSysCommand(int id) override { OnSysCommand(id, 0); }
    void AfterOutermostMessage() override;
    void OnOutermostException() override;

private:
    friend class CPropertyPageExt;
    CWizardPath m_path;
    bool m_initialized = false;
};

// Messages of the sheets' buttons.
extern NObj::CMessage MSG_BUTTON_OK;
extern NObj::CMessage MSG_BUTTON_CANCEL;
extern NObj::CMessage MSG_BUTTON_APPLY;
extern NObj::CMessage MSG_BUTTON_HELP;
extern NObj::CMessage MSG_BUTTON_BACK;
extern NObj::CMessage MSG_BUTTON_NEXT;
extern NObj::CMessage MSG_BUTTON_FINISH;
