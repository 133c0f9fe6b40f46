// Navigation between the screens and the mixer's application lists.

#include "OutputsWorld.h"

namespace tonlark::testing {
namespace {

class NavigationTest : public OutputsWorld {
protected:
    AppModel& openCounting() {
        AppModel& m = open(false);
        // Stands in for the window: each request to show the mixer just raises a counter.
        m.showMixer = [this] { ++mixerShown; };
        return m;
    }
    int mixerShown = 0;
};

TEST_F(NavigationTest, OpeningTheMixerStoresTheSectionAndSelectionThenShowsTheWindow) {
    AppModel& m = openCounting();
    // The spies are attached after opening, so signals sent during start-up don't count.
    QSignalSpy section(&m, &AppModel::mixerSectionUpdated);
    QSignalSpy selection(&m, &AppModel::selectedMixerAppIDUpdated);
    // Asking for the section already on show must send no change signals, but the window still has
    // to come forward.
    m.openMixer(MixerSection::mixer);  // already shown, no application: only the window
    EXPECT_EQ(mixerShown, 1);
    EXPECT_EQ(section.count() + selection.count(), 0);

    m.openMixer(MixerSection::settings, std::string("com.example.a"));
    EXPECT_EQ(m.mixerSection(), MixerSection::settings);
    EXPECT_EQ(m.selectedMixerAppID(), "com.example.a");
    m.openMixer(MixerSection::scenes);  // without an application the selection stays
    EXPECT_EQ(m.selectedMixerAppID(), "com.example.a");
    // Each of the three calls shows the window, whether or not the section or the selection
    // changed.
    EXPECT_EQ(mixerShown, 3);
}

TEST_F(NavigationTest, RevealingTheControlThatLowersAnApplication) {
    // Any identifier will do, since the test checks that it is passed on and not that such a group
    // exists.
    const Uuid group = Uuid::random();
    struct Case {
        AppModel::AttenuationControl control;
        MixerSection section;
        std::optional<Uuid> revealed;
        std::optional<std::string> selected;
        bool outputSettings;
    };
    using Kind = AppModel::AttenuationControl::Kind;
    // Each kind sets just its own target: a group is revealed, an application is selected, the
    // master opens the output settings, and ducking leads to the automation section. The other
    // columns make sure that nothing else is set.
    const Case cases[] = {
        {AppModel::AttenuationControl::ofGroup(group), MixerSection::mixer, group, std::nullopt, false},
        {AppModel::AttenuationControl::of(Kind::session), MixerSection::mixer, std::nullopt, std::nullopt, false},
        {AppModel::AttenuationControl::of(Kind::app), MixerSection::mixer, std::nullopt, "com.example.a", false},
        {AppModel::AttenuationControl::of(Kind::master), MixerSection::mixer, std::nullopt, std::nullopt, true},
        {AppModel::AttenuationControl::of(Kind::ducking), MixerSection::automation, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        AppModel& m = openCounting();
        // No case expects the history section, so each one has to change the section to pass.
        m.setMixerSection(MixerSection::history);
        std::optional<Uuid> revealedWhenShown;
        // Replaces the counting callback and records the group at the moment the window is shown.
        // The group must be set before that call, or the window would open without knowing what to
        // reveal.
        m.showMixer = [&] { revealedWhenShown = m.mixerGroupToReveal(); };
        m.revealAttenuationControl(c.control, "com.example.a");
        EXPECT_EQ(m.mixerSection(), c.section) << int(c.control.kind);
        EXPECT_EQ(revealedWhenShown, c.revealed) << int(c.control.kind);
        EXPECT_EQ(m.selectedMixerAppID(), c.selected) << int(c.control.kind);
        EXPECT_EQ(m.showsOutputSettings(), c.outputSettings) << int(c.control.kind);
        EXPECT_FALSE(m.showsRoutesFirst());
    }
}

TEST_F(NavigationTest, OutputSettingsOpenOnTheChosenPage) {
    AppModel& m = openCounting();
    // The argument selects the routes page. Revealing the master opens the same settings with this
    // flag off.
    m.showOutputSettings(true);
    EXPECT_TRUE(m.showsOutputSettings());
    EXPECT_TRUE(m.showsRoutesFirst());
    EXPECT_EQ(m.mixerSection(), MixerSection::mixer);
    EXPECT_EQ(mixerShown, 1);
}

TEST_F(NavigationTest, TheApplicationListsComeFromTheLibraryAndPinnedApps) {
    MixerLibrary library;
    // B is remembered before A, so the result can tell the library's order from an alphabetical
    // one.
    library.rememberApp("com.example.b", "B");
    library.rememberApp("com.example.a", "A");
    storeLibrary(library);
    ListeningSettings listening;
    // The second identifier is pinned but not in the library, so it has to drop out of the pinned
    // list instead of yielding an empty entry.
    listening.pinnedApps = {"com.example.a", "com.example.nowhere"};
    storeListening(listening);
    AppModel& m = openCounting();
    const auto apps = m.mixerApps();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].id, "com.example.b");  // library order
    EXPECT_EQ(apps[1].id, "com.example.a");
    const auto pinned = m.pinnedMixerApps();
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0].id, "com.example.a");
}

TEST_F(NavigationTest, NoHintRowWhileMonitoringIsOff) {
    AppModel& m = openCounting();
    // Without monitoring there is no row to attach the hint to, and callers have to expect a null
    // pointer.
    EXPECT_EQ(m.liveVolumeHintRow(), nullptr);
}

TEST_F(NavigationTest, IconsOfApplicationsThatAreNotPlaying) {
    RunningApplication app;
    app.processIdentifier = 300;
    app.activationPolicy = ActivationPolicy::regular;
    app.bundleIdentifier = "com.example.installed";
    app.iconName = "/opt/installed/icon.png";
    workspace.addApplication(app);
    AppModel& m = openCounting();
    EXPECT_EQ(m.appIcon("com.example.installed"), "/opt/installed/icon.png");
    // An unknown application gets a general symbol. This first lookup matters for the end of the
    // test, because its result is what gets kept.
    EXPECT_EQ(m.appIcon("com.example.missing"), "symbol:app");
    // The placeholder is kept, even once the application turns up.
    app.bundleIdentifier = "com.example.missing";
    // The structure is reused, so it needs a new process identifier to count as a second
    // application beside process 300.
    app.processIdentifier = 301;
    workspace.addApplication(app);
    EXPECT_EQ(m.appIcon("com.example.missing"), "symbol:app");
}

TEST_F(NavigationTest, AnInstalledApplicationThatIsNotRunningShowsItsOwnIconAndName) {
    // Installed but never added as a running application, so the icon and the name can't come from
    // a process.
    workspace.install(InstalledApplication{"com.example.studio", "Studio Radio", "com.example.studio", std::nullopt});
    AppModel& m = openCounting();
    // This icon comes back as a "theme:" name, whereas an icon given as a file path is returned
    // unchanged.
    EXPECT_EQ(m.appIcon("com.example.studio"), "theme:com.example.studio");
    EXPECT_EQ(m.appName("com.example.studio"), "Studio Radio");
    // With neither a running nor an installed application to ask, the identifier itself serves as
    // the name, so the result is not empty.
    EXPECT_EQ(m.appName("com.example.gone"), "com.example.gone");
}

}  // namespace
}  // namespace tonlark::testing
