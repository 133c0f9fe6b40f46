// The panel's application lists: the standard sections and the compact mixer on the standard
// machine (live meters at the fixed levels of its tones), one application row in each of its
// states, and a compact row opened to its details.
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Gallery.h"
#include "library/MixerWorkspace.h"
#include "platform/audio/AudioScenario.h"

namespace tonlark {
namespace gallery {
namespace {

// The views drawn on the panel's canvas, 396 wide as in the panel.
constexpr const char* listPage = R"(import QtQuick
import Tonlark.Kit
import Tonlark.Shell
Item {
    id: page
    property QtObject model
    property bool compact: false
    implicitWidth: 428
    implicitHeight: content.implicitHeight + 32
    StudioCanvasBackground { anchors.fill: parent }
    Loader {
        id: content
        x: 16; y: 16; width: 396
        height: implicitHeight
        sourceComponent: page.compact ? compactList : standardList
    }
    Component { id: standardList; AudioSections { model: page.model } }
    Component { id: compactList; CompactMixer { model: page.model } }
}
)";

// Rows of the listed applications ({id, name, recent, detailsOnly}) in one card.
constexpr const char* rowsPage = R"(import QtQuick
import Tonlark.Kit
import Tonlark.Shell
Item {
    id: page
    property QtObject model
    property var apps: []
    implicitWidth: 428
    implicitHeight: card.height + 32
    StudioCanvasBackground { anchors.fill: parent }
    Item {
        id: card
        x: 16; y: 16; width: 396
        height: column.implicitHeight
        TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }
        Column {
            id: column
            width: parent.width
            Repeater {
                model: page.apps
                delegate: MixerAppRow {
                    required property var modelData
                    x: 12; width: 372
                    model: page.model
                    app: ({ id: modelData.id, name: modelData.name })
                    recentDate: modelData.recent === undefined ? null : modelData.recent
                    showsDetails: true
                    detailsOnly: modelData.detailsOnly === true
                }
            }
        }
    }
}
)";

// These IDs are used as keys for rows, pins and settings. They must match the IDs in the
// scenarios, since the at() lookups below throw on a missing key.
constexpr const char* playerID = "com.example.player";
constexpr const char* callsID = "com.example.calls";

using Prepare = std::function<void(ModelWorld&, AppModel&)>;

// Writes the two QML pages into a temporary folder once and draws the pictures from them. Each
// list or card gets its own world and model, so a mute, a pin or a solo set up for one picture
// cannot reach the next.
class Pages final {
public:
    // The chain stops at the first failure: without a valid folder nothing is written, and ok()
    // reports false. Callers have to check it before drawing.
    explicit Pages(Gallery& gallery) : gallery_(gallery) {
        ok_ = folder_.isValid() && write("ListPage.qml", listPage) && write("RowsPage.qml", rowsPage);
    }

    bool ok() const { return ok_; }

    // The standard or compact list of a machine prepared by `prepare`.
    bool list(const char* screen, bool compact, const std::string& scenario, const Prepare& prepare,
              const std::function<void(QQuickItem&)> after = {}) {
        // The model is made by this world and released through it below, so the world has to stay
        // alive for the whole picture.
        ModelWorld world(scenario);
        AppModel& model = world.makeModel();
        // Runs before the page is loaded, so the page meets the machine already in the state to be
        // drawn.
        prepare(world, model);
        // The keys must equal the property names declared in the page. The model goes in as a
        // QObject pointer because the page declares it as QtObject. The result is kept, not
        // returned at once, so that the model is also shut down when drawing fails.
        const bool drawn = gallery_.draw(QString::fromLatin1(screen), url("ListPage.qml"),
                                         {{"model", QVariant::fromValue<QObject*>(&model)}, {"compact", compact}},
                                         after);
        // Shutdown comes first because the next line releases the model. The reference must not be
        // used after that.
        model.shutdown();
        world.model.reset();
        return drawn;
    }

    // A card of application rows.
    bool rows(const char* screen, const std::string& scenario, const Prepare& prepare, const QVariantList& apps) {
        // Capturing the list by reference is enough here, because the other overload calls the
        // function before it returns.
        return rows(screen, scenario, prepare, [&apps](AppModel&) { return apps; });
    }
    // A card of the rows that `apps` lists once the machine is prepared.
    bool rows(const char* screen, const std::string& scenario, const Prepare& prepare,
              const std::function<QVariantList(AppModel&)>& listed) {
        ModelWorld world(scenario);
        AppModel& model = world.makeModel();
        prepare(world, model);
        // Asked for after the preparation, because a row may need a value that exists only once
        // the machine has run, such as the time of the last sound.
        const QVariantList apps = listed(model);
        const bool drawn = gallery_.draw(QString::fromLatin1(screen), url("RowsPage.qml"),
                                         {{"model", QVariant::fromValue<QObject*>(&model)}, {"apps", apps}});
        model.shutdown();
        world.model.reset();
        return drawn;
    }

private:
    // A short write counts as a failure, as does a file that cannot be opened. The text must end
    // in a null character, since its length is measured with qstrlen.
    bool write(const char* name, const char* text) {
        QFile file(folder_.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
    }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(folder_.filePath(QString::fromLatin1(name))); }

