// A focus visit of a toolbar combo box.

#include "ComboFocusVisit.h"

using NObj::CUnicodeString;

void CComboFocusVisit::FocusArrived(const void* target, const CUnicodeString& windowText)
{
    m_targetAtFocus = target;
    m_committed = windowText;
    m_current = windowText;
}

CComboFocusVisit::CKeyAnswer CComboFocusVisit::keyAnswer(bool dropped, bool hasTarget) const
{
    return CKeyAnswer{hasTarget, dropped, dropped};
}

CComboFocusVisit::CKeyAnswer CComboFocusVisit::Enter(const CUnicodeString& windowText, bool dropped, bool hasTarget)
{
    m_current = windowText;
    return keyAnswer(dropped, hasTarget);
}

CComboFocusVisit::CKeyAnswer CComboFocusVisit::Escape(bool dropped, bool hasTarget)
{
    m_current = m_committed;
    return keyAnswer(dropped, hasTarget);
}

bool CComboFocusVisit::Picked(bool dropped, const CUnicodeString& itemText)
{
    if (!dropped || m_current != m_committed)
        return false;
    m_current = itemText;
    return true;
}

CComboFocusVisit::CLeaveAnswer CComboFocusVisit::FocusLeft(const void* currentTarget)
{
    CLeaveAnswer answer;
    // A visit that began for another view (the active view changed meanwhile)
    // must not act on this one.
    if (!m_targetAtFocus || m_targetAtFocus != currentTarget)
        return answer;
    answer.windowText = m_current;
    if (m_current != m_committed) {
        answer.apply = m_current;
        m_committed = m_current;
    }
    return answer;
}
