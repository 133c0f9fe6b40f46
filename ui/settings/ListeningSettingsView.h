#pragma once

// What the output and listening settings show and do, worked out from the models each time a
// view asks: the cards of the output settings sheet and of the automation page
// (ListeningCards), one remembered application's listening controls and route picker
// (AppListening), and where every playing application's sound goes (OutputRouting). Each
// reads the model when asked and changes it only through the models' operations; none keeps
// a copy of a setting. Main thread only.
//
// Not final: the QML engine derives from the types it creates.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <vector>

namespace tonlark {

class AppModel;
class SourceRow;

// The software master, per-device mix and restoration cards.
class ListeningCards : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)

    // Restoration.
    Q_PROPERTY(bool autoRestore READ autoRestore NOTIFY changed)
    // An absent value counts as off.
    Q_PROPERTY(bool autoControlNewApps READ autoControlNewApps NOTIFY changed)

    // Software master and the media keys.
    Q_PROPERTY(bool masterEnabled READ masterEnabled NOTIFY changed)
    Q_PROPERTY(bool volumeKeys READ volumeKeys NOTIFY changed)
    // The keys are wanted but their event tap could not be installed.
    Q_PROPERTY(bool showsVolumeKeysHint READ showsVolumeKeysHint NOTIFY changed)

    // Per-device mixes.
    Q_PROPERTY(bool deviceProfiles READ deviceProfiles NOTIFY changed)
    Q_PROPERTY(bool hasActiveDevice READ hasActiveDevice NOTIFY changed)
    Q_PROPERTY(QString activeDeviceUID READ activeDeviceUID NOTIFY changed)
    // The stored name of the active device, else "Current output".
    Q_PROPERTY(QString activeDeviceName READ activeDeviceName NOTIFY changed)
    Q_PROPERTY(QString activeDeviceSymbol READ activeDeviceSymbol NOTIFY changed)
    // The choices of the scene picker, as the picker takes them: {text, id, value (the id),
    // selected} with "None" (id "") first, then every saved scene in library order.
    Q_PROPERTY(QVariantList sceneChoices READ sceneChoices NOTIFY changed)
    // The scene assigned to the active device ("" for none) and its label.
    Q_PROPERTY(QString deviceSceneID READ deviceSceneID NOTIFY changed)
    Q_PROPERTY(QString deviceSceneText READ deviceSceneText NOTIFY changed)

public:
    explicit ListeningCards(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    bool autoRestore() const;
    bool autoControlNewApps() const;
    bool masterEnabled() const;
    bool volumeKeys() const;
    bool showsVolumeKeysHint() const;
    bool deviceProfiles() const;
    bool hasActiveDevice() const;
    QString activeDeviceUID() const;
    QString activeDeviceName() const;
    QString activeDeviceSymbol() const;
    QVariantList sceneChoices() const;
    QString deviceSceneID() const;
    QString deviceSceneText() const;

    Q_INVOKABLE void setAutoRestore(bool on);
    Q_INVOKABLE void setAutoControlNewApps(bool on);
    // The mixer window on its live mixer section.
    Q_INVOKABLE void chooseAppsInMixer();
    Q_INVOKABLE void setMasterEnabled(bool on);
    // Stores the setting, then installs or removes the key tap, asking for the permission when
    // switched on.
    Q_INVOKABLE void setVolumeKeys(bool on);
    Q_INVOKABLE void retryVolumeKeys();
    // Switching on also stores the active device's current mix at once.
    Q_INVOKABLE void setDeviceProfiles(bool on);
    Q_INVOKABLE void saveDeviceProfile();
    // Assigns the scene `sceneID` ("" for none) to the device `deviceUID`, the device shown when
    // the picker was drawn. An id that names no saved scene changes nothing.
    Q_INVOKABLE void chooseDeviceScene(const QString& deviceUID, const QString& sceneID);

signals:
    void modelChanged();
    void changed();

private:
    QPointer<AppModel> model_;
};

// One application's listening preferences and its output route.
class AppListening : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY inputsChanged)
    Q_PROPERTY(QString appID READ appID WRITE setAppID NOTIFY inputsChanged)

    // The route picker's entries in order: {text, uid, value (the uid), selected, disconnected};
    // uid "" is "Follow system output".
    Q_PROPERTY(QVariantList routeEntries READ routeEntries NOTIFY changed)
    // The selected entry's text.
    Q_PROPERTY(QString routeText READ routeText NOTIFY changed)
    Q_PROPERTY(bool hasTimedMute READ hasTimedMute NOTIFY changed)
    // "Muted until <time> · End mute" while a timed mute runs.
    Q_PROPERTY(QString timedMuteText READ timedMuteText NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool restores READ restores NOTIFY changed)
    Q_PROPERTY(bool autoRestore READ autoRestore NOTIFY changed)

public:
    explicit AppListening(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString appID() const { return appID_; }
    void setAppID(const QString& id);

    QVariantList routeEntries() const;
    QString routeText() const;
    bool hasTimedMute() const;
    QString timedMuteText() const;
    bool pinned() const;
    bool restores() const;
    bool autoRestore() const;

    // Routes the application through the device of `uid`, or the system's output for "".
    Q_INVOKABLE void chooseRoute(const QString& uid);
    Q_INVOKABLE void endTimedMute();
    Q_INVOKABLE void setPinned(bool pinned);
    Q_INVOKABLE void setRestores(bool restores);
    // The mixer window on its automation section.
    Q_INVOKABLE void openAutomation();

signals:
    void inputsChanged();
    void changed();

private:
    std::string id() const { return appID_.toStdString(); }

    QPointer<AppModel> model_;
    QString appID_;
};

// The playing applications grouped under the output each one plays to.
class OutputRouting : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    // No application plays now.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // One card per output device with applications, in the outputs' order, then the
    // "Output unconfirmed" card when some application plays nowhere known:
    // {key, title, symbol, unconfirmed, rows: [{id, name, monitorOnly, showsRouteNote}]}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    explicit OutputRouting(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    bool empty() const;
    QVariantList cards() const;

signals:
    void modelChanged();
    void changed();

private:
    // Follows the controlling state of the playing rows, which the lists do not announce.
    void watchRows();

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> rowConnections_;
};

}  // namespace tonlark
