// The output settings sheet (both tabs), each of its cards switched on and off, the restoration
// card and an application's listening controls, on a machine with three outputs.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "Gallery.h"
#include "library/MixerWorkspace.h"

namespace tonlark {
namespace gallery {
namespace {

using testing::appProcess;

// A process of appProcess() that plays to the outputs of these UIDs.
std::string playingTo(std::string process, const std::vector<std::string>& uids) {
    std::string list;
    for (const auto& uid : uids) list += (list.empty() ? "\"" : ", \"") + uid + "\"";
    process.pop_back();
    return process + R"(, "outputDeviceUIDs": [)" + list + "]}";
}

// Speakers (the default), a display without a volume of its own and headphones; music on the
// speakers and the headphones, a call on the system's output, a video on the display and a
// game playing to a device that is not an output of its own (a cast receiver).
std::string threeOutputs() {
    return R"({"devices": [{"uid": "speakers", "name": "Studio Speakers", "isDefault": true},
                           {"uid": "display", "name": "LG HDR Display", "volumes": []},
                           {"uid": "headphones", "name": "Headphones"},
                           {"uid": "cast", "name": "Cast", "outputStreams": []}],
               "processes": [)" +
           playingTo(appProcess(501, "com.example.music", "Music", -8), {"speakers", "headphones"}) + ",\n" +
           appProcess(502, "com.example.calls", "Calls", -14) + ",\n" +
           playingTo(appProcess(503, "com.example.video", "Video", -10), {"display"}) + ",\n" +
           playingTo(appProcess(504, "com.example.game", "Game", -12), {"cast"}) + "]}";
}

QVariantMap modelProperty(AppModel& model) { return {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}; }

// A card of the module on the sheet's canvas, at the sheet's content width.
QUrl cardFrame(const QString& card, const QString& extra = {}) {
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(card + QStringLiteral("Frame.qml"));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral(R"(import QtQuick
import Tonlark.Kit
import Tonlark.Settings
Item {
    id: frame
    property QtObject model: null
    property var app: null
    implicitWidth: 546
    implicitHeight: card.implicitHeight + 40
    StudioCanvasBackground { anchors.fill: parent }
    %1 { id: card; x: 20; y: 20; width: 506; model: frame.model %2 }
}
)")
                       .arg(card, extra)
                       .toUtf8());
    }
    return QUrl::fromLocalFile(path);
}

