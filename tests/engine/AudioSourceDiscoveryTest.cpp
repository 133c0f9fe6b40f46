/*
 * Checks which sources discovery lists for a set of playing processes, in what order, under which
 * names, and whether they can be controlled. Tests write processes as scenario JSON with process()
 * and world(), build a DiscoveryWorld from it and compare what discover() returns, or query the
 * discovery object directly. Some change the process table or fail an audio property, so that two
 * reads of one value disagree. Helper checks wait in a queue, so their result shows after a round
 * that starts them, a finishChecks() and another round. A world installs its process table on
 * construction and uninstalls it on destruction, so worlds here live one after another.
 */
#include <gtest/gtest.h>

#include "DiscoveryWorld.h"
#include "core/AppIdentity.h"
#include "engine/AudioSourceDiscovery.h"

namespace tonlark {

// GoogleTest finds this by argument-dependent lookup when an assertion on an AudioSource fails. It
// has to stay in the namespace of AudioSource, outside the unnamed one below, because that lookup
// ignores the using directive an unnamed namespace implies.
void PrintTo(const AudioSource& s, std::ostream* os) {
    *os << "{" << s.id << ", \"" << s.name << "\", " << s.iconName.value_or("-") << ", "
        << s.processes.size() << " processes, " << s.fallbackSymbol << ", "
        << (s.canControl ? "control" : "monitor") << ", " << s.detail.value_or("-") << "}";
}

namespace {

using testing::DiscoveryWorld;

// Keeps the order of the list, so comparing its result checks the sorting as well as the
// membership.
std::vector<std::string> ids(const std::vector<AudioSource>& sources) {
    std::vector<std::string> out;
    for (const auto& s : sources) out.push_back(s.id);
    return out;
}

// One playing process as scenario JSON; `extra` adds fields.
std::string process(int pid, const std::string& path, const std::string& extra = "", long long start = -1) {
    // A negative start means "derive one from the pid": pid 605 gets 1766000000000605, the number
    // that then appears in its identifier "pid:605:1766000000000605". Zero is passed through
    // unchanged and stands for a start time that could not be learned.
    const long long startTime = start >= 0 ? start : 1766000000000000LL + pid;
    // Path and extra go into the JSON without escaping. Extra must be complete fields with no
    // leading comma, since the separator is added here.
    return R"({"pid": )" + std::to_string(pid) + R"(, "executablePath": ")" + path + R"(", "startTime": )" +
           std::to_string(startTime) + (extra.empty() ? "" : ", " + extra) + "}";
}

// The order of the arguments becomes the order of the process list, which several tests rely on to
// show that discovery sorts for itself.
std::string world(const std::vector<std::string>& processes) {
    std::string list;
    for (const auto& p : processes) list += (list.empty() ? "" : ",\n") + p;
    return R"({"devices": [{"uid": "speakers", "name": "Speakers", "isDefault": true}], "processes": [)" +
           list + "]}";
}

// A terminal that plays nothing, and the shell 531 it runs.
const std::string terminal = process(530, "/usr/libexec/gnome-terminal-server",
                                     R"("bundleID": "org.gnome.Terminal", "localizedName": "Terminal",
                                        "activationPolicy": "regular", "hasAudioObject": false)");
// Having no audio object keeps the shell out of the sources while leaving it in the process table,
// where it links a player to the terminal.
const std::string terminalShell = process(531, "/usr/bin/bash", R"("parentPid": 530, "hasAudioObject": false)");
TEST(AudioSourceDiscovery, ListsEachApplicationOnceWithItsProcesses) {
    DiscoveryWorld w(world({
        process(301, "/usr/lib/outer/outer",
                R"("bundleID": "org.example.Outer", "localizedName": "Outer Browser",
                   "activationPolicy": "regular", "iconName": "outer-browser")"),
        // A second process of the same application: merged into its source.
        process(300, "/usr/lib/outer/outer",
                R"("bundleID": "org.example.Outer", "localizedName": "Outer Browser",
                   "activationPolicy": "regular", "iconName": "outer-helper")"),
        // An application in the status area is an application too; it shows the icon its
        // identity names.
        process(410, "/app/bin/tray-radio",
                R"("bundleID": "org.example.TrayRadio", "localizedName": "Tray Radio",
                   "activationPolicy": "accessory")"),
        process(420, "/usr/bin/quiet",
                R"("bundleID": "org.example.Quiet", "localizedName": "Quiet", "activationPolicy": "regular",
                   "sound": {"kind": "silence", "pattern": {"on": 0, "off": 10}})"),
    }));
    // Both applications are listed under their bundle identifier instead of a pid, in the order of
    // their names. Quiet is also an application, but its scenario sound is silence, so it does not
    // appear.
    const auto sources = w.discover();
    ASSERT_EQ(ids(sources), (std::vector<std::string>{"org.example.Outer", "org.example.TrayRadio"}));

    const AudioSource& outer = sources[0];
    EXPECT_EQ(outer.name, "Outer Browser");
    EXPECT_EQ(outer.iconName, "outer-browser");  // the first process's
    // Object numbers are handed out by the simulated system, so the expected list is looked up and
    // sorted instead of written down.
    std::vector<AudioObjectID> both{w.object(301), w.object(300)};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(outer.processes, both);
    // Without this the check above could pass by luck: pid 301 has the smaller object number, so
    // sorting by pid would give a different order from sorting by object.
    EXPECT_LT(w.object(301), w.object(300));  // listed in the other order, sorted in the source
    EXPECT_TRUE(outer.canControl);
    EXPECT_EQ(outer.fallbackSymbol, "app");
    EXPECT_EQ(outer.detail, std::nullopt);

    const AudioSource& tray = sources[1];
    EXPECT_EQ(tray.name, "Tray Radio");
    EXPECT_EQ(tray.iconName, "org.example.TrayRadio");
    EXPECT_TRUE(tray.canControl);
}

// Own processes are recognised in several ways: by pid, by executable path and by bundle
// identifier. The world gives discovery the path /opt/tonlark/bin/tonlark, which is what the path
// of 603 becomes once "lib/.." is resolved. Process 605 matches none of these and proves that the
// round still lists others.
TEST(AudioSourceDiscovery, NeverListsTheProgramItself) {
    DiscoveryWorld w(world(
        {
            process(601, "/home/me/tonlark/build/debug/shell/tonlark",
                    R"("bundleID": "com.brantel.Tonlark.Debug")"),
            process(602, "/usr/local/bin/legacy", R"("bundleID": "com.tonlark.Tonlark")"),
            // Our own executable under another pid, reached through "..".
            process(603, "/opt/tonlark/lib/../bin/tonlark"),
            // An application whose identity is ours.
            process(604, "/usr/bin/tonlark", R"("bundleID": "com.brantel.Tonlark", "activationPolicy": "regular")"),
            process(605, "/usr/local/bin/other"),
        }));
    // The program's own process (its real pid) plays too.
    w.audio.setProcessRunningOutput(w.audio.selfProcess(), true);
    EXPECT_EQ(ids(w.discover()), (std::vector<std::string>{"pid:605:1766000000000605"}));
}

TEST(AudioSourceDiscovery, EachRoundJudgesTheRunThatHoldsThePidNow) {
    // Rounds remember resolved paths; a pid reused by our own program, or a run that changes its
    // executable, must still be recognised on the next round, and the other way round.
    DiscoveryWorld w(world({process(606, "/usr/local/bin/other")}));
    // The identifier is pid plus start time, so a reused pid yields a different source.
    const std::vector<std::string> other{"pid:606:1766000000000606"};
    ASSERT_EQ(ids(w.discover()), other);

    // The later start time makes this a new run of 606. A path remembered for the pid alone would
    // still say "other" and the program would list itself.
    w.table.add({606, 1, "/opt/tonlark/lib/../bin/tonlark", 1766000000009000});
    EXPECT_EQ(ids(w.discover()), std::vector<std::string>{});

    // Back to exactly the run of the first round, so neither the path nor the verdict of the round
    // in between may stick to the pid.
    w.table.add({606, 1, "/usr/local/bin/other", 1766000000000606});
    EXPECT_EQ(ids(w.discover()), other);

    // Pid and start time both stay the same here, so even a path remembered per run would be
    // stale; the executable has to be compared again.
    w.table.setExecutablePath(606, "/opt/tonlark/bin/tonlark");  // the same run, another executable
    EXPECT_EQ(ids(w.discover()), std::vector<std::string>{});
}

TEST(AudioSourceDiscovery, ProcessesThatDoNotPlayOrCannotBeReadAreSkipped) {
    // Four ordinary processes, of which three are then broken in different ways: one stops
    // playing, one loses its pid and one can no longer say whether it plays. The fourth shows that
    // a failed read costs just the process it concerns.
    DiscoveryWorld w(world({process(701, "/usr/local/bin/a"), process(702, "/usr/local/bin/b"),
                            process(703, "/usr/local/bin/c"), process(704, "/usr/local/bin/d")}));
    w.audio.setProcessRunningOutput(w.object(701), false);
    w.audio.failProperty(AudioFaultTarget::of(w.object(702)), AudioSelector::processPID,
                         AudioStatusCode::badObject);
    w.audio.failProperty(AudioFaultTarget::of(w.object(703)), AudioSelector::processIsRunningOutput,
                         AudioStatusCode::badObject);
    EXPECT_EQ(ids(w.discover()), (std::vector<std::string>{"pid:704:1766000000000704"}));

    // Only the process list itself fails the call.
    w.audio.failProperty(AudioFaultTarget::of(kAudioSystemObject), AudioSelector::processObjectList,
                         AudioStatusCode::illegalOperation, FaultRepeat::once, 0,
                         AudioOperation::getPropertyDataSize);
    // The exception is caught by hand because both its operation and its status are compared.
    // FAIL() returns from the test and does not throw, so the handler below cannot swallow it.
    try {
        w.discover();
        FAIL() << "no failure";
    } catch (const AudioFailure& failure) {
        EXPECT_EQ(failure.operation(), "List audio objects");
        EXPECT_EQ(failure.status(), AudioStatusCode::illegalOperation);
    }
}

TEST(AudioSourceDiscovery, CommandLinePlayersAreAttributedThroughTheirAncestry) {
    // player 560 ← bash 531 ← Terminal 530
    struct Case {
        const char* path;
        // Empty means that no localizedName goes into the scenario, and the expected name is then
        // the file name of the executable.
        const char* announced;  // the name the player gives its streams, when it gives one
        const char* name;
    } cases[] = {
        {"/usr/bin/pw-cat", "pw-play", "pw-play"},  // pw-play is pw-cat under another name
        {"/usr/bin/pacat", "paplay", "paplay"},
        {"/usr/bin/aplay", "", "aplay"},
        {"/usr/bin/ffplay", "", "ffplay"},
        {"/usr/bin/mpv", "", "mpv"},
    };
    // Each player gets a world of its own with the same pid and start time, so the expected
    // identifier is the same throughout and just the name differs.
    for (const Case& c : cases) {
        std::string extra = R"("parentPid": 531)";
        if (*c.announced) extra += R"(, "localizedName": ")" + std::string(c.announced) + "\"";
        DiscoveryWorld w(world({terminal, terminalShell, process(560, c.path, extra, 1766000040000000)}));
        const auto sources = w.discover();
        // The terminal and the shell must not add sources of their own. This is an ASSERT because
        // the next line indexes the list.
        ASSERT_EQ(ids(sources), std::vector<std::string>{"pid:560:1766000040000000"}) << c.path;
        const AudioSource& player = sources[0];
        EXPECT_EQ(player.name, c.name);
        EXPECT_EQ(player.iconName, std::nullopt);
        EXPECT_TRUE(player.canControl);
        // The ancestor is named as a hint in the text and does not become the source: the
        // identifier stays that of the player's run. For the first case the text begins "pw-play ·
        // PID 560 · App in process ancestry: Terminal."
        EXPECT_EQ(player.detail, std::string(c.name) +
                                     " · PID 560 · App in process ancestry: Terminal. The original requester may differ.");
        EXPECT_EQ(player.fallbackSymbol, "app");
    }

