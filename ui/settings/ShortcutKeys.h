#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ShortcutChord.h"
#include "platform/appearance/Appearance.h"
#include "ui/kit/Rgba.h"

class QQmlEngine;
class QJSEngine;

namespace tonlark {

// What the shortcut rows and keycaps know about chords: the keys a chord may be picked from, the
// modifier choices, the keycap texts in the desktop's words (Ctrl, Alt, Shift, Super and the
// key's name from its X key symbol), and the chord a key press makes. A chord travels through
// QML as {keyCode, modifiers} (numbers) or null for none.
class ShortcutKeys final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QVariantList keyChoices READ keyChoices CONSTANT)
    Q_PROPERTY(QVariantList modifierChoices READ modifierChoices CONSTANT)
    Q_PROPERTY(QVariant proposedChord READ proposedChord CONSTANT)

public:
    struct KeyChoice final {
        const char* label;
        std::uint32_t keyCode;
    };
    struct ModifierChoice final {
        const char* label;
        std::uint32_t modifiers;
    };
    struct KeycapStyle final {
        Rgba fill;
        Rgba border;
    };

    // The 36 keys of the key picker (A to Z, then 1 to 9 and 0) with their key codes.
    static const std::vector<KeyChoice>& keys();
    // The four modifier choices of the modifier picker.
    static const std::vector<ModifierChoice>& modifiers();
    // Control-Alt-D: what switching a shortcut on proposes.
    static constexpr ShortcutChord proposal{2, ShortcutChord::control | ShortcutChord::option};

    // Ctrl, Alt, Shift, Super for the bits the chord holds (in that order), then the key's name.
    static QStringList keycaps(const ShortcutChord& chord);
    // The key's name: from the key symbol our key-code table gives it; "?" for a code it lacks.
    static QString keyName(std::uint32_t keyCode);
    // The chord of a key press (a Qt key and modifiers): none for a lone modifier key, a key our
    // key-code table lacks, or a press without Ctrl, Alt or Super (a global shortcut needs one).
    static std::optional<ShortcutChord> chordForKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);
    // Whether the Qt key is a modifier key by itself (still waiting for the chord's key).
    static bool isModifierKey(int qtKey);
    static KeycapStyle keycapStyle(const AppearanceFlags& flags);

    static QVariant toValue(const std::optional<ShortcutChord>& chord);
    static std::optional<ShortcutChord> fromValue(const QVariant& value);

    static ShortcutKeys* create(QQmlEngine*, QJSEngine*);

    QVariantList keyChoices() const;
    QVariantList modifierChoices() const;
    QVariant proposedChord() const { return toValue(proposal); }

    Q_INVOKABLE QStringList keycapTexts(const QVariant& chord) const;
    // The keycap texts joined by single spaces, the keycap row's accessible name.
    Q_INVOKABLE QString accessibleText(const QVariant& chord) const;
    // The picker positions of the chord's key and modifiers; -1 when not among the choices.
    Q_INVOKABLE int keyIndex(const QVariant& chord) const;
    Q_INVOKABLE int modifierIndex(const QVariant& chord) const;
    // The chord with another key or other modifiers.
    Q_INVOKABLE QVariant withKey(const QVariant& chord, int keyCode) const;
    Q_INVOKABLE QVariant withModifiers(const QVariant& chord, int modifiers) const;
    // The chord of a key press (KeyEvent.key and KeyEvent.modifiers), or null.
    Q_INVOKABLE QVariant chordForKey(int key, int modifiers) const;
    Q_INVOKABLE bool modifierKey(int key) const { return isModifierKey(key); }
    Q_INVOKABLE QColor keycapFill(bool dark, bool increasedContrast, bool reduceTransparency) const;
    Q_INVOKABLE QColor keycapBorder(bool dark, bool increasedContrast, bool reduceTransparency) const;

private:
    ShortcutKeys() = default;
};

}  // namespace tonlark
