#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <array>
#include <cstddef>
#include <vector>

namespace tonlark {

// The status item's icon: three faders whose knobs rise with the level of incoming audio, and a
// clock badge while the recent-audio history is being saved. Drawn as a mask (opaque where the
// icon is, in black) that the item tints for the panel it sits on.
struct StatusIcon final {
    StatusIcon() = delete;

    // The icon's size in points; it is drawn at `scale` pixels per point.
    static constexpr int width = 25;
    static constexpr int height = 18;
    static constexpr int scale = 2;

    // The level limited to 0...4.
    static int clampedLevel(int level);
    // The cache key of a state: 2 x the limited level, plus 1 with the history badge.
    static int key(int level, bool history);
    // The mask of a state, drawn once and kept for the life of the process (at most ten).
    static QImage image(int level, bool history);
    static std::size_t cacheSize();

    // The height of a knob's centre (fader 0, 1 or 2) at a limited level.
    static double knobHeight(int fader, int level);
    // Draws the mask of a state into a fresh image, uncached.
    static QImage draw(int level, bool history);
    // The mask in one colour: what the status area shows.
    static QImage tinted(const QImage& mask, const QColor& color);

    // The square sizes, in pixels at ratio 1, that the status area's hosts pick from.
    static constexpr std::array<int, 5> squareSizes{16, 22, 24, 32, 48};
    // The state's mask in a square of `pixels`: the drawing centred in it at one scale for every
    // state (the faders alone when there is no clock badge), with a margin of about a sixteenth.
    static QImage square(int level, bool history, int pixels);
    // Every square size of a state in one colour, from masks drawn once per state.
    static std::vector<QImage> squares(int level, bool history, const QColor& color);

    // The fixed texts of the item.
    static QString toolTip(bool history);
    static QString accessibleLabel(bool history);
    static QString accessibleValue(bool discovery, int level);
};

}  // namespace tonlark
