/*
 * Adapts the running AppModel to the panel's views, as item models of rows and applications and as
 * small state objects. Setting the model connects to its signals and then reads it at once,
 * because signals tell only of later changes. The lists gather a fresh sequence in refresh() and
 * pass it to KeyedListModel::edit, which turns the difference into row removals, moves and
 * insertions. AttenuationState and LatestSoundState keep their text and signal when it differs,
 * while QuickMix and TimedMuteTarget read the model when asked. The model is held by QPointer, so
 * it can become null and is tested before use. User actions go to the model's own methods, and the
 * views follow from its signals.
 */
#include "shell/MixerQuickViews.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/SourceRow.h"
#include "platform/scheduler/Scheduler.h"
#include "shell/MixerAppRowView.h"
#include "shell/ModelBinding.h"

namespace tonlark {

namespace {

// A value outside the List enum falls to the default and reads as Playing, since the list property
// is a plain int that QML can set freely.
const AppModel::RowList& rowList(const AppModel& model, int list) {
    switch (list) {
        case SourceRowList::Recent:
            return model.recent();
        case SourceRowList::Waiting:
            return model.waiting();
        default:
            return model.playing();
    }
}

std::set<std::string> pinnedIDs(const AppModel& model) {
    std::set<std::string> ids;
    for (const MixerApp& app : model.pinnedMixerApps()) ids.insert(app.id);
    return ids;
}

// A source without a recorded sound gives an invalid QVariant, which keeps "no sound yet" apart
// from a time of 0 seconds.
QVariant lastSoundOf(const SourceRow& row) {
    const auto& date = row.activity().lastSound;
    return date ? QVariant(date->secondsSince1970) : QVariant();
}

}  // namespace

// ---- SourceRowList ----

SourceRowList::SourceRowList(QObject* parent) : KeyedListModel(parent) {}

QObject* SourceRowList::modelObject() const { return model_; }

// When rebindAppModel returns false, nothing is connected or signalled. Otherwise refresh() runs
// before modelChanged, so a handler of that signal already finds the new model's rows.
void SourceRowList::setModelObject(QObject* model) {
    if (!rebindAppModel(*this, model_, model)) return;
    if (model_) {
        for (auto signal : {&AppModel::playingUpdated, &AppModel::recentUpdated, &AppModel::waitingUpdated}) {
            connect(model_, signal, this, &SourceRowList::refresh);
        }
        // What refresh() lists depends on the pinned applications as well as on the row lists, so
        // the workspace's signals run it too.
        connect(&model_->mixer(), &MixerWorkspace::listeningUpdated, this, &SourceRowList::refresh);
        connect(&model_->mixer(), &MixerWorkspace::libraryUpdated, this, &SourceRowList::refresh);
    }
    refresh();
    emit modelChanged();
}

void SourceRowList::setList(int list) {
    if (list == list_) return;
    list_ = list;
    refresh();
    emit listChanged();
}

void SourceRowList::setExcludesPinned(bool excludes) {
    if (excludes == excludesPinned_) return;
    excludesPinned_ = excludes;
    refresh();
    emit excludesPinnedChanged();
}

// The listed rows stay the same here, so only the connections to them are redone and no refresh()
// is needed.
void SourceRowList::setTracksLastSound(bool tracks) {
    if (tracks == tracksLastSound_) return;
    tracksLastSound_ = tracks;
    watchLastSound();
    emit tracksLastSoundChanged();
}

// Rows are compared as pointers, so a new SourceRow object under an old id counts as one removal
// and one insertion. Without a model the next list is empty, and edit() removes what was shown.
void SourceRowList::refresh() {
    std::vector<SourceRow*> next;
    if (model_) {
        const std::set<std::string> pinned = excludesPinned_ ? pinnedIDs(*model_) : std::set<std::string>();
        for (const auto& row : rowList(*model_, list_)) {
            if (!pinned.contains(row->id())) next.push_back(row.get());
        }
    }
    // The comparison covers order too: the same rows in another order go on to edit(), which moves
    // them.
    if (next == rows_) return;
    // Taken before edit() changes rows_. A pure reordering, or one row replaced by another, leaves
    // the count as it was and sends no countChanged.
    const int before = count();
    edit(rows_, next, [](SourceRow* a, SourceRow* b) { return a == b; });
    watchLastSound();
    if (count() != before) emit countChanged();
}

// Starts by dropping this object's connections to the listed rows, so that repeated calls, one
// after each change of the list, don't leave a row connected twice.
void SourceRowList::watchLastSound() {
    for (SourceRow* row : rows_) disconnect(row, &SourceRow::activityUpdated, this, nullptr);
    if (!tracksLastSound_) return;
    for (SourceRow* row : rows_) {
        // The closure carries the last value it saw, starting from the value at connection.
        // activityUpdated may also come for other changes of activity, and these end at the
        // comparison without a dataChanged.
        connect(row, &SourceRow::activityUpdated, this, [this, row, last = lastSoundOf(*row)]() mutable {
            const QVariant now = lastSoundOf(*row);
            if (now == last) return;
            last = now;
            // The position is looked up at signal time because edits shift rows after the
            // connection is made. A row that has since left the list can still signal, and then it
            // is not found and nothing is sent.
            const auto it = std::find(rows_.begin(), rows_.end(), row);
            if (it == rows_.end()) return;
            const QModelIndex at = index(int(it - rows_.begin()));
            emit dataChanged(at, at, {LastSoundRole});
        });
    }
}

// The list is flat, so a valid parent, meaning one of its own rows, has no children. Qt expects 0
// there from a list model.
int SourceRowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant SourceRowList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    SourceRow* row = rows_[std::size_t(index.row())];
    switch (role) {
        case RowRole:
            return QVariant::fromValue<QObject*>(row);
        case RowIDRole:
            return QString::fromStdString(row->id());
        case NameRole:
            return QString::fromStdString(row->name());
        // Read from the row on request, so the value is current whenever a view asks.
        // tracksLastSound only decides whether views are told to ask again.
        case LastSoundRole:
            return lastSoundOf(*row);
        default:
            return {};
    }
}

