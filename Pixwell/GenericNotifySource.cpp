#include "GenericNotifySource.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "ThreadData.h"

namespace {

void TraceText(const char16_t* text)
{
    NObj::Trace(u"%s\r\n", text);
}

} // namespace

void CGenericNotifySourceImpl::Advise(IGenericNotifySink* sink, int priority)
{
    NOBJ_ASSERT(!m_destroyed);
    NOBJ_ASSERT(sink != nullptr && find(sink) < 0);
    int at = 0;
    while (at < static_cast<int>(m_sinks.size()) && m_sinks[at].priority >= priority)
        ++at;
    m_sinks.insert(m_sinks.begin() + at, CSinkEntry{sink, priority});
    if (m_walking && m_index >= at)
        ++m_index;
}

void CGenericNotifySourceImpl::Unadvise(IGenericNotifySink* sink)
{
    const int at = find(sink);
    if (at < 0)
        return;
    m_sinks.erase(m_sinks.begin() + at);
    // The loop goes on with the sink that followed the removed one.
    if (m_walking && m_index >= at)
        --m_index;
}

void CGenericNotifySourceImpl::SendGenericBeforeChangeNotify()
{
    notify(&IGenericNotifySink::OnBeforeChange,
           u"CGenericNotifySourceImpl: Ingoring nested SendGenericBeforeChangeNotify()");
}

void CGenericNotifySourceImpl::SendGenericAfterChangeNotify()
{
    notify(&IGenericNotifySink::OnAfterChange,
           u"CGenericNotifySourceImpl: Ingoring nested SendGenericAfterChangeNotify()");
}

void CGenericNotifySourceImpl::notify(void (IGenericNotifySink::*call)(NObj::IObject*), const char16_t* nestedText)
{
    if (m_notifying) {
        TraceText(nestedText);
        return;
    }
    NOBJ_ASSERT(!m_destroyed);
    m_notifying = true;
    struct CEnd {
        bool& notifying;
        ~CEnd() { notifying = false; }
    } end{m_notifying};
    walk([call](IGenericNotifySink* sink, NObj::IObject* source) { (sink->*call)(source); }, true);
}

void CGenericNotifySourceImpl::SendSourceDestroyed()
{
    if (m_notifying)
        TraceText(u"CGenericNotifySourceImpl: Object is destroyed inside notification loop");
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Called from a destructor, which cannot pass an exception on: a sink
    // that fails is shown and the others are still told.
    walk(
        [](IGenericNotifySink* sink, NObj::IObject* source) {
            try {
                sink->OnSourceDestroyed(source);
            } catch (NObj::CException* e) {
                e->Warning();
                e->Delete();
            }
        },
        false);
    m_sinks.clear();
}

template <class F>
void CGenericNotifySourceImpl::walk(F&& tell, bool stopWhenDestroyed)
{
    NObj::IObject* source = this;
    const bool outer = m_walking;
    m_walking = true;
    struct CEnd {
        bool& walking;
        bool outer;
        ~CEnd() { walking = outer; }
    } end{m_walking, outer};
    for (m_index = 0; m_index < static_cast<int>(m_sinks.size()); ++m_index) {
        if (stopWhenDestroyed && m_destroyed)
            break;
        tell(m_sinks[m_index].sink, source);
    }
}

int CGenericNotifySourceImpl::find(IGenericNotifySink* sink) const
{
    for (int i = 0; i < static_cast<int>(m_sinks.size()); ++i)
        if (m_sinks[i].sink == sink)
            return i;
    return -1;
}
