// The in-place editor of checkmark fields.

#include "CheckmarkFieldEdit.h"

#include "CheckmarkSymbol.h"
#include "DcText.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/Dc.h"
#include "Wnd/SystemMetrics.h"

#include <QPainter>

using NObj::CRect;

CCheckmarkFieldEdit::CCheckmarkFieldEdit(IBlock* block, const CRect& rect, QWidget* parent, int id,
                                         IFieldEditorHost* host)
    : QAbstractButton(parent), CFieldEdit(block, parent, host),
      m_backColor(Wnd::RefFromColor(Wnd::GetSysColor(Wnd::COLOR_WINDOW)))
{
    Field();
    setObjectName(QString::number(id));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { Wnd::Protect([this] { OnClicked(); }); });
    show();
    setFocus();
    Advise();
    update();
}

CCheckmarkFieldEdit::~CCheckmarkFieldEdit()
{
    Unadvise();
}

IFormCheckmarkBlock* CCheckmarkFieldEdit::Field() const
{
    auto* field = dynamic_cast<IFormCheckmarkBlock*>(GetBlock());
    NOBJ_ASSERT(field != nullptr);
    return field;
}

void CCheckmarkFieldEdit::SetBackColor(uint32_t colour)
{
    m_backColor = colour;
    update();
}

void CCheckmarkFieldEdit::OnClicked()
{
    IFormCheckmarkBlock* field = Field();
    field->SetChecked(field->GetChecked() ? 0 : 1);
    update();
}

void CCheckmarkFieldEdit::paintEvent(QPaintEvent*)
{
    // Neither focus nor pushed state: the box looks as on the page.
    QPainter painter(this);
    Wnd::Dc dc(painter);
    const CRect client(0, 0, width(), height());
    dc.DrawSunkenEdge(Unsup::ToWnd(client));
    const CRect inner = ShrinkByEdges(client);
    if (!inner.IsRectEmpty())
        dc.FillRect(Unsup::ToWnd(inner), Wnd::ColorFromRef(m_backColor));
    dc.SetTextColor(Wnd::GetSysColor(Wnd::COLOR_WINDOWTEXT));
    DrawCheckmark(Field(), dc, inner);
}

bool CCheckmarkFieldEdit::focusNextPrevChild(bool next)
{
    // Going from field to field is the view's.
    AskForNextField(!next);
    return true;
}
