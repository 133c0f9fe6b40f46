/*
 * Sorts the model's applications into groups and a remainder for the mixer page, and gives each
 * group section its own reads and edits. Both classes hold the model weakly and hand ModelWatch a
 * callback to refresh(), which rebuilds the stored lists and then emits stateChanged. Setting a
 * new model or group identifier runs the same refresh. Most other getters look the value up in the
 * model when called, so they keep no copy. Edits go to the workspace or the model and do not touch
 * the fields here.
 */
#include "ui/window/LiveMixerState.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <set>

#include "core/MixerLibrary.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "ui/kit/FaderInteraction.h"

namespace tonlark {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

WindowEntryList::Entry entryOf(const MixerApp& app) { return {text(app.id), text(app.name)}; }

}  // namespace

// ---- LiveMixerState ----

LiveMixerState::LiveMixerState(QObject* parent) : QObject(parent), watch_(this, [this] { refresh(); }) {}

bool LiveMixerState::acceptsName(const QString& name) { return !name.trimmed().isEmpty(); }

QObject* LiveMixerState::modelObject() const { return model_.data(); }

// An object that is not an AppModel casts to null and so counts as having no model. modelChanged
// goes out before refresh(), so a handler of that signal still sees the old lists.
void LiveMixerState::setModelObject(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    watch_.watch(appModel);
    emit modelChanged();
    refresh();
}

void LiveMixerState::refresh() {
    std::vector<WindowEntryList::Entry> groups;
    std::vector<WindowEntryList::Entry> ungrouped;
    QString inspectorId;
    QString inspectorName;
    if (model_) {
        const MixerLibrary& library = model_->mixer().library();
        // Collects the members of all groups first, because an application is ungrouped only if no
        // group names it. The set also absorbs an application named by two groups, and members
        // that are not listed do no harm, as only listed applications are looked up in it.
        std::set<std::string> grouped;
        for (const AppGroup& g : library.groups) {
            groups.push_back({text(g.id.text()), text(g.name)});
            grouped.insert(g.members.begin(), g.members.end());
        }
        const auto apps = model_->mixerApps();
        for (const MixerApp& app : apps) {
            if (!grouped.contains(app.id)) ungrouped.push_back(entryOf(app));
        }
        // The inspector opens only for a selected application that is in the list. If the selected
        // one is not listed, selectedAppId() still returns its identifier while hasInspector() is
        // false.
        if (const auto& selected = model_->selectedMixerAppID()) {
            for (const MixerApp& app : apps) {
                if (app.id == *selected) {
                    inspectorId = text(app.id);
                    inspectorName = text(app.name);
                    break;
                }
            }
        }
    }
    // Without a model both vectors are still empty here, so the lists are cleared. All stored
    // values are set before stateChanged, so that its handlers read one consistent state.
    groups_.update(groups);
    ungrouped_.update(ungrouped);
    inspectorAppId_ = inspectorId;
    inspectorAppName_ = inspectorName;
    emit stateChanged();
}

// Groups alone are enough to leave the empty state: two groups and no listed applications still
// show the mixer.
bool LiveMixerState::showsEmptyState() const {
    return !model_ || (model_->mixerApps().empty() && model_->mixer().library().groups.empty());
}

QString LiveMixerState::ungroupedTitle() const {
    return model_ && !model_->mixer().library().groups.empty() ? tr("Other apps") : tr("Apps");
}

QString LiveMixerState::selectedAppId() const {
    return model_ && model_->selectedMixerAppID() ? text(*model_->selectedMixerAppID()) : QString();
}

// Reading does not clear the request; the view has to call revealHandled() once it has dealt with
// it.
QString LiveMixerState::groupToReveal() const {
    return model_ && model_->mixerGroupToReveal() ? text(model_->mixerGroupToReveal()->text()) : QString();
}

void LiveMixerState::createGroup(const QString& name) {
    if (model_) model_->mixer().createGroup(name.toStdString());
}

void LiveMixerState::addStarterGroups() {
    if (model_) model_->mixer().addStarterGroups();
}

void LiveMixerState::selectApp(const QString& id) {
    if (model_) model_->setSelectedMixerAppID(id.toStdString());
}

void LiveMixerState::closeInspector() {
    if (model_) model_->setSelectedMixerAppID(std::nullopt);
}

void LiveMixerState::revealHandled() {
    if (model_) model_->setMixerGroupToReveal(std::nullopt);
}

// ---- GroupSectionState ----

QString GroupSectionState::symbolFor(const AppGroup& group) {
    if (!group.preset) return QStringLiteral("folder.fill");
    // There is no default case, so a compiler that checks enum switches can point out a starter
    // group added without a symbol. The return after the switch covers a value that is none of the
    // enumerators.
    switch (*group.preset) {
        case StarterGroup::games: return QStringLiteral("gamecontroller.fill");
        case StarterGroup::voice: return QStringLiteral("person.wave.2.fill");
        case StarterGroup::music: return QStringLiteral("music.note");
        case StarterGroup::browser: return QStringLiteral("globe");
        case StarterGroup::other: return QStringLiteral("folder.fill");
    }
    return QStringLiteral("folder.fill");
}

