/*
 * Supplies the inspector of a single app: its control badge and group, its equalizer, and its
 * balance, limiter and leveling. Each of the three classes holds a model pointer and an app id and
 * looks the app's values up in the model on every read, so the getters show what is stored now.
 * Edits go the other way: they are compared with the current value first and passed to the model
 * or its mixer only if they differ. stateChanged tells QML to read again. Without a model the
 * getters fall back to defaults and edits do nothing.
 */
#include "ui/window/AppInspectorState.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "core/AppIdentity.h"
#include "core/EqualizerSettings.h"
#include "core/LimiterSettings.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "shell/AppIcons.h"

namespace tonlark {

namespace {

std::string idOf(const QString& id) { return id.toStdString(); }

}  // namespace

// ---- AppInspectorState ----

AppInspectorState::AppInspectorState(QObject* parent)
    : QObject(parent), watch_(this, [this] { emit stateChanged(); }) {}

QObject* AppInspectorState::modelObject() const { return model_.data(); }

void AppInspectorState::setModelObject(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    // An object that is no AppModel has become null by now, so setting one clears the model just
    // as null does.
    if (appModel == model_) return;
    model_ = appModel;
    watch_.watch(appModel);
    emit modelChanged();
    emit stateChanged();
}

QObject* AppInspectorState::workspaceObject() const { return model_ ? &model_->mixer() : nullptr; }

void AppInspectorState::setAppId(const QString& id) {
    if (id == appId_) return;
    appId_ = id;
    emit appChanged();
    emit stateChanged();
}

void AppInspectorState::setAppName(const QString& name) {
    if (name == appName_) return;
    appName_ = name;
    // No stateChanged here, unlike in setAppId(): the values read from the model are looked up by
    // id, not by name.
    emit appChanged();
}

QString AppInspectorState::iconSource() const {
    if (!model_ || appId_.isEmpty()) return {};
    return appIconAddress(model_->appIcon(idOf(appId_)), this).image;
}

QString AppInspectorState::badgeText() const {
    // Text and dot both derive from badgeTone(), so they can't contradict the badge's colour.
    switch (badgeTone()) {
        case Neutral: return tr("Monitor only");
        case Live: return tr("Live control");
        default: return tr("Saved only");
    }
}

int AppInspectorState::badgeTone() const {
    const auto row = model_ ? model_->rowForID(idOf(appId_)) : nullptr;
    // Tested first, so an app that can't be controlled is Neutral whatever else its row says. An
    // app without a row is Saved, not Neutral, as is one that could be controlled but isn't at the
    // moment.
    if (row && !row->canControl()) return Neutral;
    if (!row || !row->controlling()) return Saved;
    return Live;
}

bool AppInspectorState::badgeDot() const { return badgeTone() == Live; }

bool AppInspectorState::showsControlRow() const {
    const auto row = model_ ? model_->rowForID(idOf(appId_)) : nullptr;
    return row && row->canControl();
}

bool AppInspectorState::controlling() const {
    const auto row = model_ ? model_->rowForID(idOf(appId_)) : nullptr;
    return row && row->controlling();
}

bool AppInspectorState::canEnableControl() const {
    const auto row = model_ ? model_->rowForID(idOf(appId_)) : nullptr;
    return model_ && model_->enabled() && row && row->isPlayingNow();
}

bool AppInspectorState::stableIdentity() const {
    // An id tied to a process is refused even if the library holds an entry for it; other ids
    // count as stable only once the library lists them.
    if (!model_ || AppIdentity::isProcessScoped(idOf(appId_))) return false;
    const std::string id = idOf(appId_);
    for (const MixerApp& app : model_->mixer().library().apps) {
        if (app.id == id) return true;
    }
    return false;
}

QStringList AppInspectorState::groupChoices() const {
    // This entry takes position 0 and moves every group up by one; groupIndex() adds that 1 and
    // chooseGroup() subtracts it, so the three must change together.
    QStringList choices{tr("No group")};
    if (model_) {
        for (const AppGroup& g : model_->mixer().library().groups) choices << QString::fromStdString(g.name);
    }
    return choices;
}

int AppInspectorState::groupIndex() const {
    if (!model_) return 0;
    const std::string id = idOf(appId_);
    const auto& groups = model_->mixer().library().groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // A member of groups[1] gives 2. The first group holding the id decides, and 0 means none
        // does.
        if (groups[i].members.contains(id)) return static_cast<int>(i) + 1;
    }
    return 0;
}

void AppInspectorState::enableControl() {
    if (!model_) return;
    if (const auto row = model_->rowForID(idOf(appId_)); row && !row->controlling()) {
        model_->startControl(row, false);
    }
}

