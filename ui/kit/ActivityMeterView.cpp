/*
 * Draws a level meter as a row of segments and shows a changing level with little painting.
 * paintMeter draws a whole meter for given values, and picture uses it to make cached images of a
 * look, fully lit or unlit. updatePaintNode puts those images on screen as textures and shows the
 * lit one only as far as the level reaches, so a new level just moves an edge. The colours, that
 * edge and the repaint test in setFraction all rest on isLit, which keeps them in agreement. The
 * image cache is shared by all meters and guarded by a mutex.
 */
#include "ui/kit/ActivityMeterView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <memory>
#include <mutex>
#include <vector>
#include <cmath>
#include <algorithm>
#include <limits>

#include "ui/kit/KitPainting.h"
#include "ui/kit/KitTextures.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

namespace {

double clampedFraction(double f) {
    if (!(f > 0)) return 0;  // also a value that is not a number
    return std::min(f, 1.0);
}

}  // namespace

// The numbers depend on each other, so a change to one has to be carried into the rest. The last
// segment ends at the edge of the area: compact 9 × 3.7 + 2.2 = 35.5, regular 15 × 4.2 + 2.6 =
// 65.6. The outer size adds the padding on both sides: 35.5 + 2 × 4 = 43.5.
ActivityMeterView::Geometry ActivityMeterView::geometry(bool compact) {
    if (compact) return {10, 3.7, 2.2, {35.5, 8}, 4, 3, {43.5, 14}, 4};
    return {16, 4.2, 2.6, {65.6, 11}, 5, 4, {75.6, 19}, 5.5};
}

bool ActivityMeterView::isLit(int i, int n, double fraction, bool highPeak) {
    // A segment lights once the level passes its left end, i / n. Of 10 segments, 0.41 lights the
    // first five because 0.4 < 0.41. The strict comparison leaves all dark at 0, and 1 still
    // lights the last one because 0.9 < 1.
    if (double(i) / double(n) < clampedFraction(fraction)) return true;
    return i == n - 1 && highPeak;
}

int ActivityMeterView::litSegments(int n, double fraction) {
    int lit = 0;
    for (int i = 0; i < n; ++i) lit += isLit(i, n, fraction, false) ? 1 : 0;
    return lit;
}

void ActivityMeterView::setFraction(double f) {
    // NaN never equals itself, so without the second test a repeated NaN would count as a change
    // each time.
    if (f == fraction_ || (std::isnan(f) && std::isnan(fraction_))) return;
    const int n = geometry(compact_).segments;
    // Compared before fraction_ is overwritten. With 10 segments, going from 0.41 to 0.49 keeps
    // five lit, so nothing is repainted, yet changed() still goes out for the accessibility value.
    const bool redraw = litSegments(n, f) != litSegments(n, fraction_);
    fraction_ = f;
    if (redraw) repaint();
    emit changed();
}

Rgba ActivityMeterView::segmentColor(const AppearanceFlags& a, int i, int n, double fraction, bool highPeak,
                                     bool dimmed) {
    if (!isLit(i, n, fraction, highPeak)) {
        const double alpha = a.increasedContrast ? (a.dark ? 0.16 : 0.18) : 0.10;
        return a.dark ? Rgba::white(alpha) : Rgba::black(alpha);
    }
    // Position along the meter, 0 for the first segment and 1 for the last; a single segment would
    // divide by zero. With 16 segments the steps below give accent for 0 to 6, accentBright for 7
    // to 10, caution for 11 to 13 and danger for 14 and 15.
    const double p = n > 1 ? double(i) / double(n - 1) : 0;
    Rgba c;
    if (i == n - 1 && highPeak) {
        c = StudioPalette::danger(a);
    } else if (p >= 0.88) {
        c = StudioPalette::danger(a);
    } else if (p >= 0.68) {
        c = StudioPalette::caution(a);
    } else if (p >= 0.42) {
        c = StudioPalette::accentBright(a);
    } else {
        c = StudioPalette::accent(a);
    }
    // Dimming reaches lit segments only, since unlit ones have already returned above.
    return dimmed ? c.at(0.38) : c;
}

ActivityMeterView::WellStyle ActivityMeterView::well(const AppearanceFlags& a) {
    WellStyle w;
    w.fill = a.dark ? Rgba{0.064, 0.076, 0.084} : Rgba{0.906, 0.924, 0.933};
    w.border = SystemColors::primary(a).at(a.dark ? 0.08 : 0.09);
    return w;
}

