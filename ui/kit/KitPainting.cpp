/*
 * Turns rectangles and radii into outlines, gradients and strokes, mixes colours, and paints
 * blurred shadows. A shadow starts in paintShadow, which works out the device scale and asks a
 * shared cache for a finished image; on a miss, makeShadow draws the shape as an alpha mask, blurs
 * it and tints it, and the result is stored before it is drawn. The cache is the only state kept
 * between calls and has its own mutex. The corner constants and the three-sigma blur extent each
 * appear in two places that have to agree.
 */
#include "ui/kit/KitPainting.h"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <mutex>
#include <optional>

namespace tonlark {

namespace {

// One continuous corner at `c`: `u` points back along the incoming edge, `v` along the outgoing one.
void addCorner(QPainterPath& path, QPointF c, QPointF u, QPointF v, qreal r) {
    // Maps distances in units of the radius, measured from the corner, to a point. The path must
    // already stand 1.52866471 radii back along `u`, since the first curve starts from wherever
    // the path is.
    auto at = [&](qreal a, qreal b) { return c + u * (a * r) + v * (b * r); };
    path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.63149360, 0.07491139));
    path.cubicTo(at(0.37282392, 0.16905088), at(0.16905088, 0.37282392), at(0.07491139, 0.63149360));
    path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, 1.52866471));
}

// Equals the last number in addCorner, where the curve meets the straight edge. If the two
// differed, the edges drawn by continuousRect would not join the corners.
constexpr qreal continuousReach = 1.52866471;

// Weights for one axis, cut off at three sigma: a sigma of 4 gives a radius of 12 and 25 weights.
// Sigma must be above zero, as it is divided by.
std::vector<float> gaussianKernel(qreal sigma) {
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> k(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(double(i) * i) / (2 * sigma * sigma));
        k[size_t(i + radius)] = float(w);
        sum += w;
    }
    // Dividing by the sum makes up for the cut tails, so a fully opaque area stays at 255 instead
    // of turning slightly lighter.
    for (auto& w : k) w = float(w / sum);
    return k;
}

// Float weights can add up to slightly more than 255, which would wrap to a small value in a uchar
// without the clamp.
uchar rounded(float v) { return uchar(std::clamp(std::lround(v), 0L, 255L)); }

// Blurs an 8-bit alpha mask in place, rows then columns; outside the mask counts as clear. A
// pixel whose whole window is one value keeps it (a shape's inside and the clear space around
// it), which a running sum of the row finds at once; the columns are blurred a row at a time, so
// the inner loop runs over contiguous memory.
void blurMask(QImage& mask, qreal sigma) {
    const auto k = gaussianKernel(sigma);
    const int radius = int(k.size() / 2);
    const int w = mask.width(), h = mask.height();
    std::vector<float> rows(size_t(w) * size_t(h));
    // prefix[x] is the sum of the row's first x pixels, so the sum from lo to hi is prefix[hi + 1]
    // - prefix[lo]. Integers keep it exact, which the comparisons with 0 and with the full sum
    // rely on.
    std::vector<int> prefix(size_t(w) + 1);
    for (int y = 0; y < h; ++y) {
        const uchar* row = mask.constScanLine(y);
        float* out = rows.data() + size_t(y) * size_t(w);
        prefix[0] = 0;
        for (int x = 0; x < w; ++x) prefix[size_t(x) + 1] = prefix[size_t(x)] + row[x];
        for (int x = 0; x < w; ++x) {
            const int lo = x - radius, hi = x + radius;
            const int sum = prefix[size_t(std::min(hi, w - 1)) + 1] - prefix[size_t(std::max(lo, 0))];
            if (sum == 0) {
                out[x] = 0;
                continue;
            }
            // The window must lie wholly inside the row, because pixels beyond the edge count as
            // clear and have to lower the result. With a radius of 12 the full sum is 255 * 25 =
            // 6375.
            if (lo >= 0 && hi < w && sum == 255 * (2 * radius + 1)) {
                out[x] = 255;
                continue;
            }
            float s = 0;
            for (int i = std::max(-radius, -x); i <= std::min(radius, w - 1 - x); ++i) {
                s += k[size_t(i + radius)] * row[x + i];
            }
            out[x] = s;
        }
    }
    // The column pass reads the float copy, so it can overwrite the mask as it goes, and values
    // are rounded once at the end rather than after each pass.
    std::vector<float> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        for (int i = std::max(-radius, -y); i <= std::min(radius, h - 1 - y); ++i) {
            const float weight = k[size_t(i + radius)];
            const float* src = rows.data() + size_t(y + i) * size_t(w);
            for (int x = 0; x < w; ++x) line[size_t(x)] += weight * src[x];
        }
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < w; ++x) out[x] = rounded(line[size_t(x)]);
    }
}