GroupSectionState::GroupSectionState(QObject* parent) : QObject(parent), watch_(this, [this] { refresh(); }) {}

QObject* GroupSectionState::modelObject() const { return model_.data(); }

void GroupSectionState::setModelObject(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    watch_.watch(appModel);
    emit modelChanged();
    refresh();
}

// The getters that go through current() follow the new identifier at once, but members_ holds the
// former group's entries until refresh() has run.
void GroupSectionState::setGroupId(const QString& id) {
    if (id == groupId_) return;
    groupId_ = id;
    emit groupIdChanged();
    refresh();
}

// Null when there is no model, when the identifier does not parse, or when the library has no such
// group; callers must handle all three. The pointer is borrowed from the library, so use it at
// once and do not keep it across an edit.
const AppGroup* GroupSectionState::current() const {
    if (!model_) return nullptr;
    const auto id = Uuid::parse(groupId_.toStdString());
    return id ? model_->mixer().library().findGroup(*id) : nullptr;
}

void GroupSectionState::refresh() {
    std::vector<WindowEntryList::Entry> members;
    // A non-null group implies a model, so model_ needs no check of its own inside. Members that
    // are not listed are left out: a group of three with two of them listed gives a memberCount()
    // of 2.
    if (const AppGroup* g = current()) {
        for (const MixerApp& app : model_->mixerApps()) {
            if (g->members.contains(app.id)) members.push_back(entryOf(app));
        }
    }
    members_.update(members);
    emit stateChanged();
}

QString GroupSectionState::name() const {
    const AppGroup* g = current();
    return g ? text(g->name) : QString();
}

QString GroupSectionState::symbol() const {
    const AppGroup* g = current();
    return g ? symbolFor(*g) : QStringLiteral("folder.fill");
}

// A missing group reads as 1.0, which percentText() then formats like any stored volume.
double GroupSectionState::volume() const {
    const AppGroup* g = current();
    return g ? g->setting.volume : 1.0;
}

bool GroupSectionState::muted() const {
    const AppGroup* g = current();
    return g && g->setting.muted;
}

QString GroupSectionState::percentText() const { return fader::percentText(volume()); }

bool GroupSectionState::hasShortcut() const {
    const AppGroup* g = current();
    return g && g->shortcut.has_value();
}

QVariantMap GroupSectionState::shortcut() const {
    const AppGroup* g = current();
    if (!g || !g->shortcut) return {};
    // The casts put plain unsigned numbers in the map, whatever types the shortcut itself uses.
    return {{QStringLiteral("keyCode"), static_cast<uint>(g->shortcut->keyCode)},
            {QStringLiteral("modifiers"), static_cast<uint>(g->shortcut->modifiers)}};
}

bool GroupSectionState::hasTimedMute() const {
    const AppGroup* g = current();
    return g && model_->timedMutes().contains(AppModel::MuteTarget::group(g->id));
}

QString GroupSectionState::timedMuteText() const {
    const AppGroup* g = current();
    if (!g) return {};
    const auto found = model_->timedMutes().find(AppModel::MuteTarget::group(g->id));
    if (found == model_->timedMutes().end()) return {};
    // The stored end is in seconds and Qt wants milliseconds: 1000.5 becomes 1000500. Only the
    // local time of day is shown, so an end after midnight carries no date.
    const auto ends = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(found->second.secondsSince1970 * 1000.0));
    return tr("Muted until %1 · End mute").arg(QLocale().toString(ends.time(), QLocale::ShortFormat));
}

void GroupSectionState::setVolume(double volume) {
    const AppGroup* g = current();
    if (!g) return;
    AppGroup changed = *g;
    // Mute and balance come from the group as stored now, so moving the fader cannot undo a change
    // made to them elsewhere. The comparison below uses the built setting, not the raw argument,
    // and so takes in whatever the constructor makes of the volume.
    changed.setting = VolumeSetting(volume, g->setting.muted, g->setting.balance);
    if (changed.setting == g->setting) return;
    model_->mixer().updateGroup(changed);
}

void GroupSectionState::toggleMute() {
    if (const AppGroup* g = current()) model_->mixer().toggleGroupMute(g->id);
}

void GroupSectionState::rename(const QString& name) {
    const AppGroup* g = current();
    if (!g) return;
    // Trimming serves only this comparison: "Music " against a stored "Music" writes nothing. A
    // name that differs is passed on as typed.
    if (name.trimmed() == text(g->name)) return;
    // updateGroup() takes a whole group, so the copy carries the members, shortcut and setting
    // along unchanged.
    AppGroup changed = *g;
    changed.name = name.toStdString();
    model_->mixer().updateGroup(changed);
}

void GroupSectionState::remove() {
    if (const AppGroup* g = current()) model_->mixer().deleteGroup(g->id);
}

void GroupSectionState::muteFor(double seconds) {
    if (const AppGroup* g = current()) model_->setTimedMute(AppModel::MuteTarget::group(g->id), seconds);
}

// Ending uses the same call as muteFor(), with no duration in place of the seconds.
void GroupSectionState::endTimedMute() {
    if (const AppGroup* g = current()) model_->setTimedMute(AppModel::MuteTarget::group(g->id), std::nullopt);
}

}  // namespace tonlark
