/*
 * Turns logind's PrepareForSleep signal into willSleep and didWake events for the observers, and
 * holds a delay inhibitor between sleeps. The constructor subscribes first and asks for the
 * inhibitor only if that worked. The request is asynchronous, so the inhibitor arrives later
 * through the event loop. Before sleep the handlers run and then the descriptor is dropped; after
 * the wake a new one is requested.
 */
#include "platform/power/LogindPowerNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QString>

namespace tonlark {

LogindPowerNotifications::LogindPowerNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    listening_ =
        bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                     QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (listening_) takeInhibitor();
}

LogindPowerNotifications::~LogindPowerNotifications() {
    if (listening_) {
        bus_.disconnect(QString::fromLatin1(service), QString::fromLatin1(path),
                        QString::fromLatin1(interface), QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
    }
}

PowerNotifications::Token LogindPowerNotifications::observe(Event event, std::function<void()> handler) {
    return observers_.observe(event, std::move(handler));
}

void LogindPowerNotifications::prepareForSleep(bool start) {
    if (start) {
        // post() returns only after the handlers have; releasing the inhibitor first could let the
        // machine sleep while they still run.
        observers_.post(Event::willSleep);
        // The sessions are down: the machine may sleep now.
        inhibitor_.reset();
        emit inhibitorChanged();
        return;
    }
    observers_.post(Event::didWake);
    takeInhibitor();
}

void LogindPowerNotifications::takeInhibitor() {
    // At most one inhibitor is held and one request pending, so a wake that comes before an
    // earlier reply sends no second request.
    if (inhibitor_ || inhibitorRequested_) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QString::fromLatin1(interface), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Tonlark")
         << QStringLiteral("Restoring normal audio before sleep") << QStringLiteral("delay");
    inhibitorRequested_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The watcher is a child of this object, which is also the connection's context, so the lambda
    // cannot run after destruction.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        inhibitorRequested_ = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        // Without an inhibitor (logind refused, or is not there) the notices still arrive, only
        // without the delay.
        if (reply.isError() || !reply.value().isValid()) return;
        inhibitor_ = reply.value();
        emit inhibitorChanged();
    });
}

}  // namespace tonlark
