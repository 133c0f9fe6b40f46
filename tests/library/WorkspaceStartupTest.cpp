#include <gtest/gtest.h>

#include "library/MixerWorkspace.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {
namespace {

TEST(MixerWorkspaceStartup, EmptyDatabaseWritesNothing) {
    MemoryUserDefaults defaults;
    MixerWorkspace workspace(defaults);
    EXPECT_EQ(workspace.library(), MixerLibrary{});
    EXPECT_EQ(defaults.writeCount(), 0);
}

}  // namespace
}  // namespace tonlark
