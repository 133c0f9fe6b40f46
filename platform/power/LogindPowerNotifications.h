#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <optional>

#include "platform/power/PowerNotifications.h"

namespace tonlark {

// The computer's sleep and wake notices from systemd-logind on the system bus: its
// PrepareForSleep signal, true before the machine sleeps and false after it woke. To have the
// time to end its audio sessions first, the program holds a delay inhibitor ("sleep", mode
// "delay") while it is awake and lets go of it once the will-sleep handlers have run; it takes
// a new one after the wake. Without a system bus, or without logind on it, no notice arrives.
// Main thread.
class LogindPowerNotifications final : public QObject, public PowerNotifications {
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* path = "/org/freedesktop/login1";
    static constexpr const char* interface = "org.freedesktop.login1.Manager";

    explicit LogindPowerNotifications(QDBusConnection bus = QDBusConnection::systemBus(),
                                      QObject* parent = nullptr);
    ~LogindPowerNotifications() override;

    Token observe(Event event, std::function<void()> handler) override;

    // Whether the notices are listened to (a system bus is there).
    bool isListening() const { return listening_; }
    // Whether the delay inhibitor is held now.
    bool holdsInhibitor() const { return inhibitor_.has_value(); }

signals:
    // The inhibitor was taken or released (for tests and diagnostics).
    void inhibitorChanged();

private slots:
    void prepareForSleep(bool start);

private:
    void takeInhibitor();

    QDBusConnection bus_;
    bool listening_ = false;
    std::optional<QDBusUnixFileDescriptor> inhibitor_;
    // A request for an inhibitor that is still on its way.
    bool inhibitorRequested_ = false;
    ManualPowerNotifications observers_;
};

}  // namespace tonlark
