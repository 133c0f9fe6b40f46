/*
 * Checks that a bus object registered before any model exists answers from the stored preferences,
 * and from the shared model once one is published. The test saves a library under a private config
 * folder, registers the objects on an in-memory bus, then publishes a model that knows a different
 * app, so the answer itself tells which source was read.
 */
#include <gtest/gtest.h>

#include "library/MixerWorkspace.h"
#include "model/ModelWorld.h"
#include "platform/bus/InMemoryApplicationBus.h"
#include "platform/defaults/FileUserDefaults.h"
#include "shell/SharedAppModel.h"
#include "shell/TonlarkApp.h"
#include "shell/intents/ActionsBusObject.h"

namespace tonlark {
namespace {

using testing::ModelWorld;

std::vector<QString> names(const ActionsBusEntities& entities) {
    std::vector<QString> out;
    for (const auto& e : entities) out.push_back(e.name);
    return out;
}

// The program offers the actions before it takes its name: over the preferences file while no
// model is published, over the published model afterwards.
TEST(ProgramBusObjects, TheActionsObjectFollowsThePublishedModel) {
    ModelWorld world(testing::modelScenario({testing::appProcess(100, "com.example.player", "Player")}));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the standard path is asked for, so the library saved below stays inside the
    // test's own folder.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((world.folder.path() / "config").string()));
    {
        FileUserDefaults stored(FileUserDefaults::standardPath());
        MixerLibrary library;
        library.rememberApp("com.example.saved", "Saved earlier");
        MixerLibraryStore(stored).save(library);
    }

    InMemoryApplicationBus bus(std::make_shared<InMemoryApplicationBus::Session>());
    TonlarkApp::registerBusObjects(bus);
    auto* actions = qobject_cast<ActionsBusObject*>(bus.object(QString::fromLatin1(BusNames::actionsPath)));
    ASSERT_TRUE(actions);
    EXPECT_EQ(names(actions->SuggestedApps()), std::vector<QString>{"Saved earlier"});

    AppModel& model = world.makeModel(false);
    model.mixer().rememberApp("com.example.player", "Player");
    publishSharedAppModel(&model);
    EXPECT_EQ(names(actions->SuggestedApps()), std::vector<QString>{"Player"});
    // Withdrawn while `world` and the model still exist, so no dangling pointer stays shared.
    publishSharedAppModel(nullptr);

    // A null array means the variable was not set at all, unlike an empty value, so it is removed
    // again.
    if (oldConfig.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
}

}  // namespace
}  // namespace tonlark
