/*
 * Checks the status icon from its cache key to the finished pixels. A level and a history flag
 * select one cached mask, the mask is drawn from the knob heights, and tinting or fitting it into
 * squares must keep its shape. Levels outside 0 to 4 count as the nearest end throughout. The
 * drawing is tested by the alpha of single pixels and by the box they cover.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "shell/StatusIcon.h"

namespace tonlark {
namespace {

// The alpha of the mask at a point given in the icon's own coordinates (y grows upwards).
int alphaAt(const QImage& image, double x, double y) {
    // Image rows grow downwards, so y is turned over before scaling. With a height of 18 and a
    // scale of 2, the point (3, 6.3) becomes column 6 and row int(11.7 * 2) = 23.
    return qAlpha(image.pixel(int(x * StatusIcon::scale), int((StatusIcon::height - y) * StatusIcon::scale)));
}

TEST(StatusIcon, KeysAreTwiceTheLimitedLevelPlusOneForTheHistoryBadge) {
    const struct {
        int level;
        bool history;
        int key;
    } cases[] = {{0, false, 0}, {0, true, 1}, {2, false, 4}, {3, true, 7}, {4, true, 9},
                 {-5, false, 0}, {-1, true, 1}, {5, false, 8}, {99, true, 9}};
    // The level is limited before it is doubled: 99 with history becomes 4 * 2 + 1 = 9, and -1
    // with history becomes 0 * 2 + 1 = 1. Keys therefore stay within 0 to 9.
    for (const auto& c : cases) {
        EXPECT_EQ(StatusIcon::key(c.level, c.history), c.key) << c.level << " " << c.history;
    }
}

TEST(StatusIcon, TheCacheKeepsOneImagePerStateAndNeverMoreThanTen) {
    const QImage first = StatusIcon::image(2, true);
    // Copies of a QImage share their data and cache key until one is changed, so equal keys show
    // that the image was not drawn again.
    EXPECT_EQ(StatusIcon::image(2, true).cacheKey(), first.cacheKey());
    // Levels outside the range are the nearest end's image.
    EXPECT_EQ(StatusIcon::image(7, false).cacheKey(), StatusIcon::image(4, false).cacheKey());
    EXPECT_EQ(StatusIcon::image(-3, true).cacheKey(), StatusIcon::image(0, true).cacheKey());
    // Nine levels with two history states make 18 requests, which fall on 5 * 2 = 10 different
    // images.
    for (int level = -2; level <= 6; ++level) {
        StatusIcon::image(level, false);
        StatusIcon::image(level, true);
    }
    EXPECT_EQ(StatusIcon::cacheSize(), 10u);
    EXPECT_EQ(first.size(), QSize(50, 36));
    EXPECT_EQ(first.deviceIndependentSize(), QSizeF(25, 18));
}

TEST(StatusIcon, KnobsRiseWithTheLevelAndStopBelowTheTrackEnd) {
    const double expected[5][3] = {
        {4, 8, 6}, {5.15, 9.15, 7.15}, {6.3, 10.3, 8.3}, {7.45, 11.45, 9.45}, {8.6, 12.6, 10.6}};
    // Each level lifts a knob by 1.15 from its fader's resting height. Fader 1 rests at 8 and
    // reaches 8 + 4 * 1.15 = 12.6 at level 4, which is also where level 9 ends up.
    for (int level = 0; level <= 4; ++level) {
        for (int fader = 0; fader < 3; ++fader) {
            EXPECT_NEAR(StatusIcon::knobHeight(fader, level), expected[level][fader], 1e-9) << level << fader;
        }
    }
    EXPECT_NEAR(StatusIcon::knobHeight(1, 9), 12.6, 1e-9);
}

TEST(StatusIcon, TheDrawingHasKnobsOnTheTracksAndTheClockOnlyWithHistory) {
    const QImage plain = StatusIcon::draw(2, false);
    const QImage badged = StatusIcon::draw(2, true);
    // Knob centres at level 2 and the space beside a knob's track.
    EXPECT_GT(alphaAt(plain, 3, 6.3), 200);
    EXPECT_GT(alphaAt(plain, 8, 10.3), 200);
    EXPECT_GT(alphaAt(plain, 13, 8.3), 200);
    EXPECT_GT(alphaAt(plain, 8, 3), 200);  // the track
    EXPECT_EQ(alphaAt(plain, 5.5, 14), 0);  // between tracks, above the knobs
    // The clock's ring (left edge at x 18) and the space inside it.
    EXPECT_EQ(alphaAt(plain, 18.1, 12), 0);
    EXPECT_GT(alphaAt(badged, 18.1, 12), 60);
    EXPECT_EQ(alphaAt(badged, 19.5, 10.2), 0);
}

TEST(StatusIcon, TheTintKeepsTheShapeInOneColour) {
    const QImage mask = StatusIcon::image(1, false);
    const QImage tinted = StatusIcon::tinted(mask, QColor(240, 240, 240));
    // The first fader's knob at level 1, worked out as in alphaAt: x 3 gives column 6, and height
    // 5.15 gives row int(12.85 * 2) = 25.
    const QPoint knob(6, int((18 - 5.15) * 2));
    EXPECT_EQ(qAlpha(tinted.pixel(knob)), qAlpha(mask.pixel(knob)));
    EXPECT_EQ(QColor(tinted.pixel(knob)).red(), 240);
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);
}

// The box of the pixels the drawing covers.
QRect drawnBox(const QImage& image) {
    // A default QRect is null, and uniting it with a pixel gives just that pixel. An image with
    // nothing drawn therefore returns a null box.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Faint edge pixels with an alpha of 40 or less are left out, so that soft edges do
            // not widen the box.
            if (qAlpha(image.pixel(x, y)) > 40) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(StatusIcon, TheStatusAreaGetsSquaresOfEverySizeWithTheDrawingCentredInOneColour) {
    const QColor light(0xF2, 0xF2, 0xF2);
    for (bool history : {false, true}) {
        const std::vector<QImage> set = StatusIcon::squares(3, history, light);
        ASSERT_EQ(set.size(), StatusIcon::squareSizes.size());
        for (std::size_t i = 0; i < set.size(); ++i) {
            const QImage& image = set[i];
            const int pixels = StatusIcon::squareSizes[i];
            EXPECT_EQ(image.size(), QSize(pixels, pixels));
            EXPECT_EQ(image.devicePixelRatio(), 1.0);
            // QRect::right() is the last column inside the box, so the gap on the right is pixels
            // - 1 - right. In a 20-pixel square, a box from column 2 to 17 leaves 2 on both sides.
            const QRect box = drawnBox(image);
            // Centred to a pixel, inside the margin, and as large as the square allows.
            EXPECT_LE(std::abs(box.left() - (pixels - 1 - box.right())), 1) << pixels << " " << history;
            EXPECT_LE(std::abs(box.top() - (pixels - 1 - box.bottom())), 1) << pixels << " " << history;
            EXPECT_GE(box.left(), 1) << pixels;
            // Without the clock the drawing is narrower, so it has to fill less of the square's
            // width.
            EXPECT_GE(box.width(), pixels * (history ? 0.8 : 0.45)) << pixels << " " << history;
            int opaque = 0;
            for (int y = 0; y < pixels; ++y) {
                for (int x = 0; x < pixels; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Only fully opaque pixels are compared with the colour. The count makes sure
                    // that there were some, as the loop would otherwise pass without checking
                    // anything.
                    if (c.alpha() < 255) continue;
                    ++opaque;
                    EXPECT_EQ(c.rgb(), light.rgb()) << pixels << " at " << x << "," << y;
                }
            }
            EXPECT_GT(opaque, 0) << pixels;
        }
    }
    // The faders keep their size when the clock badge comes and goes.
    EXPECT_EQ(drawnBox(StatusIcon::squares(0, false, light)[1]).height(),
              drawnBox(StatusIcon::squares(0, true, light)[1]).height());
}

TEST(StatusIcon, Texts) {
    EXPECT_EQ(StatusIcon::toolTip(false), QStringLiteral("Tonlark"));
    EXPECT_EQ(StatusIcon::toolTip(true), QString::fromUtf8("Tonlark \u2014 saving recent audio history"));
    EXPECT_EQ(StatusIcon::accessibleLabel(false), QStringLiteral("Tonlark audio controls"));
    EXPECT_EQ(StatusIcon::accessibleLabel(true), QStringLiteral("Tonlark, saving recent audio history"));
    EXPECT_EQ(StatusIcon::accessibleValue(true, 3), QStringLiteral("Incoming audio activity 3 of 4"));
    // With discovery off the level is not mentioned, even though 3 is passed.
    EXPECT_EQ(StatusIcon::accessibleValue(false, 3), QStringLiteral("Sound discovery off"));
}

}  // namespace
}  // namespace tonlark
