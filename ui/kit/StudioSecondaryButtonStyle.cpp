/*
 * Derives the quiet button's colours from one base, the tint or else the primary text colour, and
 * paints a flat fill with a border inside its edge. Hover changes the fill's opacity, while a
 * press changes only the overall opacity, which QML reads and the painter does not apply. Enabled,
 * look and tint changes end in changed().
 */
#include "ui/kit/StudioSecondaryButtonStyle.h"

#include <QPainter>

#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

StudioSecondaryButtonStyle::Metrics StudioSecondaryButtonStyle::metrics(bool compact) {
    if (compact) return {Typography::TextStyle::caption, 9, 5, 7};
    return {Typography::TextStyle::callout, 12, 6.5, 8};
}

StudioSecondaryButtonStyle::Style StudioSecondaryButtonStyle::style(const AppearanceFlags& a, bool enabled,
                                                                  bool hovered, bool pressed,
                                                                  std::optional<Rgba> tint) {
    Style s;
    const Rgba base = tint.value_or(SystemColors::primary(a));
    // Disabling drops the tint from the label, but the fill and border keep it.
    s.label = enabled ? base : SystemColors::secondary(a).at(0.55);
    double fill;
    if (tint) {
        // A tint needs more opacity than the neutral base: in the light scheme at rest 0.12
        // against 0.055, and hovered 0.18 against 0.085.
        fill = a.dark ? (hovered ? 0.28 : 0.20) : (hovered ? 0.18 : 0.12);
    } else {
        fill = a.dark ? (hovered ? 0.13 : 0.085) : (hovered ? 0.085 : 0.055);
    }
    s.fill = base.at(fill);
    s.border = base.at(tint ? (a.dark ? 0.50 : 0.38) : (a.dark ? 0.14 : 0.11));
    s.opacity = pressed ? 0.85 : 1.0;
    return s;
}

StudioSecondaryButtonStyle::StudioSecondaryButtonStyle(QQuickItem* parent) : KitPaintedItem(parent) {
    connect(this, &QQuickItem::enabledChanged, this, [this] {
        repaint();
        emit changed();
    });
    connect(this, &KitPaintedItem::lookChanged, this, &StudioSecondaryButtonStyle::changed);
}

QVariant StudioSecondaryButtonStyle::tintColor() const {
    return tint_ ? QVariant::fromValue(tint_->toColor()) : QVariant();
}

void StudioSecondaryButtonStyle::setTintColor(const QVariant& tint) {
    std::optional<Rgba> next;
    // Null, undefined or a value that gives no valid colour leaves next empty, which means
    // neutral.
    if (tint.isValid() && !tint.isNull()) {
        const QColor c = tint.value<QColor>();
        // toRgb() converts a colour given in another model, such as HSL, before its components are
        // read.
        if (c.isValid()) next = Rgba::fromColor(c.toRgb());
    }
    if (assign(tint_, next)) emit changed();
}

void StudioSecondaryButtonStyle::paintContent(QPainter& p, const QRectF& box) const {
    const Style s = current();
    const qreal radius = metrics(compact_).cornerRadius;
    p.fillPath(KitPainting::continuousRect(box, radius), s.fill.toColor());
    KitPainting::strokeInside(p, box, radius, s.borderWidth, s.border.toColor());
}

KitPaintedItem::Repeats StudioSecondaryButtonStyle::repeats() const {
    // Fill and border are flat, so rows repeat as well as columns once past the corners.
    return {true, true, KitPainting::cornerReach(metrics(compact_).cornerRadius) + 2};
}

}  // namespace tonlark