QHash<int, QByteArray> SourceRowList::roleNames() const {
    return {{RowRole, "row"}, {RowIDRole, "rowID"}, {NameRole, "name"}, {LastSoundRole, "lastSound"}};
}

// ---- AppEntryList ----

AppEntryList::AppEntryList(QObject* parent) : KeyedListModel(parent) {}

QObject* AppEntryList::modelObject() const { return model_; }

// refresh() is virtual and supplied by the derived list, so this must not be called from the
// constructor, where the derived part does not exist yet.
void AppEntryList::setModelObject(QObject* model) {
    if (!rebindAppModel(*this, model_, model)) return;
    if (model_) {
        for (auto signal : {&AppModel::playingUpdated, &AppModel::recentUpdated, &AppModel::waitingUpdated}) {
            connect(model_, signal, this, &AppEntryList::refresh);
        }
        connect(&model_->mixer(), &MixerWorkspace::listeningUpdated, this, &AppEntryList::refresh);
        connect(&model_->mixer(), &MixerWorkspace::libraryUpdated, this, &AppEntryList::refresh);
    }
    refresh();
    emit modelChanged();
}

// edit() matches by id alone, so an entry that stays keeps its old name until the loop below
// copies the new one. Going from {a, "Old"} to {a, "New"}, {b, "B"} inserts b at 1, then updates a
// in place. The loop reads both lists by the same index, which needs ids that are unique within
// each list.
void AppEntryList::apply(const std::vector<Entry>& next) {
    if (next == entries_) return;
    const int before = count();
    edit(entries_, next, [](const Entry& a, const Entry& b) { return a.id == b.id; });
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name != next[i].name) {
            entries_[i].name = next[i].name;
            emit dataChanged(index(int(i)), index(int(i)), {NameRole});
        }
    }
    if (count() != before) emit countChanged();
}

int AppEntryList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant AppEntryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Entry& entry = entries_[std::size_t(index.row())];
    switch (role) {
        case AppIDRole:
            return QString::fromStdString(entry.id);
        case NameRole:
            return QString::fromStdString(entry.name);
        case ExpandedRole:
            return expanded(entry.id);
        default:
            return {};
    }
}

QHash<int, QByteArray> AppEntryList::roleNames() const {
    return {{AppIDRole, "appID"}, {NameRole, "name"}, {ExpandedRole, "expanded"}};
}

// Without a model this applies an empty list and so clears the entries, unlike CompactMixerList,
// which keeps what it has.
void PinnedAppList::refresh() {
    std::vector<Entry> next;
    if (model_) {
        for (const MixerApp& app : model_->pinnedMixerApps()) next.push_back({app.id, app.name});
    }
    apply(next);
}

// ---- CompactMixerList ----

