/*
 * Turns logind's PrepareForSleep signal into two callbacks and keeps a delay lock while the
 * program wants one. The constructor subscribes; SetHolding records the wish in m_wanted and
 * fetches or drops the descriptor. The wish outlives the lock: a sleep takes the lock away, and
 * the wake-up asks for it anew with the stored texts.
 */
#include "SleepWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

const char* const kService = "org.freedesktop.login1";
const char* const kPath = "/org/freedesktop/login1";
const char* const kManager = "org.freedesktop.login1.Manager";
// The lock is asked for on the GUI thread: a bus that does not answer soon is none.
constexpr int kCallTimeoutMs = 2000;

} // namespace

CSleepWatcher::CSleepWatcher(std::function<void()> before, std::function<void()> after)
    : m_before(std::move(before)), m_after(std::move(after))
{
    QDBusConnection bus = QDBusConnection::systemBus();
    m_connected = bus.isConnected() &&
                  bus.connect(kService, kPath, kManager, "PrepareForSleep", this, SLOT(onPrepareForSleep(bool)));
}

CSleepWatcher::~CSleepWatcher()
{
    if (m_connected)
        QDBusConnection::systemBus().disconnect(kService, kPath, kManager, "PrepareForSleep", this,
                                                SLOT(onPrepareForSleep(bool)));
}

void CSleepWatcher::SetHolding(bool hold, const QString& who, const QString& why)
{
    // Texts passed with an unchanged hold are ignored, so a new reason needs a release and a fresh
    // hold.
    if (!m_connected || hold == m_wanted)
        return;
    m_wanted = hold;
    m_who = who;
    m_why = why;
    if (hold)
        takeLock();
    else
        m_lock = QDBusUnixFileDescriptor(); // closing the descriptor lets a sleep go on
}

void CSleepWatcher::takeLock()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, "Inhibit");
    call << QString("sleep") << m_who << m_why << QString("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.isValid())
        m_lock = reply.value();
}

void CSleepWatcher::onPrepareForSleep(bool start)
{
    if (start) {
        // Runs while the descriptor is still open, so the sleep waits for this work, up to
        // logind's own limit; closing first would let the two race.
        if (m_before)
            m_before();
        m_lock = QDBusUnixFileDescriptor();
        return;
    }
    if (m_after)
        m_after();
    if (m_wanted)
        takeLock();
}