void AppInspectorState::releaseControl() {
    if (!model_) return;
    if (const auto row = model_->rowForID(idOf(appId_)); row && row->controlling()) {
        (void)model_->stopControl(row, true);
    }
}

void AppInspectorState::chooseGroup(int index) {
    if (!model_ || index == groupIndex()) return;
    const auto& groups = model_->mixer().library().groups;
    std::optional<Uuid> group;
    // With three groups, 1 to 3 pick groups[0] to groups[2], and 0 leaves the optional empty,
    // which stands for no group. Other values, such as -1 or 4, return without a change. The id is
    // copied, so it doesn't depend on the groups list during the assignment.
    if (index > 0 && index <= static_cast<int>(groups.size())) group = groups[static_cast<std::size_t>(index - 1)].id;
    else if (index != 0) return;
    model_->mixer().assignAppToGroup(idOf(appId_), group);
}

// ---- EqualizerState ----

EqualizerState::EqualizerState(QObject* parent) : QObject(parent) {}

QString EqualizerState::gainText(double dB) {
    // The sign is always written: 3 gives "+3.0 dB". NaN and infinity are shown as "+0.0 dB".
    return QString::asprintf("%+.1f", std::isfinite(dB) ? dB : 0.0) + QStringLiteral(" dB");
}

// Written as a negated >= so that NaN, for which every comparison is false, counts as neutral.
// 0.005 is neutral too, while -0.01 is not.
bool EqualizerState::gainIsNeutral(double dB) { return !(std::fabs(dB) >= 0.01); }

QObject* EqualizerState::modelObject() const { return model_.data(); }

void EqualizerState::setModelObject(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Drops the link to the former model's mixer, which would otherwise go on raising stateChanged
    // here. With no earlier connection this does nothing.
    QObject::disconnect(revision_);
    model_ = appModel;
    if (appModel) {
        revision_ = connect(&appModel->mixer(), &MixerWorkspace::equalizerRevisionUpdated, this,
                            [this] { emit stateChanged(); });
    }
    emit modelChanged();
    emit stateChanged();
}

void EqualizerState::setAppId(const QString& id) {
    if (id == appId_) return;
    appId_ = id;
    emit appChanged();
    emit stateChanged();
}

double EqualizerState::low() const { return model_ ? model_->mixer().equalizer(idOf(appId_)).sanitized().low : 0; }
double EqualizerState::mid() const { return model_ ? model_->mixer().equalizer(idOf(appId_)).sanitized().mid : 0; }
double EqualizerState::high() const {
    return model_ ? model_->mixer().equalizer(idOf(appId_)).sanitized().high : 0;
}

QVariantMap EqualizerState::settings() const {
    return {{QStringLiteral("low"), low()}, {QStringLiteral("mid"), mid()}, {QStringLiteral("high"), high()}};
}

int EqualizerState::selectedPreset() const {
    // The index returned is the position in allCases, which presetTitles() and applyPreset() use
    // as well; -1 means the gains match no preset.
    const auto preset = EqualizerPresets::matching(EqualizerSettings(low(), mid(), high()));
    if (!preset) return -1;
    const auto& all = EqualizerPresets::allCases;
    return static_cast<int>(std::find(all.begin(), all.end(), *preset) - all.begin());
}

bool EqualizerState::resetDisabled() const { return EqualizerSettings(low(), mid(), high()).isFlat(); }

QStringList EqualizerState::presetTitles() const {
    QStringList titles;
    for (EqualizerPreset preset : EqualizerPresets::allCases) {
        titles << QCoreApplication::translate("EqualizerPreset", EqualizerPresets::title(preset));
    }
    return titles;
}

void EqualizerState::store(double low, double mid, double high) {
    if (!model_) return;
    // Comparison and write both use the fields of this object rather than the raw arguments, so
    // what is compared is also what is stored. If nothing differs the mixer isn't called.
    const EqualizerSettings wanted(low, mid, high);
    if (wanted == model_->mixer().equalizer(idOf(appId_)).sanitized()) return;
    model_->mixer().setEqualizer(idOf(appId_), wanted.low, wanted.mid, wanted.high);
}

void EqualizerState::applyPreset(int preset) {
    if (preset < 0 || preset >= presetCount) return;
    const EqualizerSettings gains = EqualizerPresets::settings(EqualizerPresets::allCases[static_cast<std::size_t>(preset)]);
    store(gains.low, gains.mid, gains.high);
}

