/*
 * Works out what the mixer panel shows, from its main content and badge to its recovery message
 * and session button, and passes the user's actions on to the model. Model, navigation and actions
 * are set from outside and may be null at any time, so getters fall back to neutral values and
 * actions do nothing. Changes in the model, mixer, density and navigation are gathered into
 * stateChanged, after which the views read the getters again. Compactness is the one part of that
 * state copied here, and it is kept in step with the PanelDensity shared by the model's users.
 */
#include "shell/MixerPanel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>

#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "model/AppModel.h"
#include "model/MixerSection.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/PanelDensity.h"
#include "shell/ShellActions.h"
#include "shell/SoundSettings.h"
#include "shell/ModelBinding.h"

namespace tonlark {

// Names the actions offered for each kind of problem, as plain string keys. Diagnostics is in each
// list, so the user is never left without an action.
QStringList MixerPanel::recoveryActions(RecoveryKind kind) {
    switch (kind) {
        case RecoveryKind::general: return {QStringLiteral("retry"), QStringLiteral("diagnostics")};
        case RecoveryKind::audioAccess:
            return {QStringLiteral("privacy"), QStringLiteral("retry"), QStringLiteral("diagnostics")};
        case RecoveryKind::restartRequired: return {QStringLiteral("quit"), QStringLiteral("diagnostics")};
        case RecoveryKind::interrupted: return {QStringLiteral("dismiss"), QStringLiteral("diagnostics")};
        case RecoveryKind::shortcutTarget:
            return {QStringLiteral("chooseTarget"), QStringLiteral("dismiss"), QStringLiteral("diagnostics")};
    }
    // The switch has no default; this line answers for a value outside the listed kinds.
    return {QStringLiteral("diagnostics")};
}

// Allows 74 per application plus 34, capped at 184: one gives 108, two give 182, and from three on
// the height stays at 184. Zero or a negative count takes no space.
int MixerPanel::pinnedListHeightFor(int count) { return count <= 0 ? 0 : std::min(74 * count + 34, 184); }

// Paused is tested first, so resuming is offered whatever the enabled flag says. When neither
// paused nor enabled, hideDisabledPause decides between no button and a pause button, for which
// pauseEnabled() is then false.
MixerPanel::SessionControl MixerPanel::sessionControlFor(bool paused, bool enabled, bool hideDisabledPause) {
    if (paused) return ResumeControl;
    if (enabled || !hideDisabledPause) return PauseControl;
    return NoControl;
}

// Both openers are held as callables and tested before each call, so an empty one turns its action
// into a no-op.
MixerPanel::MixerPanel(QObject* parent)
    : QObject(parent),
      openAddress([](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }),
      openPrivacy(openScreenRecordingSettings) {}

QString MixerPanel::webAddress(WebPage page) {
    switch (page) {
        case SupportPage: return QStringLiteral("https://tonlark.app/support/");
        case PrivacyPolicyPage: return QStringLiteral("https://tonlark.app/privacy/");
        case MakerPage: return QStringLiteral("https://brantel.com/");
    }
    return {};
}

QString MixerPanel::versionTextFor(const QString& version) {
    return tr("Tonlark %1").arg(version.isEmpty() ? tr("Development") : version);
}

QString MixerPanel::versionText() const { return versionTextFor(QCoreApplication::applicationVersion()); }

// The model, its shortcut and the failure can each be absent; the text is empty in those cases.
QString MixerPanel::shortcutFailure() const {
    PanelShortcut* shortcut = model_ ? model_->panelShortcut() : nullptr;
    return shortcut && shortcut->failure() ? QString::fromStdString(*shortcut->failure()) : QString();
}

void MixerPanel::openMixerSettings() {
    if (model_) model_->openMixer(MixerSection::settings);
}

void MixerPanel::retryPanelShortcut() {
    if (PanelShortcut* shortcut = model_ ? model_->panelShortcut() : nullptr) {
        shortcut->setEnabled(true);
        shortcut->registerHotKey();
    }
}

void MixerPanel::openWebPage(int page) {
    // The page arrives as a plain number, so it is matched against the known pages; any other
    // number opens nothing.
    for (WebPage known : {SupportPage, PrivacyPolicyPage, MakerPage}) {
        if (known != page) continue;
        const QUrl url(webAddress(known));
        if (url.isValid() && openAddress) openAddress(url.toString());
    }
}

QObject* MixerPanel::modelObject() const { return model_; }

QObject* MixerPanel::workspaceObject() const { return model_ ? &model_->mixer() : nullptr; }

void MixerPanel::setModelObject(QObject* model) {
    // When the helper reports no change, the connections and the copied density stay as they are.
    if (!rebindAppModel(*this, model_, model)) return;
    if (model_) {
        // The density is shared with the settings pages: a change there shows here at once.
        PanelDensity& density = PanelDensity::of(*model_);
        // Copied before the signals at the end, so views that read it then get the new model's
        // density.
        compact_ = density.compact();
        connect(&density, &PanelDensity::compactChanged, this, [this, shared = &density] {
            // The model may have gone or been replaced since this was connected, so a signal from
            // another model's density is ignored, as is a value already shown.
            if (!model_ || &PanelDensity::of(*model_) != shared || shared->compact() == compact_) return;
            compact_ = shared->compact();
            emit compactChanged();
            emit stateChanged();
        });
        watchModel();
        if (PanelShortcut* shortcut = model_->panelShortcut()) {
            connect(shortcut, &PanelShortcut::failureUpdated, this, &MixerPanel::shortcutFailureChanged);
        }
    }
    // Emitted for a null model too, so the views fall back to the values for no model.
    emit modelChanged();
    emit shortcutFailureChanged();
    emit compactChanged();
    emit stateChanged();
}

// Funnels these signals into one notification. A getter that reads something new from the model
// needs that value's signal added here, or its view would go stale.
void MixerPanel::watchModel() {
    for (auto signal : {&AppModel::enabledUpdated, &AppModel::controlPausedUpdated, &AppModel::errorUpdated,
                        &AppModel::recoveryKindUpdated, &AppModel::cleanupRequiredUpdated,
                        &AppModel::playingUpdated, &AppModel::recentUpdated, &AppModel::waitingUpdated}) {
        connect(model_, signal, this, &MixerPanel::stateChanged);
    }
    // The pinned applications follow the listening settings and the library.
    connect(&model_->mixer(), &MixerWorkspace::listeningUpdated, this, &MixerPanel::stateChanged);
    connect(&model_->mixer(), &MixerWorkspace::libraryUpdated, this, &MixerPanel::stateChanged);
    connect(&model_->mixer(), &MixerWorkspace::saveProblemUpdated, this, &MixerPanel::stateChanged);
}

QObject* MixerPanel::navigationObject() const { return navigation_; }

void MixerPanel::setNavigationObject(QObject* navigation) {
    auto* typed = qobject_cast<MixerPanelNavigation*>(navigation);
    if (typed == navigation_) return;
    // The old navigation is cut off before it is replaced; otherwise its page changes would still
    // refresh this panel.
    if (navigation_) disconnect(navigation_, nullptr, this, nullptr);
    navigation_ = typed;
    if (navigation_) {
        connect(navigation_, &MixerPanelNavigation::showingSettingsUpdated, this, &MixerPanel::stateChanged);
    }
    emit navigationChanged();
    emit stateChanged();
}

QObject* MixerPanel::actionsObject() const { return actions_; }

// Nothing of the actions object is shown, so it needs no connections, just the pointer for
// quitting.
void MixerPanel::setActionsObject(QObject* actions) {
    auto* typed = qobject_cast<ShellActions*>(actions);
    if (typed == actions_) return;
    actions_ = typed;
    emit actionsChanged();
}

void MixerPanel::setCompact(bool compact) {
    // The shared density goes first. If it signals at once, the lambda in setModelObject() has
    // already updated compact_ and emitted, and the comparison below ends the call without a
    // second round. Without a model the value is kept here alone.
    if (model_) PanelDensity::of(*model_).setCompact(compact);
    if (compact == compact_) return;
    compact_ = compact;
    emit compactChanged();
    emit stateChanged();
}

bool MixerPanel::showingSettings() const { return navigation_ && navigation_->showingSettings(); }

int MixerPanel::content() const {
    if (!model_) return Introduction;
    // A pause outranks the enabled flag, here as in badge(), so the content and the badge agree.
    // Compactness matters just for the enabled mixer.
    if (model_->controlPaused()) return Paused;
    if (model_->enabled()) return compact_ ? CompactMixer : Sections;
    return Introduction;
}

bool MixerPanel::showsLatestSound() const { return model_ && model_->enabled(); }

int MixerPanel::badge() const {
    if (!model_) return NoBadge;
    if (model_->controlPaused()) return PausedBadge;
    if (model_->enabled()) return LiveBadge;
    return NoBadge;
}

int MixerPanel::pinnedCount() const {
    // Pinned applications are listed only while discovery is off.
    if (!model_ || model_->enabled() || model_->controlPaused()) return 0;
    return static_cast<int>(model_->pinnedMixerApps().size());
}

// Tests whether an error is present, not its text, so an error with an empty message would still
// show the recovery.
bool MixerPanel::showsRecovery() const { return model_ && model_->error().has_value(); }

QString MixerPanel::errorText() const {
    return model_ && model_->error() ? QString::fromStdString(*model_->error()) : QString();
}

QString MixerPanel::saveProblemText() const {
    if (!model_ || model_->mixer().saveProblem().empty()) return {};
    return tr("Tonlark cannot save its settings (%1). Changes are kept until it can.")
        .arg(QString::fromStdString(model_->mixer().saveProblem()));
}

int MixerPanel::recoveryKind() const {
    // Passed on as a number; recoveryActionsFor() turns it back into a kind.
    return static_cast<int>(model_ ? model_->recoveryKind() : RecoveryKind::general);
}

int MixerPanel::sessionControl() const {
    // Keeps a disabled pause button in place when nothing is running, whereas
    // sessionControlHidingPause() answers NoControl for the same state.
    return model_ ? sessionControlFor(model_->controlPaused(), model_->enabled(), false) : NoControl;
}

int MixerPanel::sessionControlHidingPause() const {
    return model_ ? sessionControlFor(model_->controlPaused(), model_->enabled(), true) : NoControl;
}

bool MixerPanel::pauseEnabled() const { return model_ && model_->enabled(); }

QStringList MixerPanel::recoveryActionsFor(int kind) const {
    // Searches the enum's listed cases instead of casting, so an unknown number gets the general
    // actions, retry and diagnostics.
    for (const auto& [value, name] : JsonEnum<RecoveryKind>::cases) {
        if (static_cast<int>(value) == kind) return recoveryActions(value);
    }
    return recoveryActions(RecoveryKind::general);
}

void MixerPanel::showSettings() {
    if (navigation_) navigation_->setShowingSettings(true);
}

void MixerPanel::back() {
    if (navigation_) navigation_->setShowingSettings(false);
}

void MixerPanel::openMixer() {
    if (model_) model_->openMixer(MixerSection::mixer);
}

void MixerPanel::openHistory() {
    if (model_) model_->openMixer(MixerSection::history);
}

void MixerPanel::startFromIntroduction() {
    if (!model_) return;
    model_->openMixer(MixerSection::mixer);
    model_->startMonitoring();
}

void MixerPanel::pauseControl() {
    if (model_) model_->pauseControl();
}

void MixerPanel::resumeControl() {
    if (model_) model_->resumeControl();
}

void MixerPanel::resetControl() {
    if (model_) model_->resetControl();
}

void MixerPanel::retryRecovery() {
    if (!model_) return;
    // Restarting monitoring wouldn't pick a target for the shortcut, so a retry of this kind leads
    // to the settings instead.
    if (model_->recoveryKind() == RecoveryKind::shortcutTarget) {
        chooseShortcutTarget();
        return;
    }
    model_->restartMonitoring();
}

void MixerPanel::chooseShortcutTarget() {
    if (!model_) return;
    // showsRecovery() follows the error, so clearing it takes the message away as the settings
    // open.
    model_->setError(std::nullopt);
    model_->openMixer(MixerSection::settings);
}

// Clears the message and nothing more; monitoring isn't restarted as it is in retryRecovery().
void MixerPanel::dismissRecovery() {
    if (model_) model_->setError(std::nullopt);
}

void MixerPanel::showDiagnostics() {
    if (model_) model_->showDiagnostics();
}

void MixerPanel::openPrivacySettings() {
    if (openPrivacy) openPrivacy();
}

void MixerPanel::quitRestoringAudio() {
    // ShellActions takes precedence when set. Without it the model is shut down directly, and with
    // neither nothing happens.
    if (actions_) {
        actions_->quitRestoringAudio();
    } else if (model_) {
        model_->shutdown();
    }
}

}  // namespace tonlark
