// An application's listening controls and the routing overview, driven through their items on
// the simulated machine: routes move the sound, pins reach the panel's list, the overview
// follows where each application plays.
#include <QDateTime>
#include <QLocale>

#include "OutputsFixture.h"

namespace tonlark::testing {
namespace {

class ListeningControlsTest : public OutputsScreenTest {};

TEST_F(ListeningControlsTest, RoutingAControlledAppMovesItsSoundToTheChosenOutput) {
    world.makeModel();
    startDiscovery();
    control(music);
    const float radioOnSpeakers = peak("speakers");
    ASSERT_GT(radioOnSpeakers, 0.2f);  // Music and Radio
    show("AppListeningControls", app(music, "Music"));
    QQuickItem* picker = item("routePicker");
    EXPECT_EQ(entries(picker), (std::vector<std::string>{"Follow system output", "Display", "Headphones", "Speakers"}));
    EXPECT_EQ(checkedEntry(picker), "Follow system output");

    choose(picker, "Headphones");
    EXPECT_EQ(mixer().listening().routes.at(music), "headphones");
    EXPECT_EQ(mixer().listening().deviceNames.at("headphones"), "Headphones");
    // The application comes back under control on the headphones as soon as it sounds.
    run(0.5);
    ASSERT_TRUE(row(music)->controlling());
    EXPECT_EQ(model().controlledOutput(music), std::optional<AudioObjectID>(device("headphones")));
    EXPECT_GT(peak("headphones"), 0.3f);
    EXPECT_LT(peak("speakers"), radioOnSpeakers - 0.3f);  // only Radio is left there
    EXPECT_EQ(item("pickerText", picker)->property("text").toString(), QStringLiteral("Headphones"));

    // Following the system again brings it back to the speakers.
    choose(picker, "Follow system output");
    EXPECT_FALSE(mixer().listening().routes.contains(music));
    run(0.5);
    EXPECT_EQ(model().controlledOutput(music), std::optional<AudioObjectID>(device("speakers")));
    EXPECT_LT(peak("headphones"), 1e-4f);
}

TEST_F(ListeningControlsTest, ASavedRouteStaysChosenWhileItsDeviceIsAway) {
    struct Case {
        const char* name;
        std::optional<std::string> storedName;
        const char* expected;
    };
    for (const Case& c : {Case{"named", std::string("USB DAC"), "USB DAC · disconnected"},
                          Case{"unnamed", std::nullopt, "Saved output · disconnected"}}) {
        SCOPED_TRACE(c.name);
        world.storeListening([&](ListeningSettings& s) {
            s.routes[music] = "usb-dac";
            s.deviceNames.clear();
            if (c.storedName) s.deviceNames["usb-dac"] = *c.storedName;
        });
        closeView();
        world.model.reset();
        show("AppListeningControls", app(music, "Music"));
        QQuickItem* picker = item("routePicker");
        const auto titles = entries(picker);
        ASSERT_EQ(titles.size(), 5u);
        EXPECT_EQ(titles.back(), c.expected);  // after the connected devices
        EXPECT_EQ(checkedEntry(picker), c.expected);
        // Choosing it again keeps the same route.
        choose(picker, c.expected);
        EXPECT_EQ(mixer().listening().routes.at(music), "usb-dac");
    }
}

TEST_F(ListeningControlsTest, PinningPutsTheAppInThePanelsList) {
    world.makeModel();
    mixer().rememberApp(music, "Music");
    show("AppListeningControls", app(music, "Music"));
    EXPECT_FALSE(isOn("pinRow"));
    flip("pinRow");
    EXPECT_TRUE(isOn("pinRow"));
    const auto pinned = model().pinnedMixerApps();
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0].id, music);
    flip("pinRow");
    EXPECT_TRUE(model().pinnedMixerApps().empty());
    flip("pinRow");

