#include "ui/kit/StudioCanvasBackground.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGRectangleNode>
#include <cmath>

#include "ui/kit/KitTextures.h"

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
    if (s.glow) paintGlow(p, box, s);
}

QSGNode* StudioCanvasBackground::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    delete old;
    QQuickWindow* w = window();
    if (!w || width() <= 0 || height() <= 0) return nullptr;
    auto* node = new KitTextureNode;
    const Style s = style(flags());
    const QRectF box(0, 0, width(), height());
    QSGRectangleNode* base = w->createRectangleNode();
    base->setColor(s.base.toColor());
    base->setRect(box);
    node->appendChildNode(base);
    if (!s.glow) return node;
    // The glow reaches glowEndRadius around the top centre; it is drawn whole once and each canvas
    // shows the part of it that falls inside its box. A gradient this faint and smooth loses
    // nothing drawn from a picture a quarter of its size and smoothed back up.
    const qreal scale = w->effectiveDevicePixelRatio() / 4;
    const qreal r = s.glowEndRadius;
    const QSize px(int(std::ceil(2 * r * scale)), int(std::ceil(r * scale)));
    QImage glow(px, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter p(&glow);
        p.scale(scale, scale);
        paintGlow(p, QRectF(0, 0, 2 * r, r), s);
    }
    const QRectF extent(box.center().x() - r, 0, 2 * r, r);
    const QRectF shown = extent.intersected(box);
    if (shown.isEmpty()) return node;
    const QRectF source((shown.topLeft() - extent.topLeft()) * scale, shown.size() * scale);
    node->addImage(*w, KitTextures::of(*w, glow), source, shown, QSGTexture::Linear);
    return node;
}

void StudioCanvasBackground::paintGlow(QPainter& p, const QRectF& box, const Style& s) {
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
