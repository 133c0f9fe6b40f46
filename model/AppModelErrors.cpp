// AppModel: the one error text with its recovery kind and status, and the cleanup state that a
// failed teardown leaves for the rest of the run.

#include <string>

#include "core/ReviewPrompt.h"
#include "model/AppModel.h"

namespace tonlark {

std::string AppModel::demoNotice() const {
    if (!services_.demo) return {};
    return "Demo system: no PipeWire server answered, so Tonlark plays a simulated desktop. Nothing you change "
           "here is saved.";
}

void AppModel::setError(const OptionalString& text) {
    assign(error_, text, &AppModel::errorUpdated);
    // A new assignment always starts from the general kind without a status, also when the
    // text is the same; a caller that wants either sets it right after.
    setErrorContext(RecoveryKind::general);
    setAudioErrorCode(std::nullopt);
    if (text) TonlarkReviewPrompt::recordError();
    noteRecoveryKind();
}

void AppModel::setErrorContext(RecoveryKind kind) {
    assign(errorContext_, kind, &AppModel::errorContextUpdated);
    noteRecoveryKind();
}

void AppModel::noteRecoveryKind() {
    assign(shownRecoveryKind_, recoveryKind(), &AppModel::recoveryKindUpdated);
}

void AppModel::setAudioErrorCode(const OptionalStatus& status) {
    assign(audioErrorCode_, status, &AppModel::audioErrorCodeUpdated);
}

RecoveryKind AppModel::recoveryKind() const {
    if (cleanupRequired_) return RecoveryKind::restartRequired;
    if (error_ && *error_ == previousSessionText) return RecoveryKind::interrupted;
    return errorContext_;
}

void AppModel::requireCleanup(const std::string& message) {
    if (cleanupRequired_) return;  // the first message stays
    cleanupMessage_ = message;
    assign(cleanupRequired_, true, &AppModel::cleanupRequiredUpdated);
    setError(message);
    // Monitoring stops a little later, so that the caller finishes its own bookkeeping first.
    services_.scheduler->runSoon(weakly([message](AppModel& model) {
        if (!model.enabled_) return;
        model.stopMonitoring();
        model.setError(message);
    }));
}

}  // namespace tonlark