// The blurred, tinted shadow of a shape, in the shape's own frame (its area's top-left at the
// origin), by what it looks like: the outline relative to that corner, the blur, the colour and
// the device scale. A repaint of the same surface finds its image here instead of blurring again.
struct ShadowKey {
    std::vector<qint64> outline;
    qint64 sigma;
    QRgb color;
    qint64 scale;
    bool operator==(const ShadowKey&) const = default;
};

// Counts in 1/256 steps (0.5 becomes 128), so that floating-point noise in a coordinate does not
// make a different key.
qint64 fixed(qreal v) { return qint64(std::llround(v * 256)); }

// Points are taken relative to `origin`, so a shape that only moved finds the same image. The fill
// rule and element types are included because the same points can describe different shapes. The
// shadow's offset is left out, as it is applied only when drawing.
ShadowKey shadowKey(const QPainterPath& shape, QPointF origin, qreal sigma, const QColor& color, qreal scale) {
    ShadowKey key{{}, fixed(sigma), color.rgba(), fixed(scale)};
    key.outline.reserve(size_t(shape.elementCount()) * 3 + 1);
    key.outline.push_back(shape.fillRule());
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        key.outline.push_back(e.type);
        key.outline.push_back(fixed(e.x - origin.x()));
        key.outline.push_back(fixed(e.y - origin.y()));
    }
    return key;
}

// The most recently used images, shared by every window's render thread.
class ShadowCache final {
public:
    static ShadowCache& shared() {
        static ShadowCache cache;
        return cache;
    }
    std::optional<QImage> find(const ShadowKey& key) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == key) {
                // Moves the entry to the front without copying it, keeping the list ordered from
                // most to least recently used; insert evicts from the back.
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().second;
            }
        }
        return std::nullopt;
    }
    void insert(ShadowKey key, const QImage& image) {
        std::lock_guard lock(mutex_);
        bytes_ += image.sizeInBytes();
        entries_.emplace_front(std::move(key), image);
        // The newest entry stays even when it alone exceeds the budget. At 4 bytes a pixel, a 512
        // by 512 image takes 1 MiB, so four of them fit and a fifth pushes out the oldest.
        while (bytes_ > budget && entries_.size() > 1) {
            bytes_ -= entries_.back().second.sizeInBytes();
            entries_.pop_back();
        }
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        bytes_ = 0;
    }

private:
    // Enough for every distinct surface and button of the open windows in each of their states.
    static constexpr qsizetype budget = 4 << 20;
    std::mutex mutex_;
    qsizetype bytes_ = 0;
    std::list<std::pair<ShadowKey, QImage>> entries_;
};

// `area` must already include room for the blur, since whatever falls outside it is cut off. Each
// side has at least one pixel, so the images are never null for being too small.
QImage makeShadow(const QPainterPath& shape, QRectF area, const QColor& color, qreal sigma, qreal scale) {
    const QSize px(std::max(1, int(std::ceil(area.width() * scale))), std::max(1, int(std::ceil(area.height() * scale))));
    QImage mask(px, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // This painter ends with its block, before blurMask reads and writes the same pixels.
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(scale, scale);
        mp.translate(-area.topLeft());
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        mp.drawPath(shape);
    }
    // The blur works in mask pixels: a sigma of 4 at scale 2 is 8 pixels.
    blurMask(mask, sigma * scale);
    // The tint of each of the 256 mask values, premultiplied.
    const QColor c = color.toRgb();
    std::array<QRgb, 256> tint{};
    for (int m = 0; m < 256; ++m) {
        // Adding 127 rounds the division to nearest. With a colour alpha of 128, a mask value of
        // 128 gives (16384 + 127) / 255 = 64. The channels are then scaled by this result, so none
        // exceeds its alpha, as the premultiplied format requires.
        const int a = (m * c.alpha() + 127) / 255;
        tint[size_t(m)] = qRgba((c.red() * a + 127) / 255, (c.green() * a + 127) / 255, (c.blue() * a + 127) / 255, a);
    }
    QImage tinted(px, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < px.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < px.width(); ++x) out[x] = tint[m[x]];
    }
    return tinted;
}

}  // namespace

