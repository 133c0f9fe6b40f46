#include <gtest/gtest.h>

#include "core/AppIdentity.h"

namespace tonlark {
namespace {

using std::nullopt;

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
    EXPECT_EQ(AppIdentity::executableName("/usr/bin/afplay"), "afplay");
    EXPECT_EQ(AppIdentity::executableName("/usr/bin/"), "bin");
    EXPECT_EQ(AppIdentity::executableName("afplay"), nullopt);
    EXPECT_EQ(AppIdentity::executableName("/"), nullopt);
    EXPECT_EQ(AppIdentity::executableName(nullopt), nullopt);
}

TEST(AppIdentity, SharedSoundProcessesAndTransientIdentifiers) {
    EXPECT_TRUE(AppIdentity::isSystemSoundServer("/usr/bin/canberra-gtk-play"));
    EXPECT_FALSE(AppIdentity::isSystemSoundServer("/usr/bin/afplay"));
    EXPECT_TRUE(AppIdentity::isSharedSoundProcess("/usr/bin/afplay"));
    EXPECT_FALSE(AppIdentity::isSharedSoundProcess(nullopt));

    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/afplay", 812, 1718000000123456, 97),
              "pid:812:1718000000123456");
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/afplay", 812, 0, 97), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 55, 0, 41), "pid:55:0:audio:41");
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 55, 9, 41), "pid:55:9");
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/say", 55, 9, 41), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/afplay", 0, 9, 41), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/afplay", 55, 9, 0), nullopt);
    EXPECT_EQ(AppIdentity::transientSourceID(nullopt, 55, 9, 41), nullopt);
    // Unsigned decimal all the way up.
    EXPECT_EQ(AppIdentity::transientSourceID("/usr/bin/canberra-gtk-play", 4294967295u, 0, 4294967295u),
              "pid:4294967295:0:audio:4294967295");
}

TEST(AppIdentity, HelperSourceIDNamesOneRunAndObject) {
    EXPECT_EQ(AppIdentity::helperSourceID(812, 1718000000123456, 97), "pid:812:1718000000123456:audio:97");
    EXPECT_EQ(AppIdentity::helperSourceID(812, 0, 97), nullopt);
    EXPECT_EQ(AppIdentity::helperSourceID(0, 5, 97), nullopt);
    EXPECT_EQ(AppIdentity::helperSourceID(812, 5, 0), nullopt);
}

TEST(AppIdentity, BundleOfAProcessIsTheOutermostApp) {
    EXPECT_EQ(AppIdentity::outermostAppBundle(
                  "/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/inner"),
              "/Applications/Outer.app");
    EXPECT_EQ(AppIdentity::outermostAppBundle("/Applications/Outer.app/"), "/Applications/Outer.app");
    EXPECT_EQ(
        AppIdentity::outermostAppBundle("/Applications/Outer.app/Contents/../../Real.app/Contents/MacOS/x"),
        "/Applications/Real.app");
    EXPECT_EQ(AppIdentity::outermostAppBundle("/Applications/./Tool.APP/x"), nullopt);
    EXPECT_EQ(AppIdentity::outermostAppBundle("/Applications/.app/x"), nullopt);
    EXPECT_EQ(AppIdentity::outermostAppBundle("/usr/local/bin/tool"), nullopt);
    EXPECT_EQ(AppIdentity::outermostAppBundle("/"), nullopt);
    EXPECT_EQ(AppIdentity::outermostAppBundle("/Outer.app/.."), nullopt);

    const std::string inner = "/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/inner";
    EXPECT_EQ(AppIdentity::appBundleURL(nullopt, nullopt, inner), "/Applications/Outer.app");
    EXPECT_EQ(AppIdentity::appBundleURL("/Applications/A.app", inner, inner), "/Applications/A.app");
    EXPECT_EQ(AppIdentity::appBundleURL("/opt/a", "/Applications/B.app/Contents/MacOS/b", inner),
              "/Applications/B.app");
    EXPECT_EQ(AppIdentity::appBundleURL("/opt/a", "/opt/b", "/usr/local/bin/tool"), nullopt);
    EXPECT_EQ(AppIdentity::appBundleURL(nullopt, nullopt, "Applications/X.app/Contents/MacOS/x"), nullopt);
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
