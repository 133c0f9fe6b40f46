#pragma once

// Plain building blocks that both faders compose: value arithmetic, the scroll accumulator,
// arrow keys, the track geometry with its tracking loop, click counting and the input shield of a
// disabled fader.

#include <QLocale>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QFocusEvent;
class QKeyEvent;
class QWheelEvent;
class QMouseEvent;

namespace tonlark::fader {

// Nearest integer, halves away from zero.
double roundHalfAway(double v);

// round(v × 100) / 100.
double wholePercent(double v);

// v clamped to lo…hi; a value that is not a number becomes 0 first.
double clampValue(double v, double lo, double hi);

// `value` as a percentage with no fraction digits in `locale`'s own percent format
// (0.5 reads "50%" in English, "50 %" in German).
QString percentText(double value, const QLocale& locale = QLocale());

// One scroll event reduced to what the faders read.
//
// A device that reports pixel deltas (a trackpad, a precise touch wheel) gives precise deltas:
// `pixelDelta` in pixels, one pixel per unit. Any other device gives line deltas: `angleDelta`
// divided by 120, one notch of a mouse wheel per unit. Positive deltas scroll up (or left) and
// raise the value; the sign the system reports (with natural scrolling already applied) is kept.
struct WheelDelta {
    double dx = 0;
    double dy = 0;
    bool precise = false;

    static WheelDelta from(const QWheelEvent& event);
};

// Turns scroll deltas into whole steps; the fraction stays for the next event and is never reset.
class ScrollAccumulator final {
public:
    ScrollAccumulator(double preciseFactor, double lineFactor)
        : m_preciseFactor(preciseFactor), m_lineFactor(lineFactor) {}

    // The whole steps this event completes (0 when none). The dominant axis counts: the
    // horizontal delta when it is larger, else the vertical one; deltas of 0.01 or less are dropped.
    int add(const WheelDelta& delta);
    double pending() const { return m_accumulator; }

private:
    double m_preciseFactor;
    double m_lineFactor;
    double m_accumulator = 0;
};

// The step an arrow key asks for: +1 or −1, or nothing when the key is to pass on (other keys,
// and any key while Control, Alt/Option or Meta/Command is held). Shift does not change the step.
// Up raises and down lowers; right raises and left lowers, the other way round in right-to-left.
std::optional<int> arrowStep(int key, Qt::KeyboardModifiers modifiers, bool rightToLeft);

// Where a fader's track lies in its item. The knob centre travels from one end of the bar to the
// other as the value fraction goes from 0 to 1 (from the right end in right-to-left).
struct TrackGeometry {
    QRectF bar;
    bool rightToLeft = false;

    // The bar of an item of `size` whose knob may stand out by `knobOverhang` past either end.
    static TrackGeometry inItem(QSizeF size, double knobOverhang, bool rightToLeft);

    double positionOf(double fraction) const;
    // The fraction at x, clamped to 0…1.
    double fractionAt(double x) const;
};

// Counts consecutive presses as the platform does: a press within the double-click interval and
// distance of the previous press continues the count.
class ClickCounter final {
public:
    int press(QPointF scenePosition, quint64 timestamp, Qt::MouseButton button);

private:
    QPointF m_position;
    quint64 m_timestamp = 0;
    Qt::MouseButton m_button = Qt::NoButton;
    int m_count = 0;
};

// The tracking loop of a press: a press on the knob grabs it where it was hit, a press on the
// track moves the knob centre under the pointer; moves then carry the knob until release.
class KnobDrag final {
public:
    // Starts tracking; returns the fraction the press moves the value to, or nothing when the
    // press hit the knob.
    std::optional<double> begin(double x, double knobCentre, double knobHalfWidth, const TrackGeometry& track);
    // The fraction a move to x asks for, or nothing when no tracking runs.
    std::optional<double> move(double x, const TrackGeometry& track) const;
    // Ends tracking; true when it was running.
    bool end();
    bool active() const { return m_active; }

private:
    bool m_active = false;
    double m_grabOffset = 0;
};

// A disabled item gets no pointer events, and Qt hands them to whatever lies beneath. A disabled
// fader keeps its clicks: while the fader is disabled this invisible item covers it from the nearest
// enabled ancestor and swallows presses, releases and double clicks. Wheel events pass through, so
// an enclosing scroll area still scrolls.
class DisabledInputShield final : public QQuickItem {
public:
    explicit DisabledInputShield(QQuickItem* fader);
    ~DisabledInputShield() override;

    // Re-reads the fader's enabled state, visibility, place and size.
    void refresh();
    // The item the shield currently covers the fader from (none while the fader is enabled).
    QQuickItem* host() const { return parentItem(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void watchPath();
    void placeOver();

    QPointer<QQuickItem> m_fader;
    std::vector<QMetaObject::Connection> m_watches;
};

// The pointer, wheel and key handling both faders share. The fader forwards its events; what they
// do to the value comes back through the hooks.
class FaderInput final {
public:
    struct Hooks {
        // A press starts (before a double click is told apart).
        std::function<void()> pressStarted;
        // The second press of a double click; no tracking follows it.
        std::function<void()> doubleClicked;
        // Tracking asks for the value at this fraction of the track.
        std::function<void(double fraction)> tracked;
        std::function<void(bool pressed)> pressedChanged;
        // Tracking ended (release or a lost grab).
        std::function<void()> trackingEnded;
        // Scrolling or an arrow key asks for this many steps.
        std::function<void(int steps)> stepped;
    };

    FaderInput(QQuickItem& fader, double preciseScrollFactor, double lineScrollFactor, Hooks hooks);

    void press(QMouseEvent& event, const TrackGeometry& track, const QRectF& knob);
    void move(QMouseEvent& event, const TrackGeometry& track);
    void release(QMouseEvent& event);
    void ungrab();
    void doubleClick(QMouseEvent& event);
    void wheel(QWheelEvent& event);
    void key(QKeyEvent& event, bool rightToLeft);
    // With this set, the wheel moves the fader only while it has the keyboard focus; otherwise it
    // goes on to what is under it (the scrolling column the fader sits in).
    bool wheelNeedsFocus() const { return m_wheelNeedsFocus; }
    void setWheelNeedsFocus(bool v) { m_wheelNeedsFocus = v; }
    // True while the fader has the focus from the keyboard (Tab, Shift+Tab or a shortcut): its
    // focus ring shows. Each returns whether that changed.
    bool visualFocus() const { return m_visualFocus; }
    bool focusIn(const QFocusEvent& event);
    bool focusOut();

private:
    void endTracking();

    bool m_wheelNeedsFocus = false;
    bool m_visualFocus = false;
    QQuickItem& m_fader;
    Hooks m_hooks;
    ScrollAccumulator m_scroll;
    ClickCounter m_clicks;
    KnobDrag m_drag;
};

}  // namespace tonlark::fader
