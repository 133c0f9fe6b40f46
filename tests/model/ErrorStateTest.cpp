/*
 * Checks how the model keeps its error text together with a recovery kind, an audio status and the
 * time of the last error. Assigning the text is the step that resets the other two, so a kind or
 * status has to be set after the text it belongs to. A required cleanup is held apart from the
 * text and outranks it when the recovery kind is worked out.
 */
#include <gtest/gtest.h>

#include "ControlWorld.h"
#include "core/ReviewPrompt.h"

namespace tonlark {
namespace {

using testing::ControlWorld;

// Counts the notifications of one signal.
template <class Signal>
std::shared_ptr<int> count(AppModel& model, Signal signal) {
    // The connected lambda holds its own copy of the pointer, so the counter stays valid for as
    // long as the connection does.
    auto n = std::make_shared<int>(0);
    QObject::connect(&model, signal, [n] { ++*n; });
    return n;
}

class ErrorState : public ::testing::Test {
protected:
    ErrorState() {
        w.make();
        TonlarkReviewPrompt::install({"tonlark"}, w.defaults, w.clock, "1.0");
    }
    // The destructor body runs before the members are destroyed, so the prompt is uninstalled
    // while the defaults and clock it was given still exist.
    ~ErrorState() override { TonlarkReviewPrompt::uninstall(); }
    AppModel& model() { return *w.model; }
    std::optional<double> lastErrorAt() const {
        return w.defaults.real(ReviewPromptTracker::lastErrorKey);
    }

    ControlWorld w;
};

TEST_F(ErrorState, EveryAssignmentOfTheTextResetsKindAndStatusAndATextRecordsAnErrorTime) {
    const auto errors = count(model(), &AppModel::errorUpdated);
    model().setError(std::string("A"));
    model().setErrorContext(RecoveryKind::audioAccess);
    model().setAudioErrorCode(-50);
    // Setting the kind and the status does not emit this signal; the single count comes from the
    // text.
    EXPECT_EQ(*errors, 1);
    EXPECT_EQ(model().errorContext(), RecoveryKind::audioAccess);
    EXPECT_EQ(model().audioErrorCode(), -50);
    ASSERT_TRUE(lastErrorAt());
    const double first = *lastErrorAt();

    // The same text again: no notification, but the kind and status go and the time moves.
    w.clock.advance(10);
    model().setError(std::string("A"));
    EXPECT_EQ(*errors, 1);
    EXPECT_EQ(model().errorContext(), RecoveryKind::general);
    EXPECT_EQ(model().audioErrorCode(), std::nullopt);
    EXPECT_DOUBLE_EQ(*lastErrorAt(), first + 10);

    // None: notified, reset, no error time.
    model().setAudioErrorCode(7);
    w.clock.advance(10);
    model().setError(std::nullopt);
    EXPECT_EQ(*errors, 2);
    EXPECT_EQ(model().audioErrorCode(), std::nullopt);
    EXPECT_DOUBLE_EQ(*lastErrorAt(), first + 10);
}

TEST_F(ErrorState, TheRecoveryKindFollowsCleanupThenThePreviousSessionTextThenTheContext) {
    model().setError(std::string("Something"));
    model().setErrorContext(RecoveryKind::shortcutTarget);
    EXPECT_EQ(model().recoveryKind(), RecoveryKind::shortcutTarget);
    model().setError(std::string(AppModel::previousSessionText));
    EXPECT_EQ(model().recoveryKind(), RecoveryKind::interrupted);
    model().setErrorContext(RecoveryKind::audioAccess);
    EXPECT_EQ(model().recoveryKind(), RecoveryKind::interrupted);
    model().requireCleanup("Audio cleanup failed (tap: -1). Quit and reopen Tonlark.");
    // Replacing the text does not lift the cleanup: the same text gave interrupted above and now
    // gives restartRequired.
    model().setError(std::string(AppModel::previousSessionText));
    EXPECT_EQ(model().recoveryKind(), RecoveryKind::restartRequired);
}

TEST_F(ErrorState, CleanupKeepsTheFirstMessageAndItsTaskLeavesStoppedMonitoringAlone) {
    model().requireCleanup("first");
    model().requireCleanup("second");
    EXPECT_TRUE(model().cleanupRequired());
    EXPECT_EQ(model().cleanupMessage(), "first");
    EXPECT_EQ(model().error(), "first");
    // Runs the work that requireCleanup scheduled. Monitoring is off here, and the message must
    // still be the first one afterwards.
    w.scheduler.runDue();
    EXPECT_FALSE(model().enabled());
    EXPECT_EQ(model().error(), "first");
}

}  // namespace
}  // namespace tonlark
