/*
 * Computes the mark's proportions from the length of its side and paints it with a shadow.
 * geometry() places every part in a square at the origin and paintMark() draws from those figures;
 * paintContent() adds the shadow and moves the painter to the item's box. Shadow painting and
 * overflow() both use shadow(), so the room reserved follows what is drawn.
 */
#include "ui/kit/TonlarkLogoMark.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

TonlarkLogoMark::Geometry TonlarkLogoMark::geometry(qreal s) {
    Geometry g;
    g.side = s;
    g.cornerRadius = 0.24 * s;
    g.rim = QRectF(0.5, 0.5, s - 1, s - 1);
    // The lower limits here and below keep thin parts visible at small sizes: at 16 the rim would
    // be 0.448 wide and becomes 0.75.
    g.rimWidth = std::max<qreal>(0.028 * s, 0.75);
    g.margin = 0.2 * s;
    g.faderHeight = s - 2 * g.margin;
    g.faderWidth = std::max<qreal>(0.095 * s, 1.6);
    g.knobDiameter = std::max<qreal>(0.22 * s, 3.4);
    g.knobDrop = 0.02 * s;
    // Each pair is the fader's centre across the tile and the knob's place down its slot, both as
    // fractions.
    const std::array<std::pair<qreal, qreal>, 3> placement{{{0.27, 0.70}, {0.5, 0.28}, {0.73, 0.52}}};
    for (size_t i = 0; i < 3; ++i) {
        Fader& f = g.faders[i];
        f.centreX = placement[i].first * s;
        f.position = placement[i].second;
        f.slot = QRectF(f.centreX - g.faderWidth / 2, g.margin, g.faderWidth, g.faderHeight);
        // At side 100 the first knob's centre lies at 20 + 0.70 × 60 = 62, and with a diameter of
        // 22 its top is at 51.
        f.knob = QRectF(f.centreX - g.knobDiameter / 2, g.margin + f.position * g.faderHeight - g.knobDiameter / 2,
                        g.knobDiameter, g.knobDiameter);
    }
    return g;
}

TonlarkLogoMark::ShadowStyle TonlarkLogoMark::shadow(const AppearanceFlags& a, qreal side) {
    return {StudioPalette::accent(a).at(a.dark ? 0.32 : 0.22), 0.18 * side, QPointF(0, 0.06 * side)};
}

void TonlarkLogoMark::setSize(qreal s) {
    if (s < 0) s = 0;
    if (s == size_) return;
    size_ = s;
    // Only the implicit size is set, so an explicit width or height on the item still decides its
    // box.
    setImplicitSize(s, s);
    repaint();
    emit sizeChanged();
}

QMarginsF TonlarkLogoMark::overflow() const {
    const qreal s = side();
    const ShadowStyle sh = shadow(flags(), s);
    const qreal r = KitPainting::shadowReach(sh.radius, sh.offset);
    return {r, r, r, r};
}

void TonlarkLogoMark::paintMark(QPainter& p, qreal s) {
    if (s <= 0) return;
    const Geometry g = geometry(s);
    const QRectF tile(0, 0, s, s);

    QLinearGradient tileFill(QPointF(0.2 * s, 0), QPointF(0.85 * s, s));
    tileFill.setColorAt(0, Rgba{0.145, 0.785, 0.725}.toColor());
    tileFill.setColorAt(1, Rgba{0.035, 0.455, 0.445}.toColor());
    p.fillPath(KitPainting::continuousRect(tile, g.cornerRadius), tileFill);

    // At a side of 1 or less the inset leaves no rim to stroke.
    if (!g.rim.isEmpty()) {
        QLinearGradient rim(QPointF(0, 0), QPointF(0, s));
        rim.setColorAt(0, Rgba::white(0.42).toColor());
        // White gives way to black at the middle, where both are fully transparent, so the switch
        // leaves no visible edge.
        rim.setColorAt(0.5, Rgba::white(0).toColor());
        rim.setColorAt(0.5001, Rgba::black(0).toColor());
        rim.setColorAt(1, Rgba::black(0.22).toColor());
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QBrush(rim), g.rimWidth));
        p.drawPath(KitPainting::continuousRect(g.rim, g.cornerRadius));
        p.restore();
    }

    for (const Fader& f : g.faders) {
        p.fillPath(KitPainting::continuousRect(f.slot, g.faderWidth / 2), Rgba::white(0.88).toColor());
        QPainterPath drop;
        // Drawn before the knob, which covers all but the lower rim of this shade.
        drop.addEllipse(f.knob.translated(0, g.knobDrop));
        p.fillPath(drop, Rgba::black(0.22).toColor());
        QPainterPath knob;
        knob.addEllipse(f.knob);
        QLinearGradient body(QPointF(f.centreX, f.knob.top()), QPointF(f.centreX, f.knob.bottom()));
        body.setColorAt(0, Qt::white);
        body.setColorAt(1, Rgba{0.86, 0.99, 0.97}.toColor());
        p.fillPath(knob, body);
    }
}

void TonlarkLogoMark::paintContent(QPainter& p, const QRectF& box) const {
    const qreal s = std::min(box.width(), box.height());
    if (s <= 0) return;
    const ShadowStyle sh = shadow(flags(), s);
    // The radius factor must match the one in geometry(), or the shadow's outline would part from
    // the tile's.
    QPainterPath tile = KitPainting::continuousRect(QRectF(box.topLeft(), QSizeF(s, s)), 0.24 * s);
    KitPainting::paintShadow(p, tile, sh.color.toColor(), sh.radius, sh.offset);
    p.save();
    p.translate(box.topLeft());
    paintMark(p, s);
    p.restore();
}

}  // namespace tonlark
