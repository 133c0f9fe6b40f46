#pragma once

// The owner a shortcut row reports to in these tests: one listening action's chord, stored and
// registered through the workspace, with the failure text of its registration.

#include <QObject>
#include <QString>
#include <QVariant>
#include <string>

#include "core/ListeningAction.h"
#include "library/MixerWorkspace.h"
#include "ui/settings/ShortcutKeys.h"

namespace tonlark::testing {

class ShortcutOwner final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant chord READ chord NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)

public:
    // The failure key of the action at position 1 of the listening actions (volume up).
    static constexpr const char* failureKey = "00000000-0000-0000-0000-000000000101";

    explicit ShortcutOwner(MixerWorkspace& mixer) : mixer_(mixer) {
        connect(&mixer_, &MixerWorkspace::listeningUpdated, this, &ShortcutOwner::changed);
        connect(&mixer_, &MixerWorkspace::shortcutFailuresUpdated, this, &ShortcutOwner::changed);
    }

    QVariant chord() const {
        const auto& shortcuts = mixer_.listening().shortcuts;
        const auto it = shortcuts.find(std::string(rawValue(ListeningAction::volumeUp)));
        return ShortcutKeys::toValue(it == shortcuts.end() ? std::nullopt : std::optional(it->second));
    }
    QString failure() const {
        const auto it = mixer_.shortcutFailures().find(failureKey);
        return it == mixer_.shortcutFailures().end() ? QString() : QString::fromStdString(it->second);
    }

    Q_INVOKABLE void update(const QVariant& chord) {
        ++updates;
        mixer_.setListeningShortcut(ListeningAction::volumeUp, ShortcutKeys::fromValue(chord));
    }

    int updates = 0;

signals:
    void changed();

private:
    MixerWorkspace& mixer_;
};

}  // namespace tonlark::testing
