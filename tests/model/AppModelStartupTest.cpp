#include <gtest/gtest.h>

#include "ModelWorld.h"
#include "library/MixerWorkspace.h"

namespace tonlark {
namespace {

using testing::appProcess;
using testing::ModelWorld;
using testing::modelScenario;

TEST(AppModelStartup, WithRestorationAndMasterOffNothingRunsButTheLeftoverMarkerGoes) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.player", "Player")}));
    w.leaveMarker();
    AppModel& model = w.makeModel();
    EXPECT_FALSE(model.enabled());
    EXPECT_FALSE(model.isPolling());
    EXPECT_FALSE(w.markerExists());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(w.scheduler.pending(), 0u);
    // The outputs were read all the same.
    EXPECT_EQ(model.selectedOutput(), w.device("speakers"));
}

}  // namespace
}  // namespace tonlark
