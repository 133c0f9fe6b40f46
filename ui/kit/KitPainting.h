#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <utility>
#include <vector>

#include "ui/kit/Rgba.h"

class QPainter;

namespace tonlark {

// Drawing helpers shared by the kit's painted items.
class KitPainting final {
public:
    // A rounded rectangle with continuous (curvature-smooth) corners. When the corner would need more
    // than half the shorter side, the shape falls back to circular corners of at most half that side
    // (so a capsule stays a capsule).
    static QPainterPath continuousRect(const QRectF& rect, qreal radius);
    // How far from a corner of continuousRect(…, radius) its edges are still curved.
    static qreal cornerReach(qreal radius);
    // A capsule: corner radius half the shorter side.
    static QPainterPath capsule(const QRectF& rect);

    // Strokes `rect`'s continuous rounded rectangle inside its edge: the path inset by half the line
    // width (and its radius reduced as much), so nothing is drawn outside `rect`.
    static void strokeInside(QPainter& p, const QRectF& rect, qreal radius, qreal lineWidth, const QBrush& brush);

    // A linear gradient from the top to the bottom of `rect` through evenly spaced stops.
    static QLinearGradient verticalGradient(const QRectF& rect, const std::vector<Rgba>& stops);

    // Paints the blurred shadow of `shape` (in the painter's coordinates) in `color`, moved by `offset`.
    // `radius` is the blur radius; the blur is Gaussian with a standard deviation of half of it.
    // Safe to call from several render threads at once.
    static void paintShadow(QPainter& p, const QPainterPath& shape, const QColor& color, qreal radius,
                            QPointF offset);
    // Shadows are made once for each outline, blur, colour and device scale and kept for later
    // repaints; this forgets them (for measurements of the first paint).
    static void clearShadowCache();
    // How far a shadow of this radius and offset reaches beyond its shape on each side.
    static qreal shadowReach(qreal radius, QPointF offset);

    // The colour with `delta` added to each of red, green and blue (clamped), as a brightness change.
    static Rgba brightened(const Rgba& c, double delta);
    // `over` composited over an opaque `under` (straight alpha), for tests and fallbacks.
    static Rgba over(const Rgba& top, const Rgba& under);
};

}  // namespace tonlark
