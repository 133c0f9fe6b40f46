#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <string>

namespace tonlark {

class AppModel;

// What the software master's fader line shows and does: the saved master level and mute, its
// percentage, the live look while discovery runs, and the master's status when it has something
// to say. Level and mute changes go to the workspace, which pushes them to the running master.
//
// Not final: the QML engine derives from the types it creates.
class MasterVolumeSliderState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // The level as a whole percentage in the user's locale ("75%").
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    // Discovery runs: the fader has its live look.
    Q_PROPERTY(bool live READ live NOTIFY changed)
    // The master's status line; empty while it runs normally or is off.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString muteLabel READ muteLabel NOTIFY changed)

public:
    // Whether a status of the software master is shown under the fader.
    static bool showsStatus(const std::string& status);

    explicit MasterVolumeSliderState(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    double volume() const;
    bool muted() const;
    QString percentText() const;
    bool live() const;
    QString statusText() const;
    QString muteLabel() const;

    // The fader's new level (the mute stays as it is).
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();

signals:
    void modelChanged();
    void changed();

private:
    QPointer<AppModel> model_;
};

}  // namespace tonlark