    // A player the desktop knows as an application (by its desktop entry) is that application.
    DiscoveryWorld w(world({terminal, terminalShell,
                            process(561, "/usr/bin/mpv",
                                    R"("parentPid": 531, "bundleID": "mpv", "localizedName": "mpv Media Player",
                                       "activationPolicy": "regular")")}));
    // The path is the same as in the mpv case above, and so is the ancestry. The bundle identifier
    // together with the regular policy takes precedence, so the source is named after the
    // application and carries no ancestry text.
    const auto sources = w.discover();
    ASSERT_EQ(ids(sources), std::vector<std::string>{"mpv"});
    EXPECT_EQ(sources[0].name, "mpv Media Player");
    EXPECT_EQ(sources[0].detail, std::nullopt);
}

TEST(AudioSourceDiscovery, APlayerWithoutAnAppOrAStartTime) {
    // The two processes differ in pid and in start time alone: 801 gets the derived one, 802 has
    // none. Their parent, pid 1, leads to no application.
    DiscoveryWorld w(world({
        process(801, "/usr/bin/aplay", R"("parentPid": 1)"),
        process(802, "/usr/bin/aplay", R"("parentPid": 1)", 0),
    }));
    const auto sources = w.discover();
    ASSERT_EQ(sources.size(), 2u);
    // find() returns a pointer into the vector, so the list must outlive it and stay unmodified.
    const AudioSource* orphan = DiscoveryWorld::find(sources, "pid:801:1766000000000801");
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->canControl);
    EXPECT_EQ(orphan->detail, "aplay · PID 801. Launching app could not be identified.");

    // Without a start time this run cannot be told from a later one with the same pid. The player
    // is therefore listed with a 0 in its identifier, but cannot be controlled, and its text is
    // that of an unverified process.
    const AudioSource* unknown = DiscoveryWorld::find(sources, "pid:802:0");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->name, "aplay");
    EXPECT_FALSE(unknown->canControl);
    EXPECT_EQ(unknown->detail,
              "aplay · PID 802. Tonlark couldn’t verify an app or a supported process for this audio.");
}

TEST(AudioSourceDiscovery, TheAncestryWalkTrustsOnlyUnchangedRuns) {
    // Hides the file's own terminal: this one has no localizedName, so the walk has to answer with
    // the bundle identifier.
    const std::string terminal =
        process(530, "/usr/libexec/gnome-terminal-server",
                R"("bundleID": "org.gnome.Terminal", "hasAudioObject": false, "activationPolicy": "regular")");
    const auto shell = [](int pid, int parent) {
        return process(pid, "/usr/bin/bash", R"("hasAudioObject": false, "parentPid": )" + std::to_string(parent));
    };
    // The start time that process() derives for pid 900. The walk takes pid and start together and
    // answers for that run alone.
    const std::uint64_t playerStart = 1766000000000900;

    {  // No localised name: the application's identity.
        DiscoveryWorld w(
            world({terminal, shell(531, 530), process(900, "/usr/bin/pw-cat", R"("parentPid": 531)")}));
        EXPECT_EQ(w.discovery.appInProcessAncestry(900, playerStart), "org.gnome.Terminal");
        EXPECT_EQ(w.discovery.appInProcessAncestry(900, playerStart + 1),
                  std::nullopt);  // another run of the player
    }
    {  // The shell's parent changes while the walk looks at it.
        DiscoveryWorld w(
            world({terminal, shell(531, 530), process(900, "/usr/bin/pw-cat", R"("parentPid": 531)")}));
        // The hook counts reads of pid 531 and changes its parent on the fourth. The number
        // follows the order in which the walk reads the table, so a change to those reads needs a
        // new count here, or the swap lands at a moment that tests something else.
        int reads = 0;
        w.table.setReadHook([&](std::int32_t pid) {
            if (pid == 531 && ++reads == 4) w.table.setParent(531, 77);  // its second look at the parent
        });
        EXPECT_EQ(w.discovery.appInProcessAncestry(900, playerStart), std::nullopt);
    }
    {  // Terminal restarts under the same pid while it is being looked at.
        DiscoveryWorld w(
            world({terminal, shell(531, 530), process(900, "/usr/bin/pw-cat", R"("parentPid": 531)")}));
        // Again tied to the order of reads: the second read of 530 already belongs to a different
        // run, so the identity found for the first must not be reported.
        int reads = 0;
        w.table.setReadHook([&](std::int32_t pid) {
            if (pid == 530 && ++reads == 2) w.table.setStartTime(530, 1766000099000000);
        });
        EXPECT_EQ(w.discovery.appInProcessAncestry(900, playerStart), std::nullopt);
    }
    {  // A loop of parents, and a parent without a start time, end the walk.
        // 531 and 532 are each other's parent, so nothing but the walk's own limits can end it.
        // Player 901 could reach the terminal through 533, but 533 has start time 0 and its link
        // to 530 is not followed. The start time of 901 is playerStart + 1.
        DiscoveryWorld w(
            world({shell(531, 532), shell(532, 531), process(900, "/usr/bin/pw-cat", R"("parentPid": 531)"),
                   process(901, "/usr/bin/pw-cat", R"("parentPid": 533)"),
                   process(533, "/usr/bin/bash", R"("hasAudioObject": false, "parentPid": 530)", 0), terminal}));
        EXPECT_EQ(w.discovery.appInProcessAncestry(900, playerStart), std::nullopt);
        EXPECT_EQ(w.discovery.appInProcessAncestry(901, playerStart + 1), std::nullopt);
    }
    {  // At most 12 ancestors are examined: the application is the 12th parent, then the 13th.
        // Depth counts the parents up to and including the terminal. For 12 the loop adds shells
        // 1001 to 1011 and the player's parent is 1011, so the terminal 530 is the 12th. For 13
        // there is one more shell, 1012, and the terminal falls just outside.
        for (int depth : {12, 13}) {
            std::vector<std::string> chain{terminal};
            for (int i = 1; i < depth; ++i) chain.push_back(shell(1000 + i, i == 1 ? 530 : 1000 + i - 1));
            chain.push_back(
                process(900, "/usr/bin/pw-cat", R"("parentPid": )" + std::to_string(1000 + depth - 1)));
            // The derived start times make these shells later than player 900, and the application
            // is still expected at depth 12. Unlike HelperOwnership::ancestors, this walk does not
            // require a parent to be older than its child.
            DiscoveryWorld w(world(chain));
            EXPECT_EQ(w.discovery.appInProcessAncestry(900, playerStart).has_value(), depth == 12) << depth;
        }
    }
}

TEST(AudioSourceDiscovery, EventSoundsAreTheSystemSounds) {
    DiscoveryWorld w(world({
        process(288, "/usr/bin/canberra-gtk-play", R"("bundleID": "canberra-gtk-play")", 0),
        process(289, "/usr/bin/canberra-gtk-play", "", 1766000000000289),
        // A desktop shell's own event sounds are everyone's too, whatever it is as an application.
        process(290, "/usr/bin/gnome-shell",
                R"("bundleID": "org.gnome.Shell", "localizedName": "GNOME Shell", "activationPolicy": "accessory",
                   "mediaRole": "event")", 0),
        // An application that plays anything else is itself.
        process(291, "/usr/bin/player",
                R"("bundleID": "org.example.Player", "localizedName": "Player", "activationPolicy": "regular",
                   "mediaRole": "music")"),
    }));
    const auto sources = w.discover();
    // With an unknown start time the audio object number completes the identifier. Such a source
    // can still be controlled, in contrast to a command-line player with start time 0. Process 289
    // has a start time and needs no such suffix.
    const std::string unknownStart = "pid:288:0:audio:" + std::to_string(w.object(288));
    const std::string shellSounds = "pid:290:0:audio:" + std::to_string(w.object(290));
    // "Player" sorts before "System Sounds"; the three sources that share the latter name follow
    // in the order of their identifiers. Each service keeps its own entry, they are not merged by
    // name.
    EXPECT_EQ(ids(sources),
              (std::vector<std::string>{"org.example.Player", unknownStart, "pid:289:1766000000000289", shellSounds}));
    for (const auto& s : sources) {
        if (s.id == "org.example.Player") continue;
        EXPECT_EQ(s.name, "System Sounds") << s.id;
        EXPECT_EQ(s.fallbackSymbol, "bell.fill") << s.id;
        EXPECT_TRUE(s.canControl) << s.id;
        EXPECT_EQ(s.iconName, std::nullopt) << s.id;
    }
    EXPECT_EQ(sources[1].detail,
              "Shared system audio · PID 288. Control affects all sounds from this service; individual "
              "requesting apps "
              "cannot be identified.");
}

TEST(AudioSourceDiscovery, TheAndroidEmulatorIsMonitorOnly) {
    // Built from the SDK root that the world hands to discovery. The second process has the same
    // path below the root but lies elsewhere, so the file name alone must not be enough.
    const std::string emulator =
        std::string(testing::testSDKRoot) + "/emulator/qemu/darwin-aarch64/qemu-system-aarch64";
    DiscoveryWorld w(world({process(950, emulator),
                            process(951, "/elsewhere/emulator/qemu/darwin-aarch64/qemu-system-aarch64")}));
    const auto sources = w.discover();
    const AudioSource* android = DiscoveryWorld::find(sources, "pid:950:1766000000000950");
    ASSERT_NE(android, nullptr);
    EXPECT_EQ(android->name, "Android Emulator");
    EXPECT_EQ(android->fallbackSymbol, "iphone");
    EXPECT_FALSE(android->canControl);
    EXPECT_EQ(android->detail,
              "Android Emulator · qemu-system-aarch64 · PID 950. Standalone emulator audio is monitor-only.");
    const AudioSource* other = DiscoveryWorld::find(sources, "pid:951:1766000000000951");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->name, "qemu-system-aarch64");  // outside the user's SDK: an unknown process
}

TEST(AudioSourceDiscovery, UnverifiedProcessesSayWhatIsMissing) {
    DiscoveryWorld w(world({
        process(1101, "/usr/local/bin/tool", R"("bundleID": "com.example.tool")"),
        process(1102, "/usr/local/bin/tool", R"("bundleID": "")"),
        process(1103, "/usr/local/bin/tool", R"("bundleIDReadFails": true, "localizedName": "Tool Agent",
                                                "activationPolicy": "accessory")"),
        process(1104, "", ""),
    }));
    // Names are ordered without regard to case: by bytes "Tool Agent" would come before "tool",
    // but here it comes last.
    const auto sources = w.discover();
    // Same names come in the order of their identifiers.
    ASSERT_EQ(ids(sources),
              (std::vector<std::string>{"pid:1104:1766000000001104", "pid:1101:1766000000001101",
                                        "pid:1102:1766000000001102", "pid:1103:1766000000001103"}));
    const std::string suffix = ". Tonlark couldn’t verify an app or a supported process for this audio.";
    EXPECT_EQ(sources[0].name, "Audio process 1104");
    EXPECT_EQ(sources[0].detail, "Audio process 1104 · PID 1104" + suffix);
    // A bundle identifier without an activation policy does not make an application, but it is
    // shown in the text to help identify the process.
    EXPECT_EQ(sources[1].detail, "tool · PID 1101 · com.example.tool" + suffix);
    EXPECT_EQ(sources[2].detail, "tool · PID 1102" + suffix);
    // The bundle identifier could not be read, so the accessory policy does not help and the
    // source stays tied to its pid. The localized name is used all the same.
    EXPECT_EQ(sources[3].name, "Tool Agent");
    EXPECT_EQ(sources[3].detail, "Tool Agent · PID 1103" + suffix);
    for (const auto& s : sources) {
        EXPECT_FALSE(s.canControl) << s.id;
        EXPECT_EQ(s.fallbackSymbol, "app");
    }
}

TEST(AudioSourceDiscovery, SourcesOfTheSameNameKeepOneOrder) {
    // The audio system lists them in another order on every round; the list stays the same.
    for (bool reversed : {false, true}) {
        // Two equal names, and two that need a comparison by number and without case: "player 9"
        // comes before "Player 10", where a comparison by bytes would put "Player 10" first of
        // all. Equal names fall back to the identifier, so 1201 precedes 1202.
        std::vector<std::string> list{
            process(1202, "/usr/local/bin/player"), process(1201, "/usr/local/bin/player"),
            process(1203, "/usr/local/bin/Player 10"), process(1204, "/usr/local/bin/player 9")};
        if (reversed) std::reverse(list.begin(), list.end());
        DiscoveryWorld w(world(list));
        EXPECT_EQ(ids(w.discover()),
                  (std::vector<std::string>{"pid:1201:1766000000001201", "pid:1202:1766000000001202",
                                            "pid:1204:1766000000001204", "pid:1203:1766000000001203"}))
            << reversed;
    }
}

TEST(AudioSourceDiscovery, OneUncontrollableProcessMakesItsSourceMonitorOnly) {
    // Two audio objects of one aplay run: the second fails its identity check (its pid cannot be
    // read again), so it alone could not be controlled.
    DiscoveryWorld w(world({process(1301, "/usr/bin/aplay", R"("parentPid": 1)"),
                            process(1301, "/usr/bin/aplay", R"("parentPid": 1)")}));
    auto sources = w.discover();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_TRUE(sources[0].canControl);
    EXPECT_EQ(sources[0].processes.size(), 2u);

    // A copy, since sources is replaced below and the objects of both rounds are compared.
    const auto objects = sources[0].processes;
    // The final 1 lets the first read of the pid succeed. If that read failed, the object would be
    // skipped altogether, as with 702 above; failing the next one leaves it in the source but
    // unverified.
    w.audio.failProperty(AudioFaultTarget::of(objects[1]), AudioSelector::processPID,
                         AudioStatusCode::badObject, FaultRepeat::once, 1);
    sources = w.discover();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].id, "pid:1301:1766000000001301");
    // The failed object stays in the list; it takes control away from the whole source instead of
    // being dropped from it.
    EXPECT_EQ(sources[0].processes, objects);
    EXPECT_FALSE(sources[0].canControl);
    EXPECT_EQ(sources[0].detail,
              "aplay · PID 1301. Launching app could not be identified.");  // the first one's
}

