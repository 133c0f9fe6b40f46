#include <gtest/gtest.h>

#include "core/AppIdentity.h"

namespace tonlark {
namespace {

using std::nullopt;

constexpr const char* systemHelper =
    "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/"
    "MacOS/"
    "com.apple.WebKit.GPU";
constexpr const char* cryptexHelper =
    "/System/Volumes/Preboot/Cryptexes/OS/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
    "com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU";
constexpr const char* longDevSuffix =
    "/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/MacOS/"
    "com.apple.WebKit.GPU.Development";
constexpr const char* shortDevSuffix =
    "/com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU.Development";
constexpr const char* playwrightRoot = "/Users/x/Library/Caches/ms-playwright/webkit-2104";

std::string devHelper(std::string root, const char* suffix = longDevSuffix) { return root + suffix; }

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
        const std::string label(c.id.value_or("(nothing)"));
        EXPECT_EQ(AppIdentity::isOwnApp(c.id), c.own) << label;
        EXPECT_EQ(AppIdentity::isOwnDevelopmentVariant(c.id), c.development) << label;
    }
    EXPECT_EQ(AppIdentity::ownBundleIdentifier, "com.brantel.Tonlark");
}

TEST(AppIdentity, ExecutableName) {
    EXPECT_EQ(AppIdentity::executableName("/usr/bin/pw-cat"), "pw-cat");
    EXPECT_EQ(AppIdentity::executableName("/usr/bin/"), "bin");
    EXPECT_EQ(AppIdentity::executableName("pw-cat"), nullopt);
    EXPECT_EQ(AppIdentity::executableName("/"), nullopt);
    EXPECT_EQ(AppIdentity::executableName(nullopt), nullopt);
}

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
        EXPECT_EQ(AppIdentity::isSharedSoundProcess(c.path), c.player || c.systemSounds) << label;
        // A process that plays nothing but event sounds is the system sounds, whatever runs it.
        EXPECT_TRUE(AppIdentity::isSystemSoundServer(c.path, true)) << label;
    }
}

TEST(AppIdentity, TransientIdentifiersNameOneRun) {
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 812, 1718000000123456, 97),
              "pid:812:1718000000123456");
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 812, 0, 97), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 55, 0, 41), "pid:55:0:audio:41");
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 55, 9, 41), "pid:55:9");
    // Event sounds of any process, even one whose path is unknown.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/gnome-shell", 56, 0, 42, true), "pid:56:0:audio:42");
    EXPECT_EQ(AppIdentity::transientSourceID(nullopt, 56, 9, 42, true), "pid:56:9");
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/spd-say", 55, 9, 41), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 0, 9, 41), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/pw-cat", 55, 9, 0), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID(nullopt, 55, 9, 41), nullopt);
    // Unsigned decimal all the way up.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 4294967295u, 0, 4294967295u),
              "pid:4294967295:0:audio:4294967295");
}

TEST(AppIdentity, WebKitGPUHelperLocations) {
    struct Case {
        std::string path;
        bool helper;
    };
    const std::string cacheRoot = "/Users/x/Library/Caches";
    const Case cases[] = {
        {systemHelper, true},
        {cryptexHelper, true},
        // The framework must be the system's, not a copy under /Library.
        {"/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/"
         "MacOS/"
         "com.apple.WebKit.GPU",
         false},
        // A cryptex path without the system framework inside it.
        {"/System/Volumes/Preboot/Cryptexes/OS/Other/XPCServices/com.apple.WebKit.GPU.xpc/Contents/MacOS/"
         "com.apple.WebKit.GPU",
         false},
        {"/System/Library/Frameworks/WebKit.framework/Versions/A/com.apple.WebKit.GPU", false},
        {devHelper(playwrightRoot), true},
        {devHelper(playwrightRoot, shortDevSuffix), true},
        {devHelper(cacheRoot + "/ms-playwright/webkit--7"), true},
        {devHelper(cacheRoot + "/ms-playwright/webkit-beta"), false},
        {devHelper(cacheRoot + "/ms-playwright/webkit-"), false},
        {devHelper(cacheRoot + "/ms-playwright/webkit-99999999999999999999"), false},
        {devHelper(cacheRoot + "/playwright/webkit-2104"), false},
        {devHelper("/ms-playwright"), false},
        {devHelper(""), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppIdentity::isWebKitGPUHelper("com.apple.WebKit.GPU", c.path), c.helper) << c.path;
    }
    EXPECT_FALSE(AppIdentity::isWebKitGPUHelper("com.apple.WebKit.WebContent", systemHelper));
    EXPECT_FALSE(AppIdentity::isWebKitGPUHelper(nullopt, systemHelper));
    EXPECT_FALSE(AppIdentity::isWebKitGPUHelper("com.apple.WebKit.GPU", nullopt));
    EXPECT_FALSE(AppIdentity::isWebKitGPUHelper("com.apple.WebKit.GPU", std::string(systemHelper).substr(1)));
}