std::vector<AppEntryList::Entry> CompactMixerList::currentApps(const AppModel& model) {
    // An id found in more than one of the three row lists is added more than once here; merged()
    // keeps the first of them.
    std::vector<Entry> apps;
    std::set<std::string> pinned;
    for (const MixerApp& app : model.pinnedMixerApps()) {
        apps.push_back({app.id, app.name});
        pinned.insert(app.id);
    }
    for (const AppModel::RowList* list : {&model.playing(), &model.recent(), &model.waiting()}) {
        for (const auto& row : *list) {
            if (!pinned.contains(row->id())) apps.push_back({row->id(), row->name()});
        }
    }
    return apps;
}

// With ordered = music, pid:7, chat and current = chat, game, the result is music, chat, game.
// music stays although it is absent from current, pid:7 is dropped, chat keeps its place and game
// goes to the end.
std::vector<AppEntryList::Entry> CompactMixerList::merged(const std::vector<Entry>& ordered,
                                                          const std::vector<Entry>& current) {
    std::set<std::string> listed;
    for (const Entry& entry : current) listed.insert(entry.id);
    std::vector<Entry> result;
    std::set<std::string> kept;
    for (const Entry& entry : ordered) {
        // A process run that has ended never comes back under the same identifier.
        if (entry.id.starts_with("pid:") && !listed.contains(entry.id)) continue;
        result.push_back(entry);
        kept.insert(entry.id);
    }
    for (const Entry& entry : current) {
        // insert() reports false for an id already placed, which skips both the entries carried
        // over from ordered and repeats within current.
        if (kept.insert(entry.id).second) result.push_back(entry);
    }
    return result;
}

void CompactMixerList::refresh() {
    if (!model_) return;
    std::vector<Entry> current = currentApps(*model_);
    // Compared with the last input and not with entries_, which may hold departed applications and
    // an older order. merged_ lets the first run through even when current is empty and so equals
    // the initial lastCurrent_.
    if (merged_ && current == lastCurrent_) return;
    merged_ = true;
    lastCurrent_ = current;
    apply(merged(entries_, current));
    // The open entry can be a process run that merged() has just dropped. Its expansion is cleared
    // so that expandedID doesn't name a row that is gone.
    if (expandedID_ && std::none_of(entries_.begin(), entries_.end(),
                                    [this](const Entry& e) { return e.id == *expandedID_; })) {
        expandedID_.reset();
        emit expandedIDChanged();
    }
}

// Both the row that closes and the row that opens need a dataChanged. With a open, toggling b
// updates a and b; toggling b again updates b alone, since an empty optional equals no id.
void CompactMixerList::toggleExpanded(const QString& id) {
    const std::string key = id.toStdString();
    const std::optional<std::string> before = expandedID_;
    if (expandedID_ == key) {
        expandedID_.reset();
    } else {
        expandedID_ = key;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].id == before || entries_[i].id == expandedID_) {
            emit dataChanged(index(int(i)), index(int(i)), {ExpandedRole});
        }
    }
    emit expandedIDChanged();
}

// ---- AudioSectionsState ----

AudioSectionsState::AudioSectionsState(QObject* parent) : QObject(parent) {}

QObject* AudioSectionsState::modelObject() const { return model_; }

void AudioSectionsState::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    if (hintRow_) disconnect(hintRow_, nullptr, this, nullptr);
    model_ = typed;
    if (model_) {
        connect(model_, &AppModel::errorUpdated, this, &AudioSectionsState::changed);
        // Moves the controllingUpdated connection from the former hint row to the present one, so
        // that hintText changes its sentence when that row comes under control or leaves it.
        auto follow = [this] {
            if (hintRow_) disconnect(hintRow_, nullptr, this, nullptr);
            hintRow_ = const_cast<SourceRow*>(RowWatch::of(*model_).hintRow());
            if (hintRow_) connect(hintRow_, &SourceRow::controllingUpdated, this, &AudioSectionsState::changed);
            emit changed();
        };
        connect(&RowWatch::of(*model_), &RowWatch::hintRowChanged, this, follow);
        // Run once by hand, because hintRowChanged won't report a hint row that was already set
        // before the connection.
        follow();
    }
    emit changed();
}

QString AudioSectionsState::hintText() const {
    if (!model_ || !hintRow_) return QString();
    const QString name = QString::fromStdString(hintRow_->name());
    return hintRow_->controlling() ? tr("Drag or scroll %1\u2019s fader to hear live balance.").arg(name)
                                   : tr("Click Control on %1 to adjust its live volume.").arg(name);
}

QString AudioSectionsState::emptyText() const {
    return model_ && model_->error() ? tr("Audio activity is unavailable. See recovery notice below.")
                                     : tr("Play audio in any app to see it here.");
}

