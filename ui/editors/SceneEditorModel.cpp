/*
 * Builds one card map per library scene for QML and hands the user's scene actions back to the
 * workspace by id. The workspace signals connected in setModelObject all lead to refresh, which
 * rebuilds the maps, diffs them into the row model and then announces the change. The actions
 * never edit the cards themselves: a result shows once the workspace signals it. Without a model
 * there are no cards and the actions do nothing.
 */
#include "ui/editors/SceneEditorModel.h"

#include <QVariantMap>
#include <algorithm>

#include "core/Uuid.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "ui/editors/SceneMixFingerprint.h"

namespace tonlark {

namespace {

std::optional<Uuid> idOf(const QString& text) { return Uuid::parse(text.toStdString()); }

// A chord as the keycap view takes it: {keyCode, modifiers}, or null.
QVariant shortcutValue(const std::optional<ShortcutChord>& chord) {
    // A variant holding nullptr arrives in QML as null; a default-constructed one would arrive as
    // undefined.
    if (!chord) return QVariant::fromValue(nullptr);
    return QVariantMap{{QStringLiteral("keyCode"), qint64(chord->keyCode)},
                       {QStringLiteral("modifiers"), qint64(chord->modifiers)}};
}

// Reverses the raw value that presets() puts under "preset". A text that matches no preset gives
// nullopt, which addPreset ignores.
std::optional<ScenePreset> presetNamed(const QString& name) {
    for (ScenePreset p : allScenePresets) {
        if (QLatin1String(rawValue(p).data(), qsizetype(rawValue(p).size())) == name) return p;
    }
    return std::nullopt;
}

}  // namespace

// The whole card map is one role, so a change to any of its fields is announced as a change of
// SceneRole. Another role or a row past the end gives an invalid variant.
QVariant SceneCardList::data(const QModelIndex& index, int role) const {
    if (role != SceneRole || !index.isValid() || index.row() >= int(cards_.size())) return {};
    return cards_.at(index.row());
}

// Works in two passes, matching rows by id, which must be distinct within a list. Example: from A,
// B, C to C, A, D, the first pass removes B; then C moves from 1 to 0, A already stands at 1, and
// D is inserted at 2.
void SceneCardList::assign(const QVariantList& cards) {
    const auto idAt = [](const QVariantList& list, qsizetype i) {
        return list.at(i).toMap().value(QStringLiteral("id")).toString();
    };
    QStringList wanted;
    for (qsizetype i = 0; i < cards.size(); ++i) wanted << idAt(cards, i);
    // Cards whose scene is gone.
    for (qsizetype i = cards_.size() - 1; i >= 0; --i) {
        // The loop runs from the end so that a removal does not shift the rows still to be
        // visited.
        if (!wanted.contains(idAt(cards_, i))) {
            beginRemoveRows({}, int(i), int(i));
            cards_.removeAt(i);
            endRemoveRows();
        }
    }
    // Then each place in order: the card that belongs there moves in, or a new one is made.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        qsizetype at = -1;
        // Places before i are settled, so the search starts at i and a match can only lie at i or
        // below it.
        for (qsizetype j = i; j < cards_.size(); ++j) {
            if (idAt(cards_, j) == wanted.at(i)) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, int(i), int(i));
            cards_.insert(i, cards.at(i));
            endInsertRows();
            continue;
        }
        // The row moves up (at > i), so beginMoveRows and QList::move take the same destination. A
        // downward move would need a destination one higher in beginMoveRows.
        if (at != i) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            cards_.move(at, i);
            endMoveRows();
        }
        // An equal card emits nothing, so its delegate is left alone when another scene changes.
        if (cards_.at(i) != cards.at(i)) {
            cards_[i] = cards.at(i);
            emit dataChanged(index(int(i)), index(int(i)), {SceneRole});
        }
    }
}

QString SceneEditorModel::presetSymbol(const std::optional<ScenePreset>& preset) {
    if (!preset) return QStringLiteral("square.stack.fill");
    // Without a default case the compiler can warn about a preset that has no symbol; the return
    // after the switch still gives such a value the plain stack.
    switch (*preset) {
        case ScenePreset::gaming: return QStringLiteral("gamecontroller.fill");
        case ScenePreset::streaming: return QStringLiteral("dot.radiowaves.left.and.right");
        case ScenePreset::calls: return QStringLiteral("phone.fill");
        case ScenePreset::recording: return QStringLiteral("mic.fill");
        case ScenePreset::focus: return QStringLiteral("headphones");
        case ScenePreset::balanced: return QStringLiteral("slider.horizontal.3");
    }
    return QStringLiteral("square.stack.fill");
}

