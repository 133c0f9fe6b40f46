#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/tray/StatusTray.h"

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;

namespace tonlark {

// The status item of a freedesktop desktop, through QSystemTrayIcon: a StatusNotifierItem over
// the session bus where a StatusNotifierWatcher runs, the X11 system tray otherwise.
//
// Qt decides once per process whether it uses the bus's tray, at the first touch of the tray
// icon, by whether a host has registered with the watcher; a watcher or a host that appears later
// would never see the item. So the icon is made only once a host has registered with a watcher on
// the bus, or an X11 tray manager runs; until then the item waits (and says so once on standard
// error). The menu is a widgets menu, which Qt hands to the host over DBusMenu;
// hosts that ask the item itself for a context menu get the secondary click. The protocols have no
// accessible texts of their own, so the tool tip carries the accessible value on a second line.
// Needs a QApplication.
class SystemStatusTray final : public QObject, public StatusTray {
    Q_OBJECT

public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    explicit SystemStatusTray(QObject* parent = nullptr);
    ~SystemStatusTray() override;

    bool shown() const override;
    void setIcon(const std::vector<QImage>& sizes) override;
    void setToolTip(const QString& text) override;
    void setAccessibleTexts(const QString& label, const QString& value) override;
    std::optional<QRect> geometry() const override;
    void setClickHandler(std::function<void(StatusClick)> handler) override;
    void setMenu(std::vector<StatusMenuEntry> entries) override;
    void remove() override;

private slots:
    void hostMayHaveRegistered();

private:
    void createIconWhenHostAvailable();
    void createIcon();
    void showToolTip();

    std::vector<QImage> images_;
    QString toolTip_;
    QString label_;
    QString value_;
    std::unique_ptr<QMenu> menu_;
    std::function<void(StatusClick)> handler_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QPointer<QDBusServiceWatcher> watcher_;
    bool removed_ = false;
    bool toldNoHost_ = false;
};

}  // namespace tonlark
