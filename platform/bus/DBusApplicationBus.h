#pragma once

#include <QDBusConnection>

#include "platform/bus/ApplicationBus.h"

namespace tonlark {

// The program on the real session bus.
class DBusApplicationBus final : public ApplicationBus {
public:
    // Timeout of the call that reaches a running instance.
    static constexpr int reopenTimeoutMs = 5000;

    explicit DBusApplicationBus(QDBusConnection connection = QDBusConnection::sessionBus());
    ~DBusApplicationBus() override;

    bool connected() const override;
    bool registerObject(const QString& path, QObject* object) override;
    Claim claim() override;
    bool reopenRunning() override;
    QString error() const override { return error_; }

private:
    QDBusConnection connection_;
    QStringList registered_;
    bool owner_ = false;
    QString error_;
};

}  // namespace tonlark
