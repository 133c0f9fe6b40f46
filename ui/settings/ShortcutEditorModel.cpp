/*
 * Presents the shortcuts of the panel, the mixer, its scenes and its groups as four row lists, and
 * writes edits back to whichever object holds each one. An edit does not touch the rows: it
 * changes the model, whose signals run rebuild, which reads everything again and lets each list
 * work out what differs. The key of a row carries its kind and id, so update can find the owner
 * from that text alone. The shortcut target and the volume step are read on demand, and rebuild
 * announces both.
 */
#include "ui/settings/ShortcutEditorModel.h"

#include <cmath>

#include "core/ListeningAction.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "model/AppModel.h"

namespace tonlark {

namespace {

// rebuild writes these keys and update takes them apart, so both must use the same constants. The
// two fixed keys contain no colon and so cannot be mistaken for a prefixed one.
const QString panelKey = QStringLiteral("panel");
const QString quickMuteKey = QStringLiteral("quickMute");
const QString actionPrefix = QStringLiteral("action:");
const QString scenePrefix = QStringLiteral("scene:");
const QString groupPrefix = QStringLiteral("group:");

// An empty result means that no failure is recorded under the key.
QString failureText(const MixerWorkspace::ShortcutFailures& failures, const std::string& key) {
    const auto found = failures.find(key);
    return found == failures.end() ? QString() : QString::fromStdString(found->second);
}

ShortcutRows::Row row(QString key, QString name, const std::optional<ShortcutChord>& chord, QString failure) {
    ShortcutRows::Row r;
    r.key = std::move(key);
    r.name = std::move(name);
    // Without a chord the key code and modifiers keep the defaults of Row, so hasChord has to be
    // checked before they are used.
    r.hasChord = chord.has_value();
    if (chord) {
        r.keyCode = chord->keyCode;
        r.modifiers = chord->modifiers;
    }
    r.failure = std::move(failure);
    return r;
}

// The failure key of the listening action at `position`: the text of the UUID whose last
// twelve digits are 000000000100 + position.
std::string actionFailureKey(std::size_t position) {
    // The literal ends in eleven of the twelve digits, so the position must be a single digit, 0
    // to 9: position 3 gives 000000000103.
    return "00000000-0000-0000-0000-00000000010" + std::to_string(position);
}

}  // namespace

// Keys decide how the list changes. The same keys in the same order mean that only contents can
// differ, so rows are replaced in place and a view keeps its delegates, along with any state they
// hold. A key added, removed or moved resets the whole list. The sizes are compared first because
// std::equal reads as many old rows as there are new ones.
void ShortcutRows::setRows(std::vector<Row> rows) {
    const bool sameKeys = rows.size() == rows_.size() &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(),
                                     [](const Row& a, const Row& b) { return a.key == b.key; });
    if (!sameKeys) {
        const int before = count();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        // A reset can leave the number as it was, for example when two scenes swap places.
        if (count() != before) emit countChanged();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Unchanged rows stay silent: after an edit to one of five scenes, a single dataChanged
        // goes out.
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

// The list is flat, so a valid parent, which would be one of its rows, has no children.
int ShortcutRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ShortcutRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KeyRole:
            return r.key;
        case NameRole:
            return r.name;
        case HasChordRole:
            return r.hasChord;
        case KeyCodeRole:
            return r.keyCode;
        case ModifiersRole:
            return r.modifiers;
        case FailureRole:
            return r.failure;
        default:
            return {};
    }
}

QHash<int, QByteArray> ShortcutRows::roleNames() const {
    return {{KeyRole, "shortcutKey"},    {NameRole, "name"},           {HasChordRole, "hasChord"},
            {KeyCodeRole, "chordKeyCode"}, {ModifiersRole, "chordModifiers"}, {FailureRole, "failure"}};
}

ShortcutEditorModel::ShortcutEditorModel(QObject* parent)
    : QObject(parent), panelRows_(this), actionRows_(this), sceneRows_(this), groupRows_(this) {}

QObject* ShortcutEditorModel::modelObject() const { return model_; }

