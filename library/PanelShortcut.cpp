#include "library/PanelShortcut.h"

#include <QCoreApplication>
#include <utility>

#include "core/StoredJson.h"

namespace tonlark {

QString PanelShortcut::setupFailedText() {
    return QCoreApplication::translate("PanelShortcut",
                                       "The panel shortcut could not be set up. Use the menu-bar icon.");
}

QString PanelShortcut::noModifierText() {
    return QCoreApplication::translate("PanelShortcut", "Choose a shortcut with Control, Option, or Command.");
}

QString PanelShortcut::unavailableText() {
    return QCoreApplication::translate(
        "PanelShortcut",
        "This shortcut is unavailable. Another action or app may use it. Choose another combination or retry.");
}

PanelShortcut::PanelShortcut(HotKeyService& hotKeys, UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      hotKeys_(hotKeys),
      enabled_(defaults.boolean(std::string(enabledKey)).value_or(true)),
      chord_(readStoredJson<ShortcutChord>(defaults, std::string(chordKey)).value_or(defaultChord)),
      defaults_(&defaults),
      identifier_{signature, panelID} {}

PanelShortcut::PanelShortcut(HotKeyService& hotKeys, ShortcutChord chord, std::uint32_t id, QObject* parent)
    : QObject(parent), hotKeys_(hotKeys), chord_(chord), identifier_{signature, id} {}

PanelShortcut::~PanelShortcut() {
    if (hotKey_) hotKeys_.unregisterHotKey(*hotKey_);
    if (eventHandler_) hotKeys_.removeHandler(*eventHandler_);
}

QString PanelShortcut::failureText() const {
    return failure_ ? QString::fromStdString(*failure_) : QString();
}

void PanelShortcut::setEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        emit enabledChanged();
    }
    if (defaults_) defaults_->setBool(std::string(enabledKey), enabled);
    if (enabled) {
        registerHotKey();
    } else {
        unregisterHotKey();
    }
}

void PanelShortcut::setChord(const ShortcutChord& chord) {
    unregisterHotKey();
    if (chord_ != chord) {
        chord_ = chord;
        emit chordChanged();
    }
    if (defaults_) writeStoredJson(*defaults_, std::string(chordKey), chord_);
    registerHotKey();
}

void PanelShortcut::registerHotKey() {
    if (!enabled_ || !action_ || hotKey_) return;
    setFailure(std::nullopt);
    if (!eventHandler_) {
        eventHandler_ = hotKeys_.installHandler([this](const HotKeyID& pressed) { return handleHotKey(pressed); });
        if (!eventHandler_) {
            setFailure(setupFailedText().toStdString());
            return;
        }
    }
    if ((chord_.modifiers & requiredModifiers) == 0) {
        setFailure(noModifierText().toStdString());
        return;
    }
    const auto result = hotKeys_.registerHotKey(chord_.keyCode, chord_.modifiers, identifier_);
    if (result.status == HotKeyStatus::ok) hotKey_ = result.handle;
    setRegistered(result.status == HotKeyStatus::ok);
    if (!registered_) setFailure(unavailableText().toStdString());
}

void PanelShortcut::unregisterHotKey() {
    if (hotKey_) hotKeys_.unregisterHotKey(*hotKey_);
    hotKey_.reset();
    setRegistered(false);
    setFailure(std::nullopt);
}

void PanelShortcut::removeEventHandler() {
    if (eventHandler_) hotKeys_.removeHandler(*eventHandler_);
    eventHandler_.reset();
}

bool PanelShortcut::handleHotKey(const HotKeyID& pressed) {
    if (pressed != identifier_ || !registered_) return false;
    // The action may end this hot key (a rebuild of the workspace's hot keys), so it runs from a
    // copy and nothing of this object is touched afterwards.
    if (const auto action = action_) action();
    return true;
}

void PanelShortcut::setRegistered(bool registered) {
    if (registered_ == registered) return;
    registered_ = registered;
    emit registeredChanged();
}

void PanelShortcut::setFailure(std::optional<std::string> failure) {
    if (failure_ == failure) return;
    failure_ = std::move(failure);
    emit failureChanged();
}

}  // namespace tonlark
