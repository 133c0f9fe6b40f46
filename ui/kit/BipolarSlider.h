#pragma once

#include <QJSValue>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "ui/kit/FaderAccessible.h"
#include "ui/kit/FaderDrawing.h"
#include "ui/kit/FaderPalette.h"
#include "ui/kit/FaderInteraction.h"

namespace tonlark {

// A horizontal fader for a value with a neutral zero inside its range (stereo balance −1…+1, an
// equaliser band −6…+6 dB): the fill grows from the zero mark towards the value on either side, and
// the value snaps to `step`. A double click returns it to zero.
//
// `value` is the owner's value, as with `PercentVolumeSlider`: bind it and write the model back in
// `onMoved`; the fader writes `value` only on a user change that moves it by more than 0.0001.
// Not final: the QML engine derives its element wrapper from every creatable type.
class BipolarSlider : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BipolarSliderControl)
    // The appearance whose palette the fader draws in (the kit QML binds the Theme's).
    Q_PROPERTY(tonlark::Appearance* appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double controlValue READ controlValue NOTIFY controlValueChanged)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY rangeChanged)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum NOTIFY rangeChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QJSValue valueDescription READ valueDescription WRITE setValueDescription NOTIFY
                   valueDescriptionChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection WRITE setLayoutDirection NOTIFY
                   layoutDirectionChanged)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
    // The wheel moves the fader only while it has the focus (for faders in a scrolling column).
    Q_PROPERTY(bool wheelNeedsFocus READ wheelNeedsFocus WRITE setWheelNeedsFocus NOTIFY wheelNeedsFocusChanged)
    // Focus from the keyboard: the focus ring shows.
    Q_PROPERTY(bool visualFocus READ visualFocus NOTIFY visualFocusChanged)

public:
    // The drawing of the fader: track, zero mark, fill from zero and knob with its centre tick.
    struct BipolarSliderCell {
        bool isPressed = false;

        struct Context {
            fader::TrackGeometry track;
            double value = 0;
            double minimum = -1;
            double maximum = 1;
            bool enabled = true;
        };

        void drawBar(QPainter& painter, const Context& context, const fader::FaderColors& colors) const;
        void drawKnob(QPainter& painter, const Context& context, const fader::FaderColors& colors) const;
        QRectF knobRect(const Context& context) const;
        // The fraction along the track of `value` (0 at the minimum end).
        static double fraction(double value, double minimum, double maximum);
        static constexpr double kKnobOverhang = 7;
    };

    explicit BipolarSlider(QQuickItem* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double controlValue() const { return m_controlValue; }

    double minimum() const { return m_minimum; }
    void setMinimum(double minimum);
    double maximum() const { return m_maximum; }
    void setMaximum(double maximum);
    void setRange(double minimum, double maximum);
    // The snapping step; 0 or less means no snapping.
    double step() const { return m_step; }
    void setStep(double step);

    QString label() const { return m_label; }
    void setLabel(const QString& label);

    // The spoken value: a function of the value that returns text; by default the value with one
    // decimal.
    QJSValue valueDescription() const { return m_valueDescription; }
    void setValueDescription(const QJSValue& description);
    void setFormatDescription(std::function<QString(double)> format);

    Qt::LayoutDirection layoutDirection() const { return m_direction; }
    void setLayoutDirection(Qt::LayoutDirection direction);
    bool isPressed() const { return m_cell.isPressed; }
    bool wheelNeedsFocus() const { return m_input.wheelNeedsFocus(); }
    bool visualFocus() const { return m_input.visualFocus(); }
    void setWheelNeedsFocus(bool v) {
        if (v == m_input.wheelNeedsFocus()) return;
        m_input.setWheelNeedsFocus(v);
        emit wheelNeedsFocusChanged();
    }

    void setColorSource(std::function<fader::FaderColors()> source);
    Appearance* appearance() const { return m_theme.appearance(); }
    // Draws in the palette of `appearance` (replacing any colour source).
    void setAppearance(Appearance* appearance);

    // Snaps the control's value to the step (a value within 0.0001 of zero becomes exactly 0),
    // clamps it to the range and reports it.
    void snapAndNotify();
    // Changes the value by `amount`, snapped and clamped, and reports it; false (and nothing done)
    // while disabled.
    bool stepBy(double amount);
    QString accessibilityValueText() const;
    const fader::AccessHooks& accessHooks() const { return m_access; }

    quint64 paintCount() const { return m_paints; }
    fader::TrackGeometry track() const;
    void paint(QPainter* painter) override;

signals:
    void valueChanged();
    void controlValueChanged();
    void valueReported(double value);
    void moved();
    void rangeChanged();
    void stepChanged();
    void labelChanged();
    void valueDescriptionChanged();
    void layoutDirectionChanged();
    void pressedChanged();
    void wheelNeedsFocusChanged();
    void visualFocusChanged();
    void appearanceChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    BipolarSliderCell::Context drawContext() const;
    double snapped(double value) const;
    void setControlValue(double value);
    void setPressed(bool pressed);
    void report(double value);

    BipolarSliderCell m_cell;
    double m_value = 0;
    double m_controlValue = 0;
    double m_minimum = -1;
    double m_maximum = 1;
    double m_step = 0;
    QString m_label;
    QJSValue m_valueDescription;
    std::function<QString(double)> m_formatDescription;
    Qt::LayoutDirection m_direction;
    std::function<fader::FaderColors()> m_colors;
    fader::FaderTheme m_theme;
    fader::AccessHooks m_access;
    fader::FaderInput m_input;
    quint64 m_paints = 0;
};

}  // namespace tonlark