void ShortcutEditorModel::setModelObject(QObject* model) {
    // An object of another type casts to null and is handled like clearing the model.
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    // The old model may live on, and its signals would otherwise keep rebuilding the rows from the
    // new one.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    model_ = typed;
    if (model_) {
        const auto refresh = [this] { rebuild(); };
        if (PanelShortcut* panel = model_->panelShortcut()) {
            for (auto signal : {&PanelShortcut::enabledUpdated, &PanelShortcut::chordUpdated,
                                &PanelShortcut::failureUpdated}) {
                connections_.push_back(connect(panel, signal, this, refresh));
            }
        }
        MixerWorkspace& mixer = model_->mixer();
        for (auto signal : {&MixerWorkspace::libraryUpdated, &MixerWorkspace::listeningUpdated,
                            &MixerWorkspace::quickMuteShortcutUpdated, &MixerWorkspace::shortcutFailuresUpdated}) {
            connections_.push_back(connect(&mixer, signal, this, refresh));
        }
    }
    // Also runs when the model was cleared, which empties the four lists.
    rebuild();
    emit modelChanged();
}

void ShortcutEditorModel::rebuild() {
    std::vector<ShortcutRows::Row> panel, actions, scenes, groups;
    if (model_) {
        const MixerWorkspace& mixer = model_->mixer();
        const auto& failures = mixer.shortcutFailures();
        if (const PanelShortcut* shortcut = model_->panelShortcut()) {
            const QString failure = shortcut->failure() ? QString::fromStdString(*shortcut->failure()) : QString();
            // A disabled panel shortcut is shown without a chord, although the stored one still
            // exists.
            panel.push_back(row(panelKey, tr("Open panel"),
                                shortcut->enabled() ? std::optional(shortcut->chord()) : std::nullopt, failure));
        }
        panel.push_back(row(quickMuteKey, tr("Mute/unmute controlled apps"), mixer.quickMuteShortcut(),
                            failureText(failures, MixerWorkspace::quickMuteShortcutID().text())));
        const auto& chords = mixer.listening().shortcuts;
        for (std::size_t i = 0; i < allListeningActions.size(); ++i) {
            // The index is needed besides the action: the chord is looked up by the action's raw
            // value, but the failure by its position in allListeningActions. Reordering that array
            // would attach failures to the wrong rows unless their ids move too.
            const ListeningAction action = allListeningActions[i];
            const std::string raw(rawValue(action));
            const auto chord = chords.find(raw);
            actions.push_back(row(actionPrefix + QString::fromStdString(raw),
                                  tr(std::string(title(action)).c_str()),
                                  chord == chords.end() ? std::nullopt : std::optional(chord->second),
                                  failureText(failures, actionFailureKey(i))));
        }
        for (const AudioScene& scene : mixer.library().scenes) {
            scenes.push_back(row(scenePrefix + QString::fromStdString(scene.id.text()),
                                 tr("Apply %1").arg(QString::fromStdString(scene.name)), scene.shortcut,
                                 failureText(failures, scene.id.text())));
        }
        for (const AppGroup& group : mixer.library().groups) {
            groups.push_back(row(groupPrefix + QString::fromStdString(group.id.text()),
                                 tr("Mute/unmute %1").arg(QString::fromStdString(group.name)), group.shortcut,
                                 failureText(failures, group.id.text())));
        }
    }
    panelRows_.setRows(std::move(panel));
    actionRows_.setRows(std::move(actions));
    sceneRows_.setRows(std::move(scenes));
    groupRows_.setRows(std::move(groups));
    emit targetsChanged();
    emit stepChanged();
}

