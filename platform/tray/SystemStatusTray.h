#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/tray/StatusTray.h"

class QDBusServiceWatcher;
class QSystemTrayIcon;

namespace tonlark {

// The status item of a freedesktop desktop, through QSystemTrayIcon: a StatusNotifierItem over
// the session bus where a StatusNotifierWatcher runs, the X11 system tray otherwise.
//
// Qt decides once per process whether it uses the bus's tray, at the first touch of the tray
// icon; a watcher that appears later would never see the item. So the icon is made only once a
// watcher is on the bus or an X11 tray manager runs; until then the item waits (and says so
// once on standard error). Needs a QApplication.
class SystemStatusTray final : public QObject, public StatusTray {
    Q_OBJECT

public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    explicit SystemStatusTray(QObject* parent = nullptr);
    ~SystemStatusTray() override;

    bool shown() const override;
    void setIcon(const QImage& image) override;
    void setToolTip(const QString& text) override;
    void setAccessibleTexts(const QString& label, const QString& value) override;
    std::optional<QRect> geometry() const override;
    void setClickHandler(std::function<void(StatusClick)> handler) override;
    void remove() override;

private:
    void createIconWhenHostAvailable();
    void createIcon();

    QImage image_;
    QString toolTip_;
    QString label_;
    std::function<void(StatusClick)> handler_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QPointer<QDBusServiceWatcher> watcher_;
    bool removed_ = false;
    bool toldNoHost_ = false;
};

}  // namespace tonlark
