/*
 * Combines two sources, the settings portal's answers and the application palette, into the flags
 * of a shared Appearance. Portal values, whether asked for or signalled, pass through take, which
 * stores them and calls resolve; palette changes reach resolve through an event filter. Nothing is
 * read or watched until start is called.
 */
#include "platform/appearance/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

#include "platform/appearance/Appearance.h"

namespace tonlark {

namespace {

constexpr int askTimeoutMs = 3000;
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant v) {
    // Bounded at four layers so that odd nesting cannot loop for long. A variant holding a variant
    // holding 1 takes two passes and yields 1.
    for (int depth = 0; depth < 4 && v.canConvert<QDBusVariant>() &&
                        v.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        v = qvariant_cast<QDBusVariant>(v).variant();
    }
    return v;
}

std::optional<uint> asUnsigned(const QVariant& v) {
    bool ok = false;
    const uint n = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// The fallback names a connection that is not opened here, so isConnected is false and start stops
// after the palette reading. Calling sessionBus() without the check could try to launch a bus.
QDBusConnection defaultBus() {
    if (DesktopAppearance::sessionBusReachable()) return QDBusConnection::sessionBus();
    return QDBusConnection(QStringLiteral("tonlark-no-session-bus"));
}

}  // namespace

DesktopAppearance::DesktopAppearance(Appearance& target, QObject* parent)
    : DesktopAppearance(target, defaultBus(), parent) {}

DesktopAppearance::DesktopAppearance(Appearance& target, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), target_(target), bus_(bus) {}

DesktopAppearance::~DesktopAppearance() {
    // The application object may already be gone when this is destroyed.
    if (qApp) qApp->removeEventFilter(this);
}

bool DesktopAppearance::sessionBusReachable() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    const QFileInfo socket(QDir(runtime).filePath(QStringLiteral("bus")));
    return socket.exists() && !socket.isDir();
}

void DesktopAppearance::start() {
    if (started_) return;
    // A second start would subscribe to the signal again and repeat both questions.
    started_ = true;
    if (qApp) qApp->installEventFilter(this);
    // Runs before the bus check so that the palette applies even without a portal.
    resolve();
    if (!bus_.isConnected()) return;
    // The change signal's slot takes a QDBusVariant; the bus finds the slot only once that type is
    // known to the meta-type system by name.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing before asking means a change made while the questions are under way is still
    // delivered.
    bus_.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                 QString::fromLatin1(portalInterface), QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QString,QString,QDBusVariant)));
    ask(colorSchemeKey);
    ask(contrastKey);
}

void DesktopAppearance::ask(const QString& key) {
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(portalService),
                                                  QString::fromLatin1(portalPath),
                                                  QString::fromLatin1(portalInterface), QStringLiteral("Read"));
    message << QString::fromLatin1(appearanceNamespace) << key;
    // Parented to this object, so an unanswered call is dropped with it; onAnswer frees the
    // watcher otherwise, deferred because it runs inside the watcher's own signal.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, askTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key](QDBusPendingCallWatcher* w) { onAnswer(key, w); });
}

void DesktopAppearance::onAnswer(const QString& key, QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QVariant> reply = *watcher;
    // No portal, no such key, or no answer in time: the palette reading stays.
    if (reply.isError()) return;
    answered_ = true;
    take(key, reply.argumentAt(0));
    emit portalUpdated();
}

void DesktopAppearance::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    // The portal sends this signal for settings of all namespaces, so the others are filtered out.
    if (ns != QLatin1String(appearanceNamespace)) return;
    if (key != colorSchemeKey && key != contrastKey) return;
    answered_ = true;
    take(key, value.variant());
    emit portalUpdated();
}

// A value that is not a number counts as no preference: the scheme goes back to the palette and
// contrast to off.
void DesktopAppearance::take(const QString& key, const QVariant& raw) {
    const auto n = asUnsigned(unwrap(raw));
    if (key == colorSchemeKey) {
        // 1 prefers dark, 2 prefers light, anything else states no preference.
        scheme_ = !n ? Scheme::none : *n == 1 ? Scheme::dark : *n == 2 ? Scheme::light : Scheme::none;
    } else if (key == contrastKey) {
        // 1 asks for higher contrast; 0 (or anything else) for none.
        contrast_ = n && *n == 1;
    }
    resolve();
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees the events of every object in its thread, hence the check
    // on the receiver. The event is passed on, not consumed.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) resolve();
    return QObject::eventFilter(watched, event);
}

bool DesktopAppearance::paletteIsDark() {
    if (!qApp) return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // A window colour of #202020 has lightness of about 0.13 and reads as dark; exactly 0.5 reads
    // as light.
    return window.lightnessF() < 0.5;
}

void DesktopAppearance::resolve() {
    // Starts from the current flags so that reduceTransparency keeps the value its owner gave it.
    auto flags = target_.flags();
    // A stated preference for light wins even over a dark palette; the palette decides only when
    // there is no preference.
    flags.dark = scheme_ == Scheme::dark || (scheme_ == Scheme::none && paletteIsDark());
    flags.increasedContrast = contrast_.value_or(false);
    target_.setFlags(flags);
}

}  // namespace tonlark