// A browser launched by the desktop and a process with no application identity of its own that
// plays for it; each case places the player somewhere else.
class HelperDiscovery : public ::testing::Test {
protected:
    static constexpr const char* scope =
        "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Epiphany-4242.scope";
    // The browser has no audio object, so it can appear as a source just through a helper that
    // joins it. The argument replaces the default control group, must be valid JSON fields and
    // cannot be empty, because a comma precedes it.
    static std::string browser(const std::string& place = std::string(R"("controlGroup": ")") + scope + "\"") {
        return process(502, "/usr/bin/epiphany",
                       R"("bundleID": "org.gnome.Epiphany",
                          "localizedName": "Web", "activationPolicy": "regular", "hasAudioObject": false, )" +
                           place,
                       1766000020000000);
    }
    // The default start is 1.5 seconds after the browser's (times are in microseconds), so the
    // browser is old enough to be its parent.
    static std::string player(const std::string& place, long long start = 1766000021500000) {
        return process(515, "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess", place, start);
    }
    // Lets the checks that discovery started finish, as a second later.
    static void finishChecks(DiscoveryWorld& w) {
        // Running the tasks does not change a list already returned; the next discover() picks up
        // the results.
        w.queue.runAll();
        w.clock.advance(1.0);
    }
    // Holds the default start time of player(), so it fits worlds that leave that argument out.
    static std::string helperID(const DiscoveryWorld& w) {
        return "pid:515:1766000021500000:audio:" + std::to_string(w.object(515));
    }
};

