#pragma once
// The path through the pages of a property sheet in wizard mode, without
// windows. Each page may name the page after it; Back returns along the path
// actually taken. Every page on the path passes through explicit states:
//
//   0 off the path   --sheet OnPageEnter-->      1 accepted by the sheet
//   1                --page OnWizardEnter-->     2 entered
//   2                --UpdateDialogData(false)-> 3 shown: the page the user works on
//   3                --UpdateDialogData(true)--> 4 data read
//   4                --page OnWizardLeave-->     5 left
//   5                --sheet OnPageCommit-->     6 committed, lying under the shown page
//
// A step up may refuse (false, or an exception, which is shown as a warning);
// going down runs the undo step of each state (OnPageCommitUndone,
// OnWizardLeaveUndone, nothing, nothing, OnWizardEnterUndone,
// OnPageEnterUndone) and always goes down. The page on top of the path is
// the one on screen, in state 3; every page under it is in state 6. Broken
// invariants are internal errors.

#include "PointerArray.h"

#include <cstdint>
#include <optional>

// A page is known by its dialog template (its number, or the address of its
// name); two pages are the same page when their identifiers are equal.
using TWizardPageId = intptr_t;
// No page: an explicit next page of none shows neither Next nor Finish.
constexpr TWizardPageId noWizardPage = 0;
// After the last page of the sheet; as the answer of a navigation: stay.
constexpr TWizardPageId wizardPageEnd = -1;

// The wizard buttons of the sheet.
enum TWizardButtons {
    wbBack = 0x1,
    wbNext = 0x2,
    wbFinish = 0x4,
};

class IWizardPage {
public:
    virtual ~IWizardPage() = default;
    virtual TWizardPageId GetPageId() const = 0;
    virtual bool OnWizardEnter() { return true; }
    virtual void OnWizardEnterUndone() {}
    // The dialog's data exchange: into the controls, or validated back.
    virtual bool UpdateDialogData(bool save) = 0;
    virtual bool OnWizardLeave() { return true; }
    virtual void OnWizardLeaveUndone() {}
    // The page is dropped from the path without its undo steps (Finish).
    virtual void OnWizardDiscard() {}
    // Whether the page's window exists; a page without one is entered and
    // shown when the sheet creates it (PageCreated).
    virtual bool HasWindow() const = 0;
};

class IWizardSheet {
public:
    virtual ~IWizardSheet() = default;
    virtual bool OnPageEnter(TWizardPageId) { return true; }
    virtual void OnPageEnterUndone(TWizardPageId) {}
    virtual bool OnPageCommit(TWizardPageId) { return true; }
    virtual void OnPageCommitUndone(TWizardPageId) {}
    virtual void OnPageDiscard(TWizardPageId) {}
    // Shows the page; false when the sheet cannot.
    virtual bool ActivatePage(TWizardPageId id) = 0;
    // Posts the wizard buttons (wb... flags) to the sheet window.
    virtual void PostWizardButtons(int flags) = 0;
};

class CWizardPath {
public:
    explicit CWizardPath(IWizardSheet& sheet) : m_sheet(sheet) {}
    CWizardPath(const CWizardPath&) = delete;
    CWizardPath& operator=(const CWizardPath&) = delete;

    // The sheet's pages in their order; a null page is an internal error.
    void AddPage(IWizardPage* page);
    // A page leaves the sheet; one on the path is an internal error.
    void RemovePage(IWizardPage* page);
    int FindPageIndex(TWizardPageId id) const;
    IWizardPage* FindPage(TWizardPageId id) const;

    int GetState(const IWizardPage* page) const;
    IWizardPage* GetBelowPage(const IWizardPage* page) const;
    IWizardPage* GetTopPage() const { return m_top; }
    TWizardPageId GetBackTarget() const { return m_backTarget; }
    bool IsBusy() const { return m_busy; }
    // While a step of the page runs, and before the page's window is set up:
    // the page's controls must not refresh themselves meanwhile.
    bool IsInUpdate(const IWizardPage* page) const;
    void SetInUpdate(const IWizardPage* page, bool inUpdate);
    // Cancel is refused while a navigation runs.
    bool CanCancel() const { return !m_busy; }

    // The page that follows: the explicit next page once one was set (none
    // included), else the next page of the sheet, wizardPageEnd after the
    // last one.
    void SetNextPage(IWizardPage* page, TWizardPageId next);
    TWizardPageId GetNextPageId(const IWizardPage* page) const;
    // The page under this one on the path; wizardPageEnd when none.
    TWizardPageId GetPrevPageId(const IWizardPage* page) const;

    // The state steps; Advance answers whether the step was taken.
    bool Advance(IWizardPage* page);
    void Retreat(IWizardPage* page);

    void PushPage(IWizardPage* page);
    void PopPage();
    // Back stops at pageId, unless a target deeper on the path is set already.
    void SetBackTarget(TWizardPageId pageId);
    // Takes the path down to page, shown again in state 3.
    void GoBackTo(IWizardPage* page);
    // Advances the top page to state; on a refusal goes back to a shown page
    // and answers false.
    bool AdvanceTop(int state);
    // Drops the committed pages above page (null: all) without undoing them.
    void UnwindTo(IWizardPage* page);

    // The sheet window begins: no buttons posted yet, no back target.
    void BeginSheet();
    // A page's window was created: the first one starts the path; the page
    // is entered and shown.
    void PageCreated(IWizardPage* page);
    // The sheet window ends: every page is taken off the path with its undo
    // steps.
    void EndSheet();

    // Next, Back and Finish of the page on top. Next and Back answer the page
    // to show, wizardPageEnd to stay; Finish whether the sheet may close.
    TWizardPageId WizardNext(IWizardPage* page);
    TWizardPageId WizardBack(IWizardPage* page);
    bool WizardFinish(IWizardPage* page);

    // Back, Next or Finish as the page's place on the path allows.
    void UpdateWizardButtons(const IWizardPage* page);
    // Posts the flags unless they are the ones posted last and force is false.
    void SetWizardButtons(int flags, bool force);

private:
    struct CPageRecord {
        IWizardPage* page = nullptr;
        int state = 0;
        IWizardPage* below = nullptr;
        std::optional<TWizardPageId> next;
        bool inUpdate = true;
    };
    CPageRecord& record(const IWizardPage* page);
    const CPageRecord& record(const IWizardPage* page) const;
    bool isOnPath(TWizardPageId id, const IWizardPage** found) const;
    bool runStep(IWizardPage* page, bool up);

    IWizardSheet& m_sheet;
    NObj::CArray<CPageRecord> m_pages;
    IWizardPage* m_top = nullptr;
    TWizardPageId m_backTarget = noWizardPage;
    std::optional<int> m_lastButtons;
    bool m_busy = false;
};
