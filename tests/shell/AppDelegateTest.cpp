/*
 * Takes an AppDelegate through its life in a simulated world: calls before launch, the launch
 * itself, opening and closing the mixer window, and termination. DelegateWorld creates the
 * delegate but does not launch it, so each test chooses when that happens. The model reached
 * through sharedAppModel is state outside that world: launch publishes it and destroying the
 * delegate clears it.
 */
#include <gtest/gtest.h>

#include <QQuickView>

#include "library/MixerWorkspace.h"
#include "shell/AppDelegate.h"
#include "shell/SharedAppModel.h"
#include "shell/ShellWorld.h"

namespace tonlark::testing {
namespace {

// The delegate holds pointers into world, so world is declared first and destroyed last. The
// terminate callback captures this, so the object must stay where it was built.
struct DelegateWorld final {
    DelegateWorld() {
        // Stored before the delegate exists; the second test expects the model to be enabled
        // without switching it on.
        world.world.storeListening([](ListeningSettings& s) { s.masterEnabled = true; });
        AppDelegate::Platform platform;
        platform.defaults = &world.world.defaults;
        platform.services = world.world.services();
        platform.tray = &world.tray;
        platform.appearance = &world.appearance;
        platform.engine = &world.engine;
        // Counts the request, so the test process keeps running.
        platform.terminate = [this] { ++terminations; };
        delegate = std::make_unique<AppDelegate>(std::move(platform));
    }
    ShellWorld world;
    std::unique_ptr<AppDelegate> delegate;
    int terminations = 0;
};

TEST(AppDelegate, BeforeLaunchNothingAnswersAndAfterItTheModelIsPublished) {
    DelegateWorld w;
    w.delegate->reopen();
    w.delegate->openMixerSection(MixerSection::settings);
    w.delegate->terminate();
    EXPECT_EQ(w.delegate->model(), nullptr);
    EXPECT_EQ(sharedAppModel(), nullptr);

    // The earlier calls, terminate included, must not keep this launch from working.
    w.delegate->launch();
    ASSERT_NE(w.delegate->model(), nullptr);
    EXPECT_EQ(sharedAppModel(), w.delegate->model());
    ASSERT_NE(w.delegate->menuBar(), nullptr);
    EXPECT_TRUE(w.delegate->model()->mixer().shortcutsActive());
    EXPECT_EQ(w.delegate->menuBar()->mixerWindow(), nullptr);  // no window at launch

    w.delegate.reset();
    EXPECT_EQ(sharedAppModel(), nullptr);  // gone with the model
}

TEST(AppDelegate, ReopenKeepsTheSectionTheCommandsChooseItAndTerminateRestoresTheSound) {
    DelegateWorld w;
    w.delegate->launch();
    AppModel& model = *w.delegate->model();
    // Simulated time moves only by hand: work already due runs first, then the clock advances, and
    // only then is the model expected to be enabled.
    w.world.world.scheduler.runDue();
    w.world.world.advance(1.2);
    ASSERT_TRUE(model.enabled());

    w.delegate->openMixerSection(MixerSection::settings);  // "Settings…"
    QQuickView* mixer = w.delegate->menuBar()->mixerWindow();
    ASSERT_NE(mixer, nullptr);
    // The pointer is used again after closing, so closing must hide the window and not destroy it.
    mixer->close();
    w.delegate->reopen();
    EXPECT_TRUE(mixer->isVisible());
    EXPECT_EQ(model.mixerSection(), MixerSection::settings);
    w.delegate->openMixerSection(MixerSection::mixer);  // "Open Mixer"
    EXPECT_EQ(model.mixerSection(), MixerSection::mixer);

    w.delegate->terminate();
    // Terminating stops the menu bar but keeps it and the window alive, so both can still be
    // asked.
    EXPECT_TRUE(w.delegate->menuBar()->stopped());
    EXPECT_TRUE(w.world.world.audioIsIdle());
    EXPECT_FALSE(w.world.world.markerExists());
    EXPECT_FALSE(mixer->isVisible());
    w.delegate->terminate();  // a second way out finds nothing left to stop
}

}  // namespace
}  // namespace tonlark::testing