TEST_F(HelperDiscovery, AHelperJoinsItsApplicationOnceThatIsProved) {
    DiscoveryWorld w(world({browser(), player(R"("parentPid": 502, "controlGroup": ")" + std::string(scope) + "\"")}));
    // The first round has no evidence yet. It lists the helper as a source of its own, which can
    // be controlled, and queues the ownership check.
    auto sources = w.discover();
    ASSERT_EQ(ids(sources), std::vector<std::string>{helperID(w)});
    EXPECT_EQ(sources[0].name, "WebKitWebProcess");
    EXPECT_TRUE(sources[0].canControl);
    EXPECT_EQ(sources[0].iconName, std::nullopt);
    EXPECT_EQ(sources[0].detail,
              "WebKitWebProcess · PID 515. Only this running helper will be controlled. Its app could not be "
              "verified.");
    EXPECT_EQ(w.queue.size(), 1u);  // discovery did not wait for the check

    finishChecks(w);
    // The same process now appears under the browser's identifier, name and icon, while the
    // processes still hold the helper's audio object.
    sources = w.discover();
    ASSERT_EQ(ids(sources), std::vector<std::string>{"org.gnome.Epiphany"});
    EXPECT_EQ(sources[0].name, "Web");
    EXPECT_EQ(sources[0].iconName, "org.gnome.Epiphany");  // the application's icon
    EXPECT_EQ(sources[0].processes, std::vector<AudioObjectID>{w.object(515)});
    EXPECT_TRUE(sources[0].canControl);
    EXPECT_EQ(sources[0].detail, std::nullopt);

    // While the model depends on the helper's own identifier, it keeps it.
    sources = w.discover({helperID(w)});
    EXPECT_EQ(ids(sources), std::vector<std::string>{helperID(w)});
}

