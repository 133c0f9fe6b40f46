/*
 * Turns pointer, wheel and key events into requests to change a fader's value. FaderInput takes
 * the fader's events and drives the smaller parts: click counter, knob drag, scroll accumulator
 * and arrow keys. Results leave through its hooks as a track fraction or a number of steps; the
 * value itself is not stored here. Tracking runs from a press to a release or lost grab, and both
 * end it through the same function. Beside this flow, a shield item covers a disabled fader, and a
 * few functions round, clamp and format values.
 */
#include "ui/kit/FaderInteraction.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>
#include <QWheelEvent>
#include <utility>
#include <algorithm>
#include <cmath>
#include <memory>

namespace tonlark::fader {

double roundHalfAway(double v) { return std::round(v); }

double wholePercent(double v) { return roundHalfAway(v * 100.0) / 100.0; }

double clampValue(double v, double lo, double hi) {
    // Must come before the clamp, which would hand a NaN straight back. In a range of 2…6 a NaN
    // thus ends up as 2.
    if (std::isnan(v)) v = 0;
    // std::clamp is undefined when the upper bound is below the lower one, so a reversed range
    // collapses to `lo`.
    return std::clamp(v, lo, std::max(lo, hi));
}

QString percentText(double value, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toUtf8();
    icu::Locale icuLocale = icu::Locale::forLanguageTag(tag.constData(), status);
    if (U_FAILURE(status)) {
        // ICU calls do nothing while the status holds a failure, so it must be reset before the
        // format is created.
        status = U_ZERO_ERROR;
        icuLocale = icu::Locale::getRoot();
    }
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale, status));
    if (U_FAILURE(status) || !format) {
        return QString::number(static_cast<long long>(roundHalfAway(value * 100.0))) + QLatin1Char('%');
    }
    format->setMaximumFractionDigits(0);
    // ICU rounds halves to even by default; with this, 0.125 reads as 13% and not 12%.
    format->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    icu::UnicodeString text;
    format->format(value, text);
    // Both character types are 16-bit UTF-16 units. The length is passed because the ICU buffer
    // need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

WheelDelta WheelDelta::from(const QWheelEvent& event) {
    const QPoint pixels = event.pixelDelta();
    if (!pixels.isNull()) return {double(pixels.x()), double(pixels.y()), true};
    const QPoint angle = event.angleDelta();
    return {angle.x() / 120.0, angle.y() / 120.0, false};
}

int ScrollAccumulator::add(const WheelDelta& delta) {
    const double value = std::abs(delta.dx) > std::abs(delta.dy) ? delta.dx : delta.dy;
    if (std::abs(value) <= 0.01) return 0;
    m_accumulator += value * (delta.precise ? m_preciseFactor : m_lineFactor);
    // Truncating towards zero treats both directions alike. With a line factor of 0.4, three
    // notches up reach 1.2: one step is returned and 0.2 stays; three notches down give −1 and
    // leave −0.2.
    const double whole = std::trunc(m_accumulator);
    if (whole == 0) return 0;
    m_accumulator -= whole;
    return static_cast<int>(whole);
}

std::optional<int> arrowStep(int key, Qt::KeyboardModifiers modifiers, bool rightToLeft) {
    // Shift and the keypad modifier are not in this mask, so arrows that carry them still count.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    switch (key) {
        case Qt::Key_Up:
            return 1;
        case Qt::Key_Down:
            return -1;
        case Qt::Key_Right:
            return rightToLeft ? -1 : 1;
        case Qt::Key_Left:
            return rightToLeft ? 1 : -1;
        default:
            return std::nullopt;
    }
}

TrackGeometry TrackGeometry::inItem(QSizeF size, double knobOverhang, bool rightToLeft) {
    // An item 200 wide with an overhang of 7 gets a bar from 7 to 193. One only 10 wide gets a bar
    // of zero width at its middle, 5.
    const double width = std::max(0.0, size.width() - 2 * knobOverhang);
    const double left = size.width() > 2 * knobOverhang ? knobOverhang : size.width() / 2;
    return {QRectF(left, 0, width, size.height()), rightToLeft};
}

double TrackGeometry::positionOf(double fraction) const {
    return rightToLeft ? bar.right() - fraction * bar.width() : bar.left() + fraction * bar.width();
}

double TrackGeometry::fractionAt(double x) const {
    // A bar without width would lead to a division by zero.
    if (bar.width() <= 0) return 0;
    const double f = rightToLeft ? (bar.right() - x) / bar.width() : (x - bar.left()) / bar.width();
    return std::clamp(f, 0.0, 1.0);
}

