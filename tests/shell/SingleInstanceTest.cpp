/*
 * Checks how a start of the program claims its name on the application bus, and what a later start
 * finds there. The starts of a test share one in-memory session, which is how they see each other,
 * while each has its own connection and objects. Claiming ends as first, reopened or unreachable,
 * and whatever has to be told to the user is collected as text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bus/ApplicationBus.h"
#include "platform/bus/InMemoryApplicationBus.h"
#include "shell/SingleInstance.h"

namespace tonlark {
namespace {

// One start of the program with all it hands to the claim. The callbacks capture this, so a Start
// has to stay where it was built. The bus is declared first and so is destroyed after the objects
// registered on it.
struct Start final {
    explicit Start(std::shared_ptr<InMemoryApplicationBus::Session> session)
        : bus(std::move(session)), application([this] { ++reopens; }) {}

    SingleInstance::Outcome claim() {
        return SingleInstance::claim(
            bus, application,
            [this](ApplicationBus& b) {
                // The further objects come before the name.
                offeredBeforeName = static_cast<InMemoryApplicationBus&>(b).object(
                                        QString::fromLatin1(BusNames::applicationPath)) != nullptr;
                actions.setObjectName(QStringLiteral("actions"));
                // Registered inside the callback, so the object is already there when another
                // program can first see the name.
                b.registerObject(QString::fromLatin1(BusNames::actionsPath), &actions);
            },
            [this](const std::string& text) { said.push_back(text); });
    }

    InMemoryApplicationBus bus;
    ApplicationObject application;
    QObject actions;
    int reopens = 0;
    bool offeredBeforeName = false;
    std::vector<std::string> said;
};

TEST(SingleInstance, TheFirstStartOwnsTheNameAndALaterOneReopensIt) {
    auto session = std::make_shared<InMemoryApplicationBus::Session>();
    auto first = std::make_unique<Start>(session);
    EXPECT_EQ(first->claim(), SingleInstance::Outcome::first);
    EXPECT_TRUE(first->offeredBeforeName);
    EXPECT_EQ(session->owner, &first->bus);
    EXPECT_NE(first->bus.object(QString::fromLatin1(BusNames::actionsPath)), nullptr);

    Start second(session);
    EXPECT_EQ(second.claim(), SingleInstance::Outcome::reopened);
    EXPECT_EQ(first->reopens, 1);
    // The reopening is counted where the name is owned, not in the start that asked for it.
    EXPECT_EQ(second.reopens, 0);
    EXPECT_TRUE(second.said.empty());

    // Once the first has ended, a new start is the program again.
    first.reset();
    // Destroying the first Start gave up the name, although the session itself lives on.
    Start third(session);
    EXPECT_EQ(third.claim(), SingleInstance::Outcome::first);
}

TEST(SingleInstance, WithoutABusTheProgramRunsAndSaysThatASecondStartWillNotFindIt) {
    auto session = std::make_shared<InMemoryApplicationBus::Session>();
    session->available = false;
    Start start(session);
    EXPECT_EQ(start.claim(), SingleInstance::Outcome::first);
    ASSERT_EQ(start.said.size(), 1u);
    EXPECT_NE(start.said[0].find("second start will not find this one"), std::string::npos);
}

TEST(SingleInstance, ARunningInstanceWithoutItsObjectIsUnreachable) {
    auto session = std::make_shared<InMemoryApplicationBus::Session>();
    // Holds the name without registering an application object, so the later start finds an owner
    // but has nothing to call.
    InMemoryApplicationBus silent(session);  // owns the name, offers nothing
    ASSERT_EQ(silent.claim(), ApplicationBus::Claim::owner);
    Start start(session);
    EXPECT_EQ(start.claim(), SingleInstance::Outcome::unreachable);
    ASSERT_EQ(start.said.size(), 1u);
    EXPECT_NE(start.said[0].find("already running but did not answer"), std::string::npos);
}

}  // namespace
}  // namespace tonlark
