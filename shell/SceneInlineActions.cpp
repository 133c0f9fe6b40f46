/*
 * Follows a mixer workspace and derives from it which scene buttons show and what they say. The
 * workspace's signals funnel into one callback, which for the QML object emits changed, so that
 * its bindings reread the getters together. Nothing is cached between signals, and without a
 * workspace the buttons are hidden and the actions do nothing.
 */
#include "shell/SceneInlineActions.h"

#include "library/MixerWorkspace.h"

namespace tonlark {

bool followSceneState(QPointer<MixerWorkspace>& current, QObject* given, QObject& receiver,
                      const std::function<void()>& onChange) {
    auto* typed = qobject_cast<MixerWorkspace*>(given);
    if (typed == current) return false;
    if (current) QObject::disconnect(current, nullptr, &receiver, nullptr);
    current = typed;
    // Letting go of a workspace counts as a change: true is returned with nothing connected, so
    // the caller still refreshes its views.
    if (!current) return true;
    // The loop deduces one pointer type for the whole list, so a signal added here must have the
    // same parameters as the others.
    for (auto signal : {&MixerWorkspace::libraryUpdated, &MixerWorkspace::appliedSceneIDUpdated,
                        &MixerWorkspace::callsSceneIDUpdated, &MixerWorkspace::callSettingsUpdated,
                        &MixerWorkspace::sceneUndoUpdated, &MixerWorkspace::settingsRevisionUpdated,
                        &MixerWorkspace::equalizerRevisionUpdated}) {
        QObject::connect(current, signal, &receiver, onChange);
    }
    return true;
}

SceneInlineActionsState::SceneInlineActionsState(QObject* parent) : QObject(parent) {}

QObject* SceneInlineActionsState::workspaceObject() const { return workspace_; }

void SceneInlineActionsState::setWorkspaceObject(QObject* workspace) {
    if (!followSceneState(workspace_, workspace, *this, [this] { emit changed(); })) return;
    emit workspaceChanged();
    emit changed();
}

bool SceneInlineActionsState::showsEndCall() const { return workspace_ && workspace_->callsSceneID().has_value(); }

// A running Calls mix hides undo and diff even while an undo entry exists; outside it the two can
// show together.
bool SceneInlineActionsState::showsUndo() const {
    return workspace_ && !showsEndCall() && workspace_->undoSceneName().has_value();
}

bool SceneInlineActionsState::showsDiff() const {
    return workspace_ && !showsEndCall() && workspace_->appliedSceneHasDrifted();
}

// Looks at the undo entry alone, so it can hold text while a Calls mix hides the button.
QString SceneInlineActionsState::undoText() const {
    const auto name = workspace_ ? workspace_->undoSceneName() : std::nullopt;
    return name ? tr("Undo applying %1").arg(QString::fromStdString(*name)) : QString();
}

QString SceneInlineActionsState::appliedName() const {
    const auto name = workspace_ ? workspace_->appliedSceneName() : std::nullopt;
    return name ? QString::fromStdString(*name) : tr("scene");
}

QString SceneInlineActionsState::diffHelp() const { return tr("View changes to %1").arg(appliedName()); }

QString SceneInlineActionsState::changesTitle() const { return tr("Changes to %1").arg(appliedName()); }

QStringList SceneInlineActionsState::changes() const {
    QStringList lines;
    if (!workspace_) return lines;
    for (const std::string& line : workspace_->appliedSceneChanges()) lines.append(QString::fromStdString(line));
    return lines;
}

void SceneInlineActionsState::endCall() {
    if (workspace_) workspace_->endCallMix();
}

void SceneInlineActionsState::undo() {
    if (workspace_) workspace_->undoSceneApply();
}

}  // namespace tonlark
