#pragma once

#include <QObject>

namespace tonlark {

// Which page the panel shows: its main page or its settings page. One object, shared by the
// status-icon controller (right click, Escape) and the panel itself (its gear and Back buttons).
class MixerPanelNavigation final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showingSettings READ showingSettings WRITE setShowingSettings NOTIFY showingSettingsUpdated)

public:
    explicit MixerPanelNavigation(QObject* parent = nullptr) : QObject(parent) {}

    bool showingSettings() const { return showingSettings_; }
    void setShowingSettings(bool showing) {
        if (showing == showingSettings_) return;
        showingSettings_ = showing;
        emit showingSettingsUpdated();
    }

signals:
    void showingSettingsUpdated();

private:
    bool showingSettings_ = false;
};

}  // namespace tonlark
