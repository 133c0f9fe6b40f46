/*
 * Builds the pens, font and centred text that the charts share.
 */
#include "ui/editors/EditorPainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tonlark {

// The width must not be zero, as it divides the dash lengths: 3 on and 3 off at width 0.75 become
// 4 and 4.
QPen dashedPen(const QColor& color, double width, double on, double off) {
    QPen pen(color, width);
    // Qt measures dashes in line widths.
    pen.setDashPattern({on / width, off / width});
    pen.setDashOffset(0);
    // Other caps would lengthen each dash into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QPen roundPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QFont chartFont(double pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    // Halves round away from zero, so 8.5 becomes 9.
    font.setPixelSize(int(std::lround(pixelSize)));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void drawCentredText(QPainter& p, const QFont& font, const QColor& color, QPointF centre, const QString& text) {
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text);
    const double h = metrics.ascent() + metrics.descent();
    p.setFont(font);
    p.setPen(color);
    // drawText() places the baseline, hence the added ascent: centre 20, ascent 8 and descent 2
    // give 23.
    p.drawText(QPointF(centre.x() - w / 2, centre.y() - h / 2 + metrics.ascent()), text);
}

}  // namespace tonlark