TEST_F(HelperDiscovery, AHelperJoinsOnlyTheApplicationItRunsAs) {
    const std::string inScope = std::string(R"("controlGroup": ")") + scope + "\"";
    // Names the same application as the browser's scope but ends in another number, so a match on
    // the application name alone would wrongly join the two.
    const std::string otherScope =
        R"("controlGroup": "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Epiphany-77.scope")";
    const std::string flatpak = R"("flatpakID": "org.gnome.Epiphany", "flatpakInstance": "31")";
    struct Case {
        const char* what;
        // The complete process from browser(), whereas the player below holds just the fields that
        // place it; player() is called with them in the loop.
        std::string browser;
        std::string player;
        long long playerStart;
        bool joins;
    } cases[] = {
        {"a child of the browser", browser(), R"("parentPid": 502, )" + inScope, 1766000021500000, true},
        {"a grandchild, without control groups", browser(R"("parentPid": 1)"),
         R"("parentPid": 510)", 1766000021500000, true},
        {"in the browser's unit, started by another process", browser(), R"("parentPid": 1, )" + inScope,
         1766000021500000, true},
        {"in the browser's Flatpak instance", browser(flatpak), R"("parentPid": 1, )" + flatpak, 1766000021500000,
         true},
        {"in another instance of the Flatpak", browser(flatpak),
         R"("parentPid": 1, "flatpakID": "org.gnome.Epiphany", "flatpakInstance": "32")", 1766000021500000, false},
        {"a child moved to a unit of its own", browser(), R"("parentPid": 502, )" + otherScope, 1766000021500000,
         false},
        // The browser's pid was free again and a later browser took it: not this player's parent.
        {"a child of a pid reused since", browser(R"("parentPid": 1)"), R"("parentPid": 502)", 1766000010000000,
         false},
    };
    // Process 510 exists in every case and starts between the browser and the default player. The
    // grandchild case names it as parent, giving 515 to 510 to 502. In the last case the player is
    // ten seconds older than the browser, so pid 502 cannot have been the browser when it started
    // the player.
    for (const auto& c : cases) {
        DiscoveryWorld w(world({c.browser, player(c.player, c.playerStart),
                                process(510, "/usr/bin/sh", R"("parentPid": 502, "hasAudioObject": false)",
                                        1766000021000000)}));
        // This round starts the check, if there is one to start; its list is ignored because
        // nothing is proved yet.
        w.discover();
        finishChecks(w);
        const auto sources = w.discover();
        ASSERT_EQ(sources.size(), 1u) << c.what;
        if (c.joins) {
            EXPECT_EQ(sources[0].id, "org.gnome.Epiphany") << c.what;
        } else {
            EXPECT_TRUE(AppIdentity::isProcessScoped(sources[0].id)) << c.what;
            EXPECT_EQ(sources[0].name, "WebKitWebProcess") << c.what;
        }
    }
}

