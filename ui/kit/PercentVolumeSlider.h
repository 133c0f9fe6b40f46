#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/kit/ControlSize.h"
#include "ui/kit/FaderAccessible.h"
#include "ui/kit/FaderDrawing.h"
#include "ui/kit/FaderPalette.h"
#include "ui/kit/FaderInteraction.h"

namespace tonlark {

// The horizontal volume fader: a value from 0 to 1 that the user sets in whole percents by
// dragging, double-clicking (100 %), scrolling, the arrow keys or the accessibility actions. Its
// colours tell whether the value is live (applied to controlled sound now), muted or only saved.
//
// `value` is the owner's value: bind it, and write the model back in `onMoved`. The fader shows
// the bound value as given (a value it would round is not written back until the user changes it)
// and writes `value` itself only on a user change that gives a different whole percent.
// Not final: the QML engine derives its element wrapper from every creatable type.
class PercentVolumeSlider : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(PercentVolumeSliderControl)
    // The appearance whose palette the fader draws in (the kit QML binds the Theme's).
    Q_PROPERTY(tonlark::Appearance* appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double controlValue READ controlValue NOTIFY controlValueChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QString inputLabel READ inputLabel WRITE setInputLabel NOTIFY inputLabelChanged)
    Q_PROPERTY(bool isLive READ isLive WRITE setLive NOTIFY isLiveChanged)
    Q_PROPERTY(bool isMuted READ isMuted WRITE setMuted NOTIFY isMutedChanged)
    Q_PROPERTY(int controlSize READ controlSize WRITE setControlSize NOTIFY controlSizeChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection WRITE setLayoutDirection NOTIFY
                   layoutDirectionChanged)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
    // The wheel moves the fader only while it has the focus (for faders in a scrolling column).
    Q_PROPERTY(bool wheelNeedsFocus READ wheelNeedsFocus WRITE setWheelNeedsFocus NOTIFY wheelNeedsFocusChanged)
    // Focus from the keyboard: the focus ring shows.
    Q_PROPERTY(bool visualFocus READ visualFocus NOTIFY visualFocusChanged)

public:
    // The drawing of the fader: track, quarter ticks, fill, gloss and knob.
    struct FaderSliderCell {
        bool isLive = true;
        bool isMuted = false;
        bool isPressed = false;

        struct Context {
            fader::TrackGeometry track;
            double value = 0;
            bool enabled = true;
            ControlSize::Value size = ControlSize::Regular;
        };

        void drawBar(QPainter& painter, const Context& context, const fader::FaderColors& colors) const;
        void drawKnob(QPainter& painter, const Context& context, const fader::FaderColors& colors) const;
        // The knob's own rectangle, centred where the value puts it.
        QRectF knobRect(const Context& context) const;
        static double trackHeight(ControlSize::Value size);
        // How far the knob and its glow may stand out past the ends of the track.
        static double knobOverhang(ControlSize::Value size);
    };

    explicit PercentVolumeSlider(QQuickItem* parent = nullptr);

    double value() const { return m_value; }
    // The binding's write: the control follows unless it is already within 0.0001 of `value`.
    void setValue(double value);
    // The value the fader shows and steps from.
    double controlValue() const { return m_controlValue; }

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QString inputLabel() const { return m_inputLabel; }
    void setInputLabel(const QString& inputLabel);
    // The labels voice input may use: `inputLabel` when given, else `label`.
    QStringList inputLabels() const;

    bool isLive() const { return m_cell.isLive; }
    void setLive(bool live);
    bool isMuted() const { return m_cell.isMuted; }
    void setMuted(bool muted);
    bool isPressed() const { return m_cell.isPressed; }
    bool wheelNeedsFocus() const { return m_input.wheelNeedsFocus(); }
    bool visualFocus() const { return m_input.visualFocus(); }
    void setWheelNeedsFocus(bool v) {
        if (v == m_input.wheelNeedsFocus()) return;
        m_input.setWheelNeedsFocus(v);
        emit wheelNeedsFocusChanged();
    }

    int controlSize() const { return m_size; }
    void setControlSize(int size);

    Qt::LayoutDirection layoutDirection() const { return m_direction; }
    void setLayoutDirection(Qt::LayoutDirection direction);

    // Installs how the fader finds its colours; it asks again on every paint.
    void setColorSource(std::function<fader::FaderColors()> source);
    Appearance* appearance() const { return m_theme.appearance(); }
    // Draws in the palette of `appearance` (replacing any colour source).
    void setAppearance(Appearance* appearance);

    // Steps by whole percents from the current whole percent, clamped to 0…1, and reports the
    // result. Does nothing while disabled.
    void stepByPercent(int percents);
    // The accessibility actions: one percent up or down; false (and nothing done) while disabled.
    bool accessibilityIncrement();
    bool accessibilityDecrement();
    // The value as the accessibility value reads it, for example "50%".
    QString accessibilityValueText() const;
    const fader::AccessHooks& accessHooks() const { return m_access; }

    // Paints since creation; a repaint happens only when something drawn changed.
    quint64 paintCount() const { return m_paints; }

    fader::TrackGeometry track() const;
    void paint(QPainter* painter) override;

signals:
    void valueChanged();
    void controlValueChanged();
    // Every user change reports the fader's new value, a whole percent, even when it is unchanged.
    void valueReported(double value);
    // A user change wrote a new `value`.
    void moved();
    // True when a mouse interaction starts and false when it ends.
    void editingChanged(bool editing);
    void labelChanged();
    void inputLabelChanged();
    void isLiveChanged();
    void isMutedChanged();
    void controlSizeChanged();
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
    FaderSliderCell::Context drawContext() const;
    void setControlValue(double value);
    void setPressed(bool pressed);
    // Rounds the control's value to whole percent and reports it.
    void commitValue();
    void report(double value);

    FaderSliderCell m_cell;
    double m_value = 0;
    double m_controlValue = 0;
    QString m_label;
    QString m_inputLabel;
    ControlSize::Value m_size = ControlSize::Regular;
    Qt::LayoutDirection m_direction;
    std::function<fader::FaderColors()> m_colors;
    fader::FaderTheme m_theme;
    fader::AccessHooks m_access;
    fader::FaderInput m_input;
    quint64 m_paints = 0;
};

}  // namespace tonlark
