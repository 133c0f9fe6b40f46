/*
 * Offers the program's objects on a given D-Bus connection, claims its well-known name and, when
 * another instance holds that name, asks it to reopen. What was registered and whether the name is
 * owned are remembered, so that the destructor takes back just that. Failed bus calls leave their
 * text in error_.
 */
#include "platform/bus/DBusApplicationBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace tonlark {

DBusApplicationBus::DBusApplicationBus(QDBusConnection connection) : connection_(std::move(connection)) {
    if (!connection_.isConnected()) error_ = connection_.lastError().message();
}

DBusApplicationBus::~DBusApplicationBus() {
    if (!connection_.isConnected()) return;
    // The name goes before the objects, the reverse of how they were offered, so that no caller
    // finds the name with its objects already gone.
    if (owner_) connection_.unregisterService(QString::fromLatin1(BusNames::service));
    for (const QString& path : registered_) connection_.unregisterObject(path);
}

bool DBusApplicationBus::connected() const { return connection_.isConnected(); }

bool DBusApplicationBus::registerObject(const QString& path, QObject* object) {
    if (!connection_.isConnected()) return false;
    if (!connection_.registerObject(path, object,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                        QDBusConnection::ExportAllSignals)) {
        error_ = QStringLiteral("The object %1 could not be offered on the session bus.").arg(path);
        return false;
    }
    // Recorded only after the bus connection accepted it, so the destructor does not unregister a
    // path that was refused.
    registered_.append(path);
    return true;
}

ApplicationBus::Claim DBusApplicationBus::claim() {
    if (!connection_.isConnected() || !connection_.interface()) return Claim::unavailable;
    // Without queueing, a taken name is refused at once instead of being handed over when the
    // other instance quits. Without replacement, a later start cannot take the name from this one.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
        QString::fromLatin1(BusNames::service), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        error_ = reply.error().message();
        return Claim::unavailable;
    }
    switch (reply.value()) {
    case QDBusConnectionInterface::ServiceRegistered:
        // Lets the destructor release the name; an instance that was refused leaves it to its
        // owner.
        owner_ = true;
        return Claim::owner;
    case QDBusConnectionInterface::ServiceNotRegistered:
    // Queued also means that another process holds the name, so it counts as running.
    case QDBusConnectionInterface::ServiceQueued:
        return Claim::running;
    }
    return Claim::unavailable;
}

bool DBusApplicationBus::reopenRunning() {
    if (!connection_.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(BusNames::service),
                                                       QString::fromLatin1(BusNames::applicationPath),
                                                       QString::fromLatin1(BusNames::applicationInterface),
                                                       QStringLiteral("Reopen"));
    // Blocks the calling thread until the answer or the timeout, without running the event loop. A
    // timeout comes back as an error message too, so the check below covers an instance that
    // hangs.
    const QDBusMessage answer = connection_.call(call, QDBus::Block, reopenTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        error_ = answer.errorMessage();
        return false;
    }
    return true;
}

}  // namespace tonlark
