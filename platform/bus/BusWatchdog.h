#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <functional>

namespace tonlark {

// Pings the bus daemon over this process's connection (org.freedesktop.DBus.GetId) every
// `interval` ms, so that a connection that stopped reading its socket is noticed. When a
// ping gets no answer within `timeout` ms, or fails, `stalled` runs once; it runs again only
// after a later ping was answered. Main thread only.
class BusWatchdog final : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultInterval = 10'000;
    static constexpr int defaultTimeout = 5'000;

    BusWatchdog(QDBusConnection connection, std::function<void()> stalled, int interval = defaultInterval,
                int timeout = defaultTimeout, QObject* parent = nullptr);

    // Whether the latest ping went unanswered.
    bool isStalled() const { return stalled_; }

private:
    void ping();
    void finish(bool answered);

    QDBusConnection connection_;
    std::function<void()> onStalled_;
    int timeout_;
    QTimer timer_;
    bool waiting_ = false;
    int sequence_ = 0;
    bool stalled_ = false;
};

}  // namespace tonlark
