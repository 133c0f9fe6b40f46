/*
 * Turns the model's live rows, mixer settings and quick mix into the texts, flags and levels of
 * one application's row, and carries its actions back to the model. Changes to the inputs run
 * through rewire() and resolveSource(), which pick the live row and connect its signals to a few
 * coarse notifications that make the views read the getters again. The getters compute on demand;
 * cached are the source pointer, the meter fraction and the last mute label. RowWatch is shared by
 * the rows of one model and works out the hint row and the "any under control" flag once for them.
 */
#include "shell/MixerAppRowView.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <optional>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/SourceRow.h"
#include "shell/AppIcons.h"

namespace tonlark {

namespace {

constexpr const char* unverifiedText = "Tonlark couldn\u2019t verify which app owns this audio.";

// Accepts a QDateTime or anything QVariant can turn into a finite number, taken as seconds since
// 1970. Null, invalid dates, non-numeric values, NaN and infinity give nullopt, which callers
// treat as "no recent date".
std::optional<double> secondsOf(const QVariant& date) {
    if (!date.isValid() || date.isNull()) return std::nullopt;
    if (date.metaType().id() == QMetaType::QDateTime) {
        const QDateTime time = date.toDateTime();
        if (!time.isValid()) return std::nullopt;
        // Milliseconds become fractional seconds: 1500 gives 1.5.
        return double(time.toMSecsSinceEpoch()) / 1000.0;
    }
    bool ok = false;
    const double seconds = date.toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

}  // namespace

// ---- RowWatch ----

RowWatch& RowWatch::of(AppModel& model) {
    // The constructor parents the watch to the model, so this search finds it on later calls and
    // it is deleted along with the model.
    if (auto* existing = model.findChild<RowWatch*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new RowWatch(model);
}

RowWatch::RowWatch(AppModel& model) : QObject(&model), model_(model) {
    for (auto signal : {&AppModel::playingUpdated, &AppModel::recentUpdated, &AppModel::waitingUpdated}) {
        connect(&model_, signal, this, &RowWatch::watchRows);
    }
    for (auto signal : {&AppModel::enabledUpdated, &AppModel::adjustedLiveVolumeUpdated,
                        &AppModel::cleanupRequiredUpdated}) {
        connect(&model_, signal, this, &RowWatch::refresh);
    }
    // Rows already listed at this point announce nothing, so they are picked up here.
    watchRows();
}

void RowWatch::watchRows() {
    // Rows that have left the three lists may still be in rows(), and their signals must stop
    // arriving here.
    for (const auto& [id, row] : model_.rows()) disconnect(row.get(), nullptr, this, nullptr);
    for (const AppModel::RowList* list : {&model_.playing(), &model_.recent(), &model_.waiting()}) {
        for (const auto& row : *list) {
            // A row may be missing from rows() or stand in two lists; cutting it again before
            // connecting keeps it to one connection per signal.
            disconnect(row.get(), nullptr, this, nullptr);
            connect(row.get(), &SourceRow::controllingUpdated, this, &RowWatch::refresh);
            connect(row.get(), &SourceRow::canControlUpdated, this, &RowWatch::refresh);
        }
    }
    refresh();
}

// Recomputes both facts from scratch and signals just the one that differs, so a burst of row
// signals doesn't make the listening rows redraw for nothing.
void RowWatch::refresh() {
    const SourceRow* hint = model_.liveVolumeHintRow().get();
    bool any = false;
    for (const AppModel::RowList* list : {&model_.playing(), &model_.recent(), &model_.waiting()}) {
        for (const auto& row : *list) any = any || row->controlling();
    }
    if (hint != hintRow_) {
        // Stored before the signal, because the slots read hintRow() back while it is being
        // emitted.
        hintRow_ = hint;
        emit hintRowChanged();
    }
    if (any != anyControlling_) {
        anyControlling_ = any;
        emit anyControllingChanged();
    }
}

// ---- AppRowState: inputs and wiring ----

AppRowState::AppRowState(QObject* parent) : QObject(parent) {
    // The mute label depends on the name and control state (changed) and on the mute
    // (settingChanged), so it listens to both; updateMuteLabel() then drops the calls that leave
    // the text as it was.
    connect(this, &AppRowState::changed, this, &AppRowState::updateMuteLabel);
    connect(this, &AppRowState::settingChanged, this, &AppRowState::updateMuteLabel);
}

void AppRowState::updateMuteLabel() {
    QString label = muteLabel();
    if (label == shownMuteLabel_) return;
    shownMuteLabel_ = std::move(label);
    emit muteLabelChanged();
}

AppRowState::~AppRowState() = default;

QObject* AppRowState::modelObject() const { return model_; }

// An object of another type casts to null and so clears the model, just as passing null does.
void AppRowState::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    model_ = typed;
    rewire();
    emit inputsChanged();
}

void AppRowState::setAppID(const QString& id) {
    if (id == appID_) return;
    appID_ = id;
    rewire();
    emit inputsChanged();
}

void AppRowState::setAppName(const QString& name) {
    if (name == appName_) return;
    appName_ = name;
    // The id, not the name, finds the row, so nothing is rewired; the name does appear in help
    // texts and labels, hence changed as well.
    emit inputsChanged();
    emit changed();
}

QObject* AppRowState::resolvedSource() const { return resolved_; }

void AppRowState::setResolvedSource(QObject* row) {
    auto* typed = qobject_cast<SourceRow*>(row);
    if (typed == resolved_) return;
    if (resolved_) disconnect(resolved_, &QObject::destroyed, this, nullptr);
    resolved_ = typed;
    // A row goes with its model's lists (or with the model itself): no look-up until they change.
    if (resolved_) connect(resolved_, &QObject::destroyed, this, [this] { dropSource(); });
    resolveSource();
    emit inputsChanged();
}

void AppRowState::setRecentDate(const QVariant& date) {
    if (date == recentDate_) return;
    recentDate_ = date;
    watchRecent();
    emit inputsChanged();
    emit recentTextChanged();
}

QObject* AppRowState::sourceObject() const { return source_; }

// Connects this state to the model, its mixer and its RowWatch, then picks the source again. Runs
// after a change of model or of id.
void AppRowState::rewire() {
    if (!model_) {
        resolveSource();
        return;
    }
    // With a new id the model is often the same one, already connected; without these disconnects
    // its signals would arrive twice.
    disconnect(model_, nullptr, this, nullptr);
    disconnect(&model_->mixer(), nullptr, this, nullptr);
    RowWatch& watch = RowWatch::of(*model_);
    disconnect(&watch, nullptr, this, nullptr);
    for (auto signal : {&AppModel::enabledUpdated, &AppModel::quickMixUpdated, &AppModel::timedMutesUpdated}) {
        connect(model_, signal, this, &AppRowState::changed);
    }
    for (auto signal : {&AppModel::playingUpdated, &AppModel::recentUpdated, &AppModel::waitingUpdated}) {
        connect(model_, signal, this, &AppRowState::resolveSource);
    }
    // primaryControl() reads the hint row from the watch, so it has to be read again when the hint
    // moves.
    connect(&watch, &RowWatch::hintRowChanged, this, &AppRowState::changed);
    MixerWorkspace& mixer = model_->mixer();
    connect(&mixer, &MixerWorkspace::listeningUpdated, this, &AppRowState::changed);
    for (auto signal : {&MixerWorkspace::settingsRevisionUpdated, &MixerWorkspace::callsSceneIDUpdated,
                        &MixerWorkspace::callSettingsUpdated}) {
        connect(&mixer, signal, this, &AppRowState::settingChanged);
    }
    // The blanket disconnect from the model above also cut the nowUpdated connection, which is
    // made anew here.
    watchRecent();
    resolveSource();
    // resolveSource() stays silent when the row is unchanged, yet the model or id behind the other
    // getters may be new.
    emit changed();
    emit settingChanged();
}

// Ties the "ago" text to the model's clock tick while there is a usable date; a row without one
// isn't woken by the tick.
void AppRowState::watchRecent() {
    disconnect(nowConnection_);
    if (model_ && secondsOf(recentDate_)) {
        nowConnection_ = connect(model_, &AppModel::nowUpdated, this, &AppRowState::recentTextChanged);
    }
}

void AppRowState::resolveSource() {
    SourceRow* next = resolved_;
    // The host's row wins over the look-up, which needs both a model and an id.
    if (!next && model_ && !appID_.isEmpty()) next = model_->rowForID(id()).get();
    if (next == source_) return;
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = next;
    if (source_) {
        // A row given by the host already has its destroyed signal connected in
        // setResolvedSource(); connecting it here too would run dropSource() twice.
        if (source_ != resolved_) connect(source_, &QObject::destroyed, this, [this] { dropSource(); });
        for (auto signal : {&SourceRow::detailUpdated, &SourceRow::isPlayingNowUpdated,
                            &SourceRow::hasRecentHighPeakNowUpdated, &SourceRow::canControlUpdated,
                            &SourceRow::controllingUpdated}) {
            connect(source_, signal, this, &AppRowState::changed);
        }
        // Level changes go to the meter alone. Sent through changed, they would make the views
        // read the texts and flags again each time the level moves.
        connect(source_, &SourceRow::activityUpdated, this, &AppRowState::updateMeter);
    }
    // Shows the new row's level at once, or drops to 0 without a row, instead of waiting for the
    // next activity signal.
    updateMeter();
    emit changed();
    emit settingChanged();
}

// Runs while the row is being destroyed, so it touches nothing of the row, and emits the signals
// itself because resolveSource() isn't called.
void AppRowState::dropSource() {
    resolved_ = nullptr;
    source_ = nullptr;
    meterFraction_ = 0;
    emit changed();
    emit settingChanged();
    emit meterChanged();
}

void AppRowState::updateMeter() {
    const double fraction = source_ ? meterFractionFor(source_->activity().peak) : 0;
    if (fraction == meterFraction_) return;
    meterFraction_ = fraction;
    emit meterChanged();
}

// Searches by id, first with rowForID() and then in rows(), and doesn't use source_. The shared
// pointer keeps the row alive during an action. A non-null result also implies a model, which is
// why actions that test the row may use model_ directly.
std::shared_ptr<SourceRow> AppRowState::currentRow() const {
    if (!model_ || appID_.isEmpty()) return nullptr;
    const std::string key = id();
    if (auto row = model_->rowForID(key)) return row;
    const auto it = model_->rows().find(key);
    return it == model_->rows().end() ? nullptr : it->second;
}

// Without a model or an id this is a default VolumeSetting, so volume() and muted() still have
// something to return.
VolumeSetting AppRowState::setting() const {
    return model_ && !appID_.isEmpty() ? model_->mixer().effectiveSetting(id()) : VolumeSetting();
}

// ---- AppRowState: what it shows ----

bool AppRowState::controlling() const { return source_ && source_->controlling(); }

// Without a live row an application id counts as controllable and a "pid:" id doesn't.
// monitorOnly() isn't the opposite: it needs a row, so both are false for a "pid:" id without one.
bool AppRowState::canControl() const { return source_ ? source_->canControl() : !isProcess(); }

bool AppRowState::monitorOnly() const { return source_ && !source_->canControl(); }

bool AppRowState::isProcess() const { return appID_.startsWith(QLatin1String("pid:")); }

bool AppRowState::dimmed() const {
    if (!model_) return false;
    const QuickMixState& mix = model_->quickMix();
    return setting().muted || mix.muted || (mix.soloID && *mix.soloID != id());
}

// Fades a controlled row while another one is soloed. Rows not under control stay at 1, although
// dimmed() can be true for them.
double AppRowState::rowOpacity() const {
    if (!model_) return 1;
    const QuickMixState& mix = model_->quickMix();
    return mix.soloID && *mix.soloID != id() && controlling() ? 0.58 : 1;
}

// The first match wins: a row that can't be controlled, then a process, then discovery off, then
// playing, then silent. The exclusion of this one application is tested before the general
// restoration switch because it is the more specific reason.
QString AppRowState::helpText() const {
    if (source_ && !source_->canControl()) {
        // A detail equal to the name would tell the user nothing, so the general explanation takes
        // its place.
        if (source_->detail() == source_->name()) return tr(unverifiedText);
        return source_->detailText();
    }
    if (isProcess()) return tr("Control and volume apply only to this running process.");
    if (!model_ || !model_->enabled()) return tr("Discovery is off. Volume edits are saved for when control is enabled.");
    if (source_ && source_->isPlayingNow()) {
        const ListeningSettings& listening = model_->mixer().listening();
        if (listening.excludedApps && listening.excludedApps->contains(id())) {
            return tr("Excluded from automatic control. You can re-enable automatic restoration in App details.");
        }
        if (listening.automaticRestorationDisabledByUser.value_or(false)) {
            return tr("Changes apply once control is enabled. Automatic restoration is currently off.");
        }
        return tr("Enabling control applies live volume and remembers %1 for automatic restoration.").arg(appName_);
    }
    return tr("Play audio in %1 to enable live control. Volume edits are saved.").arg(appName_);
}

bool AppRowState::soloed() const { return model_ && model_->quickMix().soloID == id(); }

bool AppRowState::peaking() const { return source_ && source_->hasRecentHighPeakNow(); }

// A controlled row that is soloed or peaking has an empty text, while badgeTone() still answers
// LiveTone for it.
QString AppRowState::badgeText() const {
    if (monitorOnly()) return tr("Monitor only");
    if (controlling()) return soloed() || peaking() ? QString() : tr("Live");
    if (isProcess()) return tr("Process");
    return tr("Saved");
}

int AppRowState::badgeTone() const {
    if (monitorOnly()) return NeutralTone;
    if (controlling()) return LiveTone;
    return SavedTone;
}

// The control button is tested first, so a playing "pid:" process that can be controlled gets the
// button and turns to the info button once it is controlled. An application without a live row
// gets neither.
int AppRowState::controlSlot() const {
    if (source_ && !controlling() && !monitorOnly()) return ControlButton;
    if (monitorOnly() || isProcess()) return InfoButton;
    return NoSlot;
}

bool AppRowState::primaryControl() const {
    if (!model_) return false;
    const SourceRow* hint = RowWatch::of(*model_).hintRow();
    // Compares ids rather than pointers, so the hint also matches when source_ is another object
    // for the same application.
    return hint && hint->id() == id() && controlEnabled();
}

bool AppRowState::controlEnabled() const { return model_ && model_->enabled() && source_ && source_->isPlayingNow(); }

bool AppRowState::showsMeter() const { return controlEnabled(); }

QString AppRowState::nameHelp() const { return source_ ? source_->detailText() : appName_; }

QString AppRowState::monitorOnlyHelp() const {
    if (!source_) return QString();
    if (source_->detail() == source_->name()) return tr(unverifiedText);
    return source_->detailText();
}

QString AppRowState::accessibleValue() const {
    if (monitorOnly()) return tr("Monitor only");
    if (controlling()) return tr("Controlled");
    return tr("Control off");
}

// Rounds down to the largest whole unit: 59.9 gives "59 seconds", 119 "1 minute" and 7200 "2
// hours". A date in the future is clamped to "0 seconds".
QString AppRowState::relativeText(double seconds) {
    const double elapsed = std::max(0.0, seconds);
    if (elapsed < 60) {
        const int n = int(elapsed);
        return n == 1 ? tr("1 second") : tr("%1 seconds").arg(n);
    }
    if (elapsed < 3600) {
        const int n = int(elapsed / 60);
        return n == 1 ? tr("1 minute") : tr("%1 minutes").arg(n);
    }
    if (elapsed < 86400) {
        const int n = int(elapsed / 3600);
        return n == 1 ? tr("1 hour") : tr("%1 hours").arg(n);
    }
    const int n = int(elapsed / 86400);
    return n == 1 ? tr("1 day") : tr("%1 days").arg(n);
}

QString AppRowState::recentText() const {
    const auto date = secondsOf(recentDate_);
    if (!date || !model_) return QString();
    // Read from the model's clock service, the reference for the age; the nowUpdated signal just
    // prompts a new reading.
    const double now = model_->services().clock->now().secondsSince1970;
    return tr("\u00b7 %1 ago").arg(relativeText(now - *date));
}

QString AppRowState::iconSymbol() const {
    if (!model_ || appID_.isEmpty()) return QStringLiteral("app");
    return appIconAddress(model_->appIcon(id()), this).symbol;
}

QString AppRowState::iconImage() const {
    if (!model_ || appID_.isEmpty()) return QString();
    return appIconAddress(model_->appIcon(id()), this).image;
}

bool AppRowState::showsEnableItem() const { return source_ && !controlling() && !monitorOnly(); }

bool AppRowState::enableItemEnabled() const { return controlEnabled(); }

QString AppRowState::soloItemText() const { return soloed() ? tr("End solo") : tr("Solo this app"); }

bool AppRowState::pinned() const { return model_ && model_->mixer().listening().pinnedApps.contains(id()); }

bool AppRowState::hasTimedMute() const {
    return model_ && model_->timedMutes().contains(AppModel::MuteTarget::app(id()));
}

QString AppRowState::percentText() const {
    const QLocale locale;
    return locale.toString(qRound(volume() * 100)) + locale.percent();
}

QString AppRowState::faderLabel() const {
    return controlling() ? tr("%1 volume").arg(appName_) : tr("%1 saved volume").arg(appName_);
}

QString AppRowState::faderInputLabel() const { return tr("%1 volume").arg(appName_); }

// Under control the button acts on the sound itself; otherwise it changes a stored preference, and
// the wording says which.
QString AppRowState::muteLabel() const {
    if (controlling()) return muted() ? tr("Unmute %1").arg(appName_) : tr("Mute %1").arg(appName_);
    return muted() ? tr("Save unmuted preference for %1").arg(appName_)
                   : tr("Save muted preference for %1").arg(appName_);
}

QString AppRowState::muteHelp() const {
    return controlling() ? tr("Mute app audio (right-click for timed mute)") : tr("Save mute preference; control is off");
}

double AppRowState::meterFractionFor(float peak) {
    // Written as a negation so that NaN, for which every comparison is false, also ends up at 0.
    if (!(peak > 0) || !std::isfinite(peak)) return 0;
    // Converts the peak to decibels and maps -60…0 dB to 0…1. A peak of 1 is 0 dB and gives 1; 0.1
    // is -20 dB and gives 40/60, about 0.67; louder peaks stay at 1.
    return std::clamp((20.0 * std::log10(double(peak)) + 60.0) / 60.0, 0.0, 1.0);
}

// ---- AppRowState: actions ----

void AppRowState::openDetails() {
    if (model_ && !appID_.isEmpty()) model_->openMixer(MixerSection::mixer, id());
}

void AppRowState::enableControl() {
    const auto row = currentRow();
    // The row is checked again here because its state may have changed since the menu or button
    // was drawn.
    if (row && !row->controlling() && row->canControl()) model_->startControl(row, false);
}

void AppRowState::toggleSolo() {
    if (const auto row = currentRow(); row && row->controlling()) model_->toggleSolo(row);
}

void AppRowState::releaseControl() {
    if (const auto row = currentRow(); row && row->controlling()) (void)model_->stopControl(row, true);
}

void AppRowState::togglePin() {
    if (!model_ || appID_.isEmpty() || isProcess()) return;
    const std::string key = id();
    model_->mixer().updateListening([&key](ListeningSettings& settings) {
        // erase() returns how many entries it removed, so 0 means the application wasn't pinned
        // and is now added.
        if (!settings.pinnedApps.erase(key)) settings.pinnedApps.insert(key);
    });
}

void AppRowState::setVolume(double volume) {
    if (!model_ || appID_.isEmpty()) return;
    // A controlled row takes the volume live through the model; otherwise it goes into the mixer's
    // saved setting with mute and balance carried over. toggleMute() divides the work the same
    // way.
    if (const auto row = currentRow(); row && row->controlling()) {
        model_->setLiveVolume(row, volume);
        return;
    }
    // The setting as it is now, not as it was when the row was drawn.
    const VolumeSetting current = setting();
    const VolumeSetting next(volume, current.muted, current.balance);
    model_->mixer().setSetting(id(), next.muted, next.volume, next.balance);
}

void AppRowState::toggleMute() {
    if (!model_ || appID_.isEmpty()) return;
    if (const auto row = currentRow(); row && row->controlling()) {
        model_->toggleLiveMute(row);
        return;
    }
    const VolumeSetting current = setting();
    model_->mixer().setSetting(id(), !current.muted, current.volume, current.balance);
}

void AppRowState::setInteracting(bool interacting) {
    if (const auto row = currentRow()) row->setIsInteracting(interacting);
}

void AppRowState::setTimedMute(double seconds) {
    if (!model_ || appID_.isEmpty()) return;
    // A negative duration, such as -1, becomes nullopt and ends the timed mute; 900 asks for
    // fifteen minutes, and 0 is passed on as a duration.
    model_->setTimedMute(AppModel::MuteTarget::app(id()),
                         seconds < 0 ? std::nullopt : std::optional<double>(seconds));
}

}  // namespace tonlark
