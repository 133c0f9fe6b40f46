/*
 * Draws a horizontal fader and turns mouse, wheel, key and accessibility input into whole
 * percents. Two numbers are kept: m_value belongs to the owner's binding and is stored as given,
 * while m_controlValue is what is drawn and stays within 0…1. Input arrives through m_input or the
 * hooks in m_access, goes to setControlValue and then to commitValue, which rounds it and hands it
 * to report, the step that writes a user change back to m_value. Painting takes one context and
 * draws the bar first, then the knob over it.
 */
#include "ui/kit/PercentVolumeSlider.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tonlark {

using fader::FaderColors;
using fader::roundedRect;
using fader::withAlpha;

namespace {

constexpr double kRegularHeight = 25;
constexpr double kCompactHeight = 20;
constexpr double kGlow = 2.5;

}  // namespace

// MARK: drawing

double PercentVolumeSlider::FaderSliderCell::trackHeight(ControlSize::Value size) {
    return ControlSize::isCompact(size) ? 10 : 13;
}

// The pressed width is reserved all the time, so the track keeps its place when the knob is
// pressed. Regular size gives 15 / 2 + 2.5 = 10, compact 12 / 2 + 2.5 = 8.5.
double PercentVolumeSlider::FaderSliderCell::knobOverhang(ControlSize::Value size) {
    // Half the widest knob (pressed) plus its glow.
    return ControlSize::isCompact(size) ? 6 + kGlow : 7.5 + kGlow;
}

