#pragma once

#include <QObject>

namespace tonlark {

class AppModel;
class UserDefaults;

// The panel's density, stored as the Boolean "compactMixerPanel" (default false:
// standard). Every view that shows or changes it (the panel, the general settings) holds the one
// object of its model, so a change made in one is seen by all of them at once. Main thread only.
class PanelDensity final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)

public:
    static constexpr const char* key = "compactMixerPanel";

    // The density of `model`'s database, made on first use and owned by the model.
    static PanelDensity& of(AppModel& model);

    bool compact() const { return compact_; }
    // Writes the flag and tells the views when the value changed.
    void setCompact(bool compact);

signals:
    void compactChanged();

private:
    PanelDensity(UserDefaults& defaults, QObject* parent);

    UserDefaults& defaults_;
    bool compact_ = false;
};

}  // namespace tonlark
