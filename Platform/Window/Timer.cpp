#include "Wnd/Timer.h"

#include "Wnd/Application.h"

#include <QTimerEvent>

namespace Wnd {

void Timers::Set(int id, int milliseconds, Callback callback)
{
    Entry& entry = m_timers[id];
    if (!entry.timer)
        entry.timer = std::make_unique<QBasicTimer>();
    entry.callback = std::move(callback);
    entry.timer->start(milliseconds, this);
}

bool Timers::Kill(int id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return false;
    found->second.timer->stop();
    m_timers.erase(found);
    return true;
}

void Timers::timerEvent(QTimerEvent* event)
{
    for (auto& [id, entry] : m_timers)
        if (entry.timer->timerId() == event->timerId()) {
            // Copied: the callback may kill or set timers.
            const Callback callback = entry.callback;
            const int own = id;
            Protect([&] { callback(own); });
            if (Application* app = Application::Instance())
                app->NoteActivity();
            return;
        }
    QObject::timerEvent(event);
}

} // namespace Wnd
