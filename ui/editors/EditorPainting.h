#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QString>

class QPainter;

namespace tonlark {

// Small drawing helpers of the editors' charts.
QPen dashedPen(const QColor& color, double width, double on, double off);
QPen roundPen(const QColor& color, double width);
// The charts' monospaced label face at `pixelSize` (rounded to whole pixels).
QFont chartFont(double pixelSize, QFont::Weight weight);
// Draws `text` with its box centred on `centre`.
void drawCentredText(QPainter& p, const QFont& font, const QColor& color, QPointF centre, const QString& text);

}  // namespace tonlark