TEST_F(HelperDiscovery, AProcessWithNoApplicationToJoinIsOnlyMonitored) {
    // The browser runs, but neither parent nor control group nor Flatpak ties the player to it, so
    // there is no candidate to check. Its identifier lacks the audio object suffix that a possible
    // helper gets, and it cannot be controlled.
    DiscoveryWorld w(world({browser(), player(R"("parentPid": 1)")}));
    w.discover();
    EXPECT_EQ(w.queue.size(), 0u);  // nothing to prove
    const auto sources = w.discover();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].id, "pid:515:1766000021500000");
    EXPECT_FALSE(sources[0].canControl);
    EXPECT_EQ(sources[0].detail,
              "WebKitWebProcess · PID 515. Tonlark couldn’t verify an app or a supported process for this audio.");
}

TEST_F(HelperDiscovery, AHelperThatRestartsDuringDiscoveryIsNotTrusted) {
    DiscoveryWorld w(world({browser(), player(R"("parentPid": 502)")}));
    // The third read of 515 moves its start time forward. As in the ancestry tests, the number
    // depends on how often discovery reads the process before it checks it again.
    int reads = 0;
    w.table.setReadHook([&](std::int32_t pid) {
        if (pid == 515 && ++reads == 3) w.table.setStartTime(515, 1766000030000000);  // between two reads
    });
    const auto sources = w.discover();
    ASSERT_EQ(sources.size(), 1u);
    // The identifier keeps the start time read first, and the mismatch found later costs the
    // source its control.
    EXPECT_EQ(sources[0].id, "pid:515:1766000021500000");
    EXPECT_FALSE(sources[0].canControl);
    EXPECT_EQ(w.queue.size(), 0u);  // no ownership check for a process that is not the run it was
}

// Eligibility needs the regular policy and an identifier. This is narrower than being listed: an
// accessory application that plays is a source, as Tray Radio shows, but it is not eligible here.
TEST(AudioSourceDiscovery, EligibleRunningApplications) {
    const auto app = [](ActivationPolicy policy, std::optional<std::string> id) {
        RunningApplication a;
        a.processIdentifier = 10;
        a.activationPolicy = policy;
        a.bundleIdentifier = std::move(id);
        return a;
    };
    struct Case {
        RunningApplication application;
        bool eligible;
    } cases[] = {
        {app(ActivationPolicy::regular, "org.example.App"), true},
        {app(ActivationPolicy::accessory, "org.example.App"), false},
        {app(ActivationPolicy::regular, std::nullopt), false},
        {app(ActivationPolicy::regular, ""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioSourceDiscovery::isEligibleRunningApp(c.application), c.eligible)
            << c.application.bundleIdentifier.value_or("-");
}

}  // namespace
}  // namespace tonlark