// Serves both drawKnob and mousePressEvent, so the area handed to m_input as the knob is the one
// painted. A regular knob grows from 14 × 20 to 15 × 21 around the same centre while pressed; a
// compact one keeps its size.
QRectF PercentVolumeSlider::FaderSliderCell::knobRect(const Context& context) const {
    const bool compact = ControlSize::isCompact(context.size);
    const QSizeF size = compact ? QSizeF(12, 16) : isPressed ? QSizeF(15, 21) : QSizeF(14, 20);
    const double fraction = fader::clampValue(context.value, 0, 1);
    const QPointF centre(context.track.positionOf(fraction), context.track.bar.center().y());
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void PercentVolumeSlider::FaderSliderCell::drawBar(QPainter& painter, const Context& context,
                                                   const FaderColors& colors) const {
    const QRectF bar = context.track.bar;
    const double t = trackHeight(context.size);
    const QRectF track(bar.left(), bar.center().y() - t / 2, bar.width(), t);
    const QPainterPath trackPath = roundedRect(track, t / 2);
    painter.fillPath(trackPath, colors.trackFill);
    painter.strokePath(trackPath, QPen(colors.trackStroke, 0.75));

    // The quarter ticks are left out on a compact or short track. They lie symmetrically about the
    // middle, so right-to-left needs no mirroring, and they come before the fill so that it lies
    // over those it reaches.
    if (!ControlSize::isCompact(context.size) && track.width() >= 110) {
        const QColor tick = withAlpha(colors.label, 0.11);
        for (const auto& [fraction, height] : {std::pair{0.25, 3.5}, {0.5, 5.5}, {0.75, 3.5}}) {
            const double x = track.left() + fraction * track.width();
            painter.fillPath(roundedRect(QRectF(x - 0.5, track.center().y() - height / 2, 1, height), 0.5), tick);
        }
    }

    double p = context.value;  // the range is 0…1
    // Written as a negation so that NaN stops here too, as every comparison with it is false.
    // Values up to 0.001 also draw nothing; otherwise the minimum width below would show them as a
    // visible dot.
    if (!(p > 0)) return;
    if (p > 1) p = 1;
    else if (p <= 0.001) return;

    const bool rtl = context.track.rightToLeft;
    // The fill is at least as wide as the track is high, which leaves room for its round ends. On
    // a regular track 200 wide, 0.02 would give 4 but is drawn 13 wide.
    const double w = std::max(p * track.width(), t);
    const double x = rtl ? track.right() - w : track.left();
    // The inset keeps the fill inside the track's stroke, and the width limit stops the minimum
    // above from exceeding a very narrow track.
    const QRectF fill = QRectF(x, track.top(), std::min(track.width(), w), t).adjusted(0.75, 0.75, -0.75, -0.75);
    const QPainterPath fillPath = roundedRect(fill, fill.height() / 2);

    painter.save();
    // The gradient and gloss are plain rectangles, so this clip gives them their round ends. A
    // clip already on the painter is intersected, not replaced, so that drawing stays within it;
    // the restore below brings it back.
    painter.setClipPath(fillPath, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (isMuted) {
        painter.fillPath(fillPath, context.enabled ? colors.cautionFill : withAlpha(colors.cautionFill, 0.2));
    } else {
        const double a = context.enabled ? 1.0 : 0.35;
        const QColor origin = withAlpha(isLive ? colors.accentDeep : colors.idleFill, a);
        const QColor end = withAlpha(isLive ? colors.accentBright : colors.idleFillEnd, a);
        QLinearGradient gradient(fill.left(), 0, fill.right(), 0);
        // The origin colour belongs at the end where the fader starts, which is the right end in
        // right-to-left, so the two stops swap.
        gradient.setColorAt(0, rtl ? end : origin);
        gradient.setColorAt(1, rtl ? origin : end);
        painter.fillRect(fill, gradient);
    }
    const QRectF gloss(fill.left(), fill.top(), fill.width(), 0.42 * fill.height());
    painter.fillRect(gloss, QColor::fromRgbF(1, 1, 1, isMuted ? 0.08f : 0.18f));
    painter.restore();
}

void PercentVolumeSlider::FaderSliderCell::drawKnob(QPainter& painter, const Context& context,
                                                    const FaderColors& colors) const {
    const QRectF knob = knobRect(context);
    const QPainterPath path = roundedRect(knob, knob.width() / 2);

    // The glow marks a drag that affects live sound, so a muted, idle or disabled fader shows
    // none. Its corner radius grows by the same kGlow as its sides, which keeps the rim evenly
    // wide around the knob.
    if (isPressed && isLive && !isMuted && context.enabled) {
        const QRectF glow = knob.adjusted(-kGlow, -kGlow, kGlow, kGlow);
        painter.fillPath(roundedRect(glow, knob.width() / 2 + kGlow), withAlpha(colors.accentBright, 0.28));
    }
    fader::drawShadow(painter, path, QColor::fromRgbF(0, 0, 0, isPressed ? 0.36f : 0.25f), isPressed ? 5 : 3.5,
                      QPointF(0, 1));
    fader::fillKnobBody(painter, path, knob, context.enabled);
    painter.strokePath(path, QPen(QColor::fromRgbF(0, 0, 0, 0.18f), 0.7));

    const QSizeF line = ControlSize::isCompact(context.size) ? QSizeF(1.5, 6.5) : QSizeF(2, 8.5);
    const QRectF lineRect(knob.center().x() - line.width() / 2, knob.center().y() - line.height() / 2, line.width(),
                          line.height());
    // The order is the precedence: disabled hides muted, and muted hides live. A muted live fader
    // therefore gets the caution colour, in line with the bar.
    const QColor lineColor = !context.enabled ? colors.tertiaryLabel
                             : isMuted        ? colors.caution
                             : isLive         ? colors.accent
                                              : colors.idleFill;
    painter.fillPath(roundedRect(lineRect, line.width() / 2), lineColor);
}

// MARK: control

PercentVolumeSlider::PercentVolumeSlider(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      m_direction(QGuiApplication::layoutDirection()),
      m_input(*this, 0.35, 2.0,
              {.pressStarted = [this] { emit editingChanged(true); },
               .doubleClicked =
                   [this] {
                       // commitValue must come before the closing signal, so that a listener that
                       // saves when editing ends already sees 100 %.
                       setControlValue(1.0);
                       commitValue();
                       emit editingChanged(false);
                   },
               .tracked =
                   [this](double fraction) {
                       // The fraction is the raw track position, while the control holds a rounded
                       // value after each commit. At 0.50, a move to 0.503 passes this test, is
                       // set, then rounds back to 0.50, so it is reported without changing m_value
                       // if that was 0.50 already.
                       if (fraction == m_controlValue) return;
                       setControlValue(fraction);
                       commitValue();
                   },
               .pressedChanged = [this](bool pressed) { setPressed(pressed); },
               .trackingEnded = [this] { emit editingChanged(false); },
               .stepped = [this](int steps) { stepByPercent(steps); }}) {
    setAntialiasing(true);
    // The implicit width is 0, so the layout has to supply one.
    setImplicitSize(0, kRegularHeight);
    // The hooks read the members when they are called, so they need no refresh when the label or
    // value changes.
    m_access.label = [this] { return m_label; };
    m_access.valueText = [this] { return accessibilityValueText(); };
    m_access.value = [this] { return m_controlValue; };
    m_access.minimum = [] { return 0.0; };
    m_access.maximum = [] { return 1.0; };
    m_access.stepSize = [] { return 0.01; };
    m_access.increment = [this] { return accessibilityIncrement(); };
    m_access.decrement = [this] { return accessibilityDecrement(); };
    // An outside value is clamped and then rounded like any user change: 0.427 ends as 0.43, and
    // 1.7 as 1. False tells the caller that a disabled fader took nothing.
    m_access.setValue = [this](double v) {
        if (!isEnabled()) return false;
        setControlValue(fader::clampValue(v, 0, 1));
        commitValue();
        return true;
    };
    fader::installAccessibility();
}

// Takes the owner's value without rounding or reporting it, so a binding cannot set off
// valueReported or moved. 1.5 is kept in m_value while the control shows 1. The tolerance leaves
// the control alone for tiny differences: with the control at 0.5, a write of 0.50004 changes only
// m_value.
void PercentVolumeSlider::setValue(double value) {
    if (m_value != value) {
        m_value = value;
        emit valueChanged();
    }
    if (std::abs(m_controlValue - value) > 0.0001) setControlValue(value);
}

// Every change of m_controlValue passes through here, which keeps it in range. The comparison
// comes after clamping, so 1.2 on a fader already at 1 neither repaints nor signals. The new value
// is stored before the announcement because the accessibility hook reads the member.
void PercentVolumeSlider::setControlValue(double value) {
    const double clamped = fader::clampValue(value, 0, 1);
    if (clamped == m_controlValue) return;
    m_controlValue = clamped;
    update();
    emit controlValueChanged();
    fader::announceValue(this, m_controlValue);
}

void PercentVolumeSlider::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    emit labelChanged();
    // Comes after the store, since the name hook returns m_label.
    fader::announceName(this);
}

void PercentVolumeSlider::setInputLabel(const QString& inputLabel) {
    if (inputLabel == m_inputLabel) return;
    m_inputLabel = inputLabel;
    emit inputLabelChanged();
}

QStringList PercentVolumeSlider::inputLabels() const {
    // The list has one entry even when both labels are empty; that entry is then an empty string.
    return {m_inputLabel.isEmpty() ? m_label : m_inputLabel};
}

void PercentVolumeSlider::setLive(bool live) {
    if (live == m_cell.isLive) return;
    m_cell.isLive = live;
    update();
    emit isLiveChanged();
}

void PercentVolumeSlider::setMuted(bool muted) {
    if (muted == m_cell.isMuted) return;
    m_cell.isMuted = muted;
    update();
    emit isMutedChanged();
}

void PercentVolumeSlider::setPressed(bool pressed) {
    if (pressed == m_cell.isPressed) return;
    m_cell.isPressed = pressed;
    update();
    emit pressedChanged();
}

void PercentVolumeSlider::setControlSize(int size) {
    // Mapping comes before the comparison, so two requested sizes that map to the same one cause
    // no second signal or relayout.
    const ControlSize::Value mapped = ControlSize::platformSize(size);
    if (mapped == m_size) return;
    m_size = mapped;
    setImplicitHeight(ControlSize::isCompact(mapped) ? kCompactHeight : kRegularHeight);
    update();
    emit controlSizeChanged();
}

void PercentVolumeSlider::setLayoutDirection(Qt::LayoutDirection direction) {
    if (direction == m_direction) return;
    m_direction = direction;
    update();
    emit layoutDirectionChanged();
}

void PercentVolumeSlider::setAppearance(Appearance* appearance) {
    // The callback asks for a repaint on the theme's behalf. When set returns false, the current
    // colour source stays in place, including one given through setColorSource.
    if (!m_theme.set(appearance, this, [this] { update(); })) return;
    m_colors = [this] { return m_theme.colors(); };
    emit appearanceChanged();
}

void PercentVolumeSlider::setColorSource(std::function<FaderColors()> source) {
    // The last call wins between this and setAppearance, as both write m_colors.
    m_colors = std::move(source);
    update();
}

fader::TrackGeometry PercentVolumeSlider::track() const {
    return fader::TrackGeometry::inItem(size(), FaderSliderCell::knobOverhang(m_size),
                                        m_direction == Qt::RightToLeft);
}

PercentVolumeSlider::FaderSliderCell::Context PercentVolumeSlider::drawContext() const {
    return {track(), m_controlValue, isEnabled(), m_size};
}

void PercentVolumeSlider::paint(QPainter* painter) {
    ++m_paints;
    // The colours are fetched once per paint, so bar and knob cannot differ in palette. Without a
    // source, the default FaderColors are used.
    const FaderColors colors = m_colors ? m_colors() : FaderColors{};
    const auto context = drawContext();
    m_cell.drawBar(*painter, context, colors);
    m_cell.drawKnob(*painter, context, colors);
}

// MARK: value changes

void PercentVolumeSlider::commitValue() {
    // The result goes through setControlValue again so that the knob settles on the whole percent
    // that is reported. A control at 0.426 moves to 0.43 first, and report then gets 0.43.
    const double rounded = fader::wholePercent(m_controlValue);
    setControlValue(rounded);
    report(m_controlValue);
}

void PercentVolumeSlider::report(double value) {
    // This signal comes before the comparison, so a step up at 100 % is still reported although
    // nothing changes. m_value is written before moved, so its handler can read the new value.
    emit valueReported(value);
    if (value != m_value) {
        m_value = value;
        emit valueChanged();
        emit moved();
    }
}

void PercentVolumeSlider::stepByPercent(int percents) {
    if (!isEnabled()) return;
    // Rounding before adding makes a step start from the nearest whole percent: 0.503 becomes 50,
    // plus 1 is 51, giving 0.51. The clamp turns 101 into 1.
    setControlValue(fader::clampValue((percents + fader::roundHalfAway(m_controlValue * 100)) / 100.0, 0, 1));
    commitValue();
}

bool PercentVolumeSlider::accessibilityIncrement() {
    if (!isEnabled()) return false;
    stepByPercent(1);
    return true;
}

bool PercentVolumeSlider::accessibilityDecrement() {
    if (!isEnabled()) return false;
    stepByPercent(-1);
    return true;
}

QString PercentVolumeSlider::accessibilityValueText() const { return fader::percentText(m_controlValue); }

// MARK: events

void PercentVolumeSlider::mousePressEvent(QMouseEvent* event) {
    // Track and knob are worked out anew for each event, so a resize during a drag is taken into
    // account.
    m_input.press(*event, track(), m_cell.knobRect(drawContext()));
}
void PercentVolumeSlider::mouseMoveEvent(QMouseEvent* event) { m_input.move(*event, track()); }
void PercentVolumeSlider::mouseReleaseEvent(QMouseEvent* event) { m_input.release(*event); }
void PercentVolumeSlider::mouseUngrabEvent() { m_input.ungrab(); }
void PercentVolumeSlider::mouseDoubleClickEvent(QMouseEvent* event) { m_input.doubleClick(*event); }
void PercentVolumeSlider::wheelEvent(QWheelEvent* event) { m_input.wheel(*event); }
void PercentVolumeSlider::keyPressEvent(QKeyEvent* event) { m_input.key(*event, m_direction == Qt::RightToLeft); }

void PercentVolumeSlider::focusInEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusInEvent(event);
    // The base class handles the event first; the signal follows only when m_input says so, not on
    // every focus change.
    if (m_input.focusIn(*event)) emit visualFocusChanged();
}

void PercentVolumeSlider::focusOutEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusOutEvent(event);
    if (m_input.focusOut()) emit visualFocusChanged();
}

}  // namespace tonlark