int ClickCounter::press(QPointF scenePosition, quint64 timestamp, Qt::MouseButton button) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    const double distance = hints->mouseDoubleClickDistance();
    // The timestamps are unsigned, so the order is checked before the subtraction, which would
    // otherwise wrap to a huge number.
    const bool continues = m_count > 0 && button == m_button && timestamp >= m_timestamp &&
                           timestamp - m_timestamp < quint64(hints->mouseDoubleClickInterval()) &&
                           std::abs(scenePosition.x() - m_position.x()) <= distance &&
                           std::abs(scenePosition.y() - m_position.y()) <= distance;
    // The count goes on past two: a third quick press gives 3, which FaderInput treats as an
    // ordinary press.
    m_count = continues ? m_count + 1 : 1;
    m_position = scenePosition;
    m_timestamp = timestamp;
    m_button = button;
    return m_count;
}

std::optional<double> KnobDrag::begin(double x, double knobCentre, double knobHalfWidth,
                                      const TrackGeometry& track) {
    m_active = true;
    if (std::abs(x - knobCentre) <= knobHalfWidth) {
        // Keeps the knob from jumping to the pointer. Pressed at 104 with its centre at 100, the
        // offset is 4, and a move to 114 puts the centre at 110.
        m_grabOffset = x - knobCentre;
        return std::nullopt;
    }
    m_grabOffset = 0;
    return track.fractionAt(x);
}

std::optional<double> KnobDrag::move(double x, const TrackGeometry& track) const {
    if (!m_active) return std::nullopt;
    return track.fractionAt(x - m_grabOffset);
}

bool KnobDrag::end() {
    // Returning the earlier state lets endTracking run its hooks once, even when a lost grab
    // follows the release.
    const bool was = m_active;
    m_active = false;
    m_grabOffset = 0;
    return was;
}

DisabledInputShield::DisabledInputShield(QQuickItem* fader) : QQuickItem(nullptr), m_fader(fader) {
    // The fader owns the shield as a QObject, while refresh picks the visual parent separately.
    // Until one of the signals below arrives, the shield has no visual parent and covers nothing.
    QObject::setParent(fader);
    setAcceptedMouseButtons(Qt::AllButtons);
    setFlag(ItemHasContents, false);
    connect(fader, &QQuickItem::enabledChanged, this, &DisabledInputShield::refresh);
    connect(fader, &QQuickItem::visibleChanged, this, &DisabledInputShield::refresh);
    connect(fader, &QQuickItem::windowChanged, this, &DisabledInputShield::refresh);
}

DisabledInputShield::~DisabledInputShield() {
    // Cuts the watches while the shield is still whole, so none can call into it during the base
    // class's teardown.
    for (const auto& watch : m_watches) disconnect(watch);
}

void DisabledInputShield::refresh() {
    // The watches are rebuilt on each run, so connections to a former path do not pile up.
    for (const auto& watch : m_watches) disconnect(watch);
    m_watches.clear();
    QQuickItem* fader = m_fader.data();
    if (!fader) {
        setParentItem(nullptr);
        return;
    }
    // Re-run whenever the path to the root changes.
    for (QQuickItem* item = fader; item; item = item->parentItem()) {
        m_watches.push_back(connect(item, &QQuickItem::parentChanged, this, &DisabledInputShield::refresh));
    }
    if (fader->isEnabled() || !fader->window()) {
        setParentItem(nullptr);
        return;
    }
    // The host is the nearest enabled ancestor that does not place its children itself: inside a
    // Row, Column or layout the shield would take a place of its own and push the fader's siblings.
    auto arranges = [](const QQuickItem* item) {
        return item->inherits("QQuickBasePositioner") || item->inherits("QQuickLayout");
    };
    // isEnabled is also false below a disabled ancestor, so the climb must pass such ancestors
    // too. `child` trails one level behind and ends as the host's direct child on the way to the
    // fader.
    QQuickItem* child = fader;
    QQuickItem* host = fader->parentItem();
    while (host && (!host->isEnabled() || arranges(host))) {
        child = host;
        host = host->parentItem();
    }
    if (!host) {
        setParentItem(nullptr);
        return;
    }
    if (parentItem() != host) setParentItem(host);
    // Stacking order counts only between siblings of equal z, so the shield takes the child's z
    // before it is placed just above it.
    setZ(child->z());
    stackAfter(child);
    setVisible(fader->isVisible());
    watchPath();
    placeOver();
}

