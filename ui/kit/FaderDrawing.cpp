/*
 * Paints the shapes, shadow and knob body that the faders share. The shadow is most of the work:
 * the path is rendered as a coverage mask at device resolution, blurred in a float buffer, tinted
 * into an image and drawn back in the painter's logical coordinates. Nothing is kept between
 * calls, so a shadow is computed afresh each time it is drawn.
 */
#include "ui/kit/FaderDrawing.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tonlark::fader {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

namespace {

// One pass of a running-sum box blur over rows (stride 1) or columns (stride width).
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool horizontal) {
    if (radius <= 0) return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int stride = horizontal ? 1 : width;
    std::vector<float> line(static_cast<size_t>(length));
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float* base = plane.data() + (horizontal ? size_t(l) * size_t(width) : size_t(l));
        // Works from a copy of the line, because the results overwrite the plane while the running
        // sum still needs the old samples.
        for (int i = 0; i < length; ++i) line[size_t(i)] = base[size_t(i) * size_t(stride)];
        float sum = 0;
        // The window around sample 0. Samples beyond either end count as zero, so the blur fades
        // out at the borders.
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[size_t(i)] : 0.0f;
        for (int i = 0; i < length; ++i) {
            base[size_t(i) * size_t(stride)] = sum * scale;
            // Slides the window on by one sample. With radius 2 at i = 3, sample 1 leaves and
            // sample 6 enters, which gives samples 2 to 6 for i = 4.
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < length) sum += line[size_t(in)];
        }
    }
}

}  // namespace

void drawShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double blurRadius,
                QPointF offset) {
    const QTransform device = painter.deviceTransform();
    // The length of one horizontal unit on the device, which holds under rotation too: 2 for a
    // painter scaled by 2. The lower limit keeps the scale above zero.
    const double scale = std::max(0.01, std::hypot(device.m11(), device.m12()));
    // Room for the blur to spread into: a blur radius of 6 adds 7 units on each side.
    const double pad = std::ceil(blurRadius) + 1;
    const QRectF area = path.boundingRect().adjusted(-pad, -pad, pad, pad);
    const int width = int(std::ceil(area.width() * scale));
    const int height = int(std::ceil(area.height() * scale));
    if (width <= 0 || height <= 0) return;

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(scale, scale);
        maskPainter.translate(-area.topLeft());
        maskPainter.fillPath(path, Qt::black);
    }
    std::vector<float> plane(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) plane[size_t(y) * size_t(width) + size_t(x)] = row[x] / 255.0f;
    }
    // Three box passes approximate a Gaussian whose spread is half the blur radius.
    const int box = int(std::lround(blurRadius * scale / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(plane, width, height, box, true);
        boxBlur(plane, width, height, box, false);
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float alpha = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(plane[size_t(y) * size_t(width) + size_t(x)] * alpha, 0.0f, 1.0f);
            // The premultiplied format wants each colour channel already multiplied by alpha: red
            // 1 at a = 0.5 is stored as 128, with alpha 128.
            row[x] = qRgba(int(std::lround(color.redF() * a * 255)), int(std::lround(color.greenF() * a * 255)),
                           int(std::lround(color.blueF() * a * 255)), int(std::lround(a * 255)));
        }
    }
    // Drawing into the logical rectangle undoes the device scale. The offset moves just this
    // target, so the blur does not depend on it.
    painter.drawImage(area.translated(offset), shadow);
}

void fillKnobBody(QPainter& painter, const QPainterPath& path, const QRectF& rect, bool enabled) {
    // The gradient carries the translucency itself, so the painter's opacity stays untouched.
    const double alpha = enabled ? 1.0 : 0.85;
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(alpha)));
    gradient.setColorAt(1, QColor::fromRgbF(0.91f, 0.935f, 0.94f, float(alpha)));
    painter.fillPath(path, gradient);
}

}  // namespace tonlark::fader
