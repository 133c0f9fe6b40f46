#pragma once

// What an application's row shows and does, over the running model: the row of the panel's
// lists, of the compact mixer's open row, of the mixer window and of the pinned rows. The QML
// views (MixerAppRow, AppVolumeControls, CompactAppRow) bind to `AppRowState` and call its
// actions; every action looks the application's live row up again and reads the current
// setting at the moment of the action, by the application's id.
//
// Signals are split by how often they fire: `meterChanged` follows the row's level at the
// model's tick, `settingChanged` the effective volume and mute, `changed` everything else.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <memory>
#include <string>

#include "core/VolumeSetting.h"
#include "model/SourceRow.h"

namespace tonlark {

class AppModel;

// Facts about the model's rows that every row of a list depends on, kept once per model:
// the row the first-use hint names and whether any row is under control.
class RowWatch final : public QObject {
    Q_OBJECT

public:
    // The watch of that model, made on first use (a child of the model).
    static RowWatch& of(AppModel& model);

    const SourceRow* hintRow() const { return hintRow_; }
    bool anyControlling() const { return anyControlling_; }

signals:
    void hintRowChanged();
    void anyControllingChanged();

private:
    explicit RowWatch(AppModel& model);
    void watchRows();
    void refresh();

    AppModel& model_;
    const SourceRow* hintRow_ = nullptr;
    bool anyControlling_ = false;
};

// The state of one application's row. Set `model`, `appID` and `appName`; `resolvedSource` is
// the live row when the host has it (else the row looks it up by id); `recentDate` is null, a
// date, or seconds since 1970.
// Not final: the QML engine derives from the types it creates.
class AppRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY inputsChanged)
    Q_PROPERTY(QString appID READ appID WRITE setAppID NOTIFY inputsChanged)
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY inputsChanged)
    Q_PROPERTY(QObject* resolvedSource READ resolvedSource WRITE setResolvedSource NOTIFY inputsChanged)
    Q_PROPERTY(QVariant recentDate READ recentDate WRITE setRecentDate NOTIFY inputsChanged)

    // The live row in use (resolved or looked up), or null.
    Q_PROPERTY(QObject* source READ sourceObject NOTIFY changed)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY changed)
    Q_PROPERTY(bool controlling READ controlling NOTIFY changed)
    // The compact row's test: the source's canControl; without one, not a "pid:" id.
    Q_PROPERTY(bool canControl READ canControl NOTIFY changed)
    Q_PROPERTY(bool monitorOnly READ monitorOnly NOTIFY changed)
    Q_PROPERTY(bool isProcess READ isProcess NOTIFY changed)
    Q_PROPERTY(bool dimmed READ dimmed NOTIFY changed)
    Q_PROPERTY(double rowOpacity READ rowOpacity NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    // The state badge: empty text for none; tone in StatusBadge.Tone's order.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(int badgeTone READ badgeTone NOTIFY changed)
    Q_PROPERTY(bool soloed READ soloed NOTIFY changed)
    Q_PROPERTY(bool peaking READ peaking NOTIFY changed)
    // What stands between the meter and the menu (a value of ControlSlot).
    Q_PROPERTY(int controlSlot READ controlSlot NOTIFY changed)
    Q_PROPERTY(bool primaryControl READ primaryControl NOTIFY changed)
    Q_PROPERTY(bool controlEnabled READ controlEnabled NOTIFY changed)
    Q_PROPERTY(bool showsMeter READ showsMeter NOTIFY changed)
    // The name's tooltip: the source's detail, or the name without a source.
    Q_PROPERTY(QString nameHelp READ nameHelp NOTIFY changed)
    // The compact row's "Monitor only" tooltip.
    Q_PROPERTY(QString monitorOnlyHelp READ monitorOnlyHelp NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
    // "· 3 minutes ago" while a recent date is set, else empty.
    Q_PROPERTY(QString recentText READ recentText NOTIFY recentTextChanged)
    // The icon: a kit symbol name, or an image address when `iconSymbol` is empty.
    Q_PROPERTY(QString iconSymbol READ iconSymbol NOTIFY changed)
    Q_PROPERTY(QString iconImage READ iconImage NOTIFY changed)

    // The actions menu.
    Q_PROPERTY(bool showsEnableItem READ showsEnableItem NOTIFY changed)
    Q_PROPERTY(bool enableItemEnabled READ enableItemEnabled NOTIFY changed)
    Q_PROPERTY(QString soloItemText READ soloItemText NOTIFY changed)
    Q_PROPERTY(bool showsPinItem READ showsPinItem NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool hasTimedMute READ hasTimedMute NOTIFY changed)

    // The volume controls: the effective setting and their texts.
    Q_PROPERTY(double volume READ volume NOTIFY settingChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY settingChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY settingChanged)
    Q_PROPERTY(QString faderLabel READ faderLabel NOTIFY changed)
    Q_PROPERTY(QString faderInputLabel READ faderInputLabel NOTIFY changed)
    // Follows the name, control and mute alike.
    Q_PROPERTY(QString muteLabel READ muteLabel NOTIFY muteLabelChanged)
    Q_PROPERTY(QString muteHelp READ muteHelp NOTIFY changed)

    // The level meter, 0…1 on a 60 dB scale.
    Q_PROPERTY(double meterFraction READ meterFraction NOTIFY meterChanged)
    Q_PROPERTY(bool highPeak READ peaking NOTIFY changed)

public:
    enum ControlSlot { NoSlot, ControlButton, InfoButton };
    Q_ENUM(ControlSlot)
    // StatusBadge.Tone's order.
    enum Tone { LiveTone, SavedTone, CautionTone, PeakTone, NeutralTone };
    Q_ENUM(Tone)

    explicit AppRowState(QObject* parent = nullptr);
    ~AppRowState() override;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString appID() const { return appID_; }
    void setAppID(const QString& id);
    QString appName() const { return appName_; }
    void setAppName(const QString& name);
    QObject* resolvedSource() const;
    void setResolvedSource(QObject* row);
    QVariant recentDate() const { return recentDate_; }
    void setRecentDate(const QVariant& date);

    SourceRow* source() const { return source_; }
    QObject* sourceObject() const;
    bool hasSource() const { return source_ != nullptr; }
    bool controlling() const;
    bool canControl() const;
    bool monitorOnly() const;
    bool isProcess() const;
    bool dimmed() const;
    double rowOpacity() const;
    QString helpText() const;
    QString badgeText() const;
    int badgeTone() const;
    bool soloed() const;
    bool peaking() const;
    int controlSlot() const;
    bool primaryControl() const;
    bool controlEnabled() const;
    bool showsMeter() const;
    QString nameHelp() const;
    QString monitorOnlyHelp() const;
    QString accessibleValue() const;
    QString recentText() const;
    QString iconSymbol() const;
    QString iconImage() const;
    bool showsEnableItem() const;
    bool enableItemEnabled() const;
    QString soloItemText() const;
    bool showsPinItem() const { return !isProcess(); }
    bool pinned() const;
    bool hasTimedMute() const;
    double volume() const { return setting().volume; }
    bool muted() const { return setting().muted; }
    QString percentText() const;
    QString faderLabel() const;
    QString faderInputLabel() const;
    QString muteLabel() const;
    QString muteHelp() const;
    double meterFraction() const { return meterFraction_; }

    // The meter's position for a peak: 0 for none, not a number or silence, 60 dB to full scale.
    static double meterFractionFor(float peak);
    // "5 seconds", "3 minutes", "2 hours": how long ago, as the rows and the latest sound say it.
    static QString relativeText(double seconds);

    // The row's actions.
    Q_INVOKABLE void openDetails();
    Q_INVOKABLE void enableControl();
    Q_INVOKABLE void toggleSolo();
    Q_INVOKABLE void releaseControl();
    Q_INVOKABLE void togglePin();
    // The volume controls.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setInteracting(bool interacting);
    // The timed mutes: a duration in seconds, or a negative one to end the timed mute.
    Q_INVOKABLE void setTimedMute(double seconds);

signals:
    void inputsChanged();
    void changed();
    void settingChanged();
    void meterChanged();
    void recentTextChanged();
    void muteLabelChanged();

private:
    std::string id() const { return appID_.toStdString(); }
    VolumeSetting setting() const;
    // The live row of the application now: the host's when it is still one of the model's
    // rows, else the model's row with this id.
    std::shared_ptr<SourceRow> currentRow() const;
    void rewire();
    void resolveSource();
    void updateMeter();
    void dropSource();
    void watchRecent();
    void updateMuteLabel();

    QPointer<AppModel> model_;
    QString appID_;
    QString appName_;
    QPointer<SourceRow> resolved_;
    QVariant recentDate_;
    QPointer<SourceRow> source_;
    double meterFraction_ = 0;
    QString shownMuteLabel_;
    QMetaObject::Connection nowConnection_;
};

}  // namespace tonlark
