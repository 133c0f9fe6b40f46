/*
 * Pins down how processes are recognised from bundle identifiers and executable paths, and how
 * source ids are put together for them. The larger groups run from tables whose label names the
 * failing row. Absent and zero inputs are covered beside the ordinary ones, because they decide
 * whether an id is given at all.
 */
#include <gtest/gtest.h>

#include "core/AppIdentity.h"

namespace tonlark {
namespace {

using std::nullopt;

// Matching is by whole identifier and case-sensitive: an unlisted suffix such as Beta is not own,
// nor is a lower-case tonlark. Being own does not imply being a development variant, as the
// com.tonlark Sandbox row shows.
TEST(AppIdentity, OwnIdentifiersAreMatchedExactly) {
    struct Case {
        std::optional<std::string_view> id;
        bool own;
        bool development;
    };
    const Case cases[] = {
        {"com.brantel.Tonlark", true, false},
        {"com.brantel.Tonlark.Development", true, true},
        {"com.brantel.Tonlark.Sandbox", true, true},
        {"com.brantel.Tonlark.Debug", true, true},
        {"com.tonlark.Tonlark", true, false},
        {"com.tonlark.Tonlark.Sandbox", true, false},
        {"com.brantel.Tonlark.Beta", false, false},
        {"com.brantel.tonlark", false, false},
        {"", false, false},
        {nullopt, false, false},
    };
    for (const Case& c : cases) {
        // A missing identifier prints as (nothing), which tells it apart from the empty one in the
        // row above it.
        const std::string label(c.id.value_or("(nothing)"));
        EXPECT_EQ(AppIdentity::isOwnApp(c.id), c.own) << label;
        EXPECT_EQ(AppIdentity::isOwnDevelopmentVariant(c.id), c.development) << label;
    }
    EXPECT_EQ(AppIdentity::ownBundleIdentifier, "com.brantel.Tonlark");
}

TEST(AppIdentity, ExecutableName) {
    EXPECT_EQ(AppIdentity::executableName("/usr/bin/pw-cat"), "pw-cat");
    // The trailing slash is ignored, so the last component is bin and not an empty name.
    EXPECT_EQ(AppIdentity::executableName("/usr/bin/"), "bin");
    // A bare name without a directory gives nothing, even though it looks like an executable name
    // already.
    EXPECT_EQ(AppIdentity::executableName("pw-cat"), nullopt);
    EXPECT_EQ(AppIdentity::executableName("/"), nullopt);
    EXPECT_EQ(AppIdentity::executableName(nullopt), nullopt);
}

// Both the directory and the complete file name count. The smpv row rules out matching by ending,
// the mpv/x row rules out matching by beginning, and aplay counts in /usr/bin and /bin but not in
// a home directory or without a path.
TEST(AppIdentity, CommandLinePlayersAndTheSystemSounds) {
    struct Case {
        std::optional<std::string_view> path;
        bool player, systemSounds;
    } cases[] = {
        {"/usr/bin/pw-play", true, false},
        {"/usr/bin/pw-cat", true, false},  // pw-play is a link to it
        {"/usr/bin/paplay", true, false},
        {"/usr/bin/pacat", true, false},
        {"/usr/bin/aplay", true, false},
        {"/usr/bin/ffplay", true, false},
        {"/usr/local/bin/mpv", true, false},
        {"/bin/aplay", true, false},
        {"/usr/bin/canberra-gtk-play", false, true},
        {"/home/me/bin/aplay", false, false},  // a program of the user's, not the system's player
        {"/usr/bin/smpv", false, false},
        {"/usr/bin/mpv/x", false, false},
        {"aplay", false, false},
        {"/usr/bin/afplay", false, false},
        {nullopt, false, false},
    };
    for (const Case& c : cases) {
        const std::string label(c.path.value_or("(nothing)"));
        EXPECT_EQ(AppIdentity::isCommandLinePlayer(c.path), c.player) << label;
        EXPECT_EQ(AppIdentity::isSystemSoundServer(c.path), c.systemSounds) << label;
        // A shared sound process is exactly the union of the two kinds above.
        EXPECT_EQ(AppIdentity::isSharedSoundProcess(c.path), c.player || c.systemSounds) << label;
        // A process that plays nothing but event sounds is the system sounds, whatever runs it.
        EXPECT_TRUE(AppIdentity::isSystemSoundServer(c.path, true)) << label;
    }
}

// A non-zero third argument completes the id: 812 and 1718000000123456 give
// pid:812:1718000000123456. When it is zero, only the system sounds still get an id, which then
// adds the fourth argument: 55, 0 and 41 give pid:55:0:audio:41.
TEST(AppIdentity, TransientIdentifiersNameOneRun) {
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 812, 1718000000123456, 97),
              "pid:812:1718000000123456");
    // A command-line player gets no such fallback, so the zero leaves it without an id.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 812, 0, 97), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 55, 0, 41), "pid:55:0:audio:41");
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 55, 9, 41), "pid:55:9");
    // Event sounds of any process, even one whose path is unknown.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/gnome-shell", 56, 0, 42, true), "pid:56:0:audio:42");
    // The final true marks event sounds and replaces the check of the path; the same kind of call
    // without it, further down, gives nothing.
    EXPECT_EQ(AppIdentity::transientSourceID(nullopt, 56, 9, 42, true), "pid:56:9");
    // Complete numbers are not enough: this path is neither a player nor the system sounds.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/spd-say", 55, 9, 41), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 0, 9, 41), nullopt);
    // A zero fourth argument refuses the id even here, where the result would not have contained
    // it.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 55, 9, 0), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID(nullopt, 55, 9, 41), nullopt);
    // Unsigned decimal all the way up.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 4294967295u, 0, 4294967295u),
              "pid:4294967295:0:audio:4294967295");
}

