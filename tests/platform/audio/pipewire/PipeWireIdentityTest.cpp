// How a playing stream's application gets a stable name.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/audio/pipewire/PipeWireIdentity.h"
#include "support/TemporaryFolder.h"

namespace tonlark::testing {
namespace {

// Creates the parent folders first, so nested entries such as those under kde need no setup. The
// stream closes within the statement, so the text is on disk when the caller goes on.
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Each entry shows one rule for getting from a desktop file to a program name; the lookups further
// down follow in nearly the same order.
TEST(PipeWireIdentityTest, DesktopEntriesNameTheirProgramsFirstFolderFirst) {
    TemporaryFolder home, system;
    // The program is found behind env and its assignment and cut to its base name:
    // /opt/player/bin/player becomes player. The second folder claims player as well and loses to
    // this one.
    write(home / "applications/org.example.Player.desktop",
          "[Desktop Entry]\nName=Player\nIcon=org.example.Player\nExec=env GDK_BACKEND=x11 /opt/player/bin/player --new %U\n");
    write(system / "applications/player.desktop", "[Desktop Entry]\nExec=player\n");
    // A subfolder becomes part of the id, joined with a dash: kde/org.kde.juk.desktop gives
    // kde-org.kde.juk. The quotes around the path are dropped.
    write(system / "applications/kde/org.kde.juk.desktop", "[Desktop Entry]\nExec=\"/usr/bin/juk\" -caption\n");
    // TryExec goes before Exec, so the entry belongs to tried and the program wrapper has none.
    write(system / "applications/tried.desktop", "[Desktop Entry]\nTryExec=/usr/bin/tried\nExec=wrapper tried\n");
    write(system / "applications/gone.desktop", "[Desktop Entry]\nExec=gone\nHidden=true\n");
    // Only the main group names the program; the Exec line of an action is passed over.
    write(system / "applications/action.desktop",
          "[Desktop Entry]\nExec=main\n[Desktop Action new]\nExec=other\n");
    // Entries that start a shell, an interpreter or a sandbox name no program of their own.
    write(system / "applications/script.desktop",
          "[Desktop Entry]\nName=Script\nIcon=script\nExec=sh -c \"cd /opt/script && ./run\"\n");
    write(system / "applications/tool.desktop", "[Desktop Entry]\nExec=python3 /usr/share/tool/tool.py\n");
    write(system / "applications/org.example.Boxed.desktop",
          "[Desktop Entry]\nName=Boxed\nIcon=org.example.Boxed\nExec=/usr/bin/flatpak run org.example.Boxed\n");
    // The order of the folders is their precedence. The last one does not exist and must simply
    // add nothing.
    const auto index = DesktopEntryIndex::read({home.path(), system.path(), home / "missing"});
    EXPECT_EQ(index.entryFor("player"), "org.example.Player");
    EXPECT_EQ(index.nameOf("org.example.Player"), "Player");
    EXPECT_EQ(index.iconOf("org.example.Player"), "org.example.Player");
    EXPECT_EQ(index.iconOf("player"), std::nullopt);
    EXPECT_EQ(index.entryFor("juk"), "kde-org.kde.juk");
    EXPECT_EQ(index.entryFor("tried"), "tried");
    EXPECT_EQ(index.entryFor("wrapper"), std::nullopt);
    EXPECT_EQ(index.entryFor("gone"), std::nullopt);
    EXPECT_EQ(index.entryFor("main"), "action");
    EXPECT_EQ(index.entryFor("other"), std::nullopt);
    for (const char* launcher : {"sh", "python3", "flatpak"}) EXPECT_EQ(index.entryFor(launcher), std::nullopt) << launcher;
    EXPECT_EQ(index.nameOf("org.example.Boxed"), "Boxed");  // a sandboxed application's entry
    EXPECT_EQ(index.iconOf("org.example.Boxed"), "org.example.Boxed");
    // A desktop shell's own entry names its program, but not as an application the menus show.
    write(system / "applications/org.example.Shell.desktop",
          "[Desktop Entry]\nName=Shell\nExec=/usr/bin/example-shell\nNoDisplay=true\n");
    // An index holds what was there when it was read, so the new entry needs a second reading.
    const auto again = DesktopEntryIndex::read({home.path(), system.path()});
    EXPECT_EQ(again.entryFor("example-shell"), "org.example.Shell");
    // The added argument leaves out entries marked NoDisplay; the next line shows that an ordinary
    // entry is still found with it.
    EXPECT_EQ(again.entryFor("example-shell", true), std::nullopt);
    EXPECT_EQ(again.entryFor("player", true), "org.example.Player");
}

// Works down the order of precedence by taking away the stronger source from one row to the next,
// for properties found on the node or on the client.
TEST(PipeWireIdentityTest, TheSandboxNamesFirstThenTheDesktopEntryThenTheAnnouncedID) {
    DesktopEntryIndex entries;
    entries.add("firefox-esr", "firefox-esr");
    // Holds two competing names: its program has a desktop entry, and it announces another id.
    // Without a sandbox the entry wins, giving firefox-esr rather than org.mozilla.
    const PipeWireProps firefox{{"application.process.binary", "firefox-esr"}, {"application.id", "org.mozilla"}};
    // The program has no entry in this index, so the announced id is what remains.
    const PipeWireProps announced{{"application.process.binary", "python3"}, {"application.id", "org.example.Tool"}};
    const PipeWireProps bare{{"application.process.binary", "/usr/bin/pw-cat"}};
    const PipeWireProps portal{{"pipewire.access.portal.app_id", "org.gnome.Lollypop"}};
    struct Case {
        PipeWireProps node, client;
        std::optional<std::string> flatpak, expected;
    } cases[] = {
        {firefox, {}, std::string("org.mozilla.firefox"), std::string("org.mozilla.firefox")},
        {firefox, portal, std::nullopt, std::string("org.gnome.Lollypop")},
        {firefox, {}, std::nullopt, std::string("firefox-esr")},
        {{}, firefox, std::nullopt, std::string("firefox-esr")},
        {announced, {}, std::nullopt, std::string("org.example.Tool")},
        // A bare program is no application of its own.
        {bare, {}, std::nullopt, std::nullopt},
        {{}, {}, std::string(""), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationIdentity(c.node, c.client, c.flatpak, entries), c.expected)
            << c.expected.value_or("<none>");
}

TEST(PipeWireIdentityTest, ReadsTheApplicationOfASandboxInformationFile) {
    // Both groups have a name key; the one under Application counts, so the earlier value must not
    // be picked up.
    EXPECT_EQ(flatpakIDFromInfo("[Instance]\nname=wrong\n[Application]\nname=org.example.App\nruntime=x\n"),
              "org.example.App");
    EXPECT_EQ(flatpakIDFromInfo("[Application]\nruntime=x\n"), std::nullopt);
    EXPECT_EQ(flatpakApplicationID(-1), std::nullopt);
    // Expects the test program itself to run outside a Flatpak sandbox; inside one it would have
    // an id.
    EXPECT_EQ(flatpakApplicationID(::getpid()), std::nullopt);
}

}  // namespace
}  // namespace tonlark::testing
