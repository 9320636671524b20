#pragma once
// Timers under the caller's ids: setting an id again restarts it.

#include <QBasicTimer>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace Wnd {

class Timers : public QObject {
public:
    using Callback = std::function<void(int id)>;
    explicit Timers(QObject* parent = nullptr) : QObject(parent) {}

    void Set(int id, int milliseconds, Callback callback);
    // False when no timer has the id.
    bool Kill(int id);
    bool IsSet(int id) const { return m_timers.count(id) != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        std::unique_ptr<QBasicTimer> timer;
        Callback callback;
    };
    std::map<int, Entry> m_timers;
};

} // namespace Wnd
