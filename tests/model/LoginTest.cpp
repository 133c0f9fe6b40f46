// Launch at login.

#include "OutputsWorld.h"

namespace tonlark::testing {
namespace {

// The tests read and write this entry directly, so the text has to match the key the model uses.
// An absent entry means that the user has not chosen yet, which differs from a stored false.
constexpr const char* choiceKey = "launchAtLogin.userChoice";

class LoginTest : public OutputsWorld {
protected:
    // The settings are stored before the model opens, because automatic registration is decided
    // while it opens; the tests look at the calls right afterwards.
    AppModel& openWithAutoRestore(bool autoRestore) {
        ListeningSettings listening;
        listening.autoRestore = autoRestore;
        storeListening(listening);
        return open(true);
    }
};

TEST_F(LoginTest, AutomaticRegistrationOnlyWithAutoRestoreAndNoChoiceOfTheUser) {
    struct Case {
        bool autoRestore;
        std::optional<bool> choice;
        bool registered;
    };
    // Just the first case registers. A stored choice stops the automatic path whichever way it
    // went, so even a stored true leads to no registration here.
    const Case cases[] = {
        {true, std::nullopt, true},
        {false, std::nullopt, false},
        {true, false, false},
        {true, true, false},
    };
    for (const Case& c : cases) {
        // The login item and the defaults belong to the fixture and outlive each model, so call
        // counts and choices from one case would leak into the next.
        login = MemoryLoginItem();
        defaults.remove(choiceKey);
        if (c.choice) defaults.setBool(choiceKey, *c.choice);
        AppModel& m = openWithAutoRestore(c.autoRestore);
        EXPECT_EQ(login.registerCalls, c.registered ? 1 : 0) << c.autoRestore << c.choice.value_or(2);
        EXPECT_EQ(m.launchAtLogin(), c.registered);
        EXPECT_EQ(defaults.boolean(choiceKey), c.choice);  // never written by the automatic path
    }
}

TEST_F(LoginTest, AnEnabledItemIsOnlyReportedAndApprovalOrFailureIsShown) {
    // The item is already on, so opening must report it without a call to register.
    login.setStatus(LoginItemStatus::enabled);
    AppModel& m = openWithAutoRestore(true);
    EXPECT_EQ(login.registerCalls, 0);
    EXPECT_TRUE(m.launchAtLogin());

    login = MemoryLoginItem();
    // Registration goes through but leaves the item waiting for approval, so launch at login still
    // reads as off and the user is told where to switch it on.
    login.needsApproval = true;
    AppModel& approval = openWithAutoRestore(true);
    EXPECT_FALSE(approval.launchAtLogin());
    EXPECT_EQ(approval.error(), "Switch Tonlark\u2019s autostart entry on in the desktop\u2019s startup settings to "
                                "restore app control after signing in.");

    login = MemoryLoginItem();
    // Makes the next call fail with this text. The automatic path puts its own sentence in front
    // of it, while the user's switch shows the bare text, as "denied" does further down.
    login.failNext = "no service";
    AppModel& failed = openWithAutoRestore(true);
    EXPECT_EQ(failed.error(), "Could not enable launch at login: no service");
}

TEST_F(LoginTest, AnItemTheUserSwitchedOffInTheDesktopIsNotTurnedBackOn) {
    // This status is how an item looks once the user has switched it off in the desktop.
    // Auto-restore is on and no choice is stored, yet opening may just show the message.
    login.setStatus(LoginItemStatus::requiresApproval);
    AppModel& m = openWithAutoRestore(true);
    EXPECT_EQ(login.status(), LoginItemStatus::requiresApproval);
    EXPECT_FALSE(m.launchAtLogin());
    EXPECT_EQ(m.error(), "Switch Tonlark\u2019s autostart entry on in the desktop\u2019s startup settings to "
                         "restore app control after signing in.");
    m.setLaunchAtLogin(true);  // the user's own switch does
    EXPECT_EQ(login.status(), LoginItemStatus::enabled);
    EXPECT_TRUE(m.launchAtLogin());
}

TEST_F(LoginTest, TheUsersSwitchIsRememberedOnlyWhenItWorked) {
    // Auto-restore is off, so any registration counted below comes from the user's switch.
    AppModel& m = openWithAutoRestore(false);
    m.setLaunchAtLogin(false);  // nothing registered, yet the choice is stored
    EXPECT_EQ(defaults.boolean(choiceKey), false);
    EXPECT_EQ(login.unregisterCalls, 1);

    m.mixer().setSetting("x", false, 1, 0);  // unrelated change: nothing registers
    // The stored choice is false and auto-restore is off, so a sync must leave the item alone.
    m.syncLaunchAtLogin();
    EXPECT_EQ(login.registerCalls, 0);

    login.failNext = "denied";
    m.setLaunchAtLogin(true);
    EXPECT_EQ(m.error(), "denied");
    EXPECT_FALSE(m.launchAtLogin());
    // The failed attempt keeps the earlier false. Had true been stored, the refused switch would
    // look like a choice that took effect.
    EXPECT_EQ(defaults.boolean(choiceKey), false);

    login.needsApproval = true;
    m.setLaunchAtLogin(true);
    // Waiting for approval counts as having worked: the choice is stored and the desktop's
    // settings are opened once, although launch at login still reads as off.
    EXPECT_EQ(defaults.boolean(choiceKey), true);
    EXPECT_EQ(login.settingsOpened, 1);
    EXPECT_FALSE(m.launchAtLogin());

    login.needsApproval = false;
    m.setLaunchAtLogin(true);
    EXPECT_TRUE(m.launchAtLogin());
}

TEST_F(LoginTest, BuildsThatMayNotRegisterDoNothing) {
    // This identifier marks a development build. Neither opening the model nor the user's switch
    // may register then, and the switch must not store a choice.
    bundleIdentifier = std::string("com.brantel.Tonlark.Development");
    login.setStatus(LoginItemStatus::notRegistered);
    AppModel& dev = openWithAutoRestore(true);
    EXPECT_FALSE(dev.supportsLaunchAtLogin());
    dev.setLaunchAtLogin(true);
    EXPECT_EQ(login.registerCalls, 0);
    EXPECT_FALSE(defaults.hasObject(choiceKey));

    // A model that does not drive audio does nothing either.
    bundleIdentifier = std::string("com.brantel.Tonlark");
    AppModel& silent = open(false);
    EXPECT_FALSE(silent.supportsLaunchAtLogin());
    silent.syncLaunchAtLogin();
    EXPECT_EQ(login.registerCalls, 0);
}

TEST_F(LoginTest, ADevelopmentBuildRemovesTheLoginItemItLeftBehind) {
    bundleIdentifier = std::string("com.brantel.Tonlark.Development");
    // An item that is still waiting for approval counts as left behind too, and opening the model
    // removes it.
    login.setStatus(LoginItemStatus::requiresApproval);
    open(true);
    EXPECT_EQ(login.unregisterCalls, 1);
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);

