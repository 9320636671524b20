#pragma once
// A source of before-change, after-change and destroyed notifications for
// sinks it does not own. Sinks may advise and unadvise while they are being
// told; a change made from inside a notification is not announced again.
// The owner keeps itself alive around a change it announces, since a sink
// may drop the last reference.

#include "Pixwell.h"

#include <vector>

class CGenericNotifySourceImpl : public virtual IGenericNotifySource {
public:
    // An internal error for a sink advised twice or a source already destroyed.
    void Advise(IGenericNotifySink* sink, int priority) override;
    void Unadvise(IGenericNotifySink* sink) override;

protected:
    void SendGenericBeforeChangeNotify();
    void SendGenericAfterChangeNotify();
    // Once, from the owner's destructor: the sinks learn that the source goes.
    void SendSourceDestroyed();

private:
    struct CSinkEntry {
        IGenericNotifySink* sink;
        int priority;
    };

    void notify(void (IGenericNotifySink::*call)(NObj::IObject*), const char16_t* nestedText);
    // Tells every sink in list order, following changes of the list.
    template <class F>
    void walk(F&& tell, bool stopWhenDestroyed);
    int find(IGenericNotifySink* sink) const;

    // Descending priority; equal priorities in the order they came.
    std::vector<CSinkEntry> m_sinks;
    // The sink being told; moved when the list changes under it.
    int m_index = 0;
    bool m_destroyed = false;
    bool m_notifying = false;
    bool m_walking = false;
};
