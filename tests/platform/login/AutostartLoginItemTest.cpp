/*
 * Tests the login item that is kept as a desktop entry in an autostart folder, and then its
 * in-memory counterpart. The status is derived from the entry's text, so tests either let
 * `registerItem` write the file or plant one with `writeEntry`, and then compare status and
 * contents. The flag given to `registerItem` separates a user's explicit choice (true) from
 * automatic registration (false), which may repair an entry but not override a user who switched
 * it off.
 */
#include "platform/login/AutostartLoginItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tonlark {
namespace {

class AutostartLoginItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process ID and test name keep parallel runs apart. The autostart folder itself is left
        // uncreated, so registration has to make it.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tonlark-login-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                  "autostart";
        // Clears what an aborted run with the same process ID may have left.
        std::filesystem::remove_all(folder_.parent_path());
    }
    void TearDown() override { std::filesystem::remove_all(folder_.parent_path()); }

    AutostartLoginItem item(std::string executable = "/opt/Tonlark/bin/tonlark") const {
        return AutostartLoginItem(folder_, "com.brantel.Tonlark.desktop", "Tonlark", std::move(executable));
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void writeEntry(const std::string& text) const {
        std::filesystem::create_directories(folder_);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a status is read.
        std::ofstream(folder_ / "com.brantel.Tonlark.desktop") << text;
    }

    std::filesystem::path folder_;
};

TEST_F(AutostartLoginItemTest, RegisteringWritesAnEntryThatStartsTheExecutableAndRemovingEndsIt) {
    auto login = item();
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);

    login.registerItem(true);  // creates the missing folder
    EXPECT_EQ(login.status(), LoginItemStatus::enabled);
    const std::string text = read(login.entryPath());
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/Tonlark/bin/tonlark\"\n"), std::string::npos);

    login.registerItem(true);  // again: still one valid entry
    EXPECT_EQ(login.status(), LoginItemStatus::enabled);

    login.unregisterItem();
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
    login.unregisterItem();  // nothing to remove is not a failure
}

TEST_F(AutostartLoginItemTest, AnEntryTheUserSwitchedOffNeedsTheUserToTurnItOn) {
    auto login = item();
    const std::string exec = "Exec=\"/opt/Tonlark/bin/tonlark\"\n";
    // Two separate keys can switch an entry off, and the second case also has spaces around the
    // equals sign, which the parser must accept.
    for (const std::string off : {"Hidden=true\n", "X-GNOME-Autostart-enabled = false\n"}) {
        SCOPED_TRACE(off);
        const std::string text = "[Desktop Entry]\nType=Application\n" + exec + off;
        writeEntry(text);
        EXPECT_EQ(login.status(), LoginItemStatus::requiresApproval);
        login.registerItem(false);  // automatic registration leaves the user's choice alone
        // Comparing the whole text proves that nothing was rewritten, not merely that the status
        // stayed.
        EXPECT_EQ(read(login.entryPath()), text);
        EXPECT_EQ(login.status(), LoginItemStatus::requiresApproval);
        login.registerItem(true);  // the user's own switch turns it on
        EXPECT_EQ(login.status(), LoginItemStatus::enabled);
    }
    // Keys of another group are not the entry's own.
    writeEntry("[Desktop Entry]\n" + exec + "[Desktop Action quit]\nHidden=true\n");
    // Hidden=true stands below a second group header, so the entry counts as enabled.
    EXPECT_EQ(login.status(), LoginItemStatus::enabled);
}

TEST_F(AutostartLoginItemTest, AnEntryThatStartsAnotherProgramIsRepaired) {
    auto login = item();
    writeEntry("[Desktop Entry]\nType=Application\nExec=\"/old/place/tonlark\"\n");
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
    // Even automatic registration may rewrite this one: the path is stale, but no key says that
    // the user turned it off.
    login.registerItem(false);
    EXPECT_EQ(login.status(), LoginItemStatus::enabled);
    EXPECT_NE(read(login.entryPath()).find("Exec=\"/opt/Tonlark/bin/tonlark\"\n"), std::string::npos);
    writeEntry("[Desktop Entry]\nType=Application\n");  // no Exec at all
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
}

TEST_F(AutostartLoginItemTest, ExecutablePathsAreQuotedSoTheyStayOneArgument) {
    struct Case {
        std::string path;
        std::string exec;
    };
    const Case cases[] = {
        {"/home/a b/tonlark", R"("/home/a b/tonlark")"},
        {"/x/$HOME`id`", R"("/x/\\$HOME\\`id\\`")"},
        {"/x/\"q\"", R"("/x/\\"q\\"")"},
        {"/x/back\\slash", R"("/x/back\\\\slash")"},
        {"/x/100%f", R"("/x/100%%f")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartLoginItem::quotedExecArgument(c.path), c.exec) << c.path;
    }
}

TEST_F(AutostartLoginItemTest, UnsafeOrUnknownLocationsAreRefusedAndWriteNothing) {
    // Empty and relative paths name no fixed program, and a newline would end the Exec line and
    // begin a second key. The check has to come before the file is opened, as no entry may exist
    // afterwards.
    for (const std::string path : {"", "relative/tonlark", "/x/evil\nExec=/bin/sh"}) {
        auto login = item(path);
        EXPECT_THROW(login.registerItem(true), LoginItemError) << path;
        EXPECT_FALSE(std::filesystem::exists(login.entryPath())) << path;
    }
}

TEST(MemoryLoginItemTest, FailuresAndApprovalApplyToTheNextChange) {
    MemoryLoginItem login;
    login.failNext = "denied";
    EXPECT_THROW(login.registerItem(true), LoginItemError);
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
    login.needsApproval = true;
    // Succeeds because `failNext` was used up by the first call.
    login.registerItem(true);
    EXPECT_EQ(login.status(), LoginItemStatus::requiresApproval);
    login.unregisterItem();
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
    // The call that threw is counted too.
    EXPECT_EQ(login.registerCalls, 2);
    EXPECT_EQ(login.unregisterCalls, 1);
}

}  // namespace
}  // namespace tonlark