QPainterPath KitPainting::continuousRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal shorter = std::min(rect.width(), rect.height());
    if (rect.isEmpty()) return path;
    radius = std::max<qreal>(0, radius);
    // Two corners have to fit along the shorter side. For a 100 by 40 rectangle, radius 10 reaches
    // 15.3 and stays continuous, while radius 14 would reach 21.4, more than 20, and gets circular
    // corners of 14.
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
    // Runs clockwise from the top edge. Each line stops `e` short of the next corner, exactly
    // where addCorner expects to begin.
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

qreal KitPainting::cornerReach(qreal radius) { return continuousReach * std::max<qreal>(0, radius); }

// This radius always exceeds continuousRect's limit, so the ends are circular arcs.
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
    // A single stop is set at both ends, because the spacing below would divide zero by zero.
    // Three stops land at 0, 0.5 and 1.
    if (stops.size() == 1) {
        g.setColorAt(0, stops[0].toColor());
        g.setColorAt(1, stops[0].toColor());
        return g;
    }
    for (size_t i = 0; i < stops.size(); ++i) g.setColorAt(qreal(i) / qreal(stops.size() - 1), stops[i].toColor());
    return g;
}

// Uses the same extent as `reach` in paintShadow, since 1.5 radii are three sigma; change them
// together. The larger offset counts for every side: radius 8 with offset (0, 2) gives 12 + 1 + 2
// = 15.
qreal KitPainting::shadowReach(qreal radius, QPointF offset) {
    if (radius <= 0 && offset.isNull()) return 0;
    return std::ceil(1.5 * std::max<qreal>(0, radius)) + 1 + std::max(std::abs(offset.x()), std::abs(offset.y()));
}

void KitPainting::paintShadow(QPainter& p, const QPainterPath& shape, const QColor& color, qreal radius,
                              QPointF offset) {
    if (color.alpha() == 0 || shape.isEmpty()) return;
    // Without blur the shape is filled directly and the cache is not used.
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
    // The determinant is the change in area, so its root is the length scale, whatever the
    // rotation: doubling both axes gives 4, then 2. The device pixel ratio is not part of the
    // world transform and is multiplied in separately.
    qreal scale = std::sqrt(std::abs(t.determinant()));
    if (p.device()) scale *= p.device()->devicePixelRatioF();
    // A transform that flattens everything has determinant 0, which would make the blur's sigma
    // zero.
    if (scale <= 0) scale = 1;
    const QRectF area = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
    ShadowKey key = shadowKey(shape, area.topLeft(), sigma, color, scale);
    ShadowCache& cache = ShadowCache::shared();
    // The cache locks only inside find and insert, so a slow blur does not hold up other threads.
    std::optional<QImage> tinted = cache.find(key);
    if (!tinted) {
        tinted = makeShadow(shape, area, color, sigma, scale);
        cache.insert(std::move(key), *tinted);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The offset enters only here, so one cached image serves any offset.
    p.drawImage(QRectF(area.topLeft() + offset, area.size()), *tinted);
    p.restore();
}

void KitPainting::clearShadowCache() { ShadowCache::shared().clear(); }

Rgba KitPainting::brightened(const Rgba& c, double delta) {
    auto ch = [&](double v) { return std::clamp(v + delta, 0.0, 1.0); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// The result is always opaque; the alpha of `under` is not read.
Rgba KitPainting::over(const Rgba& top, const Rgba& under) {
    auto ch = [&](double t, double u) { return t * top.a + u * (1 - top.a); };
    return {ch(top.r, under.r), ch(top.g, under.g), ch(top.b, under.b), 1};
}

}  // namespace tonlark
