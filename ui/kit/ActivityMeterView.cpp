#include "ui/kit/ActivityMeterView.h"

#include <QCoreApplication>
#include <QPainter>
#include <cmath>
#include <limits>

#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

namespace {

double clampedFraction(double f) {
    if (!(f > 0)) return 0;  // also a value that is not a number
    return std::min(f, 1.0);
}

}  // namespace

ActivityMeterView::Geometry ActivityMeterView::geometry(bool compact) {
    if (compact) return {10, 3.7, 2.2, {35.5, 8}, 4, 3, {43.5, 14}, 4};
    return {16, 4.2, 2.6, {65.6, 11}, 5, 4, {75.6, 19}, 5.5};
}

bool ActivityMeterView::isLit(int i, int n, double fraction, bool highPeak) {
    if (double(i) / double(n) < clampedFraction(fraction)) return true;
    return i == n - 1 && highPeak;
}

int ActivityMeterView::litSegments(int n, double fraction) {
    int lit = 0;
    for (int i = 0; i < n; ++i) lit += isLit(i, n, fraction, false) ? 1 : 0;
    return lit;
}

void ActivityMeterView::setFraction(double f) {
    if (f == fraction_ || (std::isnan(f) && std::isnan(fraction_))) return;
    const int n = geometry(compact_).segments;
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
    const double v = std::trunc(fraction * 100);
    constexpr double limit = 9.0e18;  // inside the range of a 64-bit integer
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
    const AppearanceFlags a = flags();
    const Geometry g = geometry(compact_);
    const QRectF outer(box.topLeft(), g.outer);
    const WellStyle w = well(a);
    p.fillPath(KitPainting::continuousRect(outer, g.wellRadius), w.fill.toColor());
    KitPainting::strokeInside(p, outer, g.wellRadius, w.borderWidth, w.border.toColor());
    for (int i = 0; i < g.segments; ++i) {
        const QRectF seg = g.segment(i).translated(box.topLeft());
        const Rgba c = segmentColor(a, i, g.segments, fraction_, highPeak_, dimmed_);
        p.fillPath(KitPainting::continuousRect(seg, g.segmentWidth / 2), c.toColor());
    }
}

}  // namespace tonlark
