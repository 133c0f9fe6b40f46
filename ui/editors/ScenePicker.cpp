/*
 * Derives the scene picker's label, menu entries and enabled states from the workspace, and
 * forwards the chosen action to it. Nothing is cached: each getter reads the workspace anew, and
 * the changed signal tells the views to read again. A call mix takes precedence over the applied
 * scene in the title, symbol and accessible value. Without a workspace the getters fall back to
 * neutral values and the actions do nothing.
 */
#include "ui/editors/ScenePicker.h"

#include <QVariantMap>

#include "library/MixerWorkspace.h"
#include "shell/SceneInlineActions.h"

namespace tonlark {

namespace {

std::optional<Uuid> parseID(const QString& text) { return Uuid::parse(text.toStdString()); }

}  // namespace

ScenePickerState::ScenePickerState(QObject* parent) : QObject(parent) {}

QObject* ScenePickerState::workspaceObject() const { return workspace_; }

void ScenePickerState::setWorkspaceObject(QObject* workspace) {
    // A false result ends the setter without a signal; otherwise the callback passes later scene
    // state changes on as changed.
    if (!followSceneState(workspace_, workspace, *this, [this] { emit changed(); })) return;
    emit workspaceChanged();
    emit changed();
}

// Null also when a call mix is on but its scene is no longer in the library. The pointer leads
// into the library, so use it at once and do not keep it.
const AudioScene* ScenePickerState::callsScene() const {
    if (!workspace_ || !workspace_->callsSceneID()) return nullptr;
    return workspace_->library().findScene(*workspace_->callsSceneID());
}

// Takes the first match in library order; a Calls scene without apps is passed over.
const AudioScene* ScenePickerState::startableCallsScene() const {
    if (!workspace_) return nullptr;
    for (const AudioScene& scene : workspace_->library().scenes) {
        if (scene.preset == ScenePreset::calls && !scene.apps.empty()) return &scene;
    }
    return nullptr;
}

bool ScenePickerState::drifted() const { return workspace_ && workspace_->appliedSceneHasDrifted(); }

QString ScenePickerState::currentTitle() const {
    // If the call mix's scene cannot be found, the title falls through to the applied scene's
    // name, then to the generic text.
    if (const AudioScene* calls = callsScene()) return QString::fromStdString(calls->name);
    if (workspace_) {
        if (const auto name = workspace_->appliedSceneName()) return QString::fromStdString(*name);
    }
    return tr("Current mix");
}

QString ScenePickerState::labelText() const {
    // Tests the id, not the found scene, so the "Modified" suffix stays off during any call mix. A
    // drifted scene "Focus" reads "Focus · Modified", but just the call scene's name while a call
    // mix is on.
    const bool callsOn = workspace_ && workspace_->callsSceneID();
    return drifted() && !callsOn ? tr("%1 · Modified").arg(currentTitle()) : currentTitle();
}

QString ScenePickerState::labelSymbol() const {
    return workspace_ && workspace_->callsSceneID() ? QStringLiteral("phone.fill") : QStringLiteral("square.stack.fill");
}

QString ScenePickerState::accessibleValue() const {
    if (const AudioScene* calls = callsScene()) {
        return QString::fromStdString(calls->name) + QStringLiteral(" · Call mix active");
    }
    if (workspace_) {
        if (const auto name = workspace_->appliedSceneName()) {
            const QString text = QString::fromStdString(*name);
            return drifted() ? text + QStringLiteral(" · Modified") : text;
        }
    }
    return tr("Current mix");
}

QVariantList ScenePickerState::scenes() const {
    QVariantList list;
    if (!workspace_) return list;
    const auto& applied = workspace_->appliedSceneID();
    for (const AudioScene& scene : workspace_->library().scenes) {
        list.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(scene.id.text())},
                                {QStringLiteral("name"), QString::fromStdString(scene.name)},
                                {QStringLiteral("applied"), applied && *applied == scene.id}});
    }
    return list;
}

int ScenePickerState::callsEntry() const {
    if (!workspace_) return NoCallsEntry;
    // Checked first and by id alone, so a running call mix can be ended even when its scene is
    // gone or no longer startable.
    if (workspace_->callsSceneID()) return EndCallEntry;
    return startableCallsScene() ? StartCallEntry : NoCallsEntry;
}

QString ScenePickerState::callsLine() const {
    const AudioScene* calls = callsScene();
    return calls ? tr("%1 session is active").arg(QString::fromStdString(calls->name)) : QString();
}

bool ScenePickerState::showsUpdate() const { return workspace_ && workspace_->appliedSceneID().has_value(); }

// The update entry shows for any applied scene but is enabled only once the mix has drifted from
// it.
bool ScenePickerState::updateEnabled() const { return showsUpdate() && drifted(); }

QString ScenePickerState::appliedID() const {
    if (!workspace_ || !workspace_->appliedSceneID()) return {};
    return QString::fromStdString(workspace_->appliedSceneID()->text());
}

bool ScenePickerState::canSave(const QString& name) { return !name.trimmed().isEmpty(); }

void ScenePickerState::applyScene(const QString& id) {
    if (const auto scene = parseID(id); scene && workspace_) workspace_->applyUserScene(*scene);
}

void ScenePickerState::startCallMix() {
    if (const AudioScene* calls = startableCallsScene()) {
        // Copies the id first, because the scene pointer leads into the library and starting the
        // mix may change that. A non-null scene also implies that workspace_ is set.
        const Uuid id = calls->id;
        workspace_->startCallMix(id);
    }
}

void ScenePickerState::endCallMix() {
    if (workspace_) workspace_->endCallMix();
}

void ScenePickerState::saveScene(const QString& name) {
    if (workspace_) workspace_->saveScene(name.toStdString());
}

void ScenePickerState::updateScene(const QString& id) {
    if (const auto scene = parseID(id); scene && workspace_) workspace_->recaptureScene(*scene);
}

}  // namespace tonlark