TEST(AppIdentity, WebKitHelperSourceID) {
    EXPECT_EQ(
        AppIdentity::webKitHelperSourceID("com.apple.WebKit.GPU", systemHelper, 812, 1718000000123456, 97),
        "pid:812:1718000000123456:audio:97");
    EXPECT_EQ(AppIdentity::webKitHelperSourceID("com.apple.WebKit.GPU", systemHelper, 812, 0, 97), nullopt);
    EXPECT_EQ(AppIdentity::webKitHelperSourceID("com.apple.WebKit.GPU", systemHelper, 0, 5, 97), nullopt);
    EXPECT_EQ(AppIdentity::webKitHelperSourceID("com.apple.WebKit.GPU", systemHelper, 812, 5, 0), nullopt);
    EXPECT_EQ(AppIdentity::webKitHelperSourceID("com.apple.WebKit.GPU", "/usr/bin/pw-cat", 812, 5, 97),
              nullopt);
}

TEST(AppIdentity, EligibleWebKitHosts) {
    const std::string playwrightApp =
        std::string(playwrightRoot) + "/Playwright.app/Contents/MacOS/Playwright";
    struct Case {
        std::string helper;
        std::string host;
        std::string id;
        bool eligible;
    };
    const Case cases[] = {
        {systemHelper, "/Applications/Safari.app/Contents/MacOS/Safari", "com.apple.Safari", true},
        {systemHelper, "/System/Applications/Safari.app/Contents/MacOS/Safari", "com.apple.Safari", true},
        {systemHelper,
         "/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app/Contents/MacOS/Safari",
         "com.apple.Safari", true},
        {systemHelper, "/Users/x/Applications/Safari.app/Contents/MacOS/Safari", "com.apple.Safari", false},
        {systemHelper, "/Applications/Orion.app/Contents/MacOS/Orion", "com.kagi.orion", true},
        {systemHelper, "/opt/orion/bin/orion", "com.kagi.orion", false},
        {systemHelper, "Applications/Orion.app/Contents/MacOS/Orion", "com.kagi.orion", false},
        {systemHelper, "/Applications/Orion.app/Contents/MacOS/Orion", "", false},
        {systemHelper, "/Applications/Tonlark.app/Contents/MacOS/Tonlark", "com.brantel.Tonlark", false},
        {systemHelper, "/Applications/Tonlark.app/Contents/MacOS/Tonlark", "com.brantel.Tonlark.Debug",
         false},
        {systemHelper, "/Applications/Old.app/Contents/MacOS/Old", "com.tonlark.Tonlark", false},
        {systemHelper, "/Applications/X.app/Contents/MacOS/X", "com.apple.WebKit.GPU", false},
        // A system helper never belongs to the automation build.
        {systemHelper, playwrightApp, "org.webkit.Playwright", false},
        // A development helper belongs only to the automation build of the same root.
        {devHelper(playwrightRoot), playwrightApp, "org.webkit.Playwright", true},
        {devHelper(playwrightRoot, shortDevSuffix), playwrightApp, "org.webkit.Playwright", true},
        {devHelper("/Users/x/Library/Caches/ms-playwright/webkit-2105"), playwrightApp,
         "org.webkit.Playwright", false},
        {devHelper(playwrightRoot), playwrightApp, "com.kagi.orion", false},
        {devHelper(playwrightRoot), "/Applications/Safari.app/Contents/MacOS/Safari", "org.webkit.Playwright",
         false},
        {"/somewhere/else/helper.Development", playwrightApp, "org.webkit.Playwright", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppIdentity::isEligibleWebKitHost(c.helper, c.host, c.id), c.eligible)
            << c.id << " at " << c.host;
    }
}

