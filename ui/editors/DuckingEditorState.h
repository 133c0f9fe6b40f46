#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/DuckingSettings.h"
#include "model/AppModel.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {

// What the ducking editor shows and what its controls do, over the running model. Every edit
// copies the workspace's current ducking settings, changes one field and hands the copy back; the
// editor keeps no settings of its own. It owns the sample preview's player, which it stops when
// it goes.
// Not final: the QML engine derives from the types it creates.
class DuckingEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool enabled READ isOn NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // The status badge: a value of StatusBadge.Tone (Live 0, Saved 1, Caution 2, Peak 3, Neutral 4),
    // its symbol ("" for none) and whether it shows its dot.
    Q_PROPERTY(int badgeTone READ badgeTone NOTIFY changed)
    Q_PROPERTY(QString badgeIcon READ badgeIcon NOTIFY changed)
    Q_PROPERTY(bool badgeDot READ badgeDot NOTIFY changed)
    Q_PROPERTY(bool duckingActive READ duckingActive NOTIFY changed)
    // The voice-app picker's rows, each {title, value, stale}, and the chosen row's index.
    Q_PROPERTY(QVariantList voiceRows READ voiceRows NOTIFY changed)
    Q_PROPERTY(int voiceIndex READ voiceIndex NOTIFY changed)
    Q_PROPERTY(bool noApps READ noApps NOTIFY changed)
    // The group chips, each {id, name, selected}, in library order.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    // The five parameters: each {field, title, value, from, to, text}, in the card's order.
    Q_PROPERTY(QVariantList parameters READ parameters NOTIFY changed)
    Q_PROPERTY(double attenuation READ attenuation NOTIFY changed)
    Q_PROPERTY(double attack READ attack NOTIFY changed)
    Q_PROPERTY(double hold READ hold NOTIFY changed)
    Q_PROPERTY(double release READ release NOTIFY changed)
    Q_PROPERTY(tonlark::SampleMixPlayer* preview READ preview CONSTANT)
    Q_PROPERTY(bool previewAvailable READ previewAvailable CONSTANT)

public:
    explicit DuckingEditorState(QObject* parent = nullptr);
    ~DuckingEditorState() override;

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    const DuckingSettings& settings() const;
    bool isOn() const { return settings().enabled; }
    QString statusText() const;
    int badgeTone() const;
    QString badgeIcon() const;
    bool badgeDot() const;
    bool duckingActive() const;
    QVariantList voiceRows() const;
    int voiceIndex() const;
    bool noApps() const;
    QVariantList groups() const;
    QVariantList parameters() const;
    double attenuation() const { return settings().attenuation; }
    double attack() const { return settings().attack; }
    double hold() const { return settings().hold; }
    double release() const { return settings().release; }
    SampleMixPlayer* preview() const { return preview_; }
    bool previewAvailable() const;

    Q_INVOKABLE void setEnabled(bool on);
    // The picker's row `index` of voiceRows.
    Q_INVOKABLE void chooseVoiceRow(int index);
    Q_INVOKABLE void setVoiceApp(const QString& id);  // "" for none
    Q_INVOKABLE void toggleTargetGroup(const QString& id);
    // `field` is "attenuation", "thresholdDB", "attack", "hold" or "release".
    Q_INVOKABLE void setParameter(const QString& field, double value);
    Q_INVOKABLE void togglePreview();
    Q_INVOKABLE void stopPreview();

    // The value texts of the parameter rows.
    static QString thresholdText(double dB);

signals:
    void modelChanged();
    void changed();

private:
    void write(const DuckingSettings& s);
    QPointer<AppModel> model_;
    QList<QMetaObject::Connection> connections_;
    SampleMixPlayer* preview_;
};

}  // namespace tonlark
