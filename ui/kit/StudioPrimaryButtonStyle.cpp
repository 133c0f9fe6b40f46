/*
 * Works out the button's look from the appearance and its enabled, hover and press states, then
 * paints shadow, fill and highlight, in that order. The painter, the label colour and the scale
 * each ask current() for a fresh style, so they agree without a cached copy. Changes of the
 * enabled state or the look are passed on as changed(), which makes QML read the derived
 * properties again. The overflow and repeat figures describe the painted geometry to the base
 * class and have to follow the drawing.
 */
#include "ui/kit/StudioPrimaryButtonStyle.h"

#include <QPainter>

#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

StudioPrimaryButtonStyle::Metrics StudioPrimaryButtonStyle::metrics(bool compact) {
    if (compact) return {Typography::TextStyle::caption, 10, 5, 7};
    return {Typography::TextStyle::callout, 14, 7, 8};
}

StudioPrimaryButtonStyle::Style StudioPrimaryButtonStyle::style(const AppearanceFlags& a, bool enabled, bool hovered,
                                                              bool pressed) {
    Style s;
    if (!enabled) {
        s.label = SystemColors::secondary(a);
    } else {
        // The label runs opposite to the usual text colours: near-black in the dark scheme, where
        // the teal is bright, and white on the deeper teal of the light scheme.
        s.label = a.dark ? Rgba::black(0.88) : Rgba::white();
    }
    s.gradientFill = enabled;
    if (enabled) {
        s.fillTop = a.dark ? Rgba{0.17, 0.78, 0.71} : Rgba{0.08, 0.61, 0.57};
        s.fillBottom = a.dark ? Rgba{0.09, 0.62, 0.57} : Rgba{0.04, 0.47, 0.45};
        // In increased contrast the white label keeps 4.5:1 on a deeper teal.
        if (a.increasedContrast && !a.dark) {
            s.fillTop = Rgba{0.035, 0.388, 0.369};
            s.fillBottom = Rgba{0.02, 0.30, 0.29};
        }
    } else {
        // Both stops get the same value, because a disabled button is filled with fillTop alone.
        s.fillTop = s.fillBottom = SystemColors::primary(a).at(0.08);
    }
    s.highlight = enabled;
    s.highlightTop = Rgba::white(hovered ? 0.42 : 0.28);
    s.shadowColor = enabled ? StudioPalette::accent(a).at(a.dark ? 0.30 : 0.22) : Rgba::clear();
    s.shadowRadius = pressed ? 1 : 4;
    s.shadowOffset = pressed ? QPointF(0, 0) : QPointF(0, 1.5);
    // Press wins over hover: a button that is both gets -0.05, not 0.04. Hover brightens an
    // enabled button only.
    s.brightness = pressed ? -0.05 : (hovered && enabled ? 0.04 : 0.0);
    s.scale = pressed ? 0.985 : 1.0;
    return s;
}

StudioPrimaryButtonStyle::StudioPrimaryButtonStyle(QQuickItem* parent) : KitPaintedItem(parent) {
    // The enabled state feeds both the painted background and the label colour, so the item is
    // repainted and QML is told as well.
    connect(this, &QQuickItem::enabledChanged, this, [this] {
        repaint();
        emit changed();
    });
    connect(this, &KitPaintedItem::lookChanged, this, &StudioPrimaryButtonStyle::changed);
}

QColor StudioPrimaryButtonStyle::labelColor() const {
    const Style s = current();
    // The label takes the same brightness shift as the background, so the two move together on
    // hover and press.
    return KitPainting::brightened(s.label, s.brightness).toColor();
}

QMarginsF StudioPrimaryButtonStyle::overflow() const {
    // Uses the resting shadow, the larger of the two that style() yields, so the margin stays the
    // same while the button is pressed. The numbers repeat shadowRadius and shadowOffset there and
    // must change with them.
    const qreal r = KitPainting::shadowReach(4, {0, 1.5});
    return {r, r, r, r};
}

KitPaintedItem::Repeats StudioPrimaryButtonStyle::repeats() const {
    // The fill and the highlight are gradients from top to bottom: only the columns repeat.
    return {true, false, KitPainting::cornerReach(metrics(compact_).cornerRadius) + KitPainting::shadowReach(4, {0, 1.5}) + 1};
}

void StudioPrimaryButtonStyle::paintContent(QPainter& p, const QRectF& box) const {
    const Style s = current();
    const qreal radius = metrics(compact_).cornerRadius;
    auto lit = [&](const Rgba& c) { return KitPainting::brightened(c, s.brightness).toColor(); };
    const QPainterPath shape = KitPainting::continuousRect(box, radius);
    KitPainting::paintShadow(p, shape, lit(s.shadowColor), s.shadowRadius, s.shadowOffset);
    if (s.gradientFill) {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, lit(s.fillTop));
        g.setColorAt(1, lit(s.fillBottom));
        p.fillPath(shape, g);
    } else {
        p.fillPath(shape, lit(s.fillTop));
    }
    if (s.highlight) {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        const QColor top = lit(s.highlightTop);
        QColor bottom = top;
        // The lower stop is the same colour at zero alpha, so the highlight fades out down the
        // sides.
        bottom.setAlpha(0);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        KitPainting::strokeInside(p, box, radius, s.highlightWidth, g);
    }
}

}  // namespace tonlark
