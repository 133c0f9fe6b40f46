/*
 * Follows the path from raw Linux process information to an application's identity. Control group
 * text yields a group path, the path yields the desktop's application unit, and the unit together
 * with the sandbox information file yields the sandbox. The text is passed in as strings, so no
 * running process is needed. Input that a step does not accept gives nullopt, and the tables list
 * such refusals beside the accepted forms.
 */
#include <gtest/gtest.h>

#include "core/ProcessGroup.h"

namespace tonlark {
namespace {

using std::nullopt;
using Unit = ProcessGroup::AppUnit;
using Sandbox = ProcessGroup::Sandbox;

// The folder part of a user's application units; the tests append a unit name to it to form a
// whole group path.
constexpr const char* appSlice = "/user.slice/user-1000.slice/user@1000.service/app.slice/";

TEST(ProcessGroup, ControlGroupFromTheCgroupFile) {
    // Each row pairs the file's text with the expected path. The last rows are refused because the
    // path is not absolute, a numbered hierarchy 0 names a controller, or there is no entry at
    // all.
    struct Case {
        const char* text;
        std::optional<std::string> group;
    } cases[] = {
        {"0::/user.slice/user-1000.slice/session-2.scope\n", "/user.slice/user-1000.slice/session-2.scope"},
        // A system with the older hierarchies too: the unified one wins, else the manager's own.
        {"12:pids:/user.slice\n1:name=systemd:/user.slice/a.scope\n0::/user.slice/b.scope\n", "/user.slice/b.scope"},
        {"12:pids:/user.slice\n1:name=systemd:/user.slice/a.scope\n", "/user.slice/a.scope"},
        {"0::/", "/"},
        {"0::relative\n", nullopt},
        {"0:cpu:/x\n", nullopt},
        {"", nullopt},
        {"garbage", nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessGroup::controlGroup(c.text), c.group) << c.text;
    // The prefix brings the text four characters over the limit. It is refused whole, not cut down
    // to a shorter path.
    EXPECT_EQ(ProcessGroup::controlGroup("0::/" + std::string(ProcessGroup::textLimit, 'x')), nullopt);
}

TEST(ProcessGroup, ApplicationUnitsAsTheDesktopNamesThem) {
    const std::string slice = appSlice;
    // An expected unit holds the whole unit name, the launcher, which may be empty, and the
    // application ID. For "firefox\x2desr-1502" the launch number 1502 is dropped and the escape
    // \x2d becomes a hyphen, giving "firefox-esr". The launch part may contain letters, as in
    // 1a2b3c.
    struct Case {
        std::string group;
        std::optional<Unit> unit;
    } cases[] = {
        {slice + "app-gnome-firefox\\x2desr-1502.scope",
         Unit{"app-gnome-firefox\\x2desr-1502.scope", "gnome", "firefox-esr"}},
        {slice + "app-flatpak-org.gnome.Rhythmbox3-1412.scope",
         Unit{"app-flatpak-org.gnome.Rhythmbox3-1412.scope", "flatpak", "org.gnome.Rhythmbox3"}},
        {slice + "app-org.kde.konsole-1a2b3c.scope", Unit{"app-org.kde.konsole-1a2b3c.scope", "", "org.kde.konsole"}},
        {slice + "app-org.kde.dolphin@4f2a.service", Unit{"app-org.kde.dolphin@4f2a.service", "", "org.kde.dolphin"}},
        {slice + "app-gnome-org.gnome.Epiphany-4242.scope/sub",  // a group of the application's own
         Unit{"app-gnome-org.gnome.Epiphany-4242.scope", "gnome", "org.gnome.Epiphany"}},
        {slice + "app-org.kde.dolphin@.service", nullopt},  // a template, never running
        {slice + "app-firefox.scope", nullopt},             // no launch number
        {slice + "app--x-1.scope", nullopt},
        {slice + "app-gnome--1.scope", nullopt},
        {slice + "vte-spawn-8b1f.scope", nullopt},
        {"/user.slice/user-1000.slice/session-2.scope", nullopt},
        {"/", nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessGroup::appUnit(c.group), c.unit) << c.group;
    // An escape that is not one stays as written.
    EXPECT_EQ(ProcessGroup::appUnit("app-a\\x2-1.scope")->applicationID, "a\\x2");
}

TEST(ProcessGroup, SandboxFromItsInformationFileElseItsUnit) {
    const std::string info =
        "[Application]\nname=org.gnome.Rhythmbox3\nruntime=runtime/org.gnome.Platform/x86_64/45\n\n"
        "[Instance]\ninstance-id=2417813392\n";
    const std::string unit = std::string(appSlice) + "app-flatpak-org.gnome.Rhythmbox3-1412.scope";
    // With a complete file, both the name and the instance come from it and the unit is not
    // needed.
    EXPECT_EQ(ProcessGroup::sandbox(info, unit), (Sandbox{"org.gnome.Rhythmbox3", "2417813392"}));
    // Without the file the ID is taken from the unit name, and the whole unit name stands in as
    // the instance.
    EXPECT_EQ(ProcessGroup::sandbox(std::nullopt, unit),
              (Sandbox{"org.gnome.Rhythmbox3", "app-flatpak-org.gnome.Rhythmbox3-1412.scope"}));
    // The two sources can be combined: the name comes from the file, and the missing instance is
    // filled from the unit.
    EXPECT_EQ(ProcessGroup::sandbox("[Application]\nname=org.gnome.Rhythmbox3\n", unit),
              (Sandbox{"org.gnome.Rhythmbox3", "app-flatpak-org.gnome.Rhythmbox3-1412.scope"}));
    // A name alone is enough for a sandbox; with no unit to fall back on, the instance stays
    // empty.
    EXPECT_EQ(ProcessGroup::sandbox("[Application]\nname=org.example.Tool\n", std::nullopt),
              (Sandbox{"org.example.Tool", ""}));
    // Not a sandbox: no file and no Flatpak unit, a file without a name, a name in another section.
    EXPECT_EQ(ProcessGroup::sandbox(std::nullopt, std::string(appSlice) + "app-gnome-org.gnome.Epiphany-1.scope"),
              nullopt);
    EXPECT_EQ(ProcessGroup::sandbox("[Application]\nruntime=x\n", std::nullopt), nullopt);
    EXPECT_EQ(ProcessGroup::sandbox("[Runtime]\nname=org.gnome.Platform\n", std::nullopt), nullopt);
    // The name comes well before the limit, yet the result is nullopt: text that is too long is
    // refused before its beginning is used.
    EXPECT_EQ(ProcessGroup::sandboxFromInfo("[Application]\nname=x\n" + std::string(ProcessGroup::textLimit, ' ')),
              nullopt);
}

}  // namespace
}  // namespace tonlark
