#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <functional>

namespace tonlark {

class MixerWorkspace;

// What the buttons beside the scene picker offer for the mix in effect: ending the Calls mix
// while it runs; otherwise undoing the last scene application and listing how the settings moved
// away from the applied scene, each while it applies. Every action reads the workspace when it
// runs.
//
// Not final: the QML engine derives from the types it creates.
class SceneInlineActionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspaceObject NOTIFY workspaceChanged)
    Q_PROPERTY(bool showsEndCall READ showsEndCall NOTIFY changed)
    Q_PROPERTY(bool showsUndo READ showsUndo NOTIFY changed)
    Q_PROPERTY(bool showsDiff READ showsDiff NOTIFY changed)
    // "Undo applying <scene>": the undo button's tooltip and accessible name.
    Q_PROPERTY(QString undoText READ undoText NOTIFY changed)
    // "View changes to <scene>" (or "… scene" without a name): the diff button's tooltip.
    Q_PROPERTY(QString diffHelp READ diffHelp NOTIFY changed)
    // The changes list: its title and one line per change.
    Q_PROPERTY(QString changesTitle READ changesTitle NOTIFY changed)
    Q_PROPERTY(QStringList changes READ changes NOTIFY changed)

public:
    explicit SceneInlineActionsState(QObject* parent = nullptr);

    QObject* workspaceObject() const;
    void setWorkspaceObject(QObject* workspace);

    bool showsEndCall() const;
    bool showsUndo() const;
    bool showsDiff() const;
    QString undoText() const;
    QString diffHelp() const;
    QString changesTitle() const;
    QStringList changes() const;

    Q_INVOKABLE void endCall();
    Q_INVOKABLE void undo();

signals:
    void workspaceChanged();
    void changed();

private:
    QString appliedName() const;

    QPointer<MixerWorkspace> workspace_;
};

// Points `current` at the workspace `given` names (null when it names none), dropping `receiver`'s
// connections to the previous one, and from then on calls `onChange` (while `receiver` lives)
// whenever something a scene control shows may have changed: the library, the applied scene, the
// Calls mix, the undo entry or any setting a scene holds. False, changing nothing, when `given` is
// the workspace already.
bool followSceneState(QPointer<MixerWorkspace>& current, QObject* given, QObject& receiver,
                      const std::function<void()>& onChange);

}  // namespace tonlark
