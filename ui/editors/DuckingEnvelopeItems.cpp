/*
 * Formats ducking settings as localized texts and paints the envelope chart from them. The canvas
 * keeps its own copy of the settings, filled one property at a time by its setters. Each settings
 * setter edits a copy and passes it to change(), which decides whether to repaint and signal.
 * Painting then asks DuckingEnvelopeChart for the geometry and only adds colours, strokes and
 * labels.
 */
#include "ui/editors/DuckingEnvelopeItems.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "platform/text/NumberText.h"
#include "ui/editors/DuckingEnvelopeChart.h"
#include "ui/editors/EditorPainting.h"
#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {
namespace {

// The context string is part of the translation lookup, so changing it here loses the existing
// translations. The chart's caption uses the same context.
QString localized(const char* text) { return QCoreApplication::translate("DuckingEnvelopeView", text); }

}  // namespace

QString DuckingEnvelopeTexts::seconds(double value) { return QLocale().toString(value, 'f', 1); }

// For example 0.125 becomes 13, and the formatter receives 0.13.
QString DuckingEnvelopeTexts::percent(double fraction) {
    // Rounded here, once; the locale's formatter then only writes the whole number.
    return QString::fromStdString(text::percentText(wholePercent(fraction) / 100.0));
}

QString DuckingEnvelopeTexts::attack(const DuckingSettings& s) { return localized("Attack %1 s").arg(seconds(s.attack)); }

QString DuckingEnvelopeTexts::floor(const DuckingSettings& s) { return localized("Floor %1").arg(percent(s.attenuation)); }

QString DuckingEnvelopeTexts::holdAndReturn(const DuckingSettings& s) {
    return localized("Hold %1 s \u00b7 Return %2 s").arg(seconds(s.hold), seconds(s.release));
}

QString DuckingEnvelopeTexts::floorLabel(const DuckingSettings& s) { return percent(s.attenuation); }

// The placeholders are numbered, so a translation may put the four values in another order.
QString DuckingEnvelopeTexts::summary(const DuckingSettings& s) {
    return localized("Lowers to %1, fades down in %2 seconds, holds %3 seconds, fades back in %4 seconds")
        .arg(percent(s.attenuation), seconds(s.attack), seconds(s.hold), seconds(s.release));
}

DuckingEnvelopeCanvas::DuckingEnvelopeCanvas(QQuickItem* parent) : KitPaintedItem(parent) {}

// The comparison stops a binding that writes the same value from causing a repaint and another
// signal.
void DuckingEnvelopeCanvas::change(const DuckingSettings& s) {
    if (s == settings_) return;
    settings_ = s;
    repaint();
    emit settingsChanged();
}

void DuckingEnvelopeCanvas::setOn(bool v) {
    DuckingSettings s = settings_;
    s.enabled = v;
    change(s);
}
// The copy is normalized before change() compares it, so a value that normalizes to the current
// settings counts as no change. The other numeric setters work the same way.
void DuckingEnvelopeCanvas::setAttenuation(double v) {
    DuckingSettings s = settings_;
    s.attenuation = v;
    change(s.normalized());
}
void DuckingEnvelopeCanvas::setAttack(double v) {
    DuckingSettings s = settings_;
    s.attack = v;
    change(s.normalized());
}
void DuckingEnvelopeCanvas::setHold(double v) {
    DuckingSettings s = settings_;
    s.hold = v;
    change(s.normalized());
}
void DuckingEnvelopeCanvas::setRelease(double v) {
    DuckingSettings s = settings_;
    s.release = v;
    change(s.normalized());
}
void DuckingEnvelopeCanvas::setActive(bool v) {
    if (assign(active_, v)) emit activeChanged();
}

