#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "ui/window/ModelWatch.h"

namespace tonlark {

class AppModel;

// The application inspector over the running model: the identity and live-control state of one
// application, the action that fits it, and its group. Set `model`, `appId` and `appName`.
// The row it acts on is looked up when the action runs. Not final: the QML engine derives from it.
class AppInspectorState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* workspace READ workspaceObject NOTIFY modelChanged)
    Q_PROPERTY(QString appId READ appId WRITE setAppId NOTIFY appChanged)
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appChanged)

    // The icon as an image address; empty: the generic application symbol.
    Q_PROPERTY(QString iconSource READ iconSource NOTIFY stateChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY stateChanged)
    // A value of the kit's StatusBadge.Tone (Live 0, Saved 1, Caution 2, Peak 3, Neutral 4).
    Q_PROPERTY(int badgeTone READ badgeTone NOTIFY stateChanged)
    Q_PROPERTY(bool badgeDot READ badgeDot NOTIFY stateChanged)
    Q_PROPERTY(bool showsControlRow READ showsControlRow NOTIFY stateChanged)
    Q_PROPERTY(bool controlling READ controlling NOTIFY stateChanged)
    Q_PROPERTY(bool canEnableControl READ canEnableControl NOTIFY stateChanged)
    Q_PROPERTY(bool stableIdentity READ stableIdentity NOTIFY stateChanged)
    // The group picker: "No group", then the groups in library order.
    Q_PROPERTY(QStringList groupChoices READ groupChoices NOTIFY stateChanged)
    Q_PROPERTY(int groupIndex READ groupIndex NOTIFY stateChanged)

public:
    enum Tone { Live, Saved, Caution, Peak, Neutral };

    explicit AppInspectorState(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QObject* workspaceObject() const;
    QString appId() const { return appId_; }
    void setAppId(const QString& id);
    QString appName() const { return appName_; }
    void setAppName(const QString& name);

    QString iconSource() const;
    QString badgeText() const;
    int badgeTone() const;
    bool badgeDot() const;
    bool showsControlRow() const;
    bool controlling() const;
    bool canEnableControl() const;
    bool stableIdentity() const;
    QStringList groupChoices() const;
    int groupIndex() const;

    Q_INVOKABLE void enableControl();
    Q_INVOKABLE void releaseControl();
    // 0: no group; n: the n-th group in library order.
    Q_INVOKABLE void chooseGroup(int index);

signals:
    void modelChanged();
    void appChanged();
    void stateChanged();

private:
    QPointer<AppModel> model_;
    QString appId_;
    QString appName_;
    ModelWatch watch_;
};

// The equaliser card of one application: the three bands, the presets and "Reset". Every write
// takes the other bands as stored at that moment, and an unchanged value is not written again.
class EqualizerState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString appId READ appId WRITE setAppId NOTIFY appChanged)
    Q_PROPERTY(double low READ low NOTIFY stateChanged)
    Q_PROPERTY(double mid READ mid NOTIFY stateChanged)
    Q_PROPERTY(double high READ high NOTIFY stateChanged)
    // The settings as {low, mid, high}, for the curve.
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY stateChanged)
    // The index of the preset the settings equal (flat 0, voice 1, warm 2, clarity 3), else -1.
    Q_PROPERTY(int selectedPreset READ selectedPreset NOTIFY stateChanged)
    Q_PROPERTY(bool resetDisabled READ resetDisabled NOTIFY stateChanged)
    Q_PROPERTY(QStringList presetTitles READ presetTitles CONSTANT)

public:
    struct Gains {
        double low, mid, high;
    };
    // The presets in their order: flat, voice, warm, clarity.
    static Gains presetGains(int preset);
    static constexpr int presetCount = 4;

    explicit EqualizerState(QObject* parent = nullptr);

    // A band's gain as the rows show it, "+2.5 dB" (the sign always shown).
    Q_INVOKABLE static QString gainText(double dB);
    // Whether a band's text is drawn dimmed: less than 0.01 dB away from flat.
    Q_INVOKABLE static bool gainIsNeutral(double dB);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString appId() const { return appId_; }
    void setAppId(const QString& id);
    double low() const;
    double mid() const;
    double high() const;
    QVariantMap settings() const;
    int selectedPreset() const;
    bool resetDisabled() const;
    QStringList presetTitles() const;

    Q_INVOKABLE void applyPreset(int preset);
    // Band 0 low, 1 mid, 2 high.
    Q_INVOKABLE void setBand(int band, double dB);
    // The curve's change: a whole new value.
    Q_INVOKABLE void setSettings(double low, double mid, double high);
    Q_INVOKABLE void reset();

signals:
    void modelChanged();
    void appChanged();
    void stateChanged();

private:
    void store(double low, double mid, double high);

    QPointer<AppModel> model_;
    QString appId_;
    QMetaObject::Connection revision_;
};

// The balance and dynamics card of one application: stereo balance, the peak limiter and
// consistent volume. Every write takes the other fields as stored at that moment, and an
// unchanged value is not written again.
class DynamicsState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString appId READ appId WRITE setAppId NOTIFY appChanged)
    Q_PROPERTY(double balance READ balance NOTIFY stateChanged)
    Q_PROPERTY(bool centred READ centred NOTIFY stateChanged)
    Q_PROPERTY(bool limiterEnabled READ limiterEnabled NOTIFY stateChanged)
    Q_PROPERTY(double ceiling READ ceiling NOTIFY stateChanged)
    Q_PROPERTY(QString ceilingText READ ceilingText NOTIFY stateChanged)
    Q_PROPERTY(bool leveling READ leveling NOTIFY stateChanged)

public:
    explicit DynamicsState(QObject* parent = nullptr);

    // "Center", or "35 percent left" / "5 percent right".
    Q_INVOKABLE static QString balanceDescription(double balance);
    // "-6 dBFS".
    Q_INVOKABLE static QString ceilingTextFor(double ceilingDB);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString appId() const { return appId_; }
    void setAppId(const QString& id);
    double balance() const;
    bool centred() const;
    bool limiterEnabled() const;
    double ceiling() const;
    QString ceilingText() const { return ceilingTextFor(ceiling()); }
    bool leveling() const;

    Q_INVOKABLE void setBalance(double balance);
    Q_INVOKABLE void center() { setBalance(0); }
    Q_INVOKABLE void setLimiterEnabled(bool enabled);
    Q_INVOKABLE void setCeiling(double ceilingDB);
    Q_INVOKABLE void setLeveling(bool on);

signals:
    void modelChanged();
    void appChanged();
    void stateChanged();

private:
    QPointer<AppModel> model_;
    QString appId_;
    ModelWatch watch_;
};

}  // namespace tonlark
