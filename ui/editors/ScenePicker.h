#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <optional>

#include "core/Uuid.h"

namespace tonlark {

class MixerWorkspace;
struct AudioScene;

// What the scene picker shows and does over the workspace: the mix in effect as its label, the
// saved scenes to apply, starting or ending the Calls mix, saving the mix as a new scene and
// updating the applied one. Every action reads the workspace when it runs; scenes are named by id.
//
// Not final: the QML engine derives from the types it creates.
class ScenePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspaceObject NOTIFY workspaceChanged)
    // The Calls scene's name, else the applied scene's, else "Current mix".
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY changed)
    // The label: the current title, with " · Modified" while the applied scene has drifted.
    Q_PROPERTY(QString labelText READ labelText NOTIFY changed)
    Q_PROPERTY(QString labelSymbol READ labelSymbol NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
    // The saved scenes in library order: {id (text), name, applied}.
    Q_PROPERTY(QVariantList scenes READ scenes NOTIFY changed)
    // The Calls entry of the menu (a value of CallsEntry) and, while a Calls mix runs, its line.
    Q_PROPERTY(int callsEntry READ callsEntry NOTIFY changed)
    Q_PROPERTY(QString callsLine READ callsLine NOTIFY changed)
    // "Update current scene…": listed while a scene is applied, enabled while it has drifted.
    Q_PROPERTY(bool showsUpdate READ showsUpdate NOTIFY changed)
    Q_PROPERTY(bool updateEnabled READ updateEnabled NOTIFY changed)
    // The applied scene's id as text; empty without one.
    Q_PROPERTY(QString appliedID READ appliedID NOTIFY changed)

public:
    enum CallsEntry { NoCallsEntry, EndCallEntry, StartCallEntry };
    Q_ENUM(CallsEntry)

    explicit ScenePickerState(QObject* parent = nullptr);

    QObject* workspaceObject() const;
    void setWorkspaceObject(QObject* workspace);

    QString currentTitle() const;
    QString labelText() const;
    QString labelSymbol() const;
    QString accessibleValue() const;
    QVariantList scenes() const;
    int callsEntry() const;
    QString callsLine() const;
    bool showsUpdate() const;
    bool updateEnabled() const;
    QString appliedID() const;

    // Whether a typed name may be saved: not empty once trimmed of white space and newlines.
    Q_INVOKABLE static bool canSave(const QString& name);

    Q_INVOKABLE void applyScene(const QString& id);
    // Starts the Calls mix of the first Calls scene that holds applications, as the library is now.
    Q_INVOKABLE void startCallMix();
    Q_INVOKABLE void endCallMix();
    // Saves the mix under `name` as typed (the workspace trims it).
    Q_INVOKABLE void saveScene(const QString& name);
    // Captures the current mix into the scene with that id, when it is still saved.
    Q_INVOKABLE void updateScene(const QString& id);

signals:
    void workspaceChanged();
    void changed();

private:
    const AudioScene* callsScene() const;
    const AudioScene* startableCallsScene() const;
    bool drifted() const;

    QPointer<MixerWorkspace> workspace_;
};

}  // namespace tonlark