TEST(AppIdentity, WebKitHostCandidateNeedsOneExactNameMatch) {
    const std::vector<AppIdentity::Candidate> candidates = {{"com.kagi.orion", "Orion"},
                                                            {"com.example.browser", "Browser"},
                                                            {"com.example.browser2", "Browser"},
                                                            {"com.example.noname", ""}};
    EXPECT_EQ(
        AppIdentity::webKitHostCandidate("com.apple.WebKit.GPU", "Orion Graphics and Media", candidates),
        "com.kagi.orion");
    EXPECT_EQ(
        AppIdentity::webKitHostCandidate("com.apple.WebKit.WebContent", "Orion Web Content", candidates),
        "com.kagi.orion");
    EXPECT_EQ(AppIdentity::webKitHostCandidate("com.apple.WebKit.Networking", "Orion Networking", candidates),
              "com.kagi.orion");
    EXPECT_EQ(AppIdentity::webKitHostCandidate("com.apple.WebKit.GPU", "Orion Web Content", candidates),
              nullopt);
    EXPECT_EQ(
        AppIdentity::webKitHostCandidate("com.apple.WebKit.GPU", "orion Graphics and Media", candidates),
        nullopt);
    EXPECT_EQ(
        AppIdentity::webKitHostCandidate("com.apple.WebKit.GPU", "Browser Graphics and Media", candidates),
        nullopt);
    // A nameless candidate never matches the bare suffix.
    EXPECT_EQ(AppIdentity::webKitHostCandidate("com.apple.WebKit.GPU", " Graphics and Media", candidates),
              nullopt);
    EXPECT_EQ(AppIdentity::webKitHostCandidate("com.apple.Other", "Orion Graphics and Media", candidates),
              nullopt);
    EXPECT_EQ(AppIdentity::webKitHostCandidate(nullopt, "Orion Graphics and Media", candidates), nullopt);
    EXPECT_EQ(AppIdentity::webKitHostCandidate("com.apple.WebKit.GPU", nullopt, candidates), nullopt);
}

TEST(AppIdentity, AndroidEmulatorUnderTheSdkRoot) {
    const std::string sdk = "/Users/x/Library/Android/sdk";
    EXPECT_TRUE(
        AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-aarch64/qemu-system-aarch64", sdk));
    EXPECT_TRUE(AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-x86_64/qemu-system-x86_64", sdk));
    EXPECT_TRUE(AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-aarch64/qemu-system-aarch64",
                                               "/Users/x/./Library/Android/sdk/"));
    EXPECT_FALSE(
        AppIdentity::isAndroidEmulator(sdk + "/emulator/qemu/darwin-aarch64/qemu-system-x86_64", sdk));
    EXPECT_FALSE(
        AppIdentity::isAndroidEmulator("/opt/emulator/qemu/darwin-aarch64/qemu-system-aarch64", sdk));
    EXPECT_FALSE(AppIdentity::isAndroidEmulator(nullopt, sdk));
}

TEST(AppIdentity, StandardizedPath) {
    EXPECT_EQ(AppIdentity::standardizedPath("/a/./b/../c//d/"), "/a/c/d");
    EXPECT_EQ(AppIdentity::standardizedPath("/../a"), "/a");
    EXPECT_EQ(AppIdentity::standardizedPath("/"), "/");
    EXPECT_EQ(AppIdentity::standardizedPath("a/../../b"), "../b");
}

}  // namespace
}  // namespace tonlark