// Paints from back to front: band, guide lines, labels, filled area, then the envelope line on
// top.
void DuckingEnvelopeCanvas::paintContent(QPainter& p, const QRectF& box) const {
    const AppearanceFlags look = flags();
    const bool dark = look.dark;
    const DuckingEnvelopeChart c = DuckingEnvelopeChart::make(settings_, box.width(), box.height());
    p.save();
    // The chart's coordinates start at 0, 0, so the painter moves to the box's corner; restore()
    // at the end undoes this and the pen, brush and font changes.
    p.translate(box.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const Rgba primary = SystemColors::primary(look);
    const Rgba secondary = SystemColors::secondary(look);
    const Rgba bright = StudioPalette::accentBright(look);
    const Rgba accent = StudioPalette::accent(look);

    // The speech band.
    const QColor bandColor = active_ ? bright.at(0.2).toColor() : accent.at(dark ? 0.08 : 0.06).toColor();
    p.setPen(Qt::NoPen);
    p.setBrush(bandColor);
    p.drawPath(KitPainting::continuousRect(QRectF(c.bandX, c.bandY, c.bandWidth, c.bandHeight), 5));
    p.setBrush(Qt::NoBrush);

    // Guide lines.
    const QColor guide = primary.at(dark ? 0.14 : 0.11).toColor();
    p.setPen(QPen(guide, 0.75));
    p.drawLine(QPointF(DuckingEnvelopeChart::plotLeft, DuckingEnvelopeChart::plotTop),
               QPointF(c.plotRight(), DuckingEnvelopeChart::plotTop));
    QPen floorPen = dashedPen(guide, 0.75, 3, 3);
    floorPen.setMiterLimit(10);
    p.setPen(floorPen);
    p.drawLine(QPointF(DuckingEnvelopeChart::plotLeft, c.floorY), QPointF(c.plotRight(), c.floorY));

    // Level labels and the band's caption.
    const QFont labelFont = chartFont(8.5, QFont::Medium);
    const QColor labelColor = secondary.at(0.75).toColor();
    drawCentredText(p, labelFont, labelColor, QPointF(13, DuckingEnvelopeChart::plotTop), QStringLiteral("100"));
    // Centred on the same height as the dashed line, so the label moves with the floor. It is
    // bright only while ducking is enabled.
    drawCentredText(p, labelFont, settings_.enabled ? bright.toColor() : labelColor, QPointF(13, c.floorY),
                    DuckingEnvelopeTexts::floorLabel(settings_));
    // Sits under the middle of the speech band, which ends 12 points above the bottom edge, in the
    // space left by the bottom inset.
    drawCentredText(p, chartFont(7.5, QFont::DemiBold), accent.at(0.85).toColor(),
                    QPointF((c.x(c.t0) + c.x(c.tS)) / 2, box.height() - 6),
                    QCoreApplication::translate("DuckingEnvelopeView", "SPEECH"));

    // The envelope and the area under it.
    QPainterPath line;
    line.moveTo(c.line[0].x, c.line[0].y);
    for (std::size_t i = 1; i < c.line.size(); ++i) line.lineTo(c.line[i].x, c.line[i].y);
    // The area is a copy, so closing it along the bottom leaves the line open and its sides are
    // not stroked later.
    QPainterPath area = line;
    area.lineTo(c.plotRight(), c.plotBottom());
    area.lineTo(DuckingEnvelopeChart::plotLeft, c.plotBottom());
    area.closeSubpath();
    // One tint serves the area and the line, so both turn to the secondary colour when ducking is
    // off.
    const Rgba tint = settings_.enabled ? bright : secondary;
    p.setPen(Qt::NoPen);
    p.setBrush(tint.at(dark ? 0.16 : 0.11).toColor());
    p.drawPath(area);
    // drawPath() also fills with the current brush, so the brush must be cleared before the open
    // line is stroked.
    p.setBrush(Qt::NoBrush);
    // A wide, faint stroke under the main line gives it a glow while ducking is on; it has to be
    // drawn first to stay beneath.
    if (settings_.enabled) {
        p.setPen(roundPen(tint.at(0.28).toColor(), 5));
        p.drawPath(line);
    }
    p.setPen(roundPen(tint.toColor(), 2));
    p.drawPath(line);
    p.restore();
}

}  // namespace tonlark