void EqualizerState::setBand(int band, double dB) {
    if (!model_) return;
    // The other bands as stored now, not as they were when the row was built.
    const EqualizerSettings current = model_->mixer().equalizer(idOf(appId_)).sanitized();
    // With (2, 0, -1) stored, setBand(1, 3) stores (2, 3, -1). A band other than 0 to 2 changes
    // nothing.
    switch (band) {
        case 0: store(dB, current.mid, current.high); break;
        case 1: store(current.low, dB, current.high); break;
        case 2: store(current.low, current.mid, dB); break;
        default: break;
    }
}

void EqualizerState::setSettings(double low, double mid, double high) { store(low, mid, high); }

void EqualizerState::reset() { store(0, 0, 0); }

// ---- DynamicsState ----

DynamicsState::DynamicsState(QObject* parent) : QObject(parent), watch_(this, [this] { emit stateChanged(); }) {}

QString DynamicsState::balanceDescription(double balance) {
    if (!(std::fabs(balance) >= 0.01)) return tr("Center");
    // Cuts off rather than rounds: 0.375 gives 37.5 and reads "37 percent right". The sign is
    // removed here because the wording carries the side; -0.25 reads "25 percent left". Anything
    // nearer to zero than 0.01, and NaN, was called centered above.
    const auto percent = static_cast<long long>(std::trunc(std::fabs(balance) * 100.0));
    return balance < 0 ? tr("%1 percent left").arg(percent) : tr("%1 percent right").arg(percent);
}

QString DynamicsState::ceilingTextFor(double ceilingDB) {
    // Cut toward zero, so -1.5 reads "-1 dBFS"; a value that isn't finite also reads as -1.
    const auto whole = static_cast<long long>(std::trunc(std::isfinite(ceilingDB) ? ceilingDB : -1.0));
    return tr("%1 dBFS").arg(whole);
}

QObject* DynamicsState::modelObject() const { return model_.data(); }

void DynamicsState::setModelObject(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    watch_.watch(appModel);
    emit modelChanged();
    emit stateChanged();
}

void DynamicsState::setAppId(const QString& id) {
    if (id == appId_) return;
    appId_ = id;
    emit appChanged();
    emit stateChanged();
}

double DynamicsState::balance() const {
    return model_ ? model_->mixer().effectiveSetting(idOf(appId_)).balance : 0;
}

// Uses the same limit as balanceDescription(), so this flag and the word "Center" go together.
bool DynamicsState::centred() const { return !(std::fabs(balance()) >= 0.01); }

bool DynamicsState::limiterEnabled() const {
    return model_ && model_->mixer().limiterPreferences().settings(idOf(appId_)).enabled;
}

double DynamicsState::ceiling() const {
    return model_ ? model_->mixer().limiterPreferences().settings(idOf(appId_)).ceilingDB
                  : LimiterSettings::defaultCeilingDB;
}

bool DynamicsState::leveling() const {
    return model_ && model_->mixer().listening().leveling.contains(idOf(appId_));
}

void DynamicsState::setBalance(double balance) {
    if (!model_) return;
    const std::string id = idOf(appId_);
    const VolumeSetting current = model_->mixer().effectiveSetting(id);
    // Volume and mute are carried over, so that moving the balance leaves them alone.
    const VolumeSetting wanted(current.volume, current.muted, balance);
    if (wanted == current) return;
    // setSetting() takes muted before volume, while the VolumeSetting constructor takes volume
    // first. Bool and double convert into each other silently, so swapped arguments would still
    // compile.
    model_->mixer().setSetting(id, current.muted, current.volume, wanted.balance);
}

void DynamicsState::setLimiterEnabled(bool enabled) {
    if (!model_) return;
    const std::string id = idOf(appId_);
    const LimiterSettings current = model_->mixer().limiterPreferences().settings(id);
    if (current.enabled == enabled) return;
    // Ceiling and release are handed back unchanged, as the call sets all three together.
    model_->mixer().setLimiter(id, enabled, current.ceilingDB, current.releaseMS);
}

void DynamicsState::setCeiling(double ceilingDB) {
    if (!model_) return;
    const std::string id = idOf(appId_);
    const LimiterSettings current = model_->mixer().limiterPreferences().settings(id);
    // Rounds to whole decibels, halves away from zero: -1.4 becomes -1 and -1.5 becomes -2. Small
    // movements within the same step therefore equal the stored value and write nothing.
    const LimiterSettings wanted(current.enabled, std::round(ceilingDB), current.releaseMS);
    if (wanted == current) return;
    model_->mixer().setLimiter(id, wanted.enabled, wanted.ceilingDB, wanted.releaseMS);
}

void DynamicsState::setLeveling(bool on) {
    if (!model_ || leveling() == on) return;
    model_->mixer().setLeveling(idOf(appId_), on);
}

}  // namespace tonlark