long long ActivityMeterView::percent(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    // Truncation works on the binary product: 0.29 × 100 comes out just under 29 and gives 28. A
    // level above full range is kept, so 1.5 gives 150.
    const double v = std::trunc(fraction * 100);
    constexpr double limit = 9.0e18;  // inside the range of a 64-bit integer
    // Converting a double that does not fit into the integer type is undefined, so huge values
    // stop at the limit. This also catches a finite fraction whose product overflows to infinity.
    if (v >= limit) return static_cast<long long>(limit);
    if (v <= -limit) return -static_cast<long long>(limit);
    return static_cast<long long>(v);
}

QString ActivityMeterView::accessibilityLabelText() {
    return QCoreApplication::translate("ActivityMeterView", "Measured app audio level");
}

QString ActivityMeterView::accessibilityValue(double fraction, bool highPeak) {
    const QString n = QString::number(percent(fraction));
    if (highPeak) {
        return QCoreApplication::translate("ActivityMeterView", "%1 percent of meter range, recent high input peak").arg(n);
    }
    return QCoreApplication::translate("ActivityMeterView", "%1 percent of meter range").arg(n);
}

ActivityMeterView::ActivityMeterView(QQuickItem* parent) : KitPaintedItem(parent) {
    const Geometry g = geometry(compact_);
    setImplicitSize(g.outer.width(), g.outer.height());
}

void ActivityMeterView::setCompact(bool on) {
    if (!assign(compact_, on)) return;
    const Geometry g = geometry(compact_);
    setImplicitSize(g.outer.width(), g.outer.height());
    emit changed();
}

void ActivityMeterView::paintContent(QPainter& p, const QRectF& box) const {
    paintMeter(p, box, flags(), compact_, fraction_, highPeak_, dimmed_);
}

void ActivityMeterView::paintMeter(QPainter& p, const QRectF& box, const AppearanceFlags& a, bool compact,
                                   double fraction, bool highPeak, bool dimmed) {
    const Geometry g = geometry(compact);
    const QRectF outer(box.topLeft(), g.outer);
    const WellStyle w = well(a);
    p.fillPath(KitPainting::continuousRect(outer, g.wellRadius), w.fill.toColor());
    KitPainting::strokeInside(p, outer, g.wellRadius, w.borderWidth, w.border.toColor());
    for (int i = 0; i < g.segments; ++i) {
        const QRectF seg = g.segment(i).translated(box.topLeft());
        const Rgba c = segmentColor(a, i, g.segments, fraction, highPeak, dimmed);
        p.fillPath(KitPainting::continuousRect(seg, g.segmentWidth / 2), c.toColor());
    }
}