    // The panel's pinned list shows it as the row this module lends the panel by name: the
    // panel's application row, with its details.
    show(QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/PinnedAppsSection.qml")), {});
    QQuickItem* pinnedRow = item("appRow-com.example.music");
    ASSERT_NE(pinnedRow, nullptr);
    EXPECT_EQ(pinnedRow->parentItem()->property("view").toString(), QStringLiteral("PinnedAppRow"));
    EXPECT_EQ(item("appName", pinnedRow)->property("text").toString(), QStringLiteral("Music"));
    EXPECT_TRUE(pinnedRow->property("showsDetails").toBool());
    EXPECT_FALSE(pinnedRow->property("detailsOnly").toBool());
    EXPECT_NE(item("rowVolumeControls", pinnedRow), nullptr);
}

TEST_F(ListeningControlsTest, TheRestoreSwitchEditsTheAppsOwnMembershipWhateverTheGlobalSetting) {
    world.makeModel();
    show("AppListeningControls", app(music, "Music"));
    // Restoration is off for every application: the note and its way to the automation page.
    ASSERT_NE(item("autoRestoreOffNote"), nullptr);
    EXPECT_FALSE(isOn("restoreRow"));
    flip("restoreRow");
    EXPECT_TRUE(mixer().listening().restoredApps.contains(music));
    EXPECT_TRUE(isOn("restoreRow"));
    click("automationLink");
    EXPECT_EQ(model().mixerSection(), MixerSection::automation);

    // With restoration and new-app control on, an application nobody excluded counts as on;
    // switching it off excludes it.
    mixer().setAutoRestore(true);
    mixer().setAutoControlNewApps(true);
    settle();
    EXPECT_EQ(item("autoRestoreOffNote"), nullptr);
    flip("restoreRow");
    EXPECT_FALSE(mixer().listening().restoredApps.contains(music));
    EXPECT_TRUE(mixer().listening().excludedApps->contains(music));
    EXPECT_FALSE(isOn("restoreRow"));
    flip("restoreRow");
    EXPECT_TRUE(isOn("restoreRow"));
    EXPECT_FALSE(mixer().listening().excludedApps->contains(music));
}

TEST_F(ListeningControlsTest, TheTimedMuteButtonShowsTheEndAndEndsIt) {
    world.makeModel();
    show("AppListeningControls", app(music, "Music"));
    EXPECT_EQ(item("endTimedMuteButton"), nullptr);
    model().setTimedMute(AppModel::MuteTarget::app(music), 300);
    settle();
    QQuickItem* button = item("endTimedMuteButton");
    ASSERT_NE(button, nullptr);
    const Date end = model().timedMutes().begin()->second;
    const QString time = QLocale().toString(
        QDateTime::fromMSecsSinceEpoch(qint64(end.secondsSince1970 * 1000)).time(), QLocale::ShortFormat);
    EXPECT_EQ(item("timedMuteText")->property("text").toString(),
              QStringLiteral("Muted until %1 · End mute").arg(time));
    click(button);
    EXPECT_TRUE(model().timedMutes().empty());
    EXPECT_EQ(item("endTimedMuteButton"), nullptr);
}

// ---- The routing overview ----

class RoutingOverviewTest : public OutputsScreenTest {
public:
    // The titles of the overview's cards, in order, each with its rows' names.
    std::vector<std::string> cards() {
        layOut();
        std::vector<std::pair<double, std::string>> found;
        std::vector<QQuickItem*> queue{root};
        while (!queue.empty()) {
            QQuickItem* next = queue.back();
            queue.pop_back();
            if (next->objectName().startsWith(QLatin1String("routeCard-")) && next->isVisible()) {
                std::string text = next->property("title").toString().toStdString() + ":";
                std::vector<std::pair<double, std::string>> rows;
                std::vector<QQuickItem*> inside{next};
                while (!inside.empty()) {
                    QQuickItem* child = inside.back();
                    inside.pop_back();
                    if (!child->isVisible()) continue;
                    if (child->objectName() == QLatin1String("appName")) {
                        rows.emplace_back(child->mapToScene({}).y(), " " + child->property("text").toString().toStdString());
                    }
                    for (QQuickItem* c : child->childItems()) inside.push_back(c);
                }
                std::sort(rows.begin(), rows.end());
                for (const auto& r : rows) text += r.second;
                found.emplace_back(next->mapToScene({}).y(), text);
                continue;
            }
            for (QQuickItem* child : next->childItems()) queue.push_back(child);
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> texts;
        for (const auto& f : found) texts.push_back(f.second);
        return texts;
    }
};

TEST_F(RoutingOverviewTest, CardsFollowWhereAppsPlayAnUnpluggedDeviceAndTheUnconfirmedCard) {
    world.makeModel();
    show("OutputRoutingOverview");
    EXPECT_NE(item("noPlayingApps"), nullptr);
    EXPECT_GE(item("noPlayingApps")->height(), 220);
    EXPECT_TRUE(cards().empty());

    model().showOutputSettings(true);
    startDiscovery();
    EXPECT_EQ(item("noPlayingApps"), nullptr);
    EXPECT_EQ(cards(), (std::vector<std::string>{"Speakers: Music Radio"}));
    QQuickItem* musicRow = item("routeRow-com.example.music");
    ASSERT_NE(musicRow, nullptr);
    EXPECT_NE(item("routeNote", musicRow), nullptr);
    EXPECT_EQ(item("monitorOnlyBadge", musicRow), nullptr);
    QQuickItem* picker = item("routePicker-com.example.music");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(item("pickerButton", picker)->property("accessibleName").toString(), QStringLiteral("Output for Music"));

    // Radio moves to the display, Music plays to the speakers and the headphones at once.
    world.audio.setProcessOutputDevices(world.process(502), {device("display")});
    world.audio.setProcessOutputDevices(world.process(501), {device("speakers"), device("headphones")});
    run(1.0);
    EXPECT_EQ(cards(), (std::vector<std::string>{"Display: Radio", "Headphones: Music", "Speakers: Music"}));

    // The display goes away while Radio still names it: Radio's destination is unconfirmed.
    world.audio.unplugDevice(device("display"));
    run(1.0);
    EXPECT_EQ(cards(), (std::vector<std::string>{"Headphones: Music", "Speakers: Music", "Output unconfirmed: Radio"}));

    // A controlled application shows only under the device its session plays to (here its
    // route), whatever its processes name, and loses its note.
    world.audio.setProcessOutputDevices(world.process(501), {});
    run(1.0);
    mixer().setRoute(music, std::string("headphones"),
                     [&](ListeningSettings& s, const std::string& id, const std::optional<std::string>& uid) {
                         model().setRoute(s, id, uid);
                     });
    control(music);
    EXPECT_EQ(cards(), (std::vector<std::string>{"Headphones: Music", "Output unconfirmed: Radio"}));
    EXPECT_EQ(item("routeNote", item("routeRow-com.example.music")), nullptr);
}

}  // namespace
}  // namespace tonlark::testing
