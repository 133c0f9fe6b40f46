/*
 * Checks the kit's shadow painting against a slow but direct calculation, and checks that its
 * cache does not change the result. One helper paints a shadow through the kit; another blurs the
 * shape's coverage with a full Gaussian sum and tints it. The tests compare such images pixel by
 * pixel, first at several scales and shapes, then between repeated calls with equal and with
 * changed inputs.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "ui/kit/KitPainting.h"

namespace tonlark {
namespace {

// The shadow of `shape` painted into a clear image of `size` units at `scale`.
QImage shadowOf(const QPainterPath& shape, QSize size, const QColor& color, qreal radius, qreal scale,
                QPointF offset = {}) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The shape and radius stay in logical units, so the shadow code has to take the device scale
    // from the painter.
    p.scale(scale, scale);
    KitPainting::paintShadow(p, shape, color, radius, offset);
    return image;
}

// The same shadow worked out directly: the shape's coverage, a full two-dimensional Gaussian sum at
// every pixel, then the tint.
QImage referenceShadow(const QPainterPath& shape, QSize size, const QColor& color, qreal radius, qreal scale) {
    const QSize px = size * scale;
    QImage mask(px, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The block ends this painter before the mask is read. The mask then holds the antialiased
        // coverage of each pixel, 0 to 255.
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(scale, scale);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        mp.drawPath(shape);
    }
    // Sigma is half the radius, in device pixels: radius 6 at scale 2 gives 6, and the kernel
    // reaches 18 pixels to each side.
    const double sigma = radius / 2 * scale;
    const int r = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    // The weights now sum to 1, so an area of full coverage keeps its strength.
    for (double& w : k) w /= sum;
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < px.height(); ++y) {
        for (int x = 0; x < px.width(); ++x) {
            double a = 0;
            for (int j = -r; j <= r; ++j) {
                for (int i = -r; i <= r; ++i) {
                    const int xi = x + i, yj = y + j;
                    // Pixels outside the image count as uncovered, and the remaining weights are
                    // not scaled up to make good for them.
                    if (xi < 0 || yj < 0 || xi >= px.width() || yj >= px.height()) continue;
                    a += k[size_t(i + r)] * k[size_t(j + r)] * mask.constScanLine(yj)[xi];
                }
            }
            QColor c = color;
            c.setAlphaF(float(color.alphaF() * a / 255));
            out.setPixelColor(x, y, c);
        }
    }
    return out;
}

// Returns the largest gap found in any channel of any pixel. It walks the size of the first image,
// so both must have the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

TEST(Shadow, MatchesADirectGaussianBlurOfTheShapeAtEachScale) {
    const struct {
        QRectF shape;
        qreal corner, radius, scale;
    } cases[] = {
        {{12, 10, 40, 24}, 8, 6, 1},
        {{12, 10, 40, 24}, 8, 6, 2},     // the blur follows the device's pixels
        {{10, 11, 30, 6}, 3, 4, 1},      // thinner than the blur
        {{14, 14, 2, 2}, 1, 3, 1.5},     // a dot, all edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape.width() << "x" << c.shape.height() << " at " << c.scale);
        const QPainterPath shape = KitPainting::continuousRect(c.shape, c.corner);
        const QColor color(20, 120, 110, 160);
        const QSize size(64, 48);
        const QImage drawn = shadowOf(shape, size, color, c.radius, c.scale);
        // Up to 2 of 255 levels may differ, which leaves room for rounding but not for a wrong
        // sigma or scale.
        EXPECT_LE(largestDifference(drawn, referenceShadow(shape, size, color, c.radius, c.scale)), 2);
    }
}

TEST(Shadow, ARepaintWithOtherInputsIsNotServedAnEarlierImage) {
    const QSize size(80, 60);
    const QPainterPath shape = KitPainting::continuousRect({15, 15, 40, 20}, 6);
    const QColor dark(0, 0, 0, 80), teal(10, 150, 140, 120);
    const QImage first = shadowOf(shape, size, dark, 6, 1);
    // The same inputs must give an identical image, whether it is painted anew or taken from the
    // cache.
    EXPECT_EQ(shadowOf(shape, size, dark, 6, 1), first);
    // The same outline elsewhere: the same picture, moved.
    EXPECT_EQ(shadowOf(shape.translated(7, 5), size, dark, 6, 1).copy(7, 5, 60, 40), first.copy(0, 0, 60, 40));
    // Each input of the picture gives another one.
    const QImage others[] = {
        shadowOf(shape, size, teal, 6, 1),
        shadowOf(shape, size, dark, 3, 1),
        shadowOf(KitPainting::continuousRect({15, 15, 40, 24}, 6), size, dark, 6, 1),
        shadowOf(shape, size, dark, 6, 2).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
    };
    // Each image changes one input: colour, radius, outline size or scale. The one at scale 2 is
    // reduced to the common size first, so that it does not differ by its dimensions alone.
    for (const QImage& other : others) EXPECT_NE(other, first);
    // A cleared cache draws the same picture again.
    KitPainting::clearShadowCache();
    EXPECT_EQ(shadowOf(shape, size, dark, 6, 1), first);
}

}  // namespace
}  // namespace tonlark