    Gallery& gallery_;
    // The folder and the pages in it are deleted together with this object, so drawing has to
    // finish while it is alive.
    QTemporaryDir folder_;
    bool ok_ = false;
};

// Leaves out the optional keys. The page reads a missing "recent" as no date and a missing
// "detailsOnly" as false.
QVariantMap app(const char* id, const char* name) { return {{"id", id}, {"name", name}}; }

// The standard machine with three more applications: Radio, which has gone quiet (recently
// active), Notes, which never sounded (waiting), and a process without an application.
std::string busyScenario() {
    using testing::appProcess;
    // The process numbers are referred to again below: silence(w, 503) quiets Radio.
    return testing::modelScenario({appProcess(501, playerID, "Player", -6), appProcess(502, callsID, "Calls", -14),
                                   appProcess(503, "com.example.radio", "Radio", -10),
                                   appProcess(504, "com.example.notes", "Notes", -12, true)});
}

// Starts discovery and takes the listed applications under control. Discovery has to come first,
// because the rows looked up here come from it. An ID without a row is skipped, unlike the at()
// lookups in the pictures below.
void startAndControl(ModelWorld& world, AppModel& model, const std::vector<std::string>& ids) {
    startDiscovery(world, model);
    for (const auto& id : ids) {
        const auto it = model.rows().find(id);
        if (it != model.rows().end()) model.startControl(it->second, false);
    }
    // Lets the world run on by half a second after control starts, before the caller changes
    // anything further or the picture is drawn.
    world.advance(0.5);
}

// Replaces the sound of a process but leaves the process itself in place, so its application can
// still be listed as quiet.
void silence(ModelWorld& world, int pid) {
    SoundSpec quiet;
    quiet.kind = SoundSpec::Kind::silence;
    world.audio.setProcessSound(world.process(pid), quiet);
}