const QUrl sheetURL(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/OutputSettingsSheet.qml"));

void playing(ModelWorld& world, AppModel& model, bool routesFirst) {
    model.showOutputSettings(routesFirst);
    startDiscovery(world, model);
}

GALLERY_PAGES("outputs", [](Gallery& gallery) {
    bool ok = true;
    {  // The routes first: three outputs and an application playing nowhere known.
        ModelWorld world(threeOutputs());
        AppModel& model = world.makeModel();
        playing(world, model, true);
        // The call is under control, routed to the headphones.
        model.mixer().setRoute("com.example.calls", std::string("headphones"),
                               [&](ListeningSettings& s, const std::string& app, const std::optional<std::string>& uid) {
                                   model.setRoute(s, app, uid);
                               });
        if (auto row = model.rowForID("com.example.calls")) model.startControl(row, false);
        world.advance(1.0);
        ok = gallery.draw(QStringLiteral("outputs-sheet-routes"), sheetURL, modelProperty(model)) && ok;
        // An application's output picker open.
        ok = gallery.draw(QStringLiteral("outputs-sheet-routes-picker-open"), sheetURL, modelProperty(model), {}, {},
                          [](QQuickWindow& window, QQuickItem&) { click(window, QStringLiteral("pickerButton")); }) &&
             ok;
    }
    {  // Nothing plays.
        ModelWorld world(threeOutputs());
        AppModel& model = world.makeModel();
        model.showOutputSettings(true);
        ok = gallery.draw(QStringLiteral("outputs-sheet-routes-empty"), sheetURL, modelProperty(model)) && ok;
    }
    {  // The master first, everything off.
        ModelWorld world(threeOutputs());
        AppModel& model = world.makeModel();
        playing(world, model, false);
        ok = gallery.draw(QStringLiteral("outputs-sheet-master-off"), sheetURL, modelProperty(model)) && ok;
    }
    {  // The master first, everything on: the content scrolls under the tab bar.
        ModelWorld world(threeOutputs());
        AppModel& model = world.makeModel();
        model.mixer().setMasterEnabled(true);
        model.mixer().setVolumeKeys(true);
        model.mixer().setDeviceProfiles(true);
        playing(world, model, false);
        ok = gallery.draw(QStringLiteral("outputs-sheet-master-on"), sheetURL, modelProperty(model)) && ok;
    }

    // Each card on and off.
    struct CardState {
        const char* name;
        const char* card;
        std::function<void(ModelWorld&, AppModel&)> prepare;
    };
    const std::vector<CardState> cards = {
        {"master-off", "MasterVolumeControls", [](ModelWorld&, AppModel&) {}},
        {"master-on", "MasterVolumeControls",
         [](ModelWorld& w, AppModel& m) {
             w.eventTaps.setTrusted(false);  // the key grab is refused
             m.mixer().setMasterEnabled(true);
             m.mixer().setMasterVolume(0.62);
             m.mixer().setVolumeKeys(true);
             startDiscovery(w, m);
         }},
        {"devices-off", "DeviceProfileControls", [](ModelWorld&, AppModel&) {}},
        {"devices-on", "DeviceProfileControls",
         [](ModelWorld&, AppModel& m) {
             m.mixer().setDeviceProfiles(true);
             m.mixer().saveScene("Evening");
             m.mixer().saveScene("Focus");
             const Uuid focus = m.mixer().library().scenes.back().id;
             m.mixer().updateListening([&](ListeningSettings& s) {
                 s.deviceNames["speakers"] = "Studio Speakers";
                 s.deviceScenes["speakers"] = focus;
             });
         }},
        {"restoration-off", "RestorationControls", [](ModelWorld&, AppModel&) {}},
        {"restoration-on", "RestorationControls",
         [](ModelWorld&, AppModel& m) {
             m.mixer().setAutoRestore(true);
             m.mixer().setAutoControlNewApps(true);
         }},
        {"routing-overview", "OutputRoutingOverview", [](ModelWorld& w, AppModel& m) { playing(w, m, true); }},
    };
    for (const CardState& state : cards) {
        ModelWorld world(threeOutputs());
        AppModel& model = world.makeModel();
        state.prepare(world, model);
        ok = gallery.draw(QStringLiteral("outputs-card-%1").arg(QLatin1String(state.name)),
                          cardFrame(QLatin1String(state.card)), modelProperty(model)) &&
             ok;
    }

    // An application's listening controls: plain, then muted for a while, pinned, routed to a
    // device that is away and restored while global restoration is on.
    for (const bool on : {false, true}) {
        ModelWorld world(threeOutputs());
        AppModel& model = world.makeModel();
        startDiscovery(world, model);
        if (on) {
            model.mixer().setAutoRestore(true);
            model.mixer().setPinned("com.example.music", true);
            model.mixer().setRestoreMembership("com.example.music", true);
            model.mixer().updateListening([](ListeningSettings& s) {
                s.routes["com.example.music"] = "studio-dac";
                s.deviceNames["studio-dac"] = "USB DAC";
            });
            model.setTimedMute(AppModel::MuteTarget::app("com.example.music"), 15 * 60);
        }
        QVariantMap properties = modelProperty(model);
        properties.insert(QStringLiteral("app"), QVariantMap{{QStringLiteral("id"), QStringLiteral("com.example.music")},
                                                             {QStringLiteral("name"), QStringLiteral("Music")}});
        ok = gallery.draw(QStringLiteral("outputs-app-listening-%1").arg(on ? QLatin1String("on") : QLatin1String("off")),
                          cardFrame(QStringLiteral("AppListeningControls"), QStringLiteral("; app: frame.app")),
                          properties) &&
             ok;
    }
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
