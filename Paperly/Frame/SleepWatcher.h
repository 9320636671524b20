#pragma once
// systemd-logind's announcements of a system sleep on the system bus. While
// holding, a delay lock makes the sleep wait until the program answered;
// without a system bus nothing is announced and nothing is held.

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <functional>

class CSleepWatcher : public QObject {
    Q_OBJECT
public:
    // before: the system is about to sleep; after: it woke up.
    CSleepWatcher(std::function<void()> before, std::function<void()> after);
    ~CSleepWatcher() override;

    bool IsConnected() const { return m_connected; }
    // Takes the delay lock, or lets it go; a lock the system refused is
    // asked for again only after the next sleep. why: shown in the system's
    // list of locks.
    void SetHolding(bool hold, const QString& who, const QString& why);
    bool IsHolding() const { return m_lock.isValid(); }

private slots:
    void onPrepareForSleep(bool start);

private:
    void takeLock();

    QString m_who;
    QString m_why;
    bool m_wanted = false;
    std::function<void()> m_before;
    std::function<void()> m_after;
    QDBusUnixFileDescriptor m_lock;
    bool m_connected = false;
};
