/*
 * Resolves the kit's colours and fonts for QML from whichever Appearance the theme currently
 * points at. The theme stores no colour: a getter asks the palette again with the current flags,
 * so a change of appearance needs only the changed signal to make bindings read anew. An
 * Appearance arrives by two routes, a dynamic property on the engine, which create() reads, and a
 * direct call on a theme that exists already.
 */
#include "ui/kit/Theme.h"

#include <QQmlEngine>
#include <algorithm>

#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"
#include "ui/kit/Typography.h"

namespace tonlark {

Theme::Theme(QObject* parent) : QObject(parent) { setAppearance(&fallback_); }

namespace {
constexpr const char* appearanceProperty = "_tonlarkAppearance";
}

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    auto* theme = new Theme;
    if (engine) {
        if (auto* a = engine->property(appearanceProperty).value<Appearance*>()) theme->setAppearance(a);
    }
    return theme;
}

Theme* Theme::of(QQmlEngine* engine) {
    if (!engine) return nullptr;
    const int typeId = qmlTypeId("Tonlark.Kit", 1, 0, "Theme");
    if (typeId < 0) return nullptr;
    return engine->singletonInstance<Theme*>(typeId);
}

void Theme::setAppearance(QQmlEngine& engine, Appearance& appearance) {
    // Written before of() runs, because of() may make the singleton, and create() then finds the
    // property in place.
    engine.setProperty(appearanceProperty, QVariant::fromValue(&appearance));
    if (Theme* theme = of(&engine)) theme->setAppearance(&appearance);
}

void Theme::setAppearance(Appearance* appearance) {
    // Null selects the theme's own appearance. Should the current one be destroyed later, the
    // QPointer clears and flags() gives default flags.
    if (!appearance) appearance = &fallback_;
    if (appearance == appearance_) return;
    // Taken before the pointer moves, so colour bindings are told to refresh only when the two
    // appearances differ in their flags.
    const AppearanceFlags before = flags();
    disconnect(connection_);
    appearance_ = appearance;
    connection_ = connect(appearance, &Appearance::changed, this, &Theme::changed);
    emit appearanceChanged();
    if (flags() != before) emit changed();
}

QColor Theme::accent() const { return StudioPalette::color(StudioPalette::Name::accent, flags()); }
QColor Theme::accentBright() const { return StudioPalette::color(StudioPalette::Name::accentBright, flags()); }
QColor Theme::accentDeep() const { return StudioPalette::color(StudioPalette::Name::accentDeep, flags()); }
// Dark appearances use a fixed teal, its 8-bit channels divided by 255 because Rgba counts from 0
// to 1.
Rgba Theme::textSelection(const AppearanceFlags& a) {
    return a.dark ? Rgba{11 / 255.0, 94 / 255.0, 87 / 255.0} : StudioPalette::accentDeep(a);
}
QColor Theme::textSelection() const { return textSelection(flags()).toColor(); }
QColor Theme::caution() const { return StudioPalette::color(StudioPalette::Name::caution, flags()); }
QColor Theme::cautionFill() const { return StudioPalette::color(StudioPalette::Name::cautionFill, flags()); }
QColor Theme::danger() const { return StudioPalette::color(StudioPalette::Name::danger, flags()); }
QColor Theme::idleFill() const { return StudioPalette::color(StudioPalette::Name::idleFill, flags()); }
QColor Theme::idleFillEnd() const { return StudioPalette::color(StudioPalette::Name::idleFillEnd, flags()); }
QColor Theme::trackFill() const { return StudioPalette::color(StudioPalette::Name::trackFill, flags()); }
QColor Theme::trackStroke() const { return StudioPalette::color(StudioPalette::Name::trackStroke, flags()); }
QColor Theme::primary() const { return SystemColors::primary(flags()).toColor(); }
QColor Theme::secondary() const { return SystemColors::secondary(flags()).toColor(); }
QColor Theme::tertiary() const { return SystemColors::tertiary(flags()).toColor(); }
QString Theme::fontFamily() const { return Typography::family(); }

QColor Theme::alpha(const QColor& color, qreal opacity) const {
    QColor c = color.toRgb();
    // Multiplies, so existing translucency is kept: alpha 0.5 with opacity 0.12 gives 0.06.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QColor Theme::brightened(const QColor& color, qreal delta) const {
    return KitPainting::brightened(Rgba::fromColor(color.toRgb()), delta).toColor();
}

QFont Theme::font(int style, int weight) const {
    // QML can pass any integer: -1 becomes Caption2 and 99 LargeTitle. The cast below relies on
    // both enumerations having the same order.
    const int s = std::clamp(style, int(Caption2), int(LargeTitle));
    return Typography::font(Typography::TextStyle(s), weight);
}

}  // namespace tonlark
