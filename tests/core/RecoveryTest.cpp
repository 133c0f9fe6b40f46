/*
 * Covers three aids for getting over trouble with audio control: a marker file that tells the next
 * launch that a session was left pending, the descriptions of failed cleanup steps, and a retry
 * timer with growing delays. The marker tests use real files in a temporary folder, because
 * replacing and removing them is the point. The other two parts work on the numbers they are
 * given, so neither a device nor a clock is needed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "core/AudioCleanup.h"
#include "core/AudioSessionRecovery.h"
#include "core/ControlRecovery.h"
#include "platform/defaults/StandardFolders.h"
#include "support/Files.h"
#include "support/TemporaryFolder.h"

namespace tonlark {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
// Gives each test its own folder and marker path. The members build on one another in declaration
// order: folder, path, then the object under test.
class AudioSessionRecoveryTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder_;
    // The fixture does not create the two folders in between, so markPending has to.
    fs::path marker_ = folder_.path() / "support" / "Tonlark" / "control-session.pending";
    AudioSessionRecovery recovery_{marker_};
};

TEST_F(AudioSessionRecoveryTest, MarkPendingCreatesTheFolderAndReplacesTheMarkerWhole) {
    recovery_.markPending();
    EXPECT_EQ(readFile(marker_), "pending\n");
    EXPECT_EQ(fs::file_size(marker_), 8u);
    // The longer text would leave a tail behind if the marker were written over in place. The
    // unnamed stream closes at the end of this statement, so the text is in the file before the
    // next call.
    std::ofstream(marker_) << "something much longer than the marker";
    recovery_.markPending();
    EXPECT_EQ(readFile(marker_), "pending\n");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(marker_.parent_path())) entries += e.exists();
    EXPECT_EQ(entries, 1);  // no temporary file is left next to it
}

TEST_F(AudioSessionRecoveryTest, MarkPendingReportsFileSystemFailures) {
    // A regular file named like the parent folder makes creating that folder fail, and the error
    // has to reach the caller.
    std::ofstream(folder_.path() / "support") << "a file where the folder should be";
    EXPECT_THROW(recovery_.markPending(), fs::filesystem_error);

    fs::remove(folder_.path() / "support");
    // The inner folder keeps the marker path from being an empty folder, which a rename or a plain
    // remove might get rid of.
    fs::create_directories(marker_ / "inside");  // a folder stands where the marker goes
    EXPECT_THROW(recovery_.markPending(), fs::filesystem_error);
}

TEST_F(AudioSessionRecoveryTest, ClearRemovesTheMarkerOnlyWhenNothingRunsAndNothingFailed) {
    recovery_.clear(false, false);  // no marker: nothing to report
    recovery_.markPending();
    // Either flag alone keeps the marker; it goes only when both are false.
    recovery_.clear(true, false);
    EXPECT_TRUE(fs::exists(marker_));
    recovery_.clear(false, true);
    EXPECT_TRUE(fs::exists(marker_));
    recovery_.clear(false, false);
    EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(AudioSessionRecoveryTest, ALeftoverMarkerIsConsumedOnce) {
    EXPECT_FALSE(recovery_.consumeLeftoverMarker());
    recovery_.markPending();
    // Asking also removes the marker, so the same leftover is reported once and the next call
    // answers false.
    EXPECT_TRUE(recovery_.consumeLeftoverMarker());
    EXPECT_FALSE(recovery_.consumeLeftoverMarker());

    // A marker that cannot be removed still counts, at this launch and the next.
    fs::create_directories(marker_ / "inside");
    EXPECT_TRUE(recovery_.consumeLeftoverMarker());
    // A new object on the same path plays the part of the next launch; the answer depends on the
    // file system, not on memory.
    EXPECT_TRUE(AudioSessionRecovery(marker_).consumeLeftoverMarker());
    recovery_.clear(false, false);  // swallowed
    EXPECT_TRUE(fs::exists(marker_));
}

TEST(AudioSessionRecovery, StandardMarkerLivesInTheDataFolder) {
    EXPECT_EQ(AudioSessionRecovery::standardMarkerPath(),
              StandardFolders::data() / "Tonlark" / "control-session.pending");
}

TEST(AudioCleanup, DescribesEachFailedStepAndToleratesAVanishedDevice) {
    using Strings = std::vector<std::string>;
    constexpr std::int32_t dev = AudioCleanup::badDeviceStatus;
    EXPECT_EQ(dev, 560227702);
    // The vanished-device status on both stop and detach is forgiven only when the device and tap
    // steps both returned 0. If either of those has no status, both messages come back.
    EXPECT_EQ(AudioCleanup::failureDescriptions(dev, dev, 0, 0), Strings{});
    EXPECT_EQ(AudioCleanup::failureDescriptions(dev, dev, std::nullopt, 0),
              (Strings{"stop: 560227702", "detach: 560227702"}));
    EXPECT_EQ(AudioCleanup::failureDescriptions(dev, dev, 0, std::nullopt),
              (Strings{"stop: 560227702", "detach: 560227702"}));
    // With the status on stop alone, while detach succeeded, the failure is still reported.
    EXPECT_EQ(AudioCleanup::failureDescriptions(dev, 0, 0, 0), (Strings{"stop: 560227702"}));
    // A missing status is not a failure in itself and yields no text.
    EXPECT_EQ(AudioCleanup::failureDescriptions(0, 0, std::nullopt, std::nullopt), Strings{});
    EXPECT_EQ(AudioCleanup::failureDescriptions(0, 0, -50, 0), (Strings{"device: -50"}));
    EXPECT_EQ(AudioCleanup::failureDescriptions(1, -2, 3, -4),
              (Strings{"stop: 1", "detach: -2", "device: 3", "tap: -4"}));
    // The optional last argument replaces the plain number with words, while the step name stays
    // in front.
    const auto words = [](std::int32_t status) { return "PipeWire: error " + std::to_string(status); };
    EXPECT_EQ(AudioCleanup::failureDescriptions(0, 0, -50, 0, words), (Strings{"device: PipeWire: error -50"}));
}

TEST(ControlRecovery, BacksOffOneTwoFourSecondsAndRefusesAFourthFailure) {
    ControlRecovery r;
    EXPECT_TRUE(r.canRetry(0));
    // The delay doubles with each failure: 10 + 1 = 11, then 20 + 2 = 22, then 30 + 4 = 34.
    EXPECT_TRUE(r.recordFailure(10));
    EXPECT_EQ(r.retryAt, 11);
    EXPECT_TRUE(r.recordFailure(20));
    EXPECT_EQ(r.retryAt, 22);
    EXPECT_TRUE(r.recordFailure(30));
    EXPECT_EQ(r.retryAt, 34);
    // The fourth failure is refused without touching the state, so the last retry time of 34 and
    // the count of 3 remain.
    EXPECT_FALSE(r.recordFailure(40));
    EXPECT_EQ(r.retryAt, 34);
    EXPECT_EQ(r.failures, 3);
    EXPECT_FALSE(r.canRetry(33.9));
    EXPECT_TRUE(r.canRetry(34));
    // A time that is not a number must not allow a retry, whatever retryAt holds.
    EXPECT_FALSE(r.canRetry(std::numeric_limits<double>::quiet_NaN()));
    r.reset();
    EXPECT_EQ(r, ControlRecovery());
}

TEST(ControlRecovery, IgnoresBadClocksAndNegativeCounts) {
    ControlRecovery r;
    // A time that is not finite is refused before anything changes; adding a delay to it would
    // leave a retry time that no clock could reach.
    EXPECT_FALSE(r.recordFailure(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(r.recordFailure(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(r, ControlRecovery());
    // A negative count is tolerated: it rises from -1 to 0 and adds no delay, so retryAt is the
    // given time itself.
    r.failures = -1;
    EXPECT_TRUE(r.recordFailure(5));
    EXPECT_EQ(r.retryAt, 5);
    EXPECT_EQ(r.failures, 0);
}

}  // namespace
}  // namespace tonlark
