/*
 * Paints the equaliser curve, offers the presets to QML and ties one application's gains to the
 * workspace. On the canvas, dragged() and reset() only compute three gains, which the caller can
 * pass to the binding's store(). The binding writes them to the mixer, reads back what it holds
 * and signals a change, and its low, mid and high can feed the canvas again. Painting and
 * handles() both use EqualizerCurveGeometry, so the drawn dots and the reported centres follow one
 * formula.
 */
#include "ui/editors/EqualizerCurveItems.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "ui/editors/EditorPainting.h"
#include "ui/editors/EqualizerCurve.h"
#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {
namespace {

QVariantList gains(const EqualizerSettings& s) { return {s.low, s.mid, s.high}; }

}  // namespace

EqualizerCurveCanvas::EqualizerCurveCanvas(QQuickItem* parent) : KitPaintedItem(parent) {}

// The low, mid and high setters all end here. Equal settings return early, so a QML binding that
// writes the same value back causes no repaint and no signal. The handles sit on the curve, so a
// gain change moves them too.
void EqualizerCurveCanvas::setSettings(const EqualizerSettings& s) {
    if (s == settings_) return;
    settings_ = s;
    repaint();
    emit settingsChanged();
    emit handlesChanged();
}

void EqualizerCurveCanvas::setLow(double v) { setSettings(EqualizerSettings(v, settings_.mid, settings_.high)); }
void EqualizerCurveCanvas::setMid(double v) { setSettings(EqualizerSettings(settings_.low, v, settings_.high)); }
void EqualizerCurveCanvas::setHigh(double v) { setSettings(EqualizerSettings(settings_.low, settings_.mid, v)); }

void EqualizerCurveCanvas::setActiveBand(int band) {
    // Anything outside 0 ... 2 becomes -1, so 3 and -7 both mean that no band is highlighted.
    if (band < 0 || band > 2) band = -1;
    if (assign(activeBand_, band)) emit activeBandChanged();
}

void EqualizerCurveCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    KitPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Handle centres are in item coordinates, so moving the item leaves them alone and only a new
    // size shifts them.
    if (newGeometry.size() != oldGeometry.size()) emit handlesChanged();
}

QVariantList EqualizerCurveCanvas::handles() const {
    const EqualizerCurveGeometry g(width(), height());
    QVariantList out;
    for (int band = 0; band < 3; ++band) {
        const CurvePoint c = g.handle(settings_, band);
        out.append(QPointF(c.x, c.y));
    }
    return out;
}

QVariantList EqualizerCurveCanvas::dragged(int band, double y) const {
    const EqualizerCurveGeometry g(width(), height());
    // At a height of 161 the plot is 130 high with 0 dB at y 76, so y 43.5 asks for 3.25 dB and
    // returns 3.5; settings_ stays as it was.
    return gains(replacingBand(settings_, band, g.gainForY(y)));
}

QVariantList EqualizerCurveCanvas::reset(int band) const { return gains(replacingBand(settings_, band, 0)); }

