// The wizard path of a property sheet.

#include "WizardPath.h"

#include "ERRORS.h"
#include "Exceptions.h"

namespace {

void ShowAndDelete(NObj::CException* e)
{
    e->Warning();
    e->Delete();
}

} // namespace

void CWizardPath::AddPage(IWizardPage* page)
{
    if (!NOBJ_ASSERT(page))
        return;
    CPageRecord r;
    r.page = page;
    m_pages.Add(r);
}

void CWizardPath::RemovePage(IWizardPage* page)
{
    for (int i = 0; i < m_pages.Size(); ++i)
        if (m_pages[i].page == page) {
            if (NOBJ_ASSERT(m_pages[i].state == 0 && page != m_top && !m_pages[i].below))
                m_pages.DeleteAt(i);
            return;
        }
}

int CWizardPath::FindPageIndex(TWizardPageId id) const
{
    for (int i = 0; i < m_pages.Size(); ++i)
        if (m_pages[i].page->GetPageId() == id)
            return i;
    return -1;
}

IWizardPage* CWizardPath::FindPage(TWizardPageId id) const
{
    const int i = FindPageIndex(id);
    return i < 0 ? nullptr : m_pages[i].page;
}

CWizardPath::CPageRecord& CWizardPath::record(const IWizardPage* page)
{
    return const_cast<CPageRecord&>(static_cast<const CWizardPath*>(this)->record(page));
}

const CWizardPath::CPageRecord& CWizardPath::record(const IWizardPage* page) const
{
    for (const CPageRecord& r : m_pages)
        if (r.page == page)
            return r;
    NOBJ_ASSERT(!"page of the sheet");
    static const CPageRecord none;
    return none;
}

int CWizardPath::GetState(const IWizardPage* page) const
{
    return record(page).state;
}

IWizardPage* CWizardPath::GetBelowPage(const IWizardPage* page) const
{
    return record(page).below;
}

bool CWizardPath::IsInUpdate(const IWizardPage* page) const
{
    return record(page).inUpdate;
}

void CWizardPath::SetInUpdate(const IWizardPage* page, bool inUpdate)
{
    record(page).inUpdate = inUpdate;
}

void CWizardPath::SetNextPage(IWizardPage* page, TWizardPageId next)
{
    record(page).next = next;
    if (page == m_top && page->HasWindow())
        UpdateWizardButtons(page);
}

TWizardPageId CWizardPath::GetNextPageId(const IWizardPage* page) const
{
    const CPageRecord& r = record(page);
    if (r.next)
        return *r.next;
    for (int i = 0; i + 1 < m_pages.Size(); ++i)
        if (m_pages[i].page == page)
            return m_pages[i + 1].page->GetPageId();
    return wizardPageEnd;
}

TWizardPageId CWizardPath::GetPrevPageId(const IWizardPage* page) const
{
    const IWizardPage* below = record(page).below;
    return below ? below->GetPageId() : wizardPageEnd;
}

bool CWizardPath::Advance(IWizardPage* page)
{
    CPageRecord& r = record(page);
    if (!NOBJ_ASSERT(r.state >= 0 && r.state < 6))
        return false;
    const TWizardPageId id = page->GetPageId();
    const bool wasInUpdate = r.inUpdate;
    r.inUpdate = true;
    bool taken = false;
    try {
        switch (r.state) {
        case 0: taken = m_sheet.OnPageEnter(id); break;
        case 1: taken = page->OnWizardEnter(); break;
        case 2: taken = page->UpdateDialogData(false); break;
        case 3: taken = page->UpdateDialogData(true); break;
        case 4: taken = page->OnWizardLeave(); break;
        case 5: taken = m_sheet.OnPageCommit(id); break;
        }
    } catch (NObj::CException* e) {
        ShowAndDelete(e); // and the step counts as refused
        taken = false;
    }
    CPageRecord& after = record(page);
    after.inUpdate = wasInUpdate;
    if (taken)
        ++after.state;
    return taken;
}

void CWizardPath::Retreat(IWizardPage* page)
{
    CPageRecord& r = record(page);
    if (!NOBJ_ASSERT(r.state > 0 && r.state <= 6))
        return;
    const TWizardPageId id = page->GetPageId();
    const bool wasInUpdate = r.inUpdate;
    r.inUpdate = true;
    try {
        switch (r.state) {
        case 6: m_sheet.OnPageCommitUndone(id); break;
        case 5: page->OnWizardLeaveUndone(); break;
        case 2: page->OnWizardEnterUndone(); break;
        case 1: m_sheet.OnPageEnterUndone(id); break;
        }
    } catch (NObj::CException* e) {
        ShowAndDelete(e);
    }
    CPageRecord& after = record(page);
    after.inUpdate = wasInUpdate;
    --after.state;
}

void CWizardPath::PushPage(IWizardPage* page)
{
    CPageRecord& r = record(page);
    if (!NOBJ_ASSERT(r.state == 0 && !r.below) || !NOBJ_ASSERT(!m_top || GetState(m_top) == 6))
        return;
    r.below = m_top;
    m_top = page;
}

void CWizardPath::PopPage()
{
    if (!NOBJ_ASSERT(m_top && GetState(m_top) == 0))
        return;
    if (m_backTarget == m_top->GetPageId())
        m_backTarget = noWizardPage;
    CPageRecord& r = record(m_top);
    m_top = r.below;
    r.below = nullptr;
}

