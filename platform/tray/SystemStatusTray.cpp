/*
 * Puts a status item on the desktop through Qt's tray icon, but makes that icon only once
 * something can display it. The constructor looks for a tray at once; failing that, it listens on
 * the session bus, and each announcement leads back to the same check. Until the icon exists, the
 * setters store images, texts and menu entries, and creation replays them, so callers need not
 * know whether the item waits. Clicks travel from the icon to the stored handler. Removal is
 * final: a flag makes later setters and late announcements do nothing.
 */
#include "platform/tray/SystemStatusTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstdio>

#include <xcb/xcb.h>

namespace tonlark {

namespace {

constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Tells whether the watcher's name has an owner on the session bus. No bus, or a bus without its
// interface object, counts as no watcher.
bool statusNotifierWatcherRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(SystemStatusTray::watcherService)).value();
}

// Whether a watcher runs and a host has registered with it: what Qt reads, once, to choose the
// bus's tray. A desktop panel's status area can put its watcher on the bus before its host.
bool statusNotifierHostRegistered() {
    // Asked first, so that the property call below goes only to a name that is registered.
    if (!statusNotifierWatcherRunning()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(SystemStatusTray::watcherService),
                                                      QString::fromLatin1(kWatcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(SystemStatusTray::watcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks the calling thread for at most two seconds. An error or a timeout makes the reply
    // invalid, which reads as no host.
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    return reply.isValid() && reply.value().variant().toBool();
}

// Whether an X11 system tray manager owns the tray selection of the default screen.
bool x11TrayManagerRunning() {
    // Null on a platform other than X11, such as Wayland, where there is no selection to ask
    // about.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    const QByteArray name = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner) return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

// One icon holding each image as a pixmap of its own, so that Qt can choose the size nearest to
// what the tray wants.
QIcon iconOf(const std::vector<QImage>& sizes) {
    QIcon icon;
    for (const QImage& image : sizes) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace

SystemStatusTray::SystemStatusTray(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    createIconWhenHostAvailable();
}

// The icon goes before the menu it shows.
SystemStatusTray::~SystemStatusTray() { icon_.reset(); }

// Called from the constructor, when no image is set yet. An icon made here therefore stays unshown
// until setIcon brings one.
void SystemStatusTray::createIconWhenHostAvailable() {
    if (statusNotifierHostRegistered() || x11TrayManagerRunning()) {
        createIcon();
        return;
    }
    if (!toldNoHost_) {
        toldNoHost_ = true;
        std::fprintf(stderr,
                     "tonlark: the desktop shows no status area; the panel shortcut and starting tonlark again "
                     "still open it.\n");
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no announcement could arrive, so nothing is subscribed.
    if (!bus.isConnected()) return;
    // The watcher may come with its host, or before it.
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus,
                                       QDBusServiceWatcher::WatchForRegistration, this);
    // The slot takes no argument, so the service name in the signal is dropped; the slot asks the
    // bus for the state itself.
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &SystemStatusTray::hostMayHaveRegistered);
    bus.connect(QString::fromLatin1(watcherService), QString::fromLatin1(kWatcherPath),
                QString::fromLatin1(watcherService), QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(hostMayHaveRegistered()));
    // A host that registered while these were being set up sends nothing more.
    hostMayHaveRegistered();
}

// Reached from the watcher, from the host signal and directly, possibly several times. A watcher
// that is up without a host leaves the item waiting, and once the icon exists further calls change
// nothing.
void SystemStatusTray::hostMayHaveRegistered() {
    if (removed_ || icon_ || !statusNotifierHostRegistered()) return;
    // Deleted later, not at once, because this slot may be running inside the watcher's own
    // signal.
    if (watcher_) watcher_->deleteLater();
    createIcon();
}

void SystemStatusTray::createIcon() {
    icon_ = std::make_unique<QSystemTrayIcon>();
    if (!images_.empty()) icon_->setIcon(iconOf(images_));
    showToolTip();
    // An empty menu is not attached; setMenu attaches it when it first gets entries.
    if (!menu_->isEmpty()) icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!handler_ || removed_) return;
        switch (reason) {
        case QSystemTrayIcon::Context:
            handler_(StatusClick::secondary);
            break;
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::MiddleClick:
            handler_(StatusClick::primary);
            break;
        case QSystemTrayIcon::DoubleClick:  // follows a Trigger of its own
        case QSystemTrayIcon::Unknown:
            break;
        }
    });
    // The tray shows an item only once it has an image.
    if (!images_.empty()) icon_->show();
}

// With tool tip "Sound" and value "40%" the text is "Sound\n40%"; with an empty value it is
// "Sound" alone. Does nothing before the icon exists, since createIcon calls it again.
void SystemStatusTray::showToolTip() {
    if (!icon_) return;
    icon_->setToolTip(value_.isEmpty() ? toolTip_ : toolTip_ + QLatin1Char('\n') + value_);
}

bool SystemStatusTray::shown() const { return icon_ && icon_->isVisible(); }

void SystemStatusTray::setIcon(const std::vector<QImage>& sizes) {
    if (removed_) return;
    // Kept even without an icon, for createIcon to use. An empty list is stored too, but leaves a
    // picture already on display as it is.
    images_ = sizes;
    if (!icon_ || images_.empty()) return;
    icon_->setIcon(iconOf(images_));
    if (!icon_->isVisible()) icon_->show();
}

void SystemStatusTray::setToolTip(const QString& text) {
    if (removed_) return;
    toolTip_ = text;
    showToolTip();
}

void SystemStatusTray::setAccessibleTexts(const QString& label, const QString& value) {
    if (removed_) return;
    label_ = label;
    if (value == value_) return;
    value_ = value;
    showToolTip();
}

// Nothing while the item waits, and nothing when the tray reports no usable rectangle, so a caller
// must have another place to fall back on.
std::optional<QRect> SystemStatusTray::geometry() const {
    if (!icon_) return std::nullopt;
    const QRect r = icon_->geometry();
    if (!r.isValid() || r.isEmpty()) return std::nullopt;
    return r;
}

void SystemStatusTray::setClickHandler(std::function<void(StatusClick)> handler) { handler_ = std::move(handler); }

void SystemStatusTray::setMenu(std::vector<StatusMenuEntry> entries) {
    if (removed_) return;
    // Deletes the old actions with their connections. The QMenu itself stays the same object, so
    // an icon that already has it needs no new setContextMenu.
    menu_->clear();
    for (StatusMenuEntry& entry : entries) {
        QAction* action = menu_->addAction(entry.text);
        connect(action, &QAction::triggered, this, [this, act = std::move(entry.action)] {
            if (!removed_ && act) act();
        });
    }
    if (icon_ && icon_->contextMenu() != menu_.get() && !menu_->isEmpty()) icon_->setContextMenu(menu_.get());
}

void SystemStatusTray::remove() {
    if (removed_) return;
    removed_ = true;
    handler_ = nullptr;
    // Stops the wait for a host, if one was still going on.
    if (watcher_) watcher_->deleteLater();
    if (icon_) icon_->hide();
    icon_.reset();
}

}  // namespace tonlark
