// The command-line client against the model with its bus object, on a private session bus and
// the simulated machine: the actions change what the speakers play, the lists work also after
// the program is gone, and calls that are malformed change nothing.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "library/MixerWorkspace.h"
#include "model/ModelWorld.h"
#include "model/SourceRow.h"
#include "platform/defaults/FileUserDefaults.h"
#include "shell/intents/ActionsBusObject.h"
#include "support/PrivateDBusDaemon.h"

namespace tonlark {
namespace {

using testing::ModelWorld;
using testing::appProcess;
using testing::modelScenario;

constexpr const char* serviceName = "app.tonlark.Tonlark";
constexpr const char* playerID = "com.example.player";
constexpr const char* radioID = "com.example.radio";
// The player is simulated at -6 dB, and 10^(-6/20) = 0.5011872, the peak expected on the speakers
// at full volume.
constexpr float playerPeak = 0.5011872f;  // -6 dBFS

// A session bus of the test's own, gone with the object.
class PrivateBus final {
public:
    // Qt keeps a named connection until it is disconnected by that name, so this must match
    // connect(); otherwise the next test would get the old connection instead of one to its own
    // daemon. It runs before the daemon member is destroyed.
    ~PrivateBus() { QDBusConnection::disconnectFromBus(QStringLiteral("tonlark-e2e")); }
    const QString& address() const { return daemon_.address(); }
    QDBusConnection connect() const { return QDBusConnection::connectToBus(address(), QStringLiteral("tonlark-e2e")); }

private:
    test::PrivateDBusDaemon daemon_;
};

struct ClientRun {
    // Stays -1 for a client that crashed, which no real exit code can be.
    int status = -1;
    std::string out, err;
    qint64 ms = 0;
};

class ActionsEndToEnd : public ::testing::Test {
protected:
    ActionsEndToEnd()
        : world(modelScenario({appProcess(100, playerID, "Player", -6), appProcess(200, radioID, "Radio", -12)})) {}

