#pragma once
// SIGTERM turned into a call on the GUI thread: the handler only writes a
// byte to a pipe, whose reading end the event loop watches. One lives at a
// time; while it lives SIGTERM no longer ends the process by itself.

#include <QObject>

#include <functional>

class QSocketNotifier;

class CTermSignal : public QObject {
public:
    explicit CTermSignal(std::function<void()> onSignal);
    ~CTermSignal() override;
    CTermSignal(const CTermSignal&) = delete;
    CTermSignal& operator=(const CTermSignal&) = delete;

    // False when the pipe or the handler could not be set up.
    bool IsActive() const { return m_notifier != nullptr; }

private:
    void onReadable();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
