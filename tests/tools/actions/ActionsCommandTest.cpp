/*
 * Pins down which argument lists the actions command line accepts, calling the parser directly
 * without a bus or a process. The parser returns either a command or a usage error: command()
 * unwraps the first, refused() asks for the second, and each has a test of its own.
 */
#include <gtest/gtest.h>

#include "tools/actions/ActionsClient.h"

namespace tonlark {
namespace {

using Kind = ActionsCommand::Kind;

ActionsCommand command(const QStringList& arguments) {
    const auto parsed = parseActionsCommand(arguments);
    // An unexpected refusal fails the test with the parser's reason and yields a default command,
    // where std::get would throw.
    if (const auto* usage = std::get_if<ActionsUsageError>(&parsed)) {
        ADD_FAILURE() << usage->problem.toStdString();
        return {};
    }
    return std::get<ActionsCommand>(parsed);
}

bool refused(const QStringList& arguments) {
    return std::holds_alternative<ActionsUsageError>(parseActionsCommand(arguments));
}

TEST(ActionsCommandLine, ReadsEachActionWithANameOrAnId) {
    auto c = command({"scene", "apply", "Late evening"});
    EXPECT_EQ(c.kind, Kind::applyScene);
    EXPECT_EQ(c.name, "Late evening");
    EXPECT_TRUE(c.id.isEmpty());

    c = command({"scene", "apply", "--id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"});
    EXPECT_EQ(c.id, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_TRUE(c.name.isEmpty());

    // The id may follow an equals sign or come as the next word, and the percent sign may be left
    // out, as the next case does.
    c = command({"app", "volume", "--id=com.example.player", "40%"});
    EXPECT_EQ(c.kind, Kind::setAppVolume);
    EXPECT_EQ(c.id, "com.example.player");
    EXPECT_EQ(c.percent, 40);

    c = command({"app", "volume", "Player", "101"});  // the range is the action's to refuse
    EXPECT_EQ(c.percent, 101);

    c = command({"group", "unmute", "Band"});
    // Muting and unmuting share one kind; only the flag tells them apart.
    EXPECT_EQ(c.kind, Kind::muteGroup);
    EXPECT_FALSE(c.muted);
    EXPECT_TRUE(command({"group", "mute", "Band"}).muted);

    c = command({"apps", " pla "});
    EXPECT_EQ(c.kind, Kind::list);
    EXPECT_EQ(c.list, ActionsCommand::List::apps);
    // The spaces survive parsing, and a missing search is nullopt, not an empty text.
    EXPECT_EQ(c.search, " pla ");
    EXPECT_EQ(command({"groups"}).search, std::nullopt);

    EXPECT_EQ(command({}).kind, Kind::help);
    // Help wins over an incomplete line: without it, the same two words are refused below.
    EXPECT_EQ(command({"scene", "apply", "--help"}).kind, Kind::help);
}

TEST(ActionsCommandLine, RefusesWhatItCannotRead) {
    const QStringList cases[] = {
        {"scene"},
        {"scene", "apply"},
        {"scene", "apply", "--id"},
        {"scene", "apply", "--id="},
        {"scene", "apply", "A", "B"},
        {"app", "volume", "Player"},
        {"app", "volume", "Player", "loud"},
        {"app", "volume", "Player", "4.5"},
        {"group", "hide", "Band"},
        {"scenes", "a", "b"},
        {"unknown"},
    };
    for (const QStringList& arguments : cases) EXPECT_TRUE(refused(arguments)) << arguments.join(' ').toStdString();
}

}  // namespace
}  // namespace tonlark
