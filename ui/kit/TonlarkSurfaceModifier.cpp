/*
 * Chooses the fill, border and shadow of a raised or recessed surface and paints them. style()
 * depends only on the appearance flags and the elevation; overflow() and repeats() call it too, so
 * the space they report follows the shadow that is painted.
 */
#include "ui/kit/TonlarkSurfaceModifier.h"

#include <QPainter>

#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

TonlarkSurfaceModifier::Style TonlarkSurfaceModifier::style(const AppearanceFlags& a, bool elevated) {
    Style s;
    // Either flag switches the fill to system colours, but only increased contrast changes the
    // border: reduced transparency alone keeps the gradient edges below.
    if (a.reduceTransparency || a.increasedContrast) {
        s.fill = elevated ? SystemColors::controlBackground(a) : SystemColors::underPageBackground(a);
    } else if (a.dark) {
        s.fill = elevated ? Rgba{0.125, 0.141, 0.151} : Rgba{0.064, 0.076, 0.084};
    } else {
        s.fill = elevated ? Rgba::white() : Rgba{0.906, 0.924, 0.933};
    }

    s.borderWidth = a.increasedContrast ? 1.0 : 0.85;
    if (a.increasedContrast) {
        const Rgba c = SystemColors::primary(a).at(a.dark ? 0.36 : 0.30);
        // Two equal stops make the vertical gradient a flat line.
        s.border = {c, c};
    } else if (elevated) {
        // The stops run from top to bottom. A raised surface has a light top edge and a dark
        // bottom one; the recessed case below reverses this, so it looks sunk.
        s.border = a.dark ? std::vector<Rgba>{Rgba::white(0.14), Rgba::white(0.06), Rgba::black(0.28)}
                          : std::vector<Rgba>{Rgba::white(0.95), Rgba::black(0.07), Rgba::black(0.11)};
    } else {
        s.border = a.dark ? std::vector<Rgba>{Rgba::black(0.28), Rgba::white(0.06)}
                          : std::vector<Rgba>{Rgba::black(0.10), Rgba::white(0.75)};
    }

    if (elevated) {
        s.shadowColor = Rgba::black(a.dark ? 0.32 : 0.065);
        s.shadowRadius = 6;
        s.shadowOffset = {0, 2};
    } else {
        s.shadowColor = Rgba::clear();
    }
    return s;
}

QMarginsF TonlarkSurfaceModifier::overflow() const {
    const Style s = style(flags(), elevated_);
    const qreal r = KitPainting::shadowReach(s.shadowRadius, s.shadowOffset);
    return {r, r, r, r};
}

KitPaintedItem::Repeats TonlarkSurfaceModifier::repeats() const {
    // The border's gradient runs over the whole height: only the columns repeat.
    const Style s = style(flags(), elevated_);
    // The margin must take in both the rounded corner and the shadow's spread, since columns there
    // differ from one another.
    return {true, false, KitPainting::cornerReach(cornerRadius_) + KitPainting::shadowReach(s.shadowRadius, s.shadowOffset) + 1};
}

void TonlarkSurfaceModifier::paintSurface(QPainter& p, const QRectF& box, qreal cornerRadius, const Style& s) {
    const QPainterPath shape = KitPainting::continuousRect(box, cornerRadius);
    // The shadow comes first so that the fill covers its inner part, and the border last so that
    // the fill does not hide it.
    KitPainting::paintShadow(p, shape, s.shadowColor.toColor(), s.shadowRadius, s.shadowOffset);
    p.fillPath(shape, s.fill.toColor());
    KitPainting::strokeInside(p, box, cornerRadius, s.borderWidth, KitPainting::verticalGradient(box, s.border));
}

void TonlarkSurfaceModifier::paintContent(QPainter& p, const QRectF& box) const {
    paintSurface(p, box, cornerRadius_, style(flags(), elevated_));
}

}  // namespace tonlark
