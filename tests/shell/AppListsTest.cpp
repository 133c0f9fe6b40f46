/*
 * Checks the shell's application lists from outside: a test loads a QML snippet, changes the model
 * or a process's sound, and reads the items back by object name. Model changes show after
 * layOut(), which the helpers and clicks already call, while sound changes and timers need run()
 * to move the world's clock. Player and Radio start out playing but not under control, so tests of
 * mutes and attenuation call control() first. load() replaces the view, so item and state pointers
 * taken before it must be looked up again. Table tests that change the world either start it
 * afresh for each case or undo each case's change.
 */
#include <QQmlListReference>

#include "shell/AppListsFixture.h"
#include "shell/MixerQuickViews.h"

namespace tonlark::testing {
namespace {

using Entry = AppEntryList::Entry;
using Entries = std::vector<Entry>;
using Kind = AppModel::AttenuationControl::Kind;

// Shortcuts that put the world in a given state without going through the interface, so that a
// test clicks only what it is about.
class AppLists : public AppListsTest {
public:
    // The assertion ends only this helper when it fails; the calling test goes on with an
    // application that is not under control.
    void control(const std::string& id) {
        model().startControl(w.row(id), false);
        layOut();
        ASSERT_TRUE(w.row(id)->controlling());
    }
    // Writes the listening settings directly, where choosing "pinItem" takes the route through the
    // row's menu. Pinning an application twice leaves a single entry.
    void pin(const std::string& id) {
        mixer().updateListening([&](ListeningSettings& s) { s.pinnedApps.insert(id); });
        layOut();
    }
    // Gives -1 when there is no eyebrow, which keeps an absent header apart from a count of 0.
    // `section` must name an existing item, since a null one makes the search start at the
    // window's content.
    int eyebrowCount(const char* section) {
        QQuickItem* eyebrow = item("eyebrow", item(section));
        return eyebrow ? eyebrow->property("count").toInt() : -1;
    }
    // Swaps the sound for silence while the process stays. The lists notice only as time passes,
    // so callers follow this with run().
    void quiet(AudioObjectID process) {
        w.audio.setProcessSound(process, silence());
    }
};

// ---- The standard list ----

TEST_F(AppLists, APinnedApplicationIsListedOnceAndEachSectionCountsWhatItLists) {
    QQuickItem* root = load("AudioSections { }");
    EXPECT_TRUE(shown(item("playingSection")));
    EXPECT_EQ(eyebrowCount("playingSection"), 2);
    EXPECT_FALSE(shown(item("pinned-apps")));
    EXPECT_FALSE(shown(item("emptyState")));

    // Pins through the row's own menu, so this also covers the way from the button to the stored
    // setting.
    choose(openActions(playerID), "pinItem");
    EXPECT_TRUE(mixer().listening().pinnedApps.contains(playerID));
    EXPECT_TRUE(shown(item("pinned-apps")));
    EXPECT_TRUE(shown(row(playerID)));
    // The search is confined to the playing section, because the same row name now exists under
    // the pinned applications and would be found there.
    EXPECT_EQ(item(QString::fromStdString(std::string("appRow-") + playerID), item("playingSection")), nullptr);
    EXPECT_EQ(eyebrowCount("playingSection"), 1);

    // Radio goes quiet: it moves to "Recently active", which says how long ago it was heard.
    quiet(w.radio);
    // One full minute plus two seconds, so that the age has passed 60 seconds and reads "1 minute
    // ago", but is far from the second minute.
    run(62);
    EXPECT_FALSE(shown(item("playingSection")));  // a section with nothing to list goes, header and all
    EXPECT_TRUE(shown(item("recentSection")));
    EXPECT_EQ(eyebrowCount("recentSection"), 1);
    EXPECT_EQ(text(inRow(radioID, "recentText")), QStringLiteral("\u00b7 1 minute ago"));

    // Everything listed is pinned: no discovery section and no empty state.
    pin(radioID);
    // Radio was the last entry outside the pinned list. The empty state has to look at the pinned
    // rows too, not just at the discovery sections being empty.
    EXPECT_FALSE(shown(item("recentSection")));
    EXPECT_FALSE(shown(item("emptyState")));
    (void)root;
}

TEST_F(AppLists, ThePanelListsPinnedApplicationsUnderTheIntroductionWhileDiscoveryIsOff) {
    loadPanel();
    // Monitoring stops after the panel is up, so the panel has to follow the change while it is
    // showing.
    model().stopMonitoring();
    pin(playerID);
    QQuickItem* pinned = item("pinnedList");
    ASSERT_TRUE(shown(pinned));
    // Looks inside the pinned list, so a row for Player elsewhere in the panel would not satisfy
    // the test.
    QQuickItem* player = item(QString::fromStdString(std::string("appRow-") + playerID), pinned);
    ASSERT_TRUE(shown(player));
    AppRowState* state = qvariant_cast<AppRowState*>(player->property("appState"));
    // With monitoring off nothing live stands behind the row; its badge and help speak of the
    // saved setting instead.
    EXPECT_FALSE(state->hasSource());
    EXPECT_EQ(state->badgeText(), QStringLiteral("Saved"));
    EXPECT_EQ(state->helpText(), QStringLiteral("Discovery is off. Volume edits are saved for when control is enabled."));
}

TEST_F(AppLists, TheEmptyStateSaysWhyAndTheListKeepsItsBounds) {
    QQuickItem* root = load("AudioSections { }");
    // Two rows have to fall within the limits of 88 and 410; the exact limits are checked below
    // with a list that is too short and one that is too tall.
    const double twoRows = root->height();
    EXPECT_GE(twoRows, 88);
    EXPECT_LE(twoRows, 410);

    model().stopMonitoring();
    layOut();
    ASSERT_TRUE(shown(item("emptyState")));
    EXPECT_EQ(text(item("emptyText")), QStringLiteral("Play audio in any app to see it here."));
    EXPECT_EQ(root->height(), 88);  // the card is shorter than the smallest list
    // The list is as empty as before; the error alone changes the explanation from "nothing is
    // playing" to "activity is unavailable".
    model().setError(std::string("Access app audio failed (PipeWire: No such file or directory)."));
    layOut();
    EXPECT_EQ(text(item("emptyText")), QStringLiteral("Audio activity is unavailable. See recovery notice below."));

    // A tall list scrolls inside 410 points.
    model().setError(std::nullopt);
    // These seven applications have no process on the machine. Being pinned is what lists them,
    // and rememberApp below supplies the names.
    for (int i = 0; i < 7; ++i) mixer().setSetting("com.example.saved" + std::to_string(i), false, 0.5, 0);
    mixer().updateListening([](ListeningSettings& s) {
        for (int i = 0; i < 7; ++i) s.pinnedApps.insert("com.example.saved" + std::to_string(i));
    });
    for (int i = 0; i < 7; ++i) mixer().rememberApp("com.example.saved" + std::to_string(i), "Saved " + std::to_string(i));
    layOut();
    // The outer height stops at exactly 410 while the content inside the scroll area is taller, so
    // the rest is reached by scrolling.
    EXPECT_EQ(root->height(), 410);
    EXPECT_GT(item("sectionsScroll")->property("contentHeight").toDouble(), 410);
}

TEST_F(AppLists, RowsKeepTheirItemsAcrossTicksAndTheMeterFollowsTheLevel) {
    load("AudioSections { }");
    // The item's address is kept to compare later: a list that rebuilt its rows on a tick would
    // answer to the same name with a different item.
    QQuickItem* player = row(playerID);
    QQuickItem* meter = inRow(playerID, "rowMeter");
    ASSERT_TRUE(player && meter);
    run(3);
    EXPECT_EQ(row(playerID), player);
    EXPECT_EQ(inRow(playerID, "rowMeter"), meter);
    // The first check ties the meter to the peak the model holds now; the second ties it to the
    // sound being played, so a model that reported a wrong level would fail too.
    EXPECT_DOUBLE_EQ(meter->property("fraction").toDouble(),
                     AppRowState::meterFractionFor(w.row(playerID)->activity().peak));
    // The scale runs from -60 dB at 0 to 0 dB at 1. A peak at -6 dB gives (-6 + 60) / 60 = 0.9.
    EXPECT_NEAR(meter->property("fraction").toDouble(), (20 * std::log10(playerPeak) + 60) / 60, 0.01);

    // Player goes quiet: its meter goes (and no longer shows a level).
    quiet(w.player);
    // Leaves time for the silence to be noticed and for the meter to go after it.
    run(2.5);
    EXPECT_FALSE(shown(inRow(playerID, "rowMeter")));
}

TEST_F(AppLists, TheMeterFractionIsOnASixtyDecibelScale) {
    struct Case {
        float peak;
        double fraction;
    };
    // Zero, negative and NaN peaks have no level in decibels and give 0. 0.001 is -60 dB, the
    // bottom of the scale, and 0.0001 (-80 dB) is held there; 2 is about +6 dB and is held at 1.
    // 0.1 is -20 dB, so (-20 + 60) / 60 = 2/3.
    for (const Case& c : {Case{0, 0}, Case{-0.5f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                          Case{0.001f, 0}, Case{0.0001f, 0}, Case{1, 1}, Case{2, 1}, Case{0.1f, 2.0 / 3}}) {
        EXPECT_NEAR(AppRowState::meterFractionFor(c.peak), c.fraction, 1e-6) << c.peak;
    }
}

// ---- One row in each state ----

TEST_F(AppLists, EachStateOfARowShowsItsBadgeSlotAndMenu) {
    // One state of a row and what it should show. `prepare` gets the test as an argument, so the
    // table's lambdas need no captures; `menu` lists the visible items in order, with "-" for a
    // separator.
    struct Case {
        const char* name;
        std::string id;
        std::function<void(AppLists&)> prepare;
        const char* badge;
        int tone;
        int slot;
        std::vector<std::string> menu;
        bool meter;
    };
    // An application that plays without control is offered control; solo and the timed mutes come
    // only once it has it, as in the list after this one.
    const std::vector<std::string> playingMenu{"App details…", "Enable control", "-", "Pin in panel"};
    const std::vector<std::string> liveMenu{"App details…", "Solo this app",  "-", "Mute for 15 minutes",
                                            "Mute for 1 hour", "-",           "Release control", "-",
                                            "Pin in panel"};
    // Two ids have no process on the machine, so their rows have no meter. A process run also
    // lacks the pin item, its id standing for that one run and not for an application.
    const std::vector<Case> cases = {
        {"playing", playerID, [](AppLists&) {}, "Saved", AppRowState::SavedTone, AppRowState::ControlButton,
         playingMenu, true},
        {"live", playerID, [](AppLists& t) { t.control(playerID); }, "Live", AppRowState::LiveTone,
         AppRowState::NoSlot, liveMenu, true},
        {"soloed", playerID,
         [](AppLists& t) {
             // Control comes before solo, in the order a user meets them: the menu has no solo
             // item for a row that is not under control.
             t.control(playerID);
             t.model().toggleSolo(t.w.row(playerID));
         },
         "", AppRowState::LiveTone, AppRowState::NoSlot,
         {"App details…", "End solo", "-", "Mute for 15 minutes", "Mute for 1 hour", "-", "Release control", "-",
          "Pin in panel"},
         true},
        {"monitor only", radioID, [](AppLists& t) { t.w.row(radioID)->setCanControl(false); }, "Monitor only",
         AppRowState::NeutralTone, AppRowState::InfoButton, {"App details…", "-", "Pin in panel"}, true},
        {"saved, no live row", "com.example.notes", [](AppLists&) {}, "Saved", AppRowState::SavedTone,
         AppRowState::NoSlot, {"App details…", "-", "Pin in panel"}, false},
        {"process run", "pid:4242:1766000004242", [](AppLists&) {}, "Process", AppRowState::SavedTone,
         AppRowState::InfoButton, {"App details…"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old view is bound to the model, so it goes before the world starts over for the next
        // case. The callback is then set again, as in SetUp.
        view.reset();
        w.start();
        model().showMixer = [this] { ++mixerShown; };
        // Runs before the row is loaded, so the row is checked as it first appears in that state,
        // not as it changes into it.
        c.prepare(*this);
        // The parentheses make QML read the braces as an object with an id and a name; without
        // them they would be a block of statements.
        load(QStringLiteral("MixerAppRow { app: ({ id: \"%1\", name: \"App\" }) }").arg(QString::fromStdString(c.id)));
        AppRowState* state = stateOf(c.id);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->badgeText(), QString::fromUtf8(c.badge));
        // A soloed row has no badge text, so its tone is not compared and the value in the table
        // has no effect.
        if (*c.badge) {
            EXPECT_EQ(state->badgeTone(), c.tone);
        }
        EXPECT_EQ(state->controlSlot(), c.slot);
        // openActions closes the menu again before returning it; the items can still be read and
        // triggered after that.
        EXPECT_EQ(menuTexts(openActions(c.id)), c.menu);
        EXPECT_EQ(shown(inRow(c.id, "rowMeter")), c.meter);
        // These hold for every case without columns of their own: the dot goes with control, and
        // the volume controls are there unless the row is monitor only.
        EXPECT_EQ(shown(inRow(c.id, "controlDot")), state->controlling());
        EXPECT_EQ(shown(inRow(c.id, "rowVolumeControls")), !state->monitorOnly());
        EXPECT_EQ(shown(inRow(c.id, "infoButton")), c.slot == AppRowState::InfoButton);
    }
}

TEST_F(AppLists, ThePeakBadgeTakesThePlaceOfLiveAndDiscoveryOffDisablesControl) {
    // Just under full scale: -0.05 dB is a peak of about 0.994, which the row marks as high.
    w.audio.setProcessSound(w.player, [] {
        SoundSpec loud;
        loud.levelDB = -0.05;
        return loud;
    }());
    control(playerID);
    // Gives the model time to measure the louder sound before the row is loaded.
    run(0.5);
    load("MixerAppRow { app: ({ id: \"com.example.player\", name: \"Player\" }) }");
    EXPECT_TRUE(shown(inRow(playerID, "peakBadge")));
    EXPECT_FALSE(shown(inRow(playerID, "rowStateBadge")));
    EXPECT_TRUE(inRow(playerID, "rowMeter")->property("highPeak").toBool());

    load("MixerAppRow { app: ({ id: \"com.example.radio\", name: \"Radio\" }) }");
    EXPECT_TRUE(stateOf(radioID)->controlEnabled());
    model().stopMonitoring();
    // With no error set, discovery being off is the one reason left for the help text to give.
    model().setError(std::nullopt);
    load("MixerAppRow { app: ({ id: \"com.example.radio\", name: \"Radio\" }) }");
    // Looked up after the load, because the state read for Radio above went with the earlier view.
    AppRowState* radio = stateOf(radioID);
    EXPECT_FALSE(radio->hasSource());
    EXPECT_EQ(radio->helpText(), QStringLiteral("Discovery is off. Volume edits are saved for when control is enabled."));
    EXPECT_FALSE(shown(inRow(radioID, "rowMeter")));
}

TEST_F(AppLists, ClickingTheRowOpensTheMixerOnTheApplication) {
    load("AudioSections { }");
    // Clicks the named details area inside the row, as a click on the row's centre could land on
    // another control.
    click(inRow(radioID, "app-details-com.example.radio"));
    EXPECT_EQ(mixerShown, 1);
    EXPECT_EQ(model().mixerSection(), MixerSection::mixer);
    EXPECT_EQ(model().selectedMixerAppID(), radioID);
}

// ---- Timed mutes and the attenuation notice ----

TEST_F(AppLists, AFifteenMinuteMuteEndsOnTheModelsClock) {
    load("AudioSections { }");
    control(playerID);
    choose(openActions(playerID), "mute60Item");
    // Choosing this needs the item to stay visible while the hour runs. A target has one end time,
    // so the result is 900 seconds from now, not 3600 and not the sum.
    choose(openActions(playerID), "mute15Item");  // replaces the hour
    const Date end = model().timedMutes().at(AppModel::MuteTarget::app(playerID));
    EXPECT_NEAR(end.secondsSince(w.clock.now()), 900, 0.2);
    EXPECT_EQ(w.renderGain(playerID), 0);
    // Index 3 comes after the details, the solo item and a separator. The end item takes that
    // place while a mute runs, and "Mute for 15 minutes" has it again afterwards.
    EXPECT_EQ(menuTexts(openActions(playerID))[3], "End timed mute");
    QQuickItem* notice = inRow(playerID, "attenuationNotice");
    ASSERT_TRUE(shown(notice));
    EXPECT_TRUE(text(inRow(playerID, "attenuationText")).startsWith(QStringLiteral("Muted until ")));

    // Stops one second short of the end, then goes 0.2 seconds past it, so a mute that ended early
    // or late by more than that would fail.
    run(end.secondsSince(w.clock.now()) - 1);
    EXPECT_EQ(w.renderGain(playerID), 0);
    run(1.2);
    EXPECT_TRUE(model().timedMutes().empty());
    EXPECT_EQ(w.renderGain(playerID), 1);
    EXPECT_FALSE(shown(inRow(playerID, "attenuationNotice")));
    EXPECT_EQ(menuTexts(openActions(playerID))[3], "Mute for 15 minutes");
}

TEST_F(AppLists, TheMuteButtonOffersTimedMutesOnlyUnderControl) {
    load("AudioSections { }");
    click(inRow(radioID, "muteButton"), Qt::RightButton);
    // Nothing is created for a right click without control, so the absence of the menu object is
    // what is checked, not a hidden menu.
    EXPECT_EQ(row(radioID)->findChild<QObject*>(QStringLiteral("timedMuteMenu")), nullptr);
    control(radioID);
    click(inRow(radioID, "muteButton"), Qt::RightButton);
    QObject* menu = row(radioID)->findChild<QObject*>(QStringLiteral("timedMuteMenu"));
    ASSERT_NE(menu, nullptr);
    // Closes the platform menu so that it does not stay open over the test; reading and triggering
    // its items works without it being open.
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_EQ(menuTexts(menu), (std::vector<std::string>{"Mute for 15 minutes", "Mute for 1 hour"}));
    choose(menu, "mute60Item");
    EXPECT_NEAR(model().timedMutes().at(AppModel::MuteTarget::app(radioID)).secondsSince(w.clock.now()), 3600, 0.2);
    EXPECT_EQ(menuTexts(menu).front(), "End timed mute");
    choose(menu, "endTimedMuteItem");
    EXPECT_TRUE(model().timedMutes().empty());
}

TEST_F(AppLists, TheTimedMuteItemsWorkForAGroupInAHostsMenu) {
    mixer().createGroup("Games");
    // This is a copy. Adding the member has no effect on the library until updateGroup hands the
    // group back.
    AppGroup games = mixer().library().groups.back();
    games.members = {playerID};
    mixer().updateGroup(games);
    control(playerID);
    // A host menu with two entries of its own, into which the timed mute items go at index 2,
    // after the separator. The page declares `model` because load() sets that property, and
    // exposes the menu as a property because a platform menu is not an item in the window.
    QQuickItem* root = load(QStringLiteral(R"(import Qt.labs.platform as Platform
    Item {
        id: page
        property QtObject model
        property QtObject menu: hostMenu
        Platform.Menu {
            id: hostMenu
            Platform.MenuItem { text: "Group settings" }
            Platform.MenuSeparator { }
        }
        TimedMuteActions { menu: hostMenu; at: 2; mixerModel: page.model; groupID: "%1" }
    })").arg(QString::fromStdString(games.id.text())));
    ASSERT_NE(root, nullptr);
    QObject* menu = qvariant_cast<QObject*>(root->property("menu"));
    EXPECT_EQ(menuTexts(menu), (std::vector<std::string>{"Group settings", "-", "Mute for 15 minutes", "Mute for 1 hour"}));
    choose(menu, "mute15Item");
    const auto key = AppModel::MuteTarget::group(games.id);
    ASSERT_TRUE(model().timedMutes().contains(key));
    // The mute is stored for the group, yet Player, its member, is what falls silent.
    EXPECT_EQ(w.renderGain(playerID), 0);
    EXPECT_EQ(menuTexts(menu)[2], "End timed mute");
    choose(menu, "endTimedMuteItem");
    EXPECT_FALSE(model().timedMutes().contains(key));
    EXPECT_EQ(w.renderGain(playerID), 1);
}

TEST_F(AppLists, TheAttenuationNoticeNamesItsReasonAndLeadsToItsControl) {
    // Player is the application the notice speaks for; Radio is under control as well so that it
    // can be soloed against it.
    control(playerID);
    control(radioID);
    load("AppAttenuationNotice { appID: \"com.example.player\" }");
    QQuickItem* notice = item("attenuationNotice");
    EXPECT_FALSE(shown(notice));
    EXPECT_EQ(notice->implicitHeight(), 0);  // no reason, no gap

    // One reason for Player being quieter: `cause` brings it about, `revealed` tells whether a
    // click led to its control, and `undo` takes it away. The cases share one world, so an undo
    // that left something behind would give the next case two reasons.
    struct Case {
        const char* name;
        std::function<void(AppLists&)> cause;
        const char* text;
        std::function<bool(AppLists&)> revealed;
        std::function<void(AppLists&)> undo;
    };
    const std::vector<Case> cases = {
        {"quick mute", [](AppLists& t) { t.model().toggleQuickMute(); }, "Quick mute is on",
         [](AppLists& t) { return t.mixerShown == 1 && t.model().mixerSection() == MixerSection::mixer; },
         [](AppLists& t) { t.model().toggleQuickMute(); }},
        {"solo", [](AppLists& t) { t.model().toggleSolo(t.w.row(radioID)); }, "Quiet while Radio is soloed",
         [](AppLists& t) { return t.mixerShown == 1; }, [](AppLists& t) { t.model().endSolo(); }},
        {"group",
         [](AppLists& t) {
             t.mixer().createGroup("Games");
             AppGroup g = t.mixer().library().groups.back();
             g.members = {playerID};
             g.setting = VolumeSetting(0.5, true);
             t.mixer().updateGroup(g);
         },
         "Muted by Games",
         [](AppLists& t) {
             return t.model().mixerGroupToReveal() == t.mixer().library().groups.back().id && t.mixerShown == 1;
         },
         [](AppLists& t) {
             // The group stays in the library with its muted setting; without members it no longer
             // touches Player.
             AppGroup g = t.mixer().library().groups.back();
             g.members.clear();
             t.mixer().updateGroup(g);
         }},
        {"software master",
         [](AppLists& t) {
             t.mixer().setMasterEnabled(true);
             t.mixer().setMasterVolume(0.5);
         },
         "Reduced by software master", [](AppLists& t) { return t.model().showsOutputSettings(); },
         [](AppLists& t) { t.mixer().setMasterEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are cleared for each case, so that `revealed` sees what this click did and not what
        // an earlier one left.
        mixerShown = 0;
        model().setShowsOutputSettings(false);
        c.cause(*this);
        layOut();
        ASSERT_TRUE(shown(notice));
        EXPECT_EQ(text(item("attenuationText")), QString::fromUtf8(c.text));
        EXPECT_EQ(notice->property("helpText").toString(), QString::fromUtf8(c.text));
        click(notice);
        EXPECT_TRUE(c.revealed(*this));
        // Comes after the click has been checked, since the group case compares against the group
        // that is still in the library.
        c.undo(*this);
        layOut();
        EXPECT_FALSE(shown(notice));
    }
}

// ---- The latest sound ----

TEST_F(AppLists, TheLatestSoundSaysJustNowForTwoSecondsAndGoesAfterThirty) {
    // Radio has to be silent for a while first, so that its return counts as a new sound with its
    // own start.
    quiet(w.radio);
    run(3);
    load("LatestSoundView { }");
    w.audio.setProcessSound(w.radio, SoundSpec());
    // Waits up to 3 seconds in steps of 0.1 for the model to name Radio. Until then the latest
    // sound may be empty or another application's, hence the test for a value before the id is
    // read.
    for (int i = 0; i < 30 && (!model().latestSound() || model().latestSound()->id != radioID); ++i) run(0.1);
    ASSERT_EQ(model().latestSound()->id, radioID);
    const Date onset = model().latestSound()->date;
    // Goes to a moment counted from the onset, not from the last call, so small overshoots do not
    // add up. The calls have to come in rising order, as time only moves forward.
    auto runTo = [&](double elapsed) { run(onset.addingSeconds(elapsed).secondsSince(w.clock.now())); };
    QQuickItem* line = item("latestSound");
    ASSERT_TRUE(shown(line));
    EXPECT_EQ(text(item("latestSoundText")), QStringLiteral("Radio made a sound just now"));
    runTo(1.9);
    EXPECT_EQ(text(item("latestSoundText")), QStringLiteral("Radio made a sound just now"));
    runTo(2);
    EXPECT_EQ(text(item("latestSoundText")), QStringLiteral("Radio made a sound 2 seconds ago"));
    // Seconds are cut off, not rounded: 29.9 still reads as 29, and at 30 the line goes and gives
    // up its height.
    runTo(29.9);
    EXPECT_EQ(text(item("latestSoundText")), QStringLiteral("Radio made a sound 29 seconds ago"));
    EXPECT_TRUE(shown(line));
    runTo(30);
    EXPECT_FALSE(shown(line));
    EXPECT_EQ(line->implicitHeight(), 0);
}

TEST_F(AppLists, TheLatestSoundTextByElapsedTime) {
    struct Case {
        double elapsed;
        const char* text;
    };
    // The same limits without a clock. A negative time, where the sound is dated after now, also
    // reads "just now", and from 30 on the text is empty.
    for (const Case& c : {Case{-5, "Radio made a sound just now"}, Case{0, "Radio made a sound just now"},
                          Case{1.999, "Radio made a sound just now"}, Case{2, "Radio made a sound 2 seconds ago"},
                          Case{29.99, "Radio made a sound 29 seconds ago"}, Case{30, ""}}) {
        EXPECT_EQ(LatestSoundState::textFor(QStringLiteral("Radio"), c.elapsed), QString::fromUtf8(c.text))
            << c.elapsed;
    }
}

TEST_F(AppLists, ClickingTheLatestSoundOpensTheMixerOnThatApplication) {
    load("LatestSoundView { }");
    ASSERT_TRUE(model().latestSound());
    // Either application may have sounded last, so the id is taken from the model, and copied
    // before the click can change anything.
    const std::string id = model().latestSound()->id;
    click(item("latestSound"));
    EXPECT_EQ(mixerShown, 1);
    EXPECT_EQ(model().selectedMixerAppID(), id);
}

// ---- The compact mixer ----

TEST_F(AppLists, TheCompactOrderOnlyGrowsButForgetsEndedProcessRuns) {
    struct Case {
        const char* name;
        Entries ordered;
        Entries current;
        Entries merged;
    };
    // `renamed` has the id of `a` with another name. The two runs share a name but differ in id,
    // so they are different entries.
    const Entry a{"com.a", "A"}, b{"com.b", "B"}, c{"com.c", "C"}, renamed{"com.a", "A2"};
    const Entry run1{"pid:10:1", "helper"}, run2{"pid:11:2", "helper"};
    // Known entries keep their place and name, and newcomers go to the end. In the fifth case run1
    // is no longer current and is dropped as a process run, a and b stay, and run2 is appended: a,
    // b, run2.
    const std::vector<Case> cases = {
        {"first merge takes the list", {}, {b, a}, {b, a}},
        {"a newcomer goes to the end, even a pinned one", {b, a}, {c, b, a}, {b, a, c}},
        {"a named application that vanished stays", {b, a, c}, {a}, {b, a, c}},
        {"a known entry keeps its name", {a}, {renamed}, {a}},
        {"an ended process run is forgotten", {a, run1, b}, {a, b, run2}, {a, b, run2}},
        {"a running process keeps its place", {run1, a}, {a, run1}, {run1, a}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(CompactMixerList::merged(k.ordered, k.current), k.merged) << k.name;
    }
    // The height never leaves 54 to 390 here. Between those it comes out whole and a little above
    // the content: 100.2 gives 105.
    EXPECT_EQ(CompactMixerList::listHeight(20), 54);
    EXPECT_EQ(CompactMixerList::listHeight(100.2), 105);
    EXPECT_EQ(CompactMixerList::listHeight(1000), 390);
}

TEST_F(AppLists, TheCompactMixerKeepsItsOrderAndOpensOneRowAtATime) {
    load("CompactMixer { }");
    auto* list = qobject_cast<CompactMixerList*>(qvariant_cast<QObject*>(item("compactMixer")->property("apps")));
    ASSERT_NE(list, nullptr);
    const Entries before = list->entries();
    ASSERT_EQ(before.size(), 2u);
    // Pinning the second one does not move it; the model's row order does not either.
    pin(before[1].id);
    // Silences whichever application is listed first, while the second is pinned: two changes that
    // could each pull the second one ahead.
    quiet(before[0].id == playerID ? w.player : w.radio);
    run(3);
    EXPECT_EQ(list->entries(), before);

    QQuickItem* first = item(QString::fromStdString("compactRow-" + before[0].id));
    QQuickItem* second = item(QString::fromStdString("compactRow-" + before[1].id));
    ASSERT_TRUE(first && second);
    click(item(QString::fromStdString("disclosure-" + before[0].id)));
    EXPECT_TRUE(shown(item("compactDetails", first)));
    // Noted while the row is open and compared at the end when it is closed, so the first line
    // must not shift as details open and close.
    const double firstLineY = item("compactFirstLine", first)->y();
    // Opening the second row is what closes the first; nothing clicks the first one again.
    click(item(QString::fromStdString("disclosure-" + before[1].id)));
    EXPECT_FALSE(shown(item("compactDetails", first)));
    EXPECT_TRUE(shown(item("compactDetails", second)));
    // The open row shows only its first line: no second set of volume controls.
    EXPECT_EQ(item("rowVolumeControls", item("compactDetails", second))->isVisible(), false);
    click(item(QString::fromStdString("disclosure-" + before[1].id)));
    EXPECT_FALSE(shown(item("compactDetails", second)));
    EXPECT_EQ(item("compactFirstLine", first)->y(), firstLineY);
}

TEST_F(AppLists, ACompactRowWithoutALiveRowSavesAndAProcessRunIsMonitorOnly) {
    // The column takes the model from load() and hands it on through its id; `model: model` inside
    // a row would refer to the row's own property.
    load(R"(Column {
        id: page
        property QtObject model
        CompactAppRow { width: 396; model: page.model; app: ({ id: "com.example.notes", name: "Notes" }) }
        CompactAppRow { width: 396; model: page.model; app: ({ id: "pid:4242:1766000004242", name: "helper" }) }
    })");
    QQuickItem* notes = item("compactRow-com.example.notes");
    EXPECT_EQ(item("volumeFader", notes)->property("label").toString(), QStringLiteral("Notes saved volume"));
    dragFader(item("volumeFader", notes), 0.4);
    // The drag lands on whole pixels, so the stored volume may be off by about one percent.
    EXPECT_NEAR(mixer().effectiveSetting("com.example.notes").volume, 0.4, 0.011);
    // No live application was touched: the drag changed the saved setting alone.
    EXPECT_FALSE(model().adjustedLiveVolume());
    click(item("muteButton", notes), Qt::RightButton);
    EXPECT_EQ(notes->findChild<QObject*>(QStringLiteral("timedMuteMenu")), nullptr);

    QQuickItem* helper = item("compactRow-pid:4242:1766000004242");
    EXPECT_TRUE(shown(item("monitorOnlyBadge", helper)));
    EXPECT_FALSE(shown(item("volumeFader", helper)));
    // The badge is there, but a process run has no monitor-only help text to go with it.
    EXPECT_TRUE(qvariant_cast<AppRowState*>(helper->property("appState"))->monitorOnlyHelp().isEmpty());
}

}  // namespace
}  // namespace tonlark::testing
