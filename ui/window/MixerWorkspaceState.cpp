/*
 * Supplies the frame around the mixer's pages with its section, header, indicators and footer, and
 * decides when to ask for a review. The section, the selected application and the output settings
 * flag live in the model; only the requested tag and the window's active state are kept here.
 * Getters compute their answer on each read, and the ModelWatch callback just emits stateChanged
 * so that bindings read again. A review takes two steps: an applied scene schedules a check, and
 * the check looks at the conditions again before asking.
 */
#include "ui/window/MixerWorkspaceState.h"

#include "core/ReviewPrompt.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/AudioHistory.h"
#include "platform/scheduler/Scheduler.h"

namespace tonlark {

// Maps a requested tag to a section. The special tags are tested first, so "ducking" gives
// automation and "shortcut" gives settings; others must be a section's raw value, and an unknown
// one falls back to the mixer.
MixerSection MixerWorkspaceState::sectionForTag(const QString& tag) {
    if (tag == QLatin1String("groups")) return MixerSection::mixer;
    if (tag == QLatin1String("ducking")) return MixerSection::automation;
    if (tag == QLatin1String("listening") || tag == QLatin1String("shortcut")) return MixerSection::settings;
    return mixerSectionFromRawValue(tag.toStdString()).value_or(MixerSection::mixer);
}

// Adds up the controlling rows of the three lists: two playing, one recent and none waiting give
// 3. A row present in two lists would count twice.
int MixerWorkspaceState::controlledCount(const AppModel& model) {
    int count = 0;
    for (const AppModel::RowList* list : {&model.playing(), &model.recent(), &model.waiting()}) {
        for (const auto& row : *list) count += row->controlling() ? 1 : 0;
    }
    return count;
}

// requestReview is a stored callable that emits the signal by default; checkReview() tests that it
// is set before calling it.
MixerWorkspaceState::MixerWorkspaceState(QObject* parent)
    : QObject(parent), requestReview([this] { emit reviewRequested(); }), watch_(this, [this] { emit stateChanged(); }) {}

MixerWorkspaceState::~MixerWorkspaceState() = default;

QObject* MixerWorkspaceState::modelObject() const { return model_.data(); }

void MixerWorkspaceState::setModelObject(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // The old connection has to go before the model is replaced, or a scene applied in the former
    // model would still start a review check here. On the first call there is nothing connected
    // and this has no effect.
    QObject::disconnect(sceneTick_);
    model_ = appModel;
    watch_.watch(appModel);
    if (appModel) {
        sceneTick_ = connect(&appModel->mixer(), &MixerWorkspace::userSceneApplyTickUpdated, this,
                             [this] { sceneApplied(); });
    }
    emit modelChanged();
    emit stateChanged();
}

QObject* MixerWorkspaceState::workspaceObject() const { return model_ ? &model_->mixer() : nullptr; }
QObject* MixerWorkspaceState::historyObject() const { return model_ ? model_->history() : nullptr; }

// An absent selection differs from an empty tag, so setting an empty tag on an absent selection is
// still a change and is signalled.
void MixerWorkspaceState::setSelection(const QString& tag) {
    if (selection_ == tag) return;
    selection_ = tag;
    emit selectionChanged();
}

void MixerWorkspaceState::setHasSelection(bool has) {
    if (has == hasSelection()) return;
    if (has) {
        // Marks the selection as present without a tag until setSelection() supplies one. The
        // other branch drops the tag altogether, which is what lets sceneApplied() go ahead.
        selection_ = QString();
    } else {
        selection_.reset();
    }
    emit selectionChanged();
}

void MixerWorkspaceState::setWindowActive(bool active) {
    if (active == windowActive_) return;
    windowActive_ = active;
    emit windowActiveChanged();
}

// The result is the numeric value of MixerSection, so the fallback Mixer has to equal
// MixerSection::mixer.
int MixerWorkspaceState::section() const {
    return model_ ? static_cast<int>(model_->mixerSection()) : static_cast<int>(Mixer);
}

QString MixerWorkspaceState::sectionTitle() const {
    return title(model_ ? model_->mixerSection() : MixerSection::mixer);
}

bool MixerWorkspaceState::showsInspectorButton() const {
    return model_ && model_->mixerSection() == MixerSection::mixer && !model_->mixerApps().empty();
}

QString MixerWorkspaceState::inspectorHelpText() const {
    return model_ && model_->selectedMixerAppID() ? tr("Hide app inspector") : tr("Show app inspector");
}

bool MixerWorkspaceState::showsHeaderBar() const {
    const auto s = model_ ? model_->mixerSection() : MixerSection::mixer;
    return s == MixerSection::mixer || s == MixerSection::scenes;
}

bool MixerWorkspaceState::showsQuickMix() const { return model_ && (model_->enabled() || model_->controlPaused()); }

int MixerWorkspaceState::controlledCount() const { return model_ ? controlledCount(*model_) : 0; }

bool MixerWorkspaceState::scenesIndicator() const { return model_ && model_->mixer().appliedSceneID().has_value(); }

bool MixerWorkspaceState::automationIndicator() const {
    return model_ && (model_->mixer().listening().autoRestore || model_->mixer().ducking().enabled);
}

bool MixerWorkspaceState::historyIndicator() const {
    return model_ && model_->history() && model_->history()->enabled();
}

int MixerWorkspaceState::footerStatus() const {
    if (!model_) return DiscoveryOff;
    // Pause is tested before enabled, so a model that is both reads as paused. The title and the
    // detail both switch on this result and therefore agree.
    if (model_->controlPaused()) return ControlPaused;
    return model_->enabled() ? DiscoveryActive : DiscoveryOff;
}

QString MixerWorkspaceState::footerTitle() const {
    switch (footerStatus()) {
        case ControlPaused: return tr("Control paused");
        case DiscoveryActive: return tr("Discovery active");
        default: return tr("Discovery off");
    }
}

QString MixerWorkspaceState::footerDetail() const {
    switch (footerStatus()) {
        case ControlPaused: return tr("Audio on this computer");
        case DiscoveryActive: {
            const int n = controlledCount();
            // A count of 2 reads "2 controlled"; zero gives the general text instead.
            return n > 0 ? tr("%1 controlled").arg(n) : tr("Monitoring audio");
        }
        default: return tr("Saved edits only");
    }
}

bool MixerWorkspaceState::showsOutputSettings() const { return model_ && model_->showsOutputSettings(); }

void MixerWorkspaceState::setShowsOutputSettings(bool shows) {
    if (model_ && model_->showsOutputSettings() != shows) model_->setShowsOutputSettings(shows);
}

bool MixerWorkspaceState::routesFirst() const { return model_ && model_->showsRoutesFirst(); }

void MixerWorkspaceState::selectSection(int section) {
    // The range is checked before the cast, which relies on the sections being numbered from 0
    // without gaps.
    if (!model_ || section < 0 || section >= static_cast<int>(allMixerSections.size())) return;
    const auto s = static_cast<MixerSection>(section);
    if (s != model_->mixerSection()) model_->setMixerSection(s);
    // Runs even when history is already the current section, so choosing it again reloads it.
    // applyRequestedSection() does not do this.
    if (s == MixerSection::history && model_->history()) model_->history()->refresh();
}

// An existing selection is cleared first, whether or not that application is still listed.
// Otherwise the first listed application is selected, and with an empty list nothing happens.
void MixerWorkspaceState::toggleInspector() {
    if (!model_) return;
    if (model_->selectedMixerAppID()) {
        model_->setSelectedMixerAppID(std::nullopt);
        return;
    }
    const auto apps = model_->mixerApps();
    if (!apps.empty()) model_->setSelectedMixerAppID(apps.front().id);
}

// Without a selection the model keeps its current section.
void MixerWorkspaceState::applyRequestedSection() {
    if (!model_ || !selection_) return;
    const MixerSection s = sectionForTag(*selection_);
    if (s != model_->mixerSection()) model_->setMixerSection(s);
}

void MixerWorkspaceState::enableDiscovery() {
    if (model_) model_->startMonitoring();
}

// Nothing is scheduled while a selection is present, or when the scheduler or the clock is
// missing. Each applied scene that passes schedules its own check, and none is cancelled.
void MixerWorkspaceState::sceneApplied() {
    if (!model_ || selection_) return;
    if (!TonlarkReviewPrompt::shouldRequestReview()) return;
    const AppModel::Services& services = model_->services();
    if (!services.scheduler || !services.clock) return;
    // The scheduled call can outlive this object, so it holds a weak pointer and does nothing once
    // the object is gone.
    QPointer<MixerWorkspaceState> self(this);
    services.scheduler->runAt(services.clock->continuous() + reviewDelay, [self] {
        if (self) self->checkReview();
    });
}

// Runs after reviewDelay, when the model or the window may have changed, so the conditions are
// read afresh here.
void MixerWorkspaceState::checkReview() {
    // A closed window is not key; the request itself is recorded only when the rest holds.
    if (!model_ || !windowActive_) return;
    // An error or open output settings ends this attempt, and no retry is scheduled; the next
    // applied scene can start another.
    if (model_->error()) return;
    if (model_->showsOutputSettings()) return;
    if (!TonlarkReviewPrompt::requestIfAppropriate()) return;
    if (requestReview) requestReview();
}

}  // namespace tonlark