// The order of the tests is the priority: a running call mix hides both other badges, and
// "modified" counts only for the active scene. Active, modified and in a call gives
// CallActiveBadge.
SceneEditorModel::Badge SceneEditorModel::badgeFor(bool isActive, bool isModified, bool isCallMixActive) {
    if (isCallMixActive) return CallActiveBadge;
    if (isActive && isModified) return ModifiedBadge;
    if (isActive) return CurrentBadge;
    return NoBadge;
}

SceneEditorModel::SceneEditorModel(QObject* parent) : QObject(parent) {}

QObject* SceneEditorModel::modelObject() const { return model_; }

void SceneEditorModel::setModelObject(QObject* model) {
    // An object of another type casts to null and so clears the model, just as null does.
    auto* typed = qobject_cast<AppModel*>(model);
    // Setting the same model again must stop here, or each signal would be connected twice and run
    // refresh twice.
    if (typed == model_) return;
    // model_ is a QPointer, so a destroyed model reads as null and its mixer is not touched here.
    if (model_) disconnect(&model_->mixer(), nullptr, this, nullptr);
    model_ = typed;
    if (model_) {
        MixerWorkspace* mixer = &model_->mixer();
        // The cards show the library, the applied and Calls scenes, and the drift, which every
        // settings change can move.
        for (auto signal : {&MixerWorkspace::libraryUpdated, &MixerWorkspace::appliedSceneIDUpdated,
                            &MixerWorkspace::callsSceneIDUpdated, &MixerWorkspace::callSettingsUpdated,
                            &MixerWorkspace::settingsRevisionUpdated, &MixerWorkspace::equalizerRevisionUpdated}) {
            // The braced list deduces a single pointer-to-member type, so a signal with different
            // parameters needs a connect of its own.
            connect(mixer, signal, this, &SceneEditorModel::refresh);
        }
    }
    emit modelChanged();
    refresh();
}

void SceneEditorModel::refresh() {
    // The rows must be updated before scenesChanged goes out, because sceneCount reads cards_ and
    // is notified by that signal.
    cards_.assign(scenes());
    emit scenesChanged();
}

MixerWorkspace* SceneEditorModel::workspace() const { return model_ ? &model_->mixer() : nullptr; }

QVariantList SceneEditorModel::scenes() const {
    QVariantList list;
    const MixerWorkspace* mixer = workspace();
    if (!mixer) return list;
    const MixerLibrary& library = mixer->library();
    // The drift is asked only for the active card.
    std::optional<bool> drifted;
    for (const AudioScene& scene : library.scenes) {
        // An empty applied id equals no scene, so every card is then inactive.
        const bool active = mixer->appliedSceneID() == scene.id;
        if (active && !drifted) drifted = mixer->appliedSceneHasDrifted();
        // Dereferencing is sound because an active card has just filled drifted; for the others
        // the && stops before it.
        const bool modified = active && *drifted;
        const bool callActive = mixer->callsSceneID() == scene.id;
        // The apps and groups counts are what the scene stores, so they can exceed the
        // fingerprint's entries, which leave out items missing from the library. A Calls scene
        // without apps gets no call mix button.
        list << QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(scene.id.text())},
            {QStringLiteral("name"), QString::fromStdString(scene.name)},
            {QStringLiteral("symbol"), presetSymbol(scene.preset)},
            {QStringLiteral("apps"), int(scene.apps.size())},
            {QStringLiteral("groups"), int(scene.groups.size())},
            {QStringLiteral("badge"), int(badgeFor(active, modified, callActive))},
            {QStringLiteral("isActive"), active},
            {QStringLiteral("isModified"), modified},
            {QStringLiteral("isCallMixActive"), callActive},
            {QStringLiteral("showsCallMixButton"), scene.preset == ScenePreset::calls && !scene.apps.empty()},
            {QStringLiteral("shortcut"), shortcutValue(scene.shortcut)},
            {QStringLiteral("fingerprint"),
             SceneMixFingerprint::toValue(SceneMixFingerprint::summary(scene, library))},
        };
    }
    return list;
}

