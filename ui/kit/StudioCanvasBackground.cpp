#include "ui/kit/StudioCanvasBackground.h"

#include <QPainter>
#include <QRadialGradient>

#include "ui/kit/StudioPalette.h"

namespace tonlark {

StudioCanvasBackground::Style StudioCanvasBackground::style(const AppearanceFlags& a) {
    Style s;
    s.base = a.dark ? Rgba{0.086, 0.098, 0.106} : Rgba{0.949, 0.96, 0.966};
    s.glow = !a.reduceTransparency && !a.increasedContrast;
    s.glowColor = StudioPalette::accent(a).at(a.dark ? 0.085 : 0.055);
    return s;
}

void StudioCanvasBackground::paintContent(QPainter& p, const QRectF& box) const {
    const Style s = style(flags());
    p.fillRect(box, s.base.toColor());
    if (!s.glow) return;
    const QPointF centre(box.center().x(), box.top());
    QRadialGradient g(centre, s.glowEndRadius);
    QColor inner = s.glowColor.toColor();
    QColor outer = inner;
    outer.setAlpha(0);
    g.setColorAt(0, inner);
    g.setColorAt(s.glowStartRadius / s.glowEndRadius, inner);
    g.setColorAt(1, outer);
    p.fillRect(box, g);
}

}  // namespace tonlark