void DisabledInputShield::watchPath() {
    // A move or resize of any item between the fader and the host can shift the fader within the
    // host, so each of them is watched.
    for (QQuickItem* item = m_fader.data(); item && item != parentItem(); item = item->parentItem()) {
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                            &QQuickItem::heightChanged}) {
            m_watches.push_back(connect(item, signal, this, &DisabledInputShield::placeOver));
        }
    }
}

void DisabledInputShield::placeOver() {
    QQuickItem* fader = m_fader.data();
    if (!fader || !parentItem()) return;
    const QRectF area = fader->mapRectToItem(parentItem(), QRectF(0, 0, fader->width(), fader->height()));
    setPosition(area.topLeft());
    setSize(area.size());
}

// Accepting the press makes the shield the mouse grabber, so the moves and the release of that
// click come here as well.
void DisabledInputShield::mousePressEvent(QMouseEvent* event) { event->accept(); }
void DisabledInputShield::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void DisabledInputShield::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void DisabledInputShield::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

FaderInput::FaderInput(QQuickItem& fader, double preciseScrollFactor, double lineScrollFactor, Hooks hooks)
    : m_fader(fader), m_hooks(std::move(hooks)), m_scroll(preciseScrollFactor, lineScrollFactor) {
    fader.setAcceptedMouseButtons(Qt::LeftButton);
    // Not leaked: the shield makes itself a child of the fader and is deleted with it.
    new DisabledInputShield(&fader);
}

void FaderInput::press(QMouseEvent& event, const TrackGeometry& track, const QRectF& knob) {
    event.accept();
    if (!m_fader.isEnabled()) return;
    const int clicks = m_clicks.press(event.scenePosition(), event.timestamp(), event.button());
    if (m_fader.activeFocusOnTab()) m_fader.forceActiveFocus(Qt::MouseFocusReason);
    m_hooks.pressStarted();
    // Returns before the drag begins, so the release that follows finds no tracking to end and no
    // pressed change is sent for this press.
    if (clicks == 2) {
        m_hooks.doubleClicked();
        return;
    }
    // Stops an enclosing Flickable from taking over the mouse in the middle of a drag.
    m_fader.setKeepMouseGrab(true);
    m_hooks.pressedChanged(true);
    if (auto fraction = m_drag.begin(event.position().x(), knob.center().x(), knob.width() / 2, track)) {
        m_hooks.tracked(*fraction);
    }
}

void FaderInput::move(QMouseEvent& event, const TrackGeometry& track) {
    event.accept();
    if (auto fraction = m_drag.move(event.position().x(), track)) m_hooks.tracked(*fraction);
}

void FaderInput::release(QMouseEvent& event) {
    event.accept();
    endTracking();
}

void FaderInput::ungrab() { endTracking(); }

void FaderInput::endTracking() {
    // The drag is already cleared when the hooks run, so a nested call returns here.
    if (!m_drag.end()) return;
    m_fader.setKeepMouseGrab(false);
    m_hooks.pressedChanged(false);
    m_hooks.trackingEnded();
}

// The second press already acted on the double click.
void FaderInput::doubleClick(QMouseEvent& event) { event.accept(); }

void FaderInput::wheel(QWheelEvent& event) {
    if (!m_fader.isEnabled() || (m_wheelNeedsFocus && !m_fader.hasActiveFocus())) {
        event.ignore();
        return;
    }
    // Accepted even when the scroll completes no whole step, so small movements do not scroll the
    // area around the fader.
    event.accept();
    if (const int steps = m_scroll.add(WheelDelta::from(event))) m_hooks.stepped(steps);
}

bool FaderInput::focusIn(const QFocusEvent& event) {
    const Qt::FocusReason reason = event.reason();
    const bool visual = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    // Stores the new state and compares it with the old one. Focus taken by a click counts as not
    // visual, so it also turns off a ring that was showing.
    return std::exchange(m_visualFocus, visual) != visual;
}

bool FaderInput::focusOut() { return std::exchange(m_visualFocus, false); }

void FaderInput::key(QKeyEvent& event, bool rightToLeft) {
    const auto step = arrowStep(event.key(), event.modifiers(), rightToLeft);
    if (!step || !m_fader.isEnabled()) {
        // An ignored key goes on to the parent item, which may use it.
        event.ignore();
        return;
    }
    event.accept();
    m_hooks.stepped(*step);
}

}  // namespace tonlark::fader
