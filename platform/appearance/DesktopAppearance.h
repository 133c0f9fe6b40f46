#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <optional>

class QDBusPendingCallWatcher;

namespace tonlark {

class Appearance;

// Keeps an Appearance in step with the desktop: the colour scheme and the contrast the user chose in the
// desktop's settings (read from the settings portal on the session bus, namespace
// "org.freedesktop.appearance", keys "color-scheme" and "contrast"), and, where the portal has no
// preference or there is no portal, the lightness of the application palette's window colour.
// The desktop has no reduce-transparency setting; that flag stays as the owner sets it.
//
// Nothing here blocks: the portal is asked asynchronously and its answers and change signals are applied
// as they arrive; with no session bus (offscreen runs, CI) only the palette is read.
class DesktopAppearance final : public QObject {
    Q_OBJECT

public:
    // Uses the session bus when one is reachable, else none.
    explicit DesktopAppearance(Appearance& target, QObject* parent = nullptr);
    // Uses the given connection; a connection that is not connected means no portal.
    DesktopAppearance(Appearance& target, const QDBusConnection& bus, QObject* parent = nullptr);
    ~DesktopAppearance() override;

    // Applies the palette's reading at once, subscribes to the portal's change signal and asks it for
    // the current values.
    void start();

    // Whether the portal has answered at least one question.
    bool portalAnswered() const { return answered_; }

    // True when the environment names a session bus or the user's bus socket exists; the session bus
    // is never touched otherwise (so no bus daemon gets launched on demand).
    static bool sessionBusReachable();

    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* portalInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* appearanceNamespace = "org.freedesktop.appearance";

signals:
    // After an answer or a change from the portal has been applied.
    void portalUpdated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // The portal's change signal (connected by name on the bus).
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    enum class Scheme { none, dark, light };

    void ask(const QString& key);
    void onAnswer(const QString& key, QDBusPendingCallWatcher* watcher);
    void take(const QString& key, const QVariant& value);
    void resolve();
    static bool paletteIsDark();

    Appearance& target_;
    QDBusConnection bus_;
    Scheme scheme_ = Scheme::none;
    std::optional<bool> contrast_;
    bool answered_ = false;
    bool started_ = false;
};

}  // namespace tonlark
