#include "ui/kit/KitPainting.h"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace tonlark {

namespace {

// One continuous corner at `c`: `u` points back along the incoming edge, `v` along the outgoing one.
void addCorner(QPainterPath& path, QPointF c, QPointF u, QPointF v, qreal r) {
    auto at = [&](qreal a, qreal b) { return c + u * (a * r) + v * (b * r); };
    path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.63149360, 0.07491139));
    path.cubicTo(at(0.37282392, 0.16905088), at(0.16905088, 0.37282392), at(0.07491139, 0.63149360));
    path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, 1.52866471));
}

constexpr qreal continuousReach = 1.52866471;

std::vector<float> gaussianKernel(qreal sigma) {
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> k(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(double(i) * i) / (2 * sigma * sigma));
        k[size_t(i + radius)] = float(w);
        sum += w;
    }
    for (auto& w : k) w = float(w / sum);
    return k;
}

// Blurs an 8-bit alpha mask in place, rows then columns.
void blurMask(QImage& mask, qreal sigma) {
    const auto k = gaussianKernel(sigma);
    const int radius = int(k.size() / 2);
    const int w = mask.width(), h = mask.height();
    std::vector<float> line(size_t(std::max(w, h)));
    for (int y = 0; y < h; ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int xi = x + i;
                if (xi >= 0 && xi < w) s += k[size_t(i + radius)] * row[xi];
            }
            line[size_t(x)] = s;
        }
        for (int x = 0; x < w; ++x) row[x] = uchar(std::clamp(std::lround(line[size_t(x)]), 0L, 255L));
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int yi = y + i;
                if (yi >= 0 && yi < h) s += k[size_t(i + radius)] * mask.constScanLine(yi)[x];
            }
            line[size_t(y)] = s;
        }
        for (int y = 0; y < h; ++y) mask.scanLine(y)[x] = uchar(std::clamp(std::lround(line[size_t(y)]), 0L, 255L));
    }
}

}  // namespace

QPainterPath KitPainting::continuousRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal shorter = std::min(rect.width(), rect.height());
    if (rect.isEmpty()) return path;
    radius = std::max<qreal>(0, radius);
    if (radius * continuousReach > shorter / 2) {
        const qreal r = std::min(radius, shorter / 2);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal x0 = rect.left(), y0 = rect.top(), x1 = rect.right(), y1 = rect.bottom();
    const qreal e = continuousReach * radius;
    path.moveTo(x0 + e, y0);
    path.lineTo(x1 - e, y0);
    addCorner(path, {x1, y0}, {-1, 0}, {0, 1}, radius);
    path.lineTo(x1, y1 - e);
    addCorner(path, {x1, y1}, {0, -1}, {-1, 0}, radius);
    path.lineTo(x0 + e, y1);
    addCorner(path, {x0, y1}, {1, 0}, {0, -1}, radius);
    path.lineTo(x0, y0 + e);
    addCorner(path, {x0, y0}, {0, 1}, {1, 0}, radius);
    path.closeSubpath();
    return path;
}

QPainterPath KitPainting::capsule(const QRectF& rect) {
    return continuousRect(rect, std::min(rect.width(), rect.height()) / 2);
}

void KitPainting::strokeInside(QPainter& p, const QRectF& rect, qreal radius, qreal lineWidth,
                               const QBrush& brush) {
    const qreal half = lineWidth / 2;
    const QRectF inset = rect.adjusted(half, half, -half, -half);
    if (inset.isEmpty()) return;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(brush, lineWidth));
    p.drawPath(continuousRect(inset, std::max<qreal>(0, radius - half)));
    p.restore();
}

QLinearGradient KitPainting::verticalGradient(const QRectF& rect, const std::vector<Rgba>& stops) {
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    if (stops.size() == 1) {
        g.setColorAt(0, stops[0].toColor());
        g.setColorAt(1, stops[0].toColor());
        return g;
    }
    for (size_t i = 0; i < stops.size(); ++i) g.setColorAt(qreal(i) / qreal(stops.size() - 1), stops[i].toColor());
    return g;
}

qreal KitPainting::shadowReach(qreal radius, QPointF offset) {
    if (radius <= 0 && offset.isNull()) return 0;
    return std::ceil(1.5 * std::max<qreal>(0, radius)) + 1 + std::max(std::abs(offset.x()), std::abs(offset.y()));
}

void KitPainting::paintShadow(QPainter& p, const QPainterPath& shape, const QColor& color, qreal radius,
                              QPointF offset) {
    if (color.alpha() == 0 || shape.isEmpty()) return;
    if (radius <= 0) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(shape.translated(offset));
        p.restore();
        return;
    }
    const qreal sigma = radius / 2;
    const qreal reach = std::ceil(3 * sigma) + 1;
    // Draw the mask at the device's resolution so the blur matches what is on screen.
    const QTransform t = p.worldTransform();
    qreal scale = std::sqrt(std::abs(t.determinant()));
    if (p.device()) scale *= p.device()->devicePixelRatioF();
    if (scale <= 0) scale = 1;
    const QRectF area = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
    const QSize px(std::max(1, int(std::ceil(area.width() * scale))), std::max(1, int(std::ceil(area.height() * scale))));
    QImage mask(px, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(scale, scale);
        mp.translate(-area.topLeft());
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        mp.drawPath(shape);
    }
    blurMask(mask, sigma * scale);
    QImage tinted(px, QImage::Format_ARGB32_Premultiplied);
    const QColor c = color.toRgb();
    for (int y = 0; y < px.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < px.width(); ++x) {
            const int a = (m[x] * c.alpha() + 127) / 255;
            out[x] = qRgba((c.red() * a + 127) / 255, (c.green() * a + 127) / 255, (c.blue() * a + 127) / 255, a);
        }
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(area.topLeft() + offset, area.size()), tinted);
    p.restore();
}

Rgba KitPainting::brightened(const Rgba& c, double delta) {
    auto ch = [&](double v) { return std::clamp(v + delta, 0.0, 1.0); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

Rgba KitPainting::over(const Rgba& top, const Rgba& under) {
    auto ch = [&](double t, double u) { return t * top.a + u * (1 - top.a); };
    return {ch(top.r, under.r), ch(top.g, under.g), ch(top.b, under.b), 1};
}

}  // namespace tonlark