    void SetUp() override {
        // Skipping here also skips the test body, but TearDown still runs, with the pointers below
        // still null.
        if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        connection = std::make_unique<QDBusConnection>(bus.connect());
        ASSERT_TRUE(connection->isConnected());

        // The radio plays to the display, so the speakers carry the player alone.
        world.audio.setProcessOutputDevices(world.process(200), {world.device("display")});
        // client() passes the same config folder in XDG_CONFIG_HOME, so the client looks for its
        // preferences where this model keeps them.
        defaultsFile = world.folder.path() / "config" / "Tonlark" / "defaults.json";
        defaults = std::make_unique<FileUserDefaults>(defaultsFile);
        model = std::make_unique<AppModel>(true, *defaults, world.services(), false);
        model->startMonitoring();
        world.advance(0.3);

        ActionsBusObject::Environment environment;
        // Reads the member at each call instead of holding a copy of the pointer, so a model that
        // has been reset shows up as null.
        environment.runningModel = [this] { return model.get(); };
        environment.clock = &world.clock;
        environment.scheduler = &world.scheduler;
        environment.storedDefaults = defaults.get();
        actions = std::make_unique<ActionsBusObject>(std::move(environment));
        // The object is in place before the name is taken, so a client that sees the name can
        // already call it. Only slots are exported, which the introspection check in the first
        // test relies on.
        ASSERT_TRUE(connection->registerObject(ActionsBusObject::path, actions.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection->registerService(serviceName));
    }
    void TearDown() override {
        quitProgram();
        connection.reset();
    }

    // The program goes away: its name and object leave the bus and the model shuts down.
    void quitProgram() {
        // TearDown calls this again after a test that already quit, and after a SetUp that was
        // skipped or stopped early, so it must cope with pointers that are null.
        if (connection && actions) {
            connection->unregisterService(serviceName);
            connection->unregisterObject(ActionsBusObject::path);
        }
        // The order follows who uses whom: the bus object asks for the model, and the model was
        // built on the defaults, so each goes before what it depends on.
        actions.reset();
        if (model) model->shutdown();
        model.reset();
        defaults.reset();
    }

    // Runs the client while this process goes on serving the bus.
    ClientRun client(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the client at the private bus, so it cannot reach a Tonlark running in the user's
        // own session.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((world.folder.path() / "config").string()));
        process.setProcessEnvironment(environment);
        // The bus object lives in this thread, so a blocking wait for the process would leave the
        // client's calls unanswered. The loop keeps serving them until the client ends.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A program that cannot be started never emits finished, so the error must end the loop as
        // well.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // A client that hangs ends the wait after 20 seconds instead of blocking the whole test
        // run.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        // Started before the process, so the time includes the client's start-up; the limits
        // checked on it must allow for that.
        timer.start();
        process.start(QStringLiteral(TONLARK_BINARY_DIR "/tools/actions/tonlark-actions"), arguments);
        loop.exec();
        ClientRun run;
        run.ms = timer.elapsed();
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    // The loudest sample the speakers play over the next 0.2 s, once ramps have settled.
    float speakersPeak() {
        const AudioObjectID speakers = world.device("speakers");
        world.advance(0.05);
        // The result is dropped on purpose: it holds what was played before and during the 0.05 s
        // of settling, and would hide a lower peak afterwards.
        world.audio.takePlayed(speakers);
        world.advance(0.2);
        return world.audio.takePlayed(speakers).peak[0];
    }

    // The call a client of its own making sends, answered while this process serves the bus.
    QDBusMessage call(const QString& method, const QVariantList& arguments,
                      const QString& interface = QString::fromLatin1(ActionsBusObject::interfaceName)) {
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName, ActionsBusObject::path, interface, method);
        message.setArguments(arguments);
        // A second connection with its own name makes the call travel over the bus as another
        // program's would.
        QDBusConnection other = QDBusConnection::connectToBus(bus.address(), QStringLiteral("tonlark-e2e-caller"));
        QDBusPendingCall pending = other.asyncCall(message, 5000);
        // As in client(), the loop lets this same thread answer the call. An unanswered call
        // finishes with an error after 5 seconds, so the loop ends either way.
        QEventLoop loop;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QDBusConnection::disconnectFromBus(QStringLiteral("tonlark-e2e-caller"));
        return pending.reply();
    }

    MixerWorkspace& mixer() { return model->mixer(); }
    std::string fileBytes() const {
        std::ifstream in(defaultsFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Members are destroyed from the bottom up, so the bus outlives the connection to it, and the
    // simulated machine outlives the model running on it.
    PrivateBus bus;
    ModelWorld world;
    std::unique_ptr<QDBusConnection> connection;
    std::filesystem::path defaultsFile;
    std::unique_ptr<FileUserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ActionsBusObject> actions;
};

TEST_F(ActionsEndToEnd, TheClientDrivesTheRunningModelAndListsWithoutIt) {
    // Player under control, saved in a scene at half volume and in the group Band.
    ASSERT_TRUE(model->rowForID(playerID));
    model->startControl(model->rowForID(playerID), false);
    ASSERT_TRUE(model->rowForID(playerID)->controlling());
    // The scene captures half volume, then the volume goes back to full, so applying the scene
    // later has a change to make that can be heard.
    mixer().setSetting(playerID, false, 0.5, 0);
    mixer().saveScene("Quiet");
    mixer().setSetting(playerID, false, 1, 0);
    mixer().createGroup("Band");
    const Uuid band = mixer().library().groups.at(0).id;
    mixer().assignAppToGroup(playerID, band);
    const Uuid quiet = mixer().library().scenes.at(0).id;
    // The baseline: at full volume the player reaches the speakers at its own level.
    EXPECT_NEAR(speakersPeak(), playerPeak, 2e-3);

    // The lists ask the running program.
    ClientRun run = client({"scenes"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each line of a list is the id, a tab and the name.
    EXPECT_EQ(run.out, quiet.text() + "\tQuiet\n");
    // The search matches part of a name, without regard to letter case or the spaces around it.
    EXPECT_EQ(client({"apps", " PLA "}).out, "com.example.player\tPlayer\n");

    // The saved name is Quiet; an exact name is also found in another letter case.
    run = client({"scene", "apply", "quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Applied Quiet.\n");
    EXPECT_TRUE(mixer().sceneUndo());
    // Half volume plays at a quarter of the amplitude, 0.5 * 0.5 = 0.25, so the peak falls from
    // about 0.501 to about 0.125.
    EXPECT_NEAR(speakersPeak(), playerPeak * 0.25f, 2e-3);

    run = client({"app", "volume", "Player", "100"});
    EXPECT_EQ(run.out, "Set Player volume to 100 percent.\n");
    EXPECT_NEAR(speakersPeak(), playerPeak, 2e-3);

    run = client({"app", "volume", "--id", radioID, "40"});
    // The radio was never put under control here, so its volume is stored in the library and the
    // answer says Saved, where the controlled player got Set.
    EXPECT_EQ(run.out, "Saved 40 percent volume for Radio.\n");
    EXPECT_EQ(mixer().effectiveSetting(radioID).volume, 0.4);

    run = client({"group", "mute", "Band"});
    EXPECT_EQ(run.out, "Muted Band.\n");
    // The speakers carry the player alone, so muting its group leaves them nearly silent.
    EXPECT_LT(speakersPeak(), 1e-3);
    // The id is sent in lower case to show that its letter case does not matter.
    run = client({"group", "unmute", "--id", QString::fromStdString(band.text()).toLower()});
    EXPECT_EQ(run.out, "Unmuted Band.\n");
    // Unmuting brings back the full volume set before, not the scene's half.
    EXPECT_NEAR(speakersPeak(), playerPeak, 2e-3);

    // Calls the action refuses change nothing.
    const qint64 revision = mixer().settingsRevision();
    const MixerLibrary library = mixer().library();
    run = client({"app", "volume", "Player", "101"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Choose a volume between 0 and 100 percent.\n");
    run = client({"scene", "apply", "--id", "00000000-0000-0000-0000-000000000000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "This item is no longer saved in Tonlark.\n");
    run = client({"group", "mute", "  "});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Choose a saved item or enter its exact name.\n");
    run = client({"app", "volume", "Player", "loud"});
    // Status 2 marks a line the client cannot read, while status 1 above marks an action that was
    // refused.
    EXPECT_EQ(run.status, 2);

    // Sent without the client, so this shows that the service checks the range itself and names
    // the error for its callers.
    QDBusMessage reply = call("SetAppVolume", {QString(), QStringLiteral("Player"), 101});
    EXPECT_EQ(reply.errorName(), "app.tonlark.Tonlark.Error.InvalidVolume");
    EXPECT_EQ(reply.errorMessage(), "Choose a volume between 0 and 100 percent.");
    // The volume is text here where a number is due, and the next call has two arguments instead
    // of three. Neither fits a slot's signature, so both must come back as errors.
    reply = call("SetAppVolume", {QString(), QStringLiteral("Player"), QStringLiteral("50")});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    reply = call("MuteGroup", {QStringLiteral("Band"), true});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(mixer().settingsRevision(), revision);
    EXPECT_EQ(mixer().library(), library);
    EXPECT_NEAR(speakersPeak(), playerPeak, 2e-3);

    // The object offers the actions and queries and nothing else.
    const QDBusMessage introspection =
        call(QStringLiteral("Introspect"), {}, QStringLiteral("org.freedesktop.DBus.Introspectable"));
    const QString xml = introspection.arguments().value(0).toString();
    const qsizetype start = xml.indexOf(QStringLiteral("<interface name=\"app.tonlark.Tonlark.Actions\">"));
    ASSERT_GE(start, 0) << xml.toStdString();
    // Cuts out the section of the program's own interface, so the methods, properties and signals
    // of the standard interfaces are not counted against it.
    const QString own = xml.mid(start, xml.indexOf(QStringLiteral("</interface>"), start) - start);
    std::set<QString> methods;
    for (const auto& match : QRegularExpression(QStringLiteral("<method name=\"(\\w+)\"")).globalMatch(own)) {
        methods.insert(match.captured(1));
    }
    // An exact set, so a slot added to the bus object fails here until it is listed.
    EXPECT_EQ(methods, (std::set<QString>{"ApplyScene", "SetAppVolume", "MuteGroup", "Scenes", "MatchingScenes",
                                          "SuggestedScenes", "Apps", "MatchingApps", "SuggestedApps", "Groups",
                                          "MatchingGroups", "SuggestedGroups"}));
    EXPECT_FALSE(own.contains(QStringLiteral("<property")));
    EXPECT_FALSE(own.contains(QStringLiteral("<signal")));
    EXPECT_EQ(xml.count(QStringLiteral("<interface name=")), 4) << xml.toStdString();  // and the three standard ones

    // The program quits; the lists read what it left in its preferences file, and never write it.
    quitProgram();
    // Read after the shutdown, so that anything written while quitting is not mistaken for a write
    // by the client.
    const std::string before = fileBytes();
    ASSERT_FALSE(before.empty());
    run = client({"groups"});
    EXPECT_EQ(run.status, 0);
    // The same output as from the running program, though nobody owns the service name any more.
    EXPECT_EQ(run.out, band.text() + "\tBand\n");
    EXPECT_EQ(client({"scenes", "qui"}).out, quiet.text() + "\tQuiet\n");
    EXPECT_EQ(client({"apps", "radio"}).out, "com.example.radio\tRadio\n");
    EXPECT_EQ(fileBytes(), before);

    // An action waits for the program for two seconds, then gives up.
    run = client({"scene", "apply", "Quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Open Tonlark, then run the shortcut again.\n");
    EXPECT_EQ(run.out, "");
    // Leaves 100 ms of slack below the two seconds.
    EXPECT_GE(run.ms, 1900);
    // A volume out of range is refused at once, without waiting.
    run = client({"app", "volume", "Player", "-1"});
    EXPECT_EQ(run.err, "Choose a volume between 0 and 100 percent.\n");
    EXPECT_LT(run.ms, 1900);
    EXPECT_EQ(fileBytes(), before);
}

// A flood of calls with huge arguments, to every method, is refused call by call before any
// work; once it ends the service answers a normal call.
TEST_F(ActionsEndToEnd, AFloodOfHugeArgumentsLeavesTheServiceAnswering) {
    // Gives the closing SetAppVolume call an app it can find by name.
    mixer().rememberApp(playerID, "Player");
    // 1 << 20 is 1,048,576 characters.
    const QString huge(1 << 20, QLatin1Char('x'));
    const QStringList hugeList{huge};
    QStringList manyIDs;
    // Each id is short, so this list can only be refused for its number of entries.
    for (int i = 0; i < 1001; ++i) manyIDs.append(QStringLiteral("id"));
    // Apart from the huge text or list the arguments are valid, such as the volume of 50, so a
    // refusal comes from the size alone.
    const std::vector<std::pair<QString, QVariantList>> calls = {
        {"MatchingApps", {huge}},           {"MatchingScenes", {huge}},
        {"MatchingGroups", {huge}},         {"Apps", {hugeList}},
        {"Scenes", {QVariant(manyIDs)}},    {"Groups", {hugeList}},
        {"ApplyScene", {QString(), huge}},  {"SetAppVolume", {huge, QString(), 50}},
        {"MuteGroup", {QString(), huge, true}},
    };
    QDBusConnection caller = QDBusConnection::connectToBus(bus.address(), QStringLiteral("tonlark-e2e-flood"));
    ASSERT_TRUE(caller.isConnected());
    int sent = 0, answered = 0, refused = 0;
    QEventLoop loop;
    std::function<void()> sendNext = [&] {
        // A few calls in flight at a time: the caller's own queue stays small.
        while (sent < 1000 && sent - answered < 16) {
            // Goes round the nine calls in turn: call 0 and call 9 are both MatchingApps, and 1000
            // calls make 111 full rounds and one more.
            const auto& [method, arguments] = calls[static_cast<std::size_t>(sent) % calls.size()];
            QDBusMessage message = QDBusMessage::createMethodCall(serviceName, ActionsBusObject::path,
                                                                  ActionsBusObject::interfaceName, method);
            message.setArguments(arguments);
            auto* watcher = new QDBusPendingCallWatcher(caller.asyncCall(message, 30000));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&](QDBusPendingCallWatcher* w) {
                ++answered;
                if (w->reply().errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) ++refused;
                // The watcher has no parent and is still emitting its signal here, so it is
                // deleted later, from the event loop.
                w->deleteLater();
                if (answered == 1000) loop.quit();
                // Each answer makes room for one more call. After the last one this does nothing,
                // since 1000 are already sent.
                sendNext();
            });
            ++sent;
        }
    };
    // Fills the window with the first 16 calls; the rest are sent from the answers.
    sendNext();
    // If answers stop coming, the loop still ends after two minutes and the counts below fail.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(answered, 1000);
    // Only InvalidArgs counts as refused, so a timeout or any other error would leave this short
    // of the number answered.
    EXPECT_EQ(refused, 1000);
    QDBusConnection::disconnectFromBus(QStringLiteral("tonlark-e2e-flood"));

    const QDBusMessage reply = call("MatchingApps", {QStringLiteral("play")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // A changing action must work again too, not only a query.
    const QDBusMessage volume = call("SetAppVolume", {QString(), QStringLiteral("Player"), 40});
    EXPECT_EQ(volume.type(), QDBusMessage::ReplyMessage) << volume.errorMessage().toStdString();
}

}  // namespace
}  // namespace tonlark
