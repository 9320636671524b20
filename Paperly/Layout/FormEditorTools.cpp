#include "BoxTools.h"

#include "BoxPresentations.h"
#include "BoxView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

using NObj::CPoint;

void CFormEditorTool::ButtonUp(int modifiers, int screenX, int screenY)
{
    CBoxEditorTool::ButtonUp(modifiers, screenX, screenY);
    QWidget* editor = m_view->GetActiveEditorWindow();
    // A click the editor lets pass reaches the view again: forward it once.
    static bool forwarding = false;
    if (!editor || forwarding)
        return;
    forwarding = true;
    struct CEnd {
        ~CEnd() { forwarding = false; }
    } end;
    // The click that opened the editor also places its caret or toggles it.
    // A scroll area takes mouse events on its viewport, the child under the point.
    const QPointF global(screenX, screenY);
    QWidget* target = editor->childAt(editor->mapFromGlobal(global).toPoint());
    if (!target)
        target = editor;
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

void CFormEditorTool::CreateOperations(CPoint point, int modifiers, std::unique_ptr<CClickOperation>& click,
                                       std::unique_ptr<CDragOperation>& drag)
{
    CBoxPresentation* under = m_view->FindPresentationAt(point);
    if (under && modifiers == 0)
        click = std::make_unique<CFormEditOperation>(m_view, point);
    else
        click = std::make_unique<CActivateOperation>(m_view, point, (modifiers & (kShiftHeld | kCtrlHeld)) != 0);
    drag = std::make_unique<CSelectOperation>(m_view, point, modifiers);
}

int CBoxRenumberTool::labelled() const
{
    CBoxPresentations* presentations = m_view->GetPresentations();
    return presentations ? presentations->CountLabelled() : 0;
}

bool CBoxRenumberTool::IsEnabled()
{
    const int n = labelled();
    if (CBoxEditorTool::IsEnabled() && n > 0 && n > m_position)
        return true;
    m_position = 0;
    return false;
}

int CBoxRenumberTool::OnReset()
{
    const int n = labelled();
    if (m_position >= n)
        m_position = 0;
    return n;
}

void CBoxRenumberTool::Hover(int x, int y, int modifiers)
{
    CBoxEditorTool::Hover(x, y, modifiers);
    // The box about to be numbered shows as selected.
    CBoxPresentation* under = m_view->FindPresentationAt(CPoint(x, y));
    if (under && !under->GetLabelText().IsEmpty())
        m_view->SelectOnly(under);
    else
        m_view->ClearSelection();
}

bool CBoxRenumberTool::ButtonDown(int modifiers, int screenX, int screenY)
{
    const bool ran = CBoxEditorTool::ButtonDown(modifiers, screenX, screenY);
    if (ran)
        ++m_position;
    return ran;
}

void CBoxRenumberTool::CreateOperations(CPoint point, int, std::unique_ptr<CClickOperation>& click,
                                        std::unique_ptr<CDragOperation>&)
{
    CBoxPresentation* under = m_view->FindPresentationAt(point);
    if (under && !under->GetLabelText().IsEmpty())
        click = std::make_unique<CRenumberOperation>(m_view, point, m_position);
}
