/*
 * Drives a hot key from stored chord to running action. Construction registers nothing: the owner
 * sets an action and then calls registerHotKey, which installs a press handler when needed, checks
 * the modifiers and asks the service for the chord. The outcome lands in `registered_` and
 * `failure_`, while `hotKey_` and `eventHandler_` hold what must be given back. Changing the
 * switch or the chord goes through the same register and unregister steps, and handleHotKey
 * matches incoming presses against the identifier.
 */
#include "library/PanelShortcut.h"

#include <QCoreApplication>
#include <utility>

#include "core/StoredJson.h"

namespace tonlark {

QString PanelShortcut::setupFailedText() {
    return QCoreApplication::translate("PanelShortcut",
                                       "The panel shortcut could not be set up. Use the status icon.");
}

QString PanelShortcut::noModifierText() {
    return QCoreApplication::translate("PanelShortcut", "Choose a shortcut with Control, Option, or Command.");
}

QString PanelShortcut::unavailableText() {
    return QCoreApplication::translate(
        "PanelShortcut",
        "This shortcut is unavailable. Another action or app may use it. Choose another combination or retry.");
}

// A switch or chord that cannot be read from the defaults falls back to on and to `defaultChord`.
PanelShortcut::PanelShortcut(HotKeyService& hotKeys, UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      enabled_(defaults.boolean(std::string(enabledKey)).value_or(true)),
      chord_(readStoredJson<ShortcutChord>(defaults, std::string(chordKey)).value_or(defaultChord)),
      hotKeys_(hotKeys),
      defaults_(&defaults),
      identifier_{signature, panelID} {}

// `defaults_` stays null here, which is what makes setEnabled and setChord skip their writes.
PanelShortcut::PanelShortcut(HotKeyService& hotKeys, ShortcutChord chord, std::uint32_t id, QObject* parent)
    : QObject(parent), chord_(chord), hotKeys_(hotKeys), identifier_{signature, id} {}

// Releases through the service directly, without signals. The handler captures `this`, so it must
// not outlive the object.
PanelShortcut::~PanelShortcut() {
    if (hotKey_) hotKeys_.unregisterHotKey(*hotKey_);
    if (eventHandler_) hotKeys_.removeHandler(*eventHandler_);
}

void PanelShortcut::setEnabled(bool enabled) {
    assign(enabled_, enabled, &PanelShortcut::enabledUpdated);
    if (defaults_) defaults_->setBool(std::string(enabledKey), enabled);
    if (enabled) {
        registerHotKey();
    } else {
        unregisterHotKey();
    }
}

void PanelShortcut::setChord(const ShortcutChord& chord) {
    // The old chord has to go first: registerHotKey returns at once while `hotKey_` is set, so the
    // new chord would never reach the service.
    unregisterHotKey();
    assign(chord_, chord, &PanelShortcut::chordUpdated);
    if (defaults_) writeStoredJson(*defaults_, std::string(chordKey), chord_);
    registerHotKey();
}

void PanelShortcut::registerHotKey() {
    // These early exits leave `failure_` as it was. After a refusal `hotKey_` is empty, so calling
    // again is a real retry.
    if (!enabled_ || !action_ || hotKey_) return;
    assign(failure_, std::nullopt, &PanelShortcut::failureUpdated);
    // The handler survives unregisterHotKey and failed attempts, so it is reused here and not
    // installed twice.
    if (!eventHandler_) {
        eventHandler_ = hotKeys_.installHandler([this](const HotKeyID& pressed) { return handleHotKey(pressed); });
        if (!eventHandler_) {
            assign(failure_, setupFailedText().toStdString(), &PanelShortcut::failureUpdated);
            return;
        }
    }
    // Checked before the service is asked. A chord with Shift alone stops here, with the handler
    // installed but `registered_` still false.
    if ((chord_.modifiers & requiredModifiers) == 0) {
        assign(failure_, noModifierText().toStdString(), &PanelShortcut::failureUpdated);
        return;
    }
    const auto result = hotKeys_.registerHotKey(chord_.keyCode, chord_.modifiers, identifier_);
    if (result.status == HotKeyStatus::ok) hotKey_ = result.handle;
    assign(registered_, result.status == HotKeyStatus::ok, &PanelShortcut::registeredUpdated);
    if (!registered_) assign(failure_, unavailableText().toStdString(), &PanelShortcut::failureUpdated);
}

// Also clears the failure text, so a hot key that is switched off shows no old error. Calling it
// with nothing registered is harmless.
void PanelShortcut::unregisterHotKey() {
    if (hotKey_) hotKeys_.unregisterHotKey(*hotKey_);
    hotKey_.reset();
    assign(registered_, false, &PanelShortcut::registeredUpdated);
    assign(failure_, std::nullopt, &PanelShortcut::failureUpdated);
}

void PanelShortcut::removeEventHandler() {
    if (eventHandler_) hotKeys_.removeHandler(*eventHandler_);
    eventHandler_.reset();
}

bool PanelShortcut::handleHotKey(const HotKeyID& pressed) {
    // Both tests matter: the handler can still be installed while the chord is not registered. A
    // matching press counts as handled even when no action is set.
    if (pressed != identifier_ || !registered_) return false;
    // The action may end this hot key (a rebuild of the workspace's hot keys), so it runs from a
    // copy and nothing of this object is touched afterwards.
    if (const auto action = action_) action();
    return true;
}

}  // namespace tonlark
