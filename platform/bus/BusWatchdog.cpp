#include "platform/bus/BusWatchdog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace tonlark {

BusWatchdog::BusWatchdog(QDBusConnection connection, std::function<void()> stalled, int interval, int timeout,
                         QObject* parent)
    : QObject(parent), connection_(std::move(connection)), onStalled_(std::move(stalled)), timeout_(timeout) {
    connect(&timer_, &QTimer::timeout, this, &BusWatchdog::ping);
    timer_.start(interval);
}

void BusWatchdog::ping() {
    if (waiting_) return;  // the previous ping is still out: its deadline decides
    waiting_ = true;
    const int sequence = ++sequence_;
    // Qt answers a call to its own name in process; the bus daemon's answer comes back over the
    // connection's socket, which is what stops being read when the connection is wedged.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, timeout_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sequence](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (sequence != sequence_ || !waiting_) return;  // its deadline has passed already
        finish(!w->isError());
    });
    // The deadline is this object's own: a connection that stopped reading may time out nothing.
    QTimer::singleShot(timeout_, this, [this, sequence] {
        if (sequence == sequence_ && waiting_) finish(false);
    });
}

void BusWatchdog::finish(bool answered) {
    waiting_ = false;
    if (answered) {
        stalled_ = false;
    } else if (!stalled_) {
        stalled_ = true;
        if (onStalled_) onStalled_();
    }
}

}  // namespace tonlark
