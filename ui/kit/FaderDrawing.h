#pragma once

// Colours and painting helpers shared by the two faders.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tonlark::fader {

// The colours a fader draws with, resolved for the appearance it is shown in.
struct FaderColors {
    QColor accent;
    QColor accentBright;
    QColor accentDeep;
    QColor caution;
    QColor cautionFill;
    QColor idleFill;
    QColor idleFillEnd;
    QColor trackFill;
    QColor trackStroke;
    QColor label;          // the primary text colour
    QColor tertiaryLabel;  // the faint third-level text colour

    bool operator==(const FaderColors&) const = default;
};

// `color` with its alpha replaced.
QColor withAlpha(QColor color, double alpha);

// A rounded rectangle; the radius is clamped to half the shorter side.
QPainterPath roundedRect(const QRectF& rect, double radius);

// Paints the soft shadow `path` casts: the shape in `color`, blurred by `blurRadius` (the
// distance over which the shadow fades) and moved by `offset` (positive y is down).
void drawShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double blurRadius,
                QPointF offset);

// The knob body both faders share: a vertical gradient from white at the top to a cool grey at the
// bottom, a little translucent when disabled.
void fillKnobBody(QPainter& painter, const QPainterPath& path, const QRectF& rect, bool enabled);

}  // namespace tonlark::fader