bool CWizardPath::isOnPath(TWizardPageId id, const IWizardPage** found) const
{
    for (const IWizardPage* p = m_top; p; p = record(p).below)
        if (p->GetPageId() == id) {
            *found = p;
            return true;
        }
    return false;
}

void CWizardPath::SetBackTarget(TWizardPageId pageId)
{
    const IWizardPage* page = nullptr;
    if (!NOBJ_ASSERT(isOnPath(pageId, &page)))
        return;
    if (m_backTarget != noWizardPage)
        for (const IWizardPage* p = record(page).below; p; p = record(p).below)
            if (p->GetPageId() == m_backTarget)
                return; // the deeper target stays
    m_backTarget = pageId;
}

void CWizardPath::GoBackTo(IWizardPage* page)
{
    if (!NOBJ_ASSERT(page))
        return;
    SetBackTarget(page->GetPageId());
    while (NOBJ_ASSERT(m_top)) {
        const int state = GetState(m_top);
        if (state == 0) {
            PopPage();
            if (!NOBJ_ASSERT(m_top && GetState(m_top) == 6))
                break;
            continue;
        }
        if (state == 3 && (m_backTarget == noWizardPage || m_backTarget == m_top->GetPageId()))
            break;
        Retreat(m_top);
    }
    m_backTarget = noWizardPage;
}

bool CWizardPath::AdvanceTop(int state)
{
    if (!NOBJ_ASSERT(m_top && state >= GetState(m_top) && state <= 6))
        return false;
    while (GetState(m_top) < state)
        if (!Advance(m_top)) {
            GoBackTo(m_top);
            return false;
        }
    return true;
}

void CWizardPath::UnwindTo(IWizardPage* page)
{
    while (m_top != page) {
        if (!NOBJ_ASSERT(m_top && GetState(m_top) == 6))
            return;
        IWizardPage* top = m_top;
        record(top).state = 0;
        try {
            m_sheet.OnPageDiscard(top->GetPageId());
        } catch (NObj::CException* e) {
            ShowAndDelete(e);
        }
        try {
            top->OnWizardDiscard();
        } catch (NObj::CException* e) {
            ShowAndDelete(e);
        }
        PopPage();
    }
}

void CWizardPath::BeginSheet()
{
    NOBJ_ASSERT(!m_top);
    m_lastButtons.reset();
    m_backTarget = noWizardPage;
}

void CWizardPath::PageCreated(IWizardPage* page)
{
    if (!m_top)
        PushPage(page);
    if (!NOBJ_ASSERT(GetState(page) == 0 && m_top == page))
        return;
    AdvanceTop(3);
}

void CWizardPath::EndSheet()
{
    while (m_top) {
        while (GetState(m_top) > 0)
            Retreat(m_top);
        PopPage();
    }
}

TWizardPageId CWizardPath::WizardNext(IWizardPage* page)
{
    if (m_busy)
        return wizardPageEnd;
    m_busy = true;
    try {
        if (NOBJ_ASSERT(m_top == page && GetState(page) == 3) && AdvanceTop(6)) {
            IWizardPage* next = FindPage(GetNextPageId(page));
            if (NOBJ_ASSERT(next)) {
                if (GetState(next) != 0)
                    UnwindTo(GetBelowPage(next));
                PushPage(next);
                if (next->HasWindow())
                    AdvanceTop(3);
            }
        }
    } catch (NObj::CException* e) {
        ShowAndDelete(e);
        m_busy = false;
        return wizardPageEnd;
    }
    m_busy = false;
    return m_top && m_top != page ? m_top->GetPageId() : wizardPageEnd;
}

TWizardPageId CWizardPath::WizardBack(IWizardPage* page)
{
    if (m_busy)
        return wizardPageEnd;
    m_busy = true;
    try {
        if (NOBJ_ASSERT(m_top == page))
            GoBackTo(GetBelowPage(page));
    } catch (NObj::CException* e) {
        ShowAndDelete(e);
        m_busy = false;
        return wizardPageEnd;
    }
    m_busy = false;
    return m_top ? m_top->GetPageId() : wizardPageEnd;
}

bool CWizardPath::WizardFinish(IWizardPage* page)
{
    if (m_busy)
        return false;
    m_busy = true;
    try {
        if (NOBJ_ASSERT(m_top == page && GetState(page) == 3)) {
            if (AdvanceTop(6)) {
                UnwindTo(nullptr);
                m_busy = false;
                return true;
            }
            // A step's hook may have moved the path: show the page now on top.
            if (m_top != page)
                NOBJ_ASSERT(m_top && m_sheet.ActivatePage(m_top->GetPageId()));
        }
    } catch (NObj::CException* e) {
        ShowAndDelete(e);
    }
    m_busy = false;
    return false;
}

void CWizardPath::UpdateWizardButtons(const IWizardPage* page)
{
    const TWizardPageId next = GetNextPageId(page);
    int flags = next == wizardPageEnd ? wbFinish : next != noWizardPage ? wbNext : 0;
    if (GetPrevPageId(page) != wizardPageEnd)
        flags |= wbBack;
    SetWizardButtons(flags, false);
}

void CWizardPath::SetWizardButtons(int flags, bool force)
{
    if (!force && m_lastButtons == flags)
        return;
    m_lastButtons = flags;
    m_sheet.PostWizardButtons(flags);
}