// Rounds up to a whole number, then keeps the result within 88 to 410: 50.2 gives 88, 120.3 gives
// 121 and 900 gives 410.
double AudioSectionsState::sectionsHeight(double contentHeight) {
    return std::min(std::max(std::ceil(contentHeight), 88.0), 410.0);
}

// The 4 is added before the limits apply, so 390 is the total height: 100.2 gives 105, while 387
// gives 391 and is cut to 390.
double CompactMixerList::listHeight(double contentHeight) {
    return std::min(std::max(std::ceil(contentHeight) + 4, 54.0), 390.0);
}

// ---- QuickMix ----

QuickMix::QuickMix(QObject* parent) : QObject(parent) {}

QObject* QuickMix::modelObject() const { return model_; }

void QuickMix::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    // Two objects send to this one, the model and its RowWatch, so each is disconnected. This
    // comes before model_ is replaced, as the old RowWatch is reached through it.
    if (model_) {
        disconnect(model_, nullptr, this, nullptr);
        disconnect(&RowWatch::of(*model_), nullptr, this, nullptr);
    }
    model_ = typed;
    if (model_) {
        connect(model_, &AppModel::quickMixUpdated, this, &QuickMix::changed);
        connect(&RowWatch::of(*model_), &RowWatch::anyControllingChanged, this, &QuickMix::changed);
    }
    emit changed();
}

bool QuickMix::shown() const { return model_ && RowWatch::of(*model_).anyControlling(); }

bool QuickMix::muted() const { return model_ && model_->quickMix().muted; }

bool QuickMix::soloActive() const { return model_ && model_->quickMix().soloID.has_value(); }

void QuickMix::toggleQuickMute() {
    if (model_) model_->toggleQuickMute();
}

void QuickMix::endSolo() {
    if (model_) model_->endSolo();
}

// ---- AttenuationState ----

AttenuationState::AttenuationState(QObject* parent) : QObject(parent) {}

QObject* AttenuationState::modelObject() const { return model_; }

void AttenuationState::setModelObject(QObject* model) {
    if (!rebindAppModel(*this, model_, model)) return;
    rewire();
    emit inputsChanged();
}

void AttenuationState::setAppID(const QString& id) {
    if (id == appID_) return;
    appID_ = id;
    refresh();
    emit inputsChanged();
}

// Run only after a successful rebind: connect() doesn't look for duplicates, so a second run on
// the same model would make each signal refresh twice.
void AttenuationState::rewire() {
    if (model_) {
        for (auto signal : {&AppModel::quickMixUpdated, &AppModel::timedMutesUpdated, &AppModel::duckingGainUpdated,
                            &AppModel::masterBlockedUpdated, &AppModel::playingUpdated}) {
            connect(model_, signal, this, &AttenuationState::refresh);
        }
        MixerWorkspace& mixer = model_->mixer();
        for (auto signal : {&MixerWorkspace::libraryUpdated, &MixerWorkspace::settingsRevisionUpdated,
                            &MixerWorkspace::listeningUpdated, &MixerWorkspace::callsSceneIDUpdated,
                            &MixerWorkspace::callSettingsUpdated, &MixerWorkspace::duckingUpdated}) {
            connect(&mixer, signal, this, &AttenuationState::refresh);
        }
    }
    refresh();
}

// Asks the model for the reason afresh on each input signal and compares only the resulting text.
// Frequent signals therefore reach the views only when the message changes.
void AttenuationState::refresh() {
    QString next;
    if (model_ && !appID_.isEmpty()) {
        if (const auto reason = model_->attenuationReason(appID_.toStdString())) {
            next = QString::fromStdString(reason->text);
        }
    }
    if (next == text_) return;
    text_ = next;
    emit textChanged();
}

// Only the text is kept between refreshes, so the reason is asked for again to get its control. If
// it has ended by the time of the click, nothing opens.
void AttenuationState::reveal() {
    if (!model_ || appID_.isEmpty()) return;
    const std::string id = appID_.toStdString();
    if (const auto reason = model_->attenuationReason(id)) model_->revealAttenuationControl(reason->control, id);
}

// ---- TimedMuteTarget ----

TimedMuteTarget::TimedMuteTarget(QObject* parent) : QObject(parent) {}

QObject* TimedMuteTarget::modelObject() const { return model_; }

void TimedMuteTarget::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = typed;
    if (model_) connect(model_, &AppModel::timedMutesUpdated, this, &TimedMuteTarget::changed);
    emit changed();
}

