#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "tests/support/QuickScene.h"
#include "ui/kit/KitPaintedItem.h"

namespace tonlark::test {

// The room paintOver leaves around an item's box: its overflow, and at least 8.
inline qreal paintMargin(const KitPaintedItem& item) {
    const QMarginsF m = item.overflow();
    return std::ceil(std::max({8.0, m.left(), m.top(), m.right(), m.bottom()}));
}

// Draws a painted item's box (at its current size) over an opaque background with room around it,
// one pixel per unit.
inline QImage paintOver(const KitPaintedItem& item, const QColor& background = Qt::white) {
    const qreal m = paintMargin(item);
    QImage image(int(std::ceil(item.width() + 2 * m)), int(std::ceil(item.height() + 2 * m)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    item.paintContent(p, QRectF(m, m, item.width(), item.height()));
    return image;
}

// The colour at box point (x, y) of an image made by paintOver.
inline QColor boxPixel(const QImage& image, const KitPaintedItem& item, qreal x, qreal y) {
    const qreal m = paintMargin(item);
    return image.pixelColor(int(std::floor(x + m)), int(std::floor(y + m)));
}

inline QColor on(const Rgba& top, const QColor& under) { return over(top.toColor(), under); }

}  // namespace tonlark::test