void EqualizerCurveCanvas::paintContent(QPainter& p, const QRectF& box) const {
    const AppearanceFlags look = flags();
    const bool dark = look.dark;
    const EqualizerCurveGeometry g(box.width(), box.height());
    p.save();
    // The geometry counts from 0, 0, so the painter is moved to the box's corner and everything
    // below uses plain plot coordinates.
    p.translate(box.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const Rgba primary = SystemColors::primary(look);
    const Rgba secondary = SystemColors::secondary(look);
    const Rgba bright = StudioPalette::accentBright(look);
    const Rgba accent = StudioPalette::accent(look);
    const double left = EqualizerCurveGeometry::plotLeft;
    const double right = left + g.plotWidth();
    const double top = EqualizerCurveGeometry::plotTop;
    const Rgba faint = primary.at(dark ? 0.10 : 0.08);

    // Grid: the 0 dB line solid, the others dashed.
    for (int k = 0; k <= 4; ++k) {
        const double y = g.gridY(k);
        QPen pen = k == 2 ? QPen(primary.at(dark ? 0.22 : 0.16).toColor(), 0.9)
                          : dashedPen(faint.toColor(), 0.6, 2, 3);
        // Flat caps end each line exactly at the plot's edges; QPen's default square cap would add
        // half a pen width at each end and lengthen the dashes.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
    // Band lines.
    p.setPen(dashedPen(faint.toColor(), 0.65, 2, 3));
    for (int band = 0; band < 3; ++band) {
        const double x = g.bandX(band);
        p.drawLine(QPointF(x, top), QPointF(x, top + g.plotHeight()));
    }
    // Fill between the curve and the 0 dB line.
    const std::vector<CurvePoint> curve = g.curve(settings_);
    QPainterPath line;
    line.moveTo(curve.front().x, curve.front().y);
    for (std::size_t i = 1; i < curve.size(); ++i) line.lineTo(curve[i].x, curve[i].y);
    QPainterPath fill = line;
    // The path returns along the 0 dB line, so boosts are filled down to it and cuts up to it.
    fill.lineTo(right, g.zeroY());
    fill.lineTo(left, g.zeroY());
    fill.closeSubpath();
    // The gradient spans the whole plot and not the curve's own extent, so a given height keeps
    // its tint whatever the gains.
    QLinearGradient gradient(QPointF(0, top), QPointF(0, top + g.plotHeight()));
    gradient.setColorAt(0, bright.at(dark ? 0.26 : 0.19).toColor());
    gradient.setColorAt(1, accent.at(0.03).toColor());
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(fill);
    // The curve: a soft wide stroke under the line.
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(bright.at(dark ? 0.32 : 0.16).toColor(), 5));
    p.drawPath(line);
    p.setPen(roundPen(bright.toColor(), 2));
    p.drawPath(line);
    // Labels.
    const QFont font = chartFont(8.5, QFont::Medium);
    const QColor labelColor = secondary.at(0.75).toColor();
    drawCentredText(p, font, labelColor, QPointF(12, top), QStringLiteral("+6"));
    drawCentredText(p, font, labelColor, QPointF(12, g.zeroY()), QStringLiteral(" 0"));
    drawCentredText(p, font, labelColor, QPointF(12, top + g.plotHeight()), QStringLiteral("-6"));
    static const QString bandLabels[3] = {QStringLiteral("120 Hz"), QStringLiteral("1 kHz"), QStringLiteral("6 kHz")};
    for (int band = 0; band < 3; ++band) {
        drawCentredText(p, font, band == activeBand_ ? bright.toColor() : labelColor,
                        QPointF(g.bandX(band), box.height() - 8), bandLabels[band]);
    }
    // The handles: a halo behind the dragged one, the dot with its glow, and a centre dot.
    const QColor centreColor = dark ? QColor::fromRgbF(0.08f, 0.10f, 0.11f) : QColor(Qt::white);
    // Handles come last, so that neither the curve nor the grid lines cross them.
    for (int band = 0; band < 3; ++band) {
        const CurvePoint c = g.handle(settings_, band);
        const QPointF centre(c.x, c.y);
        const bool active = band == activeBand_;
        p.setPen(Qt::NoPen);
        if (active) {
            p.setBrush(bright.at(0.28).toColor());
            p.drawEllipse(centre, 9, 9);
        }
        const double r = active ? 5.5 : 4.5;
        QPainterPath dot;
        dot.addEllipse(centre, r, r);
        KitPainting::paintShadow(p, dot, accent.at(0.45).toColor(), 3, QPointF(0, 0));
        p.setBrush(bright.toColor());
        p.drawPath(dot);
        p.setBrush(centreColor);
        p.drawEllipse(centre, 2, 2);
    }
    p.restore();
}

QVariantList EqualizerPresetList::presets() const {
    QVariantList out;
    for (EqualizerPreset preset : EqualizerPresets::allCases) {
        const EqualizerSettings s = EqualizerPresets::settings(preset);
        // The title is translated on each call, so a list fetched before a language change keeps
        // its old titles.
        out.append(QVariantMap{
            {QStringLiteral("raw"), QString::fromLatin1(EqualizerPresets::rawValue(preset))},
            {QStringLiteral("title"), QCoreApplication::translate("EqualizerPreset", EqualizerPresets::title(preset))},
            {QStringLiteral("low"), s.low},
            {QStringLiteral("mid"), s.mid},
            {QStringLiteral("high"), s.high},
        });
    }
    return out;
}

QString EqualizerPresetList::matching(double low, double mid, double high) const {
    const auto preset = EqualizerPresets::matching(EqualizerSettings(low, mid, high));
    return preset ? QString::fromLatin1(EqualizerPresets::rawValue(*preset)) : QString();
}

QObject* EqualizerBinding::modelObject() const { return model_.data(); }

void EqualizerBinding::setModelObject(QObject* object) {
    // An object of another type casts to null and unbinds, just as null does.
    auto* model = qobject_cast<AppModel*>(object);
    if (model == model_) return;
    // Without this the former model's mixer would go on calling refresh() here.
    QObject::disconnect(connection_);
    model_ = model;
    if (model_) {
        connection_ = QObject::connect(&model_->mixer(), &MixerWorkspace::equalizerRevisionUpdated, this,
                                       &EqualizerBinding::refresh);
    }
    emit modelChanged();
    // Also runs without a model, where it puts the gains back to the defaults.
    refresh();
}

void EqualizerBinding::setAppID(const QString& id) {
    if (id == appID_) return;
    appID_ = id;
    emit appIDChanged();
    refresh();
}

void EqualizerBinding::refresh() {
    const EqualizerSettings s = model_ ? model_->mixer().equalizer(appID_.toStdString()) : EqualizerSettings();
    // store() calls this directly and the mixer's signal may call it too; the comparison lets only
    // the first report the change.
    if (s == settings_) return;
    settings_ = s;
    emit settingsChanged();
}

void EqualizerBinding::store(double low, double mid, double high) {
    if (!model_ || appID_.isEmpty()) return;
    model_->mixer().setEqualizer(appID_.toStdString(), low, mid, high);
    // Reads the gains back, so the properties show what the mixer holds and not merely what was
    // asked for.
    refresh();
}

}  // namespace tonlark