void ShortcutEditorModel::update(const QString& key, bool on, quint32 keyCode, quint32 modifiers) {
    if (!model_) return;
    MixerWorkspace& mixer = model_->mixer();
    const std::optional<ShortcutChord> chord =
        on ? std::optional(ShortcutChord{keyCode, modifiers}) : std::nullopt;
    if (key == panelKey) {
        // Switching off keeps the stored chord and only disables the hot key.
        if (PanelShortcut* shortcut = model_->panelShortcut()) {
            // The chord goes in first, so that enabling already finds the new one.
            if (chord) shortcut->setChord(*chord);
            shortcut->setEnabled(chord.has_value());
        }
        mixer.registerShortcuts();
    } else if (key == quickMuteKey) {
        mixer.setQuickMuteShortcut(chord);
    } else if (key.startsWith(actionPrefix)) {
        const std::string raw = key.mid(actionPrefix.size()).toStdString();
        for (ListeningAction action : allListeningActions) {
            if (rawValue(action) == raw) mixer.setListeningShortcut(action, chord);
        }
    } else if (key.startsWith(scenePrefix)) {
        // The scene as it is now, so that no other change made meanwhile is undone.
        const std::string id = key.mid(scenePrefix.size()).toStdString();
        for (const AudioScene& scene : mixer.library().scenes) {
            if (scene.id.text() != id) continue;
            // updateScene takes a whole scene, so a copy is changed in the shortcut alone. The
            // loop ends right after the call, since the update may alter the list being walked. An
            // id that is no longer in the library changes nothing.
            AudioScene changed = scene;
            changed.shortcut = chord;
            mixer.updateScene(changed);
            return;
        }
    } else if (key.startsWith(groupPrefix)) {
        const std::string id = key.mid(groupPrefix.size()).toStdString();
        for (const AppGroup& group : mixer.library().groups) {
            if (group.id.text() != id) continue;
            AppGroup changed = group;
            changed.shortcut = chord;
            mixer.updateGroup(changed);
            return;
        }
    }
}

std::vector<ShortcutEditorModel::Target> ShortcutEditorModel::targets() const {
    // The entry without a value stands for the foreground app and stays first, with or without a
    // model.
    std::vector<Target> list{{tr("Foreground app"), std::nullopt}};
    if (!model_) return list;
    const MixerWorkspace& mixer = model_->mixer();
    const auto& stored = mixer.listening().shortcutApp;
    const auto& apps = mixer.library().apps;
    // A stored app missing from the library gets an entry of its own, so the picker can still show
    // the selection. With apps A and B and a stored C, the order is foreground, unavailable, A, B,
    // and targetIndex gives 1.
    if (stored && std::none_of(apps.begin(), apps.end(), [&](const MixerApp& app) { return app.id == *stored; })) {
        list.push_back({tr("Previously selected app (unavailable)"), stored});
    }
    for (const MixerApp& app : apps) list.push_back({QString::fromStdString(app.name), app.id});
    return list;
}

QStringList ShortcutEditorModel::targetEntries() const {
    QStringList titles;
    for (const Target& target : targets()) titles.push_back(target.title);
    return titles;
}

int ShortcutEditorModel::targetIndex() const {
    const std::optional<std::string> stored = model_ ? model_->mixer().listening().shortcutApp : std::nullopt;
    const auto list = targets();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Two empty optionals compare equal, so with nothing stored, or no model, this gives 0.
        if (list[i].value == stored) return static_cast<int>(i);
    }
    return -1;
}

void ShortcutEditorModel::chooseTarget(int index) {
    const auto list = targets();
    // The index counts in the list as built now; -1, for no selection, is ignored.
    if (!model_ || index < 0 || index >= static_cast<int>(list.size())) return;
    model_->mixer().setShortcutApp(list[static_cast<std::size_t>(index)].value);
}

QStringList ShortcutEditorModel::stepEntries() const {
    QStringList titles;
    // Rounding matters because a product can fall just short: 0.29 * 100 is slightly under 29 and
    // would be cut to 28. Only %1 is replaced, and the last percent sign stays.
    for (double step : steps) titles.push_back(tr("%1%").arg(std::lround(step * 100)));
    return titles;
}

int ShortcutEditorModel::stepIndex() const {
    if (!model_) return -1;
    const double stored = model_->mixer().listening().volumeStep;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // The tolerance absorbs floating-point noise in the stored step. A step that matches no
        // entry gives -1, so none is selected.
        if (std::fabs(steps[i] - stored) < 1e-9) return static_cast<int>(i);
    }
    return -1;
}

void ShortcutEditorModel::chooseStep(int index) {
    if (!model_ || index < 0 || index >= static_cast<int>(std::size(steps))) return;
    model_->mixer().setVolumeStep(steps[static_cast<std::size_t>(index)]);
}

void ShortcutEditorModel::retry() {
    if (!model_) return;
    // Passing the present value back asks for the same state again, so a disabled panel shortcut
    // stays disabled.
    if (PanelShortcut* shortcut = model_->panelShortcut()) shortcut->setEnabled(shortcut->enabled());
    model_->mixer().registerShortcuts();
}

}  // namespace tonlark