// Unlike the transient id, this one carries the object every time and has no fallback: a zero in
// any of the three numbers gives nothing.
TEST(AppIdentity, HelperSourceIDNamesOneRunAndObject) {
    EXPECT_EQ(AppIdentity::helperSourceID(812, 1718000000123456, 97), "pid:812:1718000000123456:audio:97");
    EXPECT_EQ(AppIdentity::helperSourceID(812, 0, 97), nullopt);
    EXPECT_EQ(AppIdentity::helperSourceID(0, 5, 97), nullopt);
    EXPECT_EQ(AppIdentity::helperSourceID(812, 5, 0), nullopt);
}

TEST(AppIdentity, AndroidEmulatorUnderTheSdkRoot) {
    const std::string sdk = "/Users/x/Library/Android/sdk";
    EXPECT_TRUE(
        AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-aarch64/qemu-system-aarch64", sdk));
    EXPECT_TRUE(AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-x86_64/qemu-system-x86_64", sdk));
    // The root may be written untidily: its ./ and its closing slash make no difference to the
    // match.
    EXPECT_TRUE(AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-aarch64/qemu-system-aarch64",
                                               "/Users/x/./Library/Android/sdk/"));
    // The architecture in the directory and in the file name must agree; aarch64 beside x86_64 is
    // refused.
    EXPECT_FALSE(
        AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-aarch64/qemu-system-x86_64", sdk));
    // The right layout under another root does not count.
    EXPECT_FALSE(
        AppIdentity::isAndroidEmulator("/opt/emulator/qemu/darwin-aarch64/qemu-system-aarch64", sdk));
    EXPECT_FALSE(AppIdentity::isAndroidEmulator(nullopt, sdk));
}

TEST(AppIdentity, StandardizedPath) {
    // The dot goes, b is cancelled by the .. after it, and the doubled and closing slashes
    // disappear, leaving /a/c/d.
    EXPECT_EQ(AppIdentity::standardizedPath("/a/./b/../c//d/"), "/a/c/d");
    // Nothing lies above the root, so a leading .. there is dropped.
    EXPECT_EQ(AppIdentity::standardizedPath("/../a"), "/a");
    EXPECT_EQ(AppIdentity::standardizedPath("/"), "/");
    // In a relative path the first .. cancels a, and the second has nothing left to cancel, so it
    // stays.
    EXPECT_EQ(AppIdentity::standardizedPath("a/../../b"), "../b");
}

}  // namespace
}  // namespace tonlark
