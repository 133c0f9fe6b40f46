/*
 * Draws the status icon as three faders whose knobs rise with the level, with a small clock beside
 * them while history is on. One glyph routine, working in points, serves two routes: a cached
 * image at a fixed size, and tinted squares in several pixel sizes made from cached masks. The
 * glyph is black on transparent, so its alpha serves as the mask for a colour. The caches are
 * static maps without a lock, so calls must not overlap across threads.
 */
#include "shell/StatusIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <map>

namespace tonlark {

namespace {

constexpr std::array<double, 3> faderCentres{3, 8, 13};
// Knob centres at level 0, from the left fader to the right, in points above the bottom edge.
constexpr std::array<double, 3> knobBases{4, 8, 6};

std::map<int, QImage>& cache() {
    static std::map<int, QImage> images;
    return images;
}

// Draws a state in points, with the origin at the bottom left and y growing upwards.
void drawGlyph(QPainter& p, int l, bool history) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (double centre : faderCentres) {
        p.drawRoundedRect(QRectF(centre - 0.65, 2, 1.3, 14), 0.65, 0.65);
    }
    for (int fader = 0; fader < 3; ++fader) {
        const double y = StatusIcon::knobHeight(fader, l);
        p.drawEllipse(QRectF(faderCentres[std::size_t(fader)] - 2, y - 2, 4, 4));
    }
    if (history) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1));
        p.drawEllipse(QRectF(18, 9, 6, 6));
        QPainterPath hands;
        hands.moveTo(21, 13.5);
        hands.lineTo(21, 12);
        hands.lineTo(22.2, 11.2);
        p.setPen(QPen(Qt::black, 0.9));
        p.drawPath(hands);
    }
}

}  // namespace

int StatusIcon::clampedLevel(int level) { return std::clamp(level, 0, 4); }

// Levels are clamped first, so keys run from 0 to 9 and a cache holds at most ten entries: level 3
// with history gives 7, and level 9 without it shares key 8 with level 4.
int StatusIcon::key(int level, bool history) { return 2 * clampedLevel(level) + (history ? 1 : 0); }

// The middle knob at level 4 stands at 8 + 1.15 * 4 = 12.6, below the cap of 13.5. A fader outside
// 0 to 2 makes at() throw.
double StatusIcon::knobHeight(int fader, int level) {
    return std::min(knobBases.at(std::size_t(fader)) + 1.15 * clampedLevel(level), 13.5);
}

QImage StatusIcon::draw(int level, bool history) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Must precede the painter, which then works in points while the image holds scale times as
    // many pixels each way.
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    // Moves the origin to the bottom edge and turns y upwards, as the glyph expects.
    p.translate(0, height);
    p.scale(1, -1);
    drawGlyph(p, clampedLevel(level), history);
    p.end();
    return image;
}

QImage StatusIcon::square(int level, bool history, int pixels) {
    // What the drawing covers, in points: the knobs' outer edges and the tracks' ends; the
    // clock's ring reaches x 24.
    const QRectF faders(1, 2, 14, 14);
    const QRectF drawn = history ? faders.united(QRectF(18, 9, 6.5, 6.5)) : faders;
    const double margin = std::max(1.0, pixels / 16.0);
    // The width with the clock, 23.5 points, sets the scale in both states, so the faders keep
    // their size when the clock appears. At 32 pixels the margin is 2 and the scale 28 / 23.5,
    // about 1.19.
    const double s = (pixels - 2 * margin) / (faders.united(QRectF(18, 9, 6.5, 6.5)).width());
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(pixels / 2.0, pixels / 2.0);
    p.scale(s, -s);
    // Only the centring depends on history: the middle moves from x 8 to x 12.75 when the clock is
    // drawn.
    p.translate(-drawn.center());
    drawGlyph(p, clampedLevel(level), history);
    p.end();
    return image;
}

std::vector<QImage> StatusIcon::squares(int level, bool history, const QColor& color) {
    // Masks are kept without colour, so a new colour costs a tint and no redrawing.
    static std::map<int, std::vector<QImage>> masks;
    auto found = masks.find(key(level, history));
    if (found == masks.end()) {
        std::vector<QImage> drawn;
        for (int pixels : squareSizes) drawn.push_back(square(level, history, pixels));
        found = masks.emplace(key(level, history), std::move(drawn)).first;
    }
    std::vector<QImage> out;
    for (const QImage& mask : found->second) out.push_back(tinted(mask, color));
    return out;
}

QImage StatusIcon::image(int level, bool history) {
    const int k = key(level, history);
    auto& images = cache();
    if (auto found = images.find(k); found != images.end()) return found->second;
    return images.emplace(k, draw(level, history)).first->second;
}

std::size_t StatusIcon::cacheSize() { return cache().size(); }

QImage StatusIcon::tinted(const QImage& mask, const QColor& color) {
    QImage out = mask;
    out.detach();
    QPainter p(&out);
    // SourceIn keeps the mask's alpha and replaces its colour, so smoothed edges stay smooth.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), color);
    p.end();
    return out;
}

QString StatusIcon::toolTip(bool history) {
    return history ? QStringLiteral("Tonlark \u2014 saving recent audio history") : QStringLiteral("Tonlark");
}

QString StatusIcon::accessibleLabel(bool history) {
    return history ? QStringLiteral("Tonlark, saving recent audio history") : QStringLiteral("Tonlark audio controls");
}

QString StatusIcon::accessibleValue(bool discovery, int level) {
    if (!discovery) return QStringLiteral("Sound discovery off");
    return QStringLiteral("Incoming audio activity %1 of 4").arg(level);
}

}  // namespace tonlark