QImage ActivityMeterView::picture(const AppearanceFlags& a, bool compact, bool dimmed, bool lit, qreal scale) {
    struct Key {
        AppearanceFlags a;
        bool compact, dimmed, lit;
        qreal scale;
        bool operator==(const Key&) const = default;
    };
    static std::mutex mutex;
    static std::vector<std::pair<Key, QImage>> made;
    const Key key{a, compact, dimmed, lit, scale};
    // Held through the search and the painting, because item code and scene graph code may run on
    // different threads. A second caller asking for the same look waits and then finds the
    // finished image.
    std::lock_guard lock(mutex);
    for (const auto& [k, image] : made) {
        if (k == key) return image;
    }
    const Geometry g = geometry(compact);
    // Rounded up so that no partial pixel is cut off: the regular meter at scale 1.5 needs 113.4 ×
    // 28.5 pixels and gets 114 × 29.
    QImage image(QSize(int(std::ceil(g.outer.width() * scale)), int(std::ceil(g.outer.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished before the image is copied
        // into the cache.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paintMeter(p, QRectF(QPointF(), g.outer), a, compact, lit ? 1.0 : 0.0, lit, dimmed);
    }
    // The looks are few (appearance × size × dimming × lit); a change of scale adds a handful.
    if (made.size() >= 64) made.clear();
    // QImage shares its pixels by reference count, so images handed out earlier stay valid when
    // the cache is emptied.
    made.emplace_back(key, image);
    return image;
}

void ActivityMeterView::paintAhead(qreal scale) {
    // Fills the cache with the two images updatePaintNode will ask for, provided the look and
    // scale are still the same by then.
    for (bool lit : {false, true}) picture(flags(), compact_, dimmed_, lit, scale);
}

qreal ActivityMeterView::litWidth(const Geometry& g, int lit) {
    // Halfway across the gap after the last lit segment (before the first one for none).
    return g.paddingH + std::clamp(lit, 0, g.segments) * g.pitch - (g.pitch - g.segmentWidth) / 2;
}

namespace {

// The meter's nodes: the unlit picture across the whole meter, the lit one over the lit part and
// over the high-peak segment. The textures change only with the look.
class MeterNode final : public QSGNode {
public:
    // The textures vector is destroyed after this body has run, so the nodes are gone before their
    // textures are released.
    ~MeterNode() override {
        // The image nodes go before the textures they draw from.
        removeAllChildNodes();
        delete unlit;
        delete lit;
        delete peak;
    }
    QSGImageNode* unlit = nullptr;
    QSGImageNode* lit = nullptr;
    QSGImageNode* peak = nullptr;
    std::vector<std::shared_ptr<QSGTexture>> textures;
    // The look, variant, dimming and scale the textures were made for; updatePaintNode rebuilds
    // the node when one of them differs.
    AppearanceFlags look;
    bool compact = false, dimmed = false;
    qreal scale = 0;
};

// Shows the band [x0, x1) × [y0, y1) of the meter from `node`'s texture, drawn at `scale` pixels a
// unit; the band's edges fall on whole pixels, so each pixel comes from one picture.
void showPart(QSGImageNode* node, qreal scale, qreal x0, qreal x1, qreal y0, qreal y1) {
    // With compact, five lit and scale 1.5, the edge 21.75 becomes pixel 32.625 and rounds to 33.
    // Top and bottom round outward instead, so the band never loses a row.
    const qreal left = std::round(x0 * scale), right = std::round(x1 * scale);
    const qreal top = std::floor(y0 * scale), bottom = std::ceil(y1 * scale);
    // An empty band hides the node, which is how no lit segments or no peak is shown without
    // removing nodes.
    if (right <= left || bottom <= top) {
        node->setRect(QRectF());
        node->setSourceRect(QRectF());
        return;
    }
    const QRectF source(left, top, right - left, bottom - top);
    node->setSourceRect(source);
    node->setRect(QRectF(source.topLeft() / scale, source.size() / scale));
}

}  // namespace

QSGNode* ActivityMeterView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* w = window();
    if (!w) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<MeterNode*>(old);
    const AppearanceFlags a = flags();
    const qreal scale = w->effectiveDevicePixelRatio();
    // Level and high peak are left out on purpose of this test: they only move the bands below and
    // need no new textures.
    if (!node || node->look != a || node->compact != compact_ || node->dimmed != dimmed_ || node->scale != scale) {
        delete node;
        node = new MeterNode;
        node->look = a;
        node->compact = compact_;
        node->dimmed = dimmed_;
        node->scale = scale;
        auto image = [&](bool lit) {
            QSGImageNode* n = w->createImageNode();
            // The image node does not own its texture by default, so the vector keeps it alive for
            // as long as the node.
            node->textures.push_back(KitTextures::of(*w, picture(a, compact_, dimmed_, lit, scale)));
            n->setTexture(node->textures.back().get());
            n->setFiltering(QSGTexture::Linear);
            node->appendChildNode(n);
            return n;
        };
        // Child order is drawing order: the unlit picture must come first for the other two to
        // cover it.
        node->unlit = image(false);
        node->lit = image(true);
        node->peak = image(true);
    }
    const Geometry g = geometry(compact_);
    const int lit = litSegments(g.segments, fraction_);
    // The lit picture is laid over the unlit one only inside the well's opaque fill, around the
    // segments: the two pictures' soft edges are never drawn over each other.
    const QSize px = node->unlit->texture()->textureSize();
    showPart(node->unlit, scale, 0, px.width() / scale, 0, px.height() / scale);
    const qreal top = g.paddingV - 0.5, bottom = g.paddingV + g.area.height() + 0.5;
    const qreal start = litWidth(g, 0);
    showPart(node->lit, scale, start, litWidth(g, lit), top, bottom);
    // Once all segments are lit, the lit band already covers the last one, so the peak band stays
    // empty.
    const bool peak = highPeak_ && lit < g.segments;
    showPart(node->peak, scale, peak ? litWidth(g, g.segments - 1) : 0, peak ? litWidth(g, g.segments) : 0, top,
             bottom);
    return node;
}

}  // namespace tonlark
