// What the in-place field editors share.

#include "FieldEdit.h"

#include "FieldEditRules.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/SystemMetrics.h"

#include <QMetaObject>

#include <algorithm>

using NObj::CRect;

CRect ShrinkByEdges(const CRect& r)
{
    const int dx = Wnd::GetSystemMetrics(Wnd::SM_CXEDGE);
    const int dy = Wnd::GetSystemMetrics(Wnd::SM_CYEDGE);
    CRect inner(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
    inner.right = std::max(inner.right, inner.left);
    inner.bottom = std::max(inner.bottom, inner.top);
    return inner;
}

CFieldEdit::CFieldEdit(IBlock* block, QWidget* context, IFieldEditorHost* host)
    : m_block(block), m_context(context), m_host(host)
{
    NOBJ_ASSERT(block != nullptr);
}

CFieldEdit::~CFieldEdit()
{
    Unadvise();
}

void CFieldEdit::Advise()
{
    auto* source = dynamic_cast<INotifySource<IBlockNotification>*>(m_block.Get());
    NOBJ_ASSERT(source != nullptr);
    source->Advise(this, 0);
    m_advised = true;
}

void CFieldEdit::Unadvise()
{
    if (!m_advised)
        return;
    m_advised = false;
    if (auto* source = dynamic_cast<INotifySource<IBlockNotification>*>(m_block.Get()))
        source->Unadvise(this);
}

bool CFieldEdit::ChangeScale(int num, int den)
{
    if (IsSameScale(num, den, m_num, m_den))
        return false;
    m_num = num;
    m_den = den;
    return true;
}

void CFieldEdit::CheckBlock(IBlock* block) const
{
    NOBJ_ASSERT(block == m_block.Get());
}

IFormatInfo* CFieldEdit::Format() const
{
    auto* format = dynamic_cast<IFormatInfo*>(m_block.Get());
    NOBJ_ASSERT(format != nullptr);
    return format;
}

template <class Request>
void CFieldEdit::ask(Request request)
{
    if (!m_host || !m_context)
        return;
    IFieldEditorHost* host = m_host;
    QMetaObject::invokeMethod(
        m_context.data(), [host, request] { Wnd::Protect([&] { request(host); }); }, Qt::QueuedConnection);
}

void CFieldEdit::OnAfterDefinitionChange(IBlock* block)
{
    CheckBlock(block);
    OnFieldRefreshed();
}

void CFieldEdit::OnAfterChange(IBlock* block)
{
    CheckBlock(block);
    OnFieldChanged();
}

void CFieldEdit::AskForSound()
{
    ask([](IFieldEditorHost* host) { host->PlayRefusalSound(); });
}

void CFieldEdit::AskToRefuse(const NObj::CUnicodeString& message)
{
    ask([message](IFieldEditorHost* host) { host->ShowRefusal(message); });
}

void CFieldEdit::AskForNextField(bool previous)
{
    ask([previous](IFieldEditorHost* host) { host->SelectNextField(previous); });
}
