#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/ShortcutChord.h"
#include "library/Observable.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/hotkeys/HotKeys.h"

namespace tonlark {

// One global hot key: a chord that runs an action while any application is in front.
//
// The panel's hot key (id 1) keeps its chord and its switch in the user-defaults database; the
// workspace's hot keys (ids from 2) are made from the library and the listening settings and
// keep nothing themselves. A hot key is registered only while it is enabled and has an action;
// when the service refuses it, `failure` says why. Observable as library/Observable.h
// describes. Main thread only.
class PanelShortcut final : public QObject {
    Q_OBJECT

public:
    using OptionalString = std::optional<std::string>;

    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledUpdated)
    Q_PROPERTY(bool registered READ registered NOTIFY registeredUpdated)
    Q_PROPERTY(OptionalString failure READ failure NOTIFY failureUpdated)
    Q_PROPERTY(ShortcutChord chord READ chord NOTIFY chordUpdated)

    // Every hot key of the program carries this signature.
    static constexpr std::uint32_t signature = fourCharCode("Tnlk");
    static constexpr std::uint32_t panelID = 1;
    // The first id of the workspace's hot keys.
    static constexpr std::uint32_t firstWorkspaceID = 2;

    static constexpr std::string_view chordKey = "panelShortcutChord.v1";
    static constexpr std::string_view enabledKey = "panelShortcutEnabled";
    // Control-Option-D.
    static constexpr ShortcutChord defaultChord{2, ShortcutChord::control | ShortcutChord::option};
    // A chord needs one of these; Shift alone is not enough.
    static constexpr std::uint32_t requiredModifiers =
        ShortcutChord::command | ShortcutChord::option | ShortcutChord::control;

    // The failure texts.
    static QString setupFailedText();   // the press handler could not be installed
    static QString noModifierText();    // the chord lacks Control, Option and Command
    static QString unavailableText();   // the service refused the chord

    // The panel's hot key, its chord and switch read from `defaults` (defaults: Control-Option-D,
    // on). `defaults` must outlive it.
    PanelShortcut(HotKeyService& hotKeys, UserDefaults& defaults, QObject* parent = nullptr);
    // A workspace hot key: enabled, with the chord and id given.
    PanelShortcut(HotKeyService& hotKeys, ShortcutChord chord, std::uint32_t id, QObject* parent = nullptr);
    // Lets go of the chord and of the press handler when the owner has not done so already.
    ~PanelShortcut() override;

    bool enabled() const { return enabled_; }
    bool registered() const { return registered_; }
    const OptionalString& failure() const { return failure_; }
    const ShortcutChord& chord() const { return chord_; }

    // Stores the switch (the panel's hot key also writes it), then registers or unregisters.
    void setEnabled(bool enabled);
    // Unregisters, stores the chord (the panel's hot key also writes it) and registers again.
    void setChord(const ShortcutChord& chord);
    HotKeyID identifier() const { return identifier_; }

    // What the hot key does; nothing stops it from being set again or cleared.
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }

    // Registers the chord when enabled, with an action, and not registered yet.
    void registerHotKey();
    // Lets go of the chord; the press handler stays installed.
    void unregisterHotKey();
    // Removes the press handler (after unregisterHotKey, when the owner is done with it).
    void removeEventHandler();
    bool hasEventHandler() const { return eventHandler_.has_value(); }

    // A press delivered with `pressed`: runs the action and answers true only when it is this hot
    // key's id and the hot key is registered; anything else is left to the next handler.
    bool handleHotKey(const HotKeyID& pressed);

signals:
    void enabledUpdated();
    void registeredUpdated();
    void failureUpdated();
    void chordUpdated();

private:
    template <class T, class U>
    bool assign(T& field, U&& value, void (PanelShortcut::*signal)()) {
        return assignAndNotify(*this, field, std::forward<U>(value), signal);
    }

    // ---- Observable fields ----
    bool enabled_ = true;
    bool registered_ = false;
    OptionalString failure_;
    ShortcutChord chord_;

    // ---- Plain state ----
    HotKeyService& hotKeys_;
    UserDefaults* defaults_ = nullptr;
    std::optional<HotKeyService::Handle> hotKey_;
    std::optional<HotKeyService::Handle> eventHandler_;
    std::function<void()> action_;
    HotKeyID identifier_;
};

}  // namespace tonlark
