/*
 * Turns a shortcut chord (a key code plus modifier bits) into keycap texts, picker positions and
 * QML values, and a key press back into a chord. Names run from the key code through x11KeySym()
 * to symName(); a press runs the other way, from the Qt key to a key symbol in keySymForQtKey()
 * and on to a key code in keyCodeForSym(). Chords enter and leave the invokable methods as
 * QVariant, which fromValue() and toValue() convert, while the static methods work on
 * ShortcutChord. The shared data are constant tables, and the order of the picker tables fixes the
 * picker positions.
 */
#include "ui/settings/ShortcutKeys.h"

#include <QVariantMap>
#include <array>
#include <utility>

#include "platform/hotkeys/X11KeySyms.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

namespace {

// The names of the key symbols of our key-code table that are not a printable character.
constexpr std::pair<std::uint32_t, const char*> namedSyms[] = {
    {0xff0d, "Return"},    {0xff09, "Tab"},       {0xff08, "Backspace"}, {0xff1b, "Escape"},
    {0xff0b, "Clear"},     {0xff63, "Insert"},    {0xff50, "Home"},      {0xff55, "Page Up"},
    {0xffff, "Delete"},    {0xff57, "End"},       {0xff56, "Page Down"}, {0xff51, "Left"},
    {0xff53, "Right"},     {0xff54, "Down"},      {0xff52, "Up"},        {0xffae, "KP ."},
    {0xffaa, "KP *"},      {0xffab, "KP +"},      {0xffaf, "KP /"},      {0xff8d, "KP Enter"},
    {0xffad, "KP -"},      {0xffbd, "KP ="},
};

// Takes the ranges that can be computed first and searches the table last. Function keys count up
// from 0xffbe, so 0xffc2 gives 0xffc2 - 0xffbe + 1 = 5, "F5"; keypad digits count from 0xffb0
// without the + 1, since their first one is 0.
QString symName(std::uint32_t sym) {
    if (sym == ' ') return QStringLiteral("Space");
    // Letter symbols are lower case in this table's terms, so 'a' becomes "A"; digits and
    // punctuation pass through toUpper() unchanged. Space is handled before this, as its own
    // character would leave a blank keycap.
    if (sym > ' ' && sym < 0x7f) return QString(QChar(char16_t(sym))).toUpper();
    if (sym >= 0xffbe && sym <= 0xffe0) return QStringLiteral("F%1").arg(sym - 0xffbe + 1);
    if (sym >= 0xffb0 && sym <= 0xffb9) return QStringLiteral("KP %1").arg(sym - 0xffb0);
    for (const auto& [s, name] : namedSyms) {
        if (s == sym) return QString::fromLatin1(name);
    }
    return QStringLiteral("?");
}

// The US layout's unshifted character for a shifted one (Shift+1 arrives as "!").
char unshifted(char c) {
    constexpr std::string_view shifted = "!@#$%^&*()_+{}|:\"<>?~";
    constexpr std::string_view plain = "1234567890-=[]\\;',./`";
    // The two strings are matched by position and must stay equally long, or plain[at] gives the
    // wrong character or runs past the end. For '?', at is 19 and plain[19] is '/'; a character
    // missing from the first string comes back as it is.
    const auto at = shifted.find(c);
    return at == std::string_view::npos ? c : plain[at];
}

// The X key symbol of a Qt key, for the keys our key-code table has.
std::optional<std::uint32_t> keySymForQtKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::uint32_t('a' + (key - Qt::Key_A));
    // Must come before the printable range below, which also holds Key_0 to Key_9: there a keypad
    // 5 would become the main row's '5' instead of 0xffb5.
    if ((modifiers & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        return std::uint32_t(0xffb0 + (key - Qt::Key_0));
    }
    // Qt's key values in this range equal the character codes, so the cast gives the character
    // itself.
    if (key >= Qt::Key_Space && key < 0x7f) return std::uint32_t(unshifted(char(key)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return std::uint32_t(0xffbe + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Return: return 0xff0d;
        case Qt::Key_Enter: return 0xff8d;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Key_Backtab. It is the same key, and the Shift is kept in the
        // chord's modifiers.
        case Qt::Key_Backtab: return 0xff09;
        case Qt::Key_Backspace: return 0xff08;
        case Qt::Key_Escape: return 0xff1b;
        case Qt::Key_Clear: return 0xff0b;
        case Qt::Key_Insert: return 0xff63;
        case Qt::Key_Home: return 0xff50;
        case Qt::Key_PageUp: return 0xff55;
        case Qt::Key_Delete: return 0xffff;
        case Qt::Key_End: return 0xff57;
        case Qt::Key_PageDown: return 0xff56;
        case Qt::Key_Left: return 0xff51;
        case Qt::Key_Right: return 0xff53;
        case Qt::Key_Down: return 0xff54;
        case Qt::Key_Up: return 0xff52;
        default: return std::nullopt;
    }
}

// Searches the table from key code to symbol in reverse, so no second table has to be kept in
// step. A code without a symbol gives an empty optional, which never equals sym; if two codes
// share a symbol, the lower one wins.
std::optional<std::uint32_t> keyCodeForSym(std::uint32_t sym) {
    for (std::uint32_t code = 0; code < 128; ++code) {
        if (x11KeySym(code) == sym) return code;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<ShortcutKeys::KeyChoice>& ShortcutKeys::keys() {
    // Key code 0 is a real key (A), so 0 can't stand for "no key"; a missing chord is an empty
    // optional instead. keyIndex() returns positions in this table and keyChoices() lists it in
    // the same order.
    static const std::vector<KeyChoice> table = {
        {"A", 0},  {"B", 11}, {"C", 8},  {"D", 2},  {"E", 14}, {"F", 3},  {"G", 5},  {"H", 4},  {"I", 34},
        {"J", 38}, {"K", 40}, {"L", 37}, {"M", 46}, {"N", 45}, {"O", 31}, {"P", 35}, {"Q", 12}, {"R", 15},
        {"S", 1},  {"T", 17}, {"U", 32}, {"V", 9},  {"W", 13}, {"X", 7},  {"Y", 16}, {"Z", 6},  {"1", 18},
        {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25}, {"0", 29},
    };
    return table;
}

const std::vector<ShortcutKeys::ModifierChoice>& ShortcutKeys::modifiers() {
    using C = ShortcutChord;
    static const std::vector<ModifierChoice> table = {
        {"Ctrl+Alt", C::control | C::option},
        {"Ctrl+Shift", C::control | C::shift},
        {"Super+Shift", C::command | C::shift},
        {"Ctrl+Alt+Shift", C::control | C::option | C::shift},
    };
    return table;
}

QString ShortcutKeys::keyName(std::uint32_t keyCode) {
    const auto sym = x11KeySym(keyCode);
    return sym ? symName(*sym) : QStringLiteral("?");
}

QStringList ShortcutKeys::keycaps(const ShortcutChord& chord) {
    QStringList caps;
    if (chord.modifiers & ShortcutChord::control) caps << QStringLiteral("Ctrl");
    if (chord.modifiers & ShortcutChord::option) caps << QStringLiteral("Alt");
    if (chord.modifiers & ShortcutChord::shift) caps << QStringLiteral("Shift");
    if (chord.modifiers & ShortcutChord::command) caps << QStringLiteral("Super");
    // Added whatever the modifiers are, so the list always has at least one cap; a code without a
    // symbol shows as "?".
    caps << keyName(chord.keyCode);
    return caps;
}

bool ShortcutKeys::isModifierKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock: return true;
        default: return false;
    }
}

// For Ctrl+Shift+1 the key can arrive as '!': the mask gets control and shift, unshifted() turns
// '!' into '1', and the key code is the one whose symbol is '1'. Shift has to stay in the mask,
// because the symbol no longer shows it.
std::optional<ShortcutChord> ShortcutKeys::chordForKeyPress(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (isModifierKey(qtKey)) return std::nullopt;
    std::uint32_t mask = 0;
    if (modifiers & Qt::ControlModifier) mask |= ShortcutChord::control;
    if (modifiers & Qt::AltModifier) mask |= ShortcutChord::option;
    if (modifiers & Qt::ShiftModifier) mask |= ShortcutChord::shift;
    if (modifiers & Qt::MetaModifier) mask |= ShortcutChord::command;
    // Shift is in the mask but not in this test, so Shift+A, which is ordinary typing, makes no
    // chord.
    if (!(mask & (ShortcutChord::control | ShortcutChord::option | ShortcutChord::command))) return std::nullopt;
    // Gets the Qt modifiers rather than the mask, which has no bit for the keypad.
    const auto sym = keySymForQtKey(qtKey, modifiers);
    const auto code = sym ? keyCodeForSym(*sym) : std::nullopt;
    if (!code) return std::nullopt;
    return ShortcutChord{*code, mask};
}

ShortcutKeys::KeycapStyle ShortcutKeys::keycapStyle(const AppearanceFlags& flags) {
    const Rgba primary = SystemColors::primary(flags);
    if (flags.dark) return {Rgba::white(0.09), primary.at(0.18)};
    return {SystemColors::controlBackground(flags), primary.at(0.14)};
}

QVariant ShortcutKeys::toValue(const std::optional<ShortcutChord>& chord) {
    // A QVariant holding nullptr reaches QML as null, whereas a default-constructed one would
    // arrive as undefined.
    if (!chord) return QVariant::fromValue(nullptr);
    return QVariantMap{{QStringLiteral("keyCode"), qint64(chord->keyCode)},
                       {QStringLiteral("modifiers"), qint64(chord->modifiers)}};
}

std::optional<ShortcutChord> ShortcutKeys::fromValue(const QVariant& value) {
    const QVariantMap map = value.toMap();
    // Null, or a value that is no map, gives an empty map and so counts as no chord.
    if (!map.contains(QStringLiteral("keyCode")) || !map.contains(QStringLiteral("modifiers"))) return std::nullopt;
    bool keyOK = false, modifiersOK = false;
    const qint64 key = map.value(QStringLiteral("keyCode")).toLongLong(&keyOK);
    const qint64 mods = map.value(QStringLiteral("modifiers")).toLongLong(&modifiersOK);
    // The range is checked on the 64-bit values, before they are narrowed: 0x100000002 would
    // otherwise be cut to 2 and pass for the D key.
    if (!keyOK || !modifiersOK || key < 0 || mods < 0 || key > 0xffffffffLL || mods > 0xffffffffLL) {
        return std::nullopt;
    }
    return ShortcutChord{std::uint32_t(key), std::uint32_t(mods)};
}

// The constructor is private, so the QML engine obtains the singleton here and takes ownership of
// it.
ShortcutKeys* ShortcutKeys::create(QQmlEngine*, QJSEngine*) { return new ShortcutKeys; }

QVariantList ShortcutKeys::keyChoices() const {
    QVariantList list;
    for (const KeyChoice& k : keys()) {
        list << QVariantMap{{QStringLiteral("label"), QString::fromLatin1(k.label)},
                            {QStringLiteral("keyCode"), qint64(k.keyCode)}};
    }
    return list;
}

QVariantList ShortcutKeys::modifierChoices() const {
    QVariantList list;
    for (const ModifierChoice& m : modifiers()) {
        list << QVariantMap{{QStringLiteral("label"), QString::fromLatin1(m.label)},
                            {QStringLiteral("modifiers"), qint64(m.modifiers)}};
    }
    return list;
}

QStringList ShortcutKeys::keycapTexts(const QVariant& chord) const {
    const auto c = fromValue(chord);
    return c ? keycaps(*c) : QStringList();
}

QString ShortcutKeys::accessibleText(const QVariant& chord) const { return keycapTexts(chord).join(u' '); }

int ShortcutKeys::keyIndex(const QVariant& chord) const {
    const auto c = fromValue(chord);
    if (!c) return -1;
    for (std::size_t i = 0; i < keys().size(); ++i) {
        // Compares the key code alone. No match is an ordinary result: chordForKeyPress() also
        // looks up keys the picker does not list, such as F5 or Home.
        if (keys()[i].keyCode == c->keyCode) return int(i);
    }
    return -1;
}

int ShortcutKeys::modifierIndex(const QVariant& chord) const {
    const auto c = fromValue(chord);
    if (!c) return -1;
    for (std::size_t i = 0; i < modifiers().size(); ++i) {
        // The whole mask has to match: control with option is position 0, but option alone matches
        // no entry and gives -1.
        if (modifiers()[i].modifiers == c->modifiers) return int(i);
    }
    return -1;
}

QVariant ShortcutKeys::withKey(const QVariant& chord, int keyCode) const {
    // Without a chord, the half that isn't given comes from the proposal: withKey(null, 0) gives
    // Ctrl+Alt+A, and withModifiers() likewise starts from key code 2.
    ShortcutChord c = fromValue(chord).value_or(proposal);
    c.keyCode = std::uint32_t(keyCode);
    return toValue(c);
}

QVariant ShortcutKeys::withModifiers(const QVariant& chord, int modifiers) const {
    ShortcutChord c = fromValue(chord).value_or(proposal);
    c.modifiers = std::uint32_t(modifiers);
    return toValue(c);
}

QVariant ShortcutKeys::chordForKey(int key, int modifiers) const {
    return toValue(chordForKeyPress(key, Qt::KeyboardModifiers(modifiers)));
}

QColor ShortcutKeys::keycapFill(bool dark, bool increasedContrast, bool reduceTransparency) const {
    return keycapStyle({dark, increasedContrast, reduceTransparency}).fill.toColor();
}

QColor ShortcutKeys::keycapBorder(bool dark, bool increasedContrast, bool reduceTransparency) const {
    return keycapStyle({dark, increasedContrast, reduceTransparency}).border.toColor();
}

}  // namespace tonlark