    login.setStatus(LoginItemStatus::enabled);
    // This time the removal fails. The user sees an instruction for doing it by hand, not the raw
    // text "busy".
    login.failNext = "busy";
    AppModel& m = open(true);
    EXPECT_EQ(m.error(), "Remove this development build\u2019s autostart entry in the desktop\u2019s startup "
                         "settings to stop it from opening at login.");
}

// The first application the user takes under control turns automatic restoration on.
class LoginOnFirstControlTest : public OutputsWorld {
protected:
    // One running application is enough for a row that can be taken under control.
    LoginOnFirstControlTest() : OutputsWorld(outputsScenario({appProcess(500, "com.example.music", "Music")})) {}

    AppModel& controlMusic() {
        AppModel& m = open(true);
        m.startMonitoring();
        // A few rounds let discovery create the row; at() on the next line throws if it is not
        // there yet.
        runRounds(3);
        m.startControl(m.rows().at("com.example.music"), false);
        // These are EXPECT and not ASSERT checks because the function returns a reference, and a
        // fatal assertion needs a void function.
        EXPECT_TRUE(m.rows().at("com.example.music")->controlling());
        EXPECT_TRUE(m.mixer().listening().autoRestore);
        return m;
    }
};

TEST_F(LoginOnFirstControlTest, TheLoginItemIsRegisteredOnceAndItsMessageStays) {
    login.needsApproval = true;
    AppModel& m = controlMusic();
    // Taking control switches auto-restore on, which must lead to exactly one registration and
    // leave its message in place.
    EXPECT_EQ(login.registerCalls, 1);
    EXPECT_EQ(m.error(), "Switch Tonlark\u2019s autostart entry on in the desktop\u2019s startup settings to "
                         "restore app control after signing in.");
    m.shutdown();

    login = MemoryLoginItem();
    login.failNext = "no service";
    // Drops the auto-restore setting that the first half switched on. Otherwise open(true) would
    // already register, and the second half would no longer test the first control.
    defaults.remove("listeningSettings.v1");
    AppModel& failed = controlMusic();
    EXPECT_EQ(login.registerCalls, 1);
    EXPECT_EQ(failed.error(), "Could not enable launch at login: no service");
    failed.shutdown();
}

}  // namespace
}  // namespace tonlark::testing