void TimedMuteTarget::setAppID(const QString& id) {
    if (id == appID_) return;
    appID_ = id;
    emit changed();
}

void TimedMuteTarget::setGroupID(const QString& id) {
    if (id == groupID_) return;
    groupID_ = id;
    emit changed();
}

// A non-empty groupID decides alone. If it doesn't parse as a UUID there is no target, even with
// an appID set, so a malformed group id can't mute an application instead.
std::optional<AppModel::MuteTarget> TimedMuteTarget::target() const {
    if (!groupID_.isEmpty()) {
        if (const auto group = Uuid::parse(groupID_.toStdString())) return AppModel::MuteTarget::group(*group);
        return std::nullopt;
    }
    if (appID_.isEmpty()) return std::nullopt;
    return AppModel::MuteTarget::app(appID_.toStdString());
}

bool TimedMuteTarget::hasTimedMute() const {
    const auto key = target();
    return model_ && key && model_->timedMutes().contains(*key);
}

void TimedMuteTarget::mute(double seconds) {
    // The duration comes from QML as a double, so NaN, infinity, zero and negative values are
    // turned away before they reach the model.
    if (const auto key = target(); model_ && key && std::isfinite(seconds) && seconds > 0) {
        model_->setTimedMute(*key, seconds);
    }
}

void TimedMuteTarget::end() {
    // The same call as in mute(), with no duration in place of the seconds, ends the timed mute.
    if (const auto key = target(); model_ && key) model_->setTimedMute(*key, std::nullopt);
}

// ---- LatestSoundState ----

LatestSoundState::LatestSoundState(QObject* parent) : QObject(parent) {}

LatestSoundState::~LatestSoundState() {
    if (next_) next_->cancel();
}

QObject* LatestSoundState::modelObject() const { return model_; }

void LatestSoundState::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = typed;
    if (model_) connect(model_, &AppModel::latestSoundUpdated, this, &LatestSoundState::restart);
    restart();
    emit modelChanged();
}

// The limits belong to the later text: 1.9 s reads "just now", 2 s already reads as a time ago,
// and 30 s gives an empty string, which hides the line.
QString LatestSoundState::textFor(const QString& name, double elapsed) {
    if (elapsed >= shownSeconds) return QString();
    // An onset in the future (the clock was set back) still reads "just now".
    if (elapsed < justNowSeconds) return tr("%1 made a sound just now").arg(name);
    return tr("%1 made a sound %2 ago").arg(name, AppRowState::relativeText(elapsed));
}

// Cancels the pending step first, so that a new onset or model starts its own series of steps
// without the old one running alongside.
void LatestSoundState::restart() {
    if (next_) next_->cancel();
    next_.reset();
    step();
}

void LatestSoundState::step() {
    QString next;
    const AppModel::OptionalSoundOnset onset = model_ ? model_->latestSound() : AppModel::OptionalSoundOnset();
    if (onset) {
        const Clock& clock = *model_->services().clock;
        // Read to a tenth of a millisecond: a step lands on the onset's own seconds even where
        // the clocks' sums differ in their last bits; each step is asked for a hair early.
        const double raw = clock.now().secondsSince(onset->date);
        const double elapsed = std::round(raw * 1e4) / 1e4;
        next = textFor(QString::fromStdString(onset->name), elapsed);
        // An empty text ends the series: no further step is scheduled until restart() runs for a
        // new onset or model.
        if (!next.isEmpty()) {
            // Waits until just before the next whole second. At raw 3.25 the wait is 4 - 3.25 -
            // 0.000001 = 0.749999, so the step lands near 3.999999, which rounds to 4. Without the
            // rounding it would still floor to 3, and the wait would come out at about 0.
            const double wait = std::max(0.0, std::floor(elapsed) + 1 - raw - 1e-6);
            // The scheduler holds the closure, so it captures a weak pointer and does nothing if
            // this object is gone when the step comes due.
            QPointer<LatestSoundState> self(this);
            next_ = model_->services().scheduler->runAt(clock.continuous() + wait, [self] {
                if (self) self->step();
            });
        }
    }
    if (next == text_) return;
    text_ = next;
    emit changed();
}

// Goes by the model's latest onset at the click, not by the text on show, so the window opens on
// the newest source.
void LatestSoundState::open() {
    if (!model_) return;
    if (const auto& onset = model_->latestSound()) model_->openMixer(MixerSection::mixer, onset->id);
}

}  // namespace tonlark
