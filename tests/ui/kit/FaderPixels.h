#pragma once

// Pixel reading for the fader drawing tests: distinct test colours, rendering a cell into an image
// and sampling it in item coordinates.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <ostream>

#include "ui/kit/FaderDrawing.h"

namespace tonlark::testing {

// Opaque, far-apart colours so every sample tells which colour was drawn.
inline fader::FaderColors testColors() {
    fader::FaderColors c;
    c.accent = QColor(255, 0, 0);
    c.accentBright = QColor(0, 255, 0);
    c.accentDeep = QColor(0, 0, 255);
    c.caution = QColor(255, 128, 0);
    c.cautionFill = QColor(255, 0, 255);
    c.idleFill = QColor(128, 128, 0);
    c.idleFillEnd = QColor(0, 128, 128);
    c.trackFill = QColor(32, 32, 32);
    c.trackStroke = QColor(64, 64, 64);
    c.label = QColor(255, 255, 0);
    c.tertiaryLabel = QColor(0, 255, 255);
    return c;
}

// An image of `size` points at `scale` pixels per point, read back in points.
class Canvas {
public:
    explicit Canvas(QSizeF size, double scale = 4) : m_scale(scale) {
        m_image = QImage(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                         QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
    }

    template <class Draw>
    Canvas& draw(Draw&& draw) {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(m_scale, m_scale);
        draw(painter);
        return *this;
    }

    // The colour (straight alpha) at a point.
    QColor at(double x, double y) const {
        return QColor::fromRgba(m_image.pixel(int(x * m_scale), int(y * m_scale))).toRgb();
    }

    // The extent in points along the row (or column) through `through` of pixels that match `test`,
    // from the first to the last.
    template <class Test>
    double spanAlongRow(double y, Test&& test) const {
        int first = -1, last = -1;
        const int row = int(y * m_scale);
        for (int x = 0; x < m_image.width(); ++x) {
            if (test(QColor::fromRgba(m_image.pixel(x, row)))) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return first < 0 ? 0 : (last - first + 1) / m_scale;
    }
    template <class Test>
    double spanAlongColumn(double x, Test&& test) const {
        int first = -1, last = -1;
        const int column = int(x * m_scale);
        for (int y = 0; y < m_image.height(); ++y) {
            if (test(QColor::fromRgba(m_image.pixel(column, y)))) {
                if (first < 0) first = y;
                last = y;
            }
        }
        return first < 0 ? 0 : (last - first + 1) / m_scale;
    }

    const QImage& image() const { return m_image; }

private:
    double m_scale;
    QImage m_image;
};

inline bool close(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline bool closeColor(const QColor& a, const QColor& b) { return close(a, b); }

// The knob body: bright, nearly opaque pixels.
inline bool isKnobBody(const QColor& c) { return c.alpha() > 200 && c.red() > 190 && c.green() > 190 && c.blue() > 190; }

}  // namespace tonlark::testing

QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& c, std::ostream* os) {
    *os << "rgba(" << c.red() << "," << c.green() << "," << c.blue() << "," << c.alpha() << ")";
}
QT_END_NAMESPACE

#define EXPECT_COLOR(actual, expected) EXPECT_PRED2(::tonlark::testing::closeColor, actual, expected)
