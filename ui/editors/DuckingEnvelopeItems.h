#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/DuckingSettings.h"
#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The texts of the envelope preview, in the current locale.
struct DuckingEnvelopeTexts final {
    // "Attack 0.2 s", "Floor 35%", "Hold 0.6 s · Return 1.0 s".
    static QString attack(const DuckingSettings& s);
    static QString floor(const DuckingSettings& s);
    static QString holdAndReturn(const DuckingSettings& s);
    // The floor label on the chart ("35%"): the same rounded number as the legend's.
    static QString floorLabel(const DuckingSettings& s);
    // The one-sentence summary for assistive technologies.
    static QString summary(const DuckingSettings& s);
    // A duration with exactly one fraction digit ("0.6").
    static QString seconds(double value);
    // A fraction as a whole percentage, rounded once, halves away from zero ("35%").
    static QString percent(double fraction);
};

// The chart of the envelope preview: the speech band, the guide lines and their labels, and the
// envelope with the area under it, for the settings it is given.
// Not final: the QML engine derives from the types it creates.
class DuckingEnvelopeCanvas : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool on READ isOn WRITE setOn NOTIFY settingsChanged)
    Q_PROPERTY(double attenuation READ attenuation WRITE setAttenuation NOTIFY settingsChanged)
    Q_PROPERTY(double attack READ attack WRITE setAttack NOTIFY settingsChanged)
    Q_PROPERTY(double hold READ hold WRITE setHold NOTIFY settingsChanged)
    Q_PROPERTY(double release READ release WRITE setRelease NOTIFY settingsChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString attackText READ attackText NOTIFY settingsChanged)
    Q_PROPERTY(QString floorText READ floorText NOTIFY settingsChanged)
    Q_PROPERTY(QString holdText READ holdText NOTIFY settingsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY settingsChanged)

public:
    explicit DuckingEnvelopeCanvas(QQuickItem* parent = nullptr);

    bool isOn() const { return settings_.enabled; }
    void setOn(bool v);
    double attenuation() const { return settings_.attenuation; }
    void setAttenuation(double v);
    double attack() const { return settings_.attack; }
    void setAttack(double v);
    double hold() const { return settings_.hold; }
    void setHold(double v);
    double release() const { return settings_.release; }
    void setRelease(double v);
    bool active() const { return active_; }
    void setActive(bool v);
    const DuckingSettings& settings() const { return settings_; }

    QString attackText() const { return DuckingEnvelopeTexts::attack(settings_); }
    QString floorText() const { return DuckingEnvelopeTexts::floor(settings_); }
    QString holdText() const { return DuckingEnvelopeTexts::holdAndReturn(settings_); }
    QString summary() const { return DuckingEnvelopeTexts::summary(settings_); }

    void paintContent(QPainter& p, const QRectF& box) const override;

signals:
    void settingsChanged();
    void activeChanged();

private:
    void change(const DuckingSettings& s);
    DuckingSettings settings_;
    bool active_ = false;
};

}  // namespace tonlark

namespace tonlark {

// Number texts for the editors' views.
// Not final: the QML engine derives from the types it creates.
class EditorTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // A level as a whole percentage in the current locale ("80%").
    Q_INVOKABLE QString percent(double fraction) const { return DuckingEnvelopeTexts::percent(fraction); }
};

}  // namespace tonlark