// Draws the pictures one after another and returns true only if all of them succeed. If the pages
// cannot be written, it gives up before the first picture.
bool drawAppLists(Gallery& gallery) {
    Pages pages(gallery);
    if (!pages.ok()) {
        std::fprintf(stderr, "screens: cannot write the application lists' pages\n");
        return false;
    }
    // In the statements below the drawing call stands to the left of "&& ok" on purpose. With the
    // operands swapped, one failed picture would short-circuit the rest and they would not be
    // drawn.
    bool ok = true;
    const std::string standard = standardScenario();

    // The standard list as discovery first shows it: the hint names Player.
    ok = pages.list("applists-standard", false, standard, [](ModelWorld& w, AppModel& m) { startDiscovery(w, m); }) &&
         ok;
    // Every section: Calls pinned, Player under control, Radio recently active, Notes waiting.
    ok = pages.list("applists-standard-sections", false, busyScenario(),
                    [](ModelWorld& w, AppModel& m) {
                        // Pinned through the listening settings before discovery starts, so Calls
                        // is already pinned when its row first appears.
                        m.mixer().updateListening([](ListeningSettings& s) { s.pinnedApps.insert(callsID); });
                        startAndControl(w, m, {playerID});
                        // Radio is silenced after startAndControl, so it has been heard by then.
                        // That separates it from Notes, which never sounded and is listed as
                        // waiting. The 65 that follow put some distance between its last sound and
                        // the picture.
                        silence(w, 503);
                        w.advance(65);
                    }) &&
         ok;
    ok = pages.list("applists-standard-empty", false, standard,
                    [](ModelWorld& w, AppModel& m) {
                        // Both applications are quieted before discovery begins, so neither is
                        // heard. Monitoring is then stopped as well, which leaves the standard
                        // list with nothing to show as playing.
                        silence(w, 501);
                        silence(w, 502);
                        startDiscovery(w, m);
                        m.stopMonitoring();
                    }) &&
         ok;
    // Has the same pin and the same controlled application as the sections picture, but Radio is
    // left playing.
    ok = pages.list("applists-compact", true, busyScenario(),
                    [](ModelWorld& w, AppModel& m) {
                        m.mixer().updateListening([](ListeningSettings& s) { s.pinnedApps.insert(callsID); });
                        startAndControl(w, m, {playerID});
                    }) &&
         ok;
    ok = pages.list(
             "applists-compact-expanded", true, busyScenario(),
             [](ModelWorld& w, AppModel& m) { startAndControl(w, m, {playerID}); },
             [](QQuickItem& root) {
                 // Opens the row through the loaded page. The object name, the "apps" property and
                 // the method are looked up by name at run time, so a rename in QML has to be
                 // repeated here; the compiler will not point it out.
                 if (auto* list = root.findChild<QObject*>(QStringLiteral("compactMixer"))) {
                     if (auto* apps = qvariant_cast<QObject*>(list->property("apps"))) {
                         QMetaObject::invokeMethod(apps, "toggleExpanded", Q_ARG(QString, QString::fromLatin1(playerID)));
                     }
                 }
             }) &&
         ok;

    // One row in each state.
    const Prepare discovered = [](ModelWorld& w, AppModel& m) { startDiscovery(w, m); };
    ok = pages.rows("applists-row-playing", standard, discovered,
                    {app(playerID, "Player"), app(callsID, "Calls")}) &&
         ok;  // the hinted primary Control, then a secondary one
    ok = pages.rows("applists-row-live", standard,
                    [](ModelWorld& w, AppModel& m) { startAndControl(w, m, {playerID, callsID}); },
                    {app(playerID, "Player"), app(callsID, "Calls")}) &&
         ok;
    // Both applications are under control before the solo is switched on, so the picture shows the
    // soloed row and the effect on the other one.
    ok = pages.rows("applists-row-solo", standard,
                    [](ModelWorld& w, AppModel& m) {
                        startAndControl(w, m, {playerID, callsID});
                        m.toggleSolo(m.rows().at(playerID));
                    },
                    {app(playerID, "Player"), app(callsID, "Calls")}) &&
         ok;
    // Uses a machine of its own with a single tone at -0.05, far closer to zero than the -6 Player
    // has in the busy scenario.
    ok = pages.rows("applists-row-peak", testing::modelScenario({testing::appProcess(501, playerID, "Player", -0.05)}),
                    [](ModelWorld& w, AppModel& m) { startAndControl(w, m, {playerID}); }, {app(playerID, "Player")}) &&
         ok;
    // Shows two routes to a mute in one picture: Player is muted live through its controlled row,
    // while Calls is not under control and gets its state from a mixer setting.
    ok = pages.rows("applists-row-muted", standard,
                    [](ModelWorld& w, AppModel& m) {
                        startAndControl(w, m, {playerID});
                        m.toggleLiveMute(m.rows().at(playerID));
                        m.mixer().setSetting(callsID, true, 0.4, 0);
                    },
                    {app(playerID, "Player"), app(callsID, "Calls")}) &&
         ok;
    ok = pages.rows("applists-row-timed-mute", standard,
                    [](ModelWorld& w, AppModel& m) {
                        startAndControl(w, m, {playerID});
                        // The target is built from the application ID, not from a row as for the
                        // live mute.
                        m.setTimedMute(AppModel::MuteTarget::app(playerID), 900);
                    },
                    {app(playerID, "Player")}) &&
         ok;
    // Needs the overload that takes a function, because the time of the last sound is known only
    // after the machine has run. Radio plays during discovery, is silenced, and then 125 pass on
    // the world's clock.
    ok = pages.rows("applists-row-recent", busyScenario(),
                    [](ModelWorld& w, AppModel& m) {
                        startDiscovery(w, m);
                        silence(w, 503);
                        w.advance(125);
                    },
                    [](AppModel& m) {
                        // The row must exist, but its last sound may be absent, in which case the
                        // list below passes 0.0. The value travels as seconds since 1970 and
                        // becomes the row's recentDate.
                        const auto& heard = m.rows().at("com.example.radio")->activity().lastSound;
                        return QVariantList{QVariantMap{{"id", "com.example.radio"},
                                                        {"name", "Radio"},
                                                        {"recent", heard ? heard->secondsSince1970 : 0.0}}};
                    }) &&
         ok;
    // The names on these rows come from the list given here, as there is no live row to supply
    // them.
    ok = pages.rows("applists-row-saved", standard,
                    [](ModelWorld&, AppModel& m) { m.mixer().setSetting("com.example.notes", false, 0.35, 0); },
                    {app("com.example.notes", "Notes"), app("pid:4242:1766000000004242", "helper (4242)")}) &&
         ok;  // discovery off: a saved entry and a process run, without live rows
    ok = pages.rows("applists-row-monitor-only", standard,
                    [](ModelWorld& w, AppModel& m) {
                        startDiscovery(w, m);
                        // Has to follow discovery, because the row being changed does not exist
                        // before it.
                        m.rows().at(callsID)->setCanControl(false);
                    },
                    {app(callsID, "Calls")}) &&
         ok;
    // The map is written out because app() has no "detailsOnly" entry. Player is under control
    // here, so the details belong to a live row.
    ok = pages.rows("applists-row-details-only", standard,
                    [](ModelWorld& w, AppModel& m) { startAndControl(w, m, {playerID}); },
                    {QVariantMap{{"id", playerID}, {"name", "Player"}, {"detailsOnly", true}}}) &&
         ok;
    return ok;
}

// Hands the function to the gallery under the name "applists", which is also the prefix of the
// picture names above.
GALLERY_PAGES("applists", drawAppLists);

}  // namespace
}  // namespace gallery
}  // namespace tonlark