QVariantList SceneEditorModel::presets() const {
    QVariantList list;
    const MixerWorkspace* mixer = workspace();
    for (ScenePreset p : addablePresets) {
        // A preset that already has a scene in the library stays in the menu but is disabled.
        const bool present = mixer && mixer->library().presetScene(p);
        list << QVariantMap{{QStringLiteral("preset"), QString::fromLatin1(rawValue(p).data(), rawValue(p).size())},
                            {QStringLiteral("title"), QString::fromLatin1(title(p).data(), title(p).size())},
                            {QStringLiteral("enabled"), !present}};
    }
    return list;
}

bool SceneEditorModel::canAddAllPresets() const {
    const MixerWorkspace* mixer = workspace();
    if (!mixer) return false;
    // One missing preset is enough: with four of the five present the result is still true.
    return std::any_of(std::begin(addablePresets), std::end(addablePresets),
                       [&](ScenePreset p) { return !mixer->library().presetScene(p); });
}

bool SceneEditorModel::acceptsName(const QString& name) const { return !name.trimmed().isEmpty(); }

QString SceneEditorModel::sceneName(const QString& id) const {
    const MixerWorkspace* mixer = workspace();
    const auto uuid = idOf(id);
    // A malformed id and a deleted scene both end up as a null scene and thus an empty name.
    const AudioScene* scene = mixer && uuid ? mixer->library().findScene(*uuid) : nullptr;
    return scene ? QString::fromStdString(scene->name) : QString();
}

void SceneEditorModel::saveScene(const QString& name) {
    if (MixerWorkspace* mixer = workspace()) mixer->saveScene(name.toStdString());
}

void SceneEditorModel::renameScene(const QString& id, const QString& name) {
    MixerWorkspace* mixer = workspace();
    const auto uuid = idOf(id);
    const AudioScene* current = mixer && uuid ? mixer->library().findScene(*uuid) : nullptr;
    if (!current) return;
    // Edits a copy of the scene as the library holds it now, so levels recaptured while the name
    // prompt was open are kept, and the library changes only through updateScene.
    AudioScene renamed = *current;
    renamed.name = name.toStdString();
    mixer->updateScene(renamed);
}

void SceneEditorModel::recaptureScene(const QString& id) {
    MixerWorkspace* mixer = workspace();
    if (const auto uuid = idOf(id); mixer && uuid) mixer->recaptureScene(*uuid);
}

void SceneEditorModel::deleteScene(const QString& id) {
    MixerWorkspace* mixer = workspace();
    if (const auto uuid = idOf(id); mixer && uuid) mixer->deleteScene(*uuid);
}

void SceneEditorModel::addPreset(const QString& preset) {
    MixerWorkspace* mixer = workspace();
    // The lookup covers allScenePresets, not just addablePresets; the menu is what narrows the
    // choice.
    const auto p = presetNamed(preset);
    if (!mixer || !p) return;
    mixer->addPresetScene(*p);
}

void SceneEditorModel::addAllPresets() {
    MixerWorkspace* mixer = workspace();
    if (!mixer) return;
    // Presets that are already present are passed as well, leaving it to addPresetScene to deal
    // with them.
    for (ScenePreset p : addablePresets) mixer->addPresetScene(p);
}

void SceneEditorModel::applyScene(const QString& id) {
    MixerWorkspace* mixer = workspace();
    if (const auto uuid = idOf(id); mixer && uuid) mixer->applyUserScene(*uuid);
}

void SceneEditorModel::toggleCallMix(const QString& id) {
    MixerWorkspace* mixer = workspace();
    const auto uuid = idOf(id);
    if (!mixer || !uuid) return;
    // The choice depends on the workspace's state now, not on what the card showed. While scene A
    // has the call mix, toggling A ends it, but toggling B starts B without a call to endCallMix
    // from here.
    if (mixer->callsSceneID() == *uuid) {
        mixer->endCallMix();
    } else {
        mixer->startCallMix(*uuid);
    }
}

}  // namespace tonlark
