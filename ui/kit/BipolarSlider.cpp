/*
 * Implements a slider whose fill grows from zero towards either side. Mouse, wheel and key events
 * go to m_input, which calls back with a track fraction, a step count or a double click;
 * accessibility actions take the same route from there. The result goes into m_controlValue, the
 * value drawn, is snapped to the step and is then reported. m_value holds the bound value, which
 * may lie outside the range, while m_controlValue is clamped whenever it is set. Painting and
 * mouse handling take their geometry from track() and drawContext(), so they agree on where things
 * are.
 */
#include "ui/kit/BipolarSlider.h"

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

constexpr double kHeight = 22;

}  // namespace

// MARK: drawing

double BipolarSlider::BipolarSliderCell::fraction(double value, double minimum, double maximum) {
    // The floor on the span prevents a division by zero when minimum and maximum are equal. In a
    // range of -6 to 12, zero lies at 6 / 18, a third of the way.
    const double span = std::max(maximum - minimum, 0.0001);
    return std::clamp((value - minimum) / span, 0.0, 1.0);
}

QRectF BipolarSlider::BipolarSliderCell::knobRect(const Context& context) const {
    // The pressed knob grows around the same centre, so it does not shift under the pointer.
    const QSizeF size = isPressed ? QSizeF(12.5, 17) : QSizeF(11.5, 16);
    const QPointF centre(context.track.positionOf(fraction(context.value, context.minimum, context.maximum)),
                         context.track.bar.center().y());
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void BipolarSlider::BipolarSliderCell::drawBar(QPainter& painter, const Context& context,
                                               const FaderColors& colors) const {
    const QRectF bar = context.track.bar;
    const double midY = bar.center().y();
    const QRectF track(bar.left(), midY - 4.5, bar.width(), 9);
    const QPainterPath trackPath = roundedRect(track, 4.5);
    painter.fillPath(trackPath, colors.trackFill);
    painter.strokePath(trackPath, QPen(colors.trackStroke, 0.7));

    // When zero lies outside the range, fraction() clamps it to the nearer end: in a range of 2 to
    // 10 the fill starts at the minimum.
    const double zx = context.track.positionOf(fraction(0, context.minimum, context.maximum));
    const double vx = context.track.positionOf(fraction(context.value, context.minimum, context.maximum));

    painter.fillPath(roundedRect(QRectF(zx - 0.75, midY - 6, 1.5, 12), 0.75), colors.tertiaryLabel);

    // At or within half a unit of zero there is no fill, only the zero mark and the knob.
    if (std::abs(vx - zx) > 0.5) {
        // The value may be on either side of zero, and the rectangle needs a positive width, hence
        // min and abs.
        const QRectF fill(std::min(vx, zx), track.top() + 0.75, std::abs(vx - zx), 7.5);
        const double a = context.enabled ? 1.0 : 0.35;
        // Runs from zero to the value in whichever direction that is, so the bright end is at the
        // knob on both sides.
        QLinearGradient gradient(zx, 0, vx, 0);
        gradient.setColorAt(0, withAlpha(colors.accentDeep, a));
        gradient.setColorAt(1, withAlpha(colors.accentBright, a));
        painter.fillPath(roundedRect(fill, 3.75), gradient);
    }
}

void BipolarSlider::BipolarSliderCell::drawKnob(QPainter& painter, const Context& context,
                                                const FaderColors& colors) const {
    const QRectF knob = knobRect(context);
    const QPainterPath path = roundedRect(knob, knob.width() / 2);
    fader::drawShadow(painter, path, QColor::fromRgbF(0, 0, 0, 0.24f), 3, QPointF(0, 0.8));
    fader::fillKnobBody(painter, path, knob, context.enabled);
    painter.strokePath(path, QPen(QColor::fromRgbF(0, 0, 0, 0.18f), 0.65));
    const QRectF tick(knob.center().x() - 0.8, knob.center().y() - 3.25, 1.6, 6.5);
    // The tick loses its accent colour at zero, which shows that the slider is at its neutral
    // point.
    painter.fillPath(roundedRect(tick, 0.8),
                     std::abs(context.value) < 0.001 ? colors.tertiaryLabel : colors.accent);
}

// MARK: control

BipolarSlider::BipolarSlider(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      m_direction(QGuiApplication::layoutDirection()),
      m_input(*this, 0.18, 1.0,
              {.pressStarted = [] {},
               .doubleClicked =
                   [this] {
                       // Clamped like any other value, so a range without zero resets to the end
                       // nearest zero.
                       setControlValue(0);
                       snapAndNotify();
                   },
               .tracked =
                   [this](double fraction) {
                       // In a range of -12 to 12 with step 0.5, fraction 0.76 gives 6.24, which
                       // snapAndNotify turns into 6. controlValueChanged can therefore fire for
                       // the raw value and again for the snapped one, while valueReported carries
                       // only the latter.
                       const double v = m_minimum + fraction * (m_maximum - m_minimum);
                       if (v == m_controlValue) return;
                       setControlValue(v);
                       snapAndNotify();
                   },
               .pressedChanged = [this](bool pressed) { setPressed(pressed); },
               .trackingEnded = [] {},
               .stepped = [this](int steps) { stepBy(steps * m_step); }}) {
    setAntialiasing(true);
    setImplicitSize(0, kHeight);
    m_access.label = [this] { return m_label; };
    m_access.valueText = [this] { return accessibilityValueText(); };
    m_access.value = [this] { return m_controlValue; };
    m_access.minimum = [this] { return m_minimum; };
    m_access.maximum = [this] { return m_maximum; };
    m_access.stepSize = [this] { return std::max(m_step, 0.0); };
    // The result tells the accessibility caller whether the action was accepted; it is false only
    // while the slider is disabled.
    m_access.increment = [this] { return stepBy(m_step); };
    m_access.decrement = [this] { return stepBy(-m_step); };
    m_access.setValue = [this](double v) {
        // setControlValue and snapAndNotify do not look at the enabled state, so it has to be
        // tested here.
        if (!isEnabled()) return false;
        setControlValue(v);
        snapAndNotify();
        return true;
    };
    fader::installAccessibility();
}

void BipolarSlider::setValue(double value) {
    // A value set from outside is kept as given, neither clamped nor snapped, and raises no
    // valueReported or moved; those two belong to changes made through the control.
    if (m_value != value) {
        m_value = value;
        emit valueChanged();
    }
    // The tolerance matches report(), so a binding that echoes a reported value back does not
    // disturb the control.
    if (std::abs(m_controlValue - value) > 0.0001) setControlValue(value);
}

void BipolarSlider::setControlValue(double value) {
    const double clamped = fader::clampValue(value, m_minimum, m_maximum);
    // Stops repaints, signals and accessibility announcements when clamping leaves the value where
    // it was, such as dragging on past an end.
    if (clamped == m_controlValue) return;
    m_controlValue = clamped;
    update();
    emit controlValueChanged();
    fader::announceValue(this, m_controlValue);
}

void BipolarSlider::setMinimum(double minimum) { setRange(minimum, m_maximum); }
void BipolarSlider::setMaximum(double maximum) { setRange(m_minimum, maximum); }

void BipolarSlider::setRange(double minimum, double maximum) {
    if (minimum == m_minimum && maximum == m_maximum) return;
    // Both limits must be stored before the value is set, because setControlValue clamps against
    // them. With a bound value of 5 and a maximum of 1 the control shows 1; raising the maximum to
    // 10 brings it to 5.
    m_minimum = minimum;
    m_maximum = maximum;
    // The value stays inside the range, and follows the binding back once the range allows it.
    setControlValue(std::abs(m_controlValue - m_value) > 0.0001 ? m_value : m_controlValue);
    update();
    emit rangeChanged();
}

void BipolarSlider::setStep(double step) {
    if (step == m_step) return;
    m_step = step;
    emit stepChanged();
}

void BipolarSlider::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    emit labelChanged();
    fader::announceName(this);
}

void BipolarSlider::setValueDescription(const QJSValue& description) {
    m_valueDescription = description;
    if (description.isCallable()) {
        // The function is read from m_valueDescription on each call, not captured.
        m_formatDescription = [this](double v) {
            QJSValue callable = m_valueDescription;
            return callable.call({QJSValue(v)}).toString();
        };
    } else {
        // This also removes a formatter given through setFormatDescription; whichever of the two
        // setters ran last decides the text.
        m_formatDescription = nullptr;
    }
    emit valueDescriptionChanged();
}

void BipolarSlider::setFormatDescription(std::function<QString(double)> format) {
    m_formatDescription = std::move(format);
}

QString BipolarSlider::accessibilityValueText() const {
    return m_formatDescription ? m_formatDescription(m_controlValue) : QString::asprintf("%.1f", m_controlValue);
}

void BipolarSlider::setLayoutDirection(Qt::LayoutDirection direction) {
    if (direction == m_direction) return;
    m_direction = direction;
    update();
    emit layoutDirectionChanged();
}

void BipolarSlider::setPressed(bool pressed) {
    if (pressed == m_cell.isPressed) return;
    m_cell.isPressed = pressed;
    update();
    emit pressedChanged();
}

void BipolarSlider::setAppearance(Appearance* appearance) {
    if (!m_theme.set(appearance, this, [this] { update(); })) return;
    // Replaces a source given through setColorSource, just as a later setColorSource replaces this
    // one.
    m_colors = [this] { return m_theme.colors(); };
    emit appearanceChanged();
}

void BipolarSlider::setColorSource(std::function<FaderColors()> source) {
    m_colors = std::move(source);
    update();
}

fader::TrackGeometry BipolarSlider::track() const {
    // Worked out anew on each call from the current size and direction, so there is no stored
    // geometry to refresh after a resize.
    return fader::TrackGeometry::inItem(size(), BipolarSliderCell::kKnobOverhang, m_direction == Qt::RightToLeft);
}

BipolarSlider::BipolarSliderCell::Context BipolarSlider::drawContext() const {
    return {track(), m_controlValue, m_minimum, m_maximum, isEnabled()};
}

void BipolarSlider::paint(QPainter* painter) {
    ++m_paints;
    // Without a colour source the default FaderColors are used, so painting works before an
    // appearance is set.
    const FaderColors colors = m_colors ? m_colors() : FaderColors{};
    const auto context = drawContext();
    // The bar comes first because the knob has to cover it.
    m_cell.drawBar(*painter, context, colors);
    m_cell.drawKnob(*painter, context, colors);
}

// MARK: value changes

double BipolarSlider::snapped(double value) const {
    // A step of zero or less means a continuous slider.
    if (m_step <= 0) return value;
    // The grid starts at zero, not at the minimum. With step 0.3 and a maximum of 1, dragging to
    // the end gives 0.9.
    const double v = m_step * fader::roundHalfAway(value / m_step);
    // Turns rounding residue and negative zero into a plain 0, so the text does not read -0.0.
    return std::abs(v) < 0.0001 ? 0 : v;
}

void BipolarSlider::snapAndNotify() {
    // Clamped again because the nearest grid point may lie outside the range: with a minimum of
    // 0.25 and step 1, 0.25 snaps to 0 and returns to 0.25.
    setControlValue(fader::clampValue(snapped(m_controlValue), m_minimum, m_maximum));
    report(m_controlValue);
}

bool BipolarSlider::stepBy(double amount) {
    if (!isEnabled()) return false;
    // Stepping from a value off the grid lands on it: 0.3 plus 0.5 gives 0.8, which snaps to 1. At
    // an end the value stays put, but it is still reported and the result is still true.
    setControlValue(fader::clampValue(snapped(m_controlValue + amount), m_minimum, m_maximum));
    snapAndNotify();
    return true;
}

void BipolarSlider::report(double value) {
    // Sent for each report, even when the value is unchanged, and before m_value is updated; a
    // handler that needs the new value should use the argument.
    emit valueReported(value);
    if (std::abs(value - m_value) > 0.0001) {
        // Stored before the signals, so handlers of valueChanged and moved read the new value.
        m_value = value;
        emit valueChanged();
        emit moved();
    }
}

// MARK: events

void BipolarSlider::mousePressEvent(QMouseEvent* event) {
    // Uses the knob rectangle as currently drawn, taken before this press can enlarge it.
    m_input.press(*event, track(), m_cell.knobRect(drawContext()));
}
void BipolarSlider::mouseMoveEvent(QMouseEvent* event) { m_input.move(*event, track()); }
void BipolarSlider::mouseReleaseEvent(QMouseEvent* event) { m_input.release(*event); }
// Another item can take the mouse grab away, and then no release event arrives, so the drag has to
// be ended from here.
void BipolarSlider::mouseUngrabEvent() { m_input.ungrab(); }
void BipolarSlider::mouseDoubleClickEvent(QMouseEvent* event) { m_input.doubleClick(*event); }
void BipolarSlider::wheelEvent(QWheelEvent* event) { m_input.wheel(*event); }
void BipolarSlider::keyPressEvent(QKeyEvent* event) { m_input.key(*event, m_direction == Qt::RightToLeft); }

void BipolarSlider::focusInEvent(QFocusEvent* event) {
    // The base class handles the event first; visualFocusChanged is sent only if m_input returns
    // true, not on each focus event.
    QQuickPaintedItem::focusInEvent(event);
    if (m_input.focusIn(*event)) emit visualFocusChanged();
}

void BipolarSlider::focusOutEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusOutEvent(event);
    if (m_input.focusOut()) emit visualFocusChanged();
}

}  // namespace tonlark
