// The equaliser curve, the ducking editor, its envelope preview and the sample mix, in the states
// users meet them in.
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Gallery.h"
#include "library/MixerWorkspace.h"
#include "platform/clock/Clock.h"
#include "platform/scheduler/QtScheduler.h"
#include "platform/sound/CapturingSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace gallery {
namespace {

// Small hosts of our own around the views, as the screens that embed them lay them out.
constexpr const char* equalizerCard = R"(
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Editors

SettingsCard {
    id: card
    property QtObject model
    property string appID
    implicitWidth: 380
    title: "Equalizer"
    subtitle: "Shape Player's sound."
    icon: "slider.vertical.3"
    EqualizerCurveView {
        id: curve
        objectName: "curve"
        Layout.fillWidth: true
        Layout.preferredHeight: 92
        model: card.model
        appID: card.appID
    }
    Row {
        spacing: 6
        Repeater {
            model: EqualizerPresetList.presets()
            delegate: StatusBadge {
                required property var modelData
                text: modelData.title
                tone: EqualizerPresetList.matching(binding.low, binding.mid, binding.high) === modelData.raw
                      ? StatusBadge.Live : StatusBadge.Neutral
            }
        }
    }
    EqualizerBinding { id: binding; model: card.model; appID: card.appID }
}
)";

// The aliases lift the view's inputs to the root item, because the initial properties given to
// draw are set on the root and cannot reach a nested item. The implicit width of 420 leaves the
// view 396, and the 24 added to its height is the margin of 12 above and below.
constexpr const char* envelopeHost = R"(
import QtQuick
import Tonlark.Kit
import Tonlark.Editors

Item {
    property alias duckingOn: view.duckingOn
    property alias attenuation: view.attenuation
    property alias attack: view.attack
    property alias hold: view.hold
    property alias release: view.release
    property alias active: view.active
    implicitWidth: 420
    implicitHeight: view.implicitHeight + 24
    StudioCanvasBackground { anchors.fill: parent }
    DuckingEnvelopeView { id: view; x: 12; y: 12; width: parent.width - 24 }
}
)";

// Here the model is the one input, so a single file serves each ducking state and the states
// differ only in how their model was prepared. At the implicit width of 520 the editor gets 488,
// with 16 of canvas on each side.
constexpr const char* duckingHost = R"(
import QtQuick
import Tonlark.Kit
import Tonlark.Editors

Item {
    property alias model: editor.model
    implicitWidth: 520
    implicitHeight: editor.implicitHeight + 32
    StudioCanvasBackground { anchors.fill: parent }
    DuckingEditor { id: editor; x: 16; y: 16; width: parent.width - 32 }
}
)";

// This host takes no input from the page: what the sample needs from outside comes through the
// installed SampleMixServices. At the implicit width of 396 the view is 364 wide.
constexpr const char* sampleHost = R"(
import QtQuick
import Tonlark.Kit
import Tonlark.Editors

Item {
    readonly property alias view: sample
    implicitWidth: 396
    implicitHeight: sample.implicitHeight + 32
    TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }
    SampleMixView { id: sample; x: 16; y: 16; width: parent.width - 32 }
}
)";

// Puts the inline QML on disk, since draw loads its component from a URL. The text must end in a
// zero, which is where the write stops. The file is closed, and so flushed, when the function
// returns, before a component reads it. The folder must outlive each draw that uses the returned
// URL.
QUrl writeQml(QTemporaryDir& dir, const char* name, const char* text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
    return QUrl::fromLocalFile(path);
}

// Ducking set up for the calls application, lowering the music group.
void setUpDucking(AppModel& model, bool enabled) {
    MixerWorkspace& mixer = model.mixer();
    mixer.rememberApp("com.example.calls", "Calls");
    mixer.rememberApp("com.example.player", "Player");
    mixer.createGroup("Music");
    mixer.createGroup("Games");
    // The settings are copied, changed and handed back whole, so fields not named here keep the
    // values they had.
    DuckingSettings s = mixer.ducking();
    s.enabled = enabled;
    s.sourceID = "com.example.calls";
    // The target is given by id and is whichever group stands first in the library, so front()
    // needs the list to hold a group by now.
    s.targetGroups = {mixer.library().groups.front().id};
    mixer.setDucking(s);
}

// The map carries a bare pointer and does not own the model, which must therefore outlive the
// draw. The model travels as a QObject pointer to match the hosts' model property.
QVariantMap withModel(AppModel& model) { return {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}; }

// The lambda runs when main reaches this set, not at registration. It swaps in its own sound
// services, draws its pages and puts the standard services back at the end, so a return added in
// between would leave the replacement in place for later sets.
GALLERY_PAGES("editors", [](Gallery& gallery) {
    QTemporaryDir dir;
    bool ok = true;
    // The sample plays on a device that only listens, on the machine's clock.
    auto device = CapturingSoundDevice::make();
    // Static because the services keep its address, which then stays valid after this lambda
    // returns. Being local, it is built when the set first runs, by which time the application
    // object exists.
    static QtScheduler scheduler(SystemClock::shared());
    SampleMixServices services;
    services.clock = &SystemClock::shared();
    services.scheduler = &scheduler;
    services.analysis = &BuiltInSoundAnalysis::shared();
    services.makeOutput = device->factory();
    services.voiceResource = QString::fromLatin1(Resources::sampleVoice());
    SampleMixServices::install(services);

    {
        // The inspector's equaliser card on the voice preset; then a band being dragged.
        ModelWorld world(standardScenario());
        // Each block makes its own world and model, so settings from one page do not leak into the
        // next. The world is declared first and so outlives the drawing done with its model.
        AppModel& model = world.makeModel();
        model.mixer().setEqualizer("com.example.player", -2.5, 2.5, 1.5);
        QVariantMap props = withModel(model);
        props.insert(QStringLiteral("appID"), QStringLiteral("com.example.player"));
        const QUrl card = writeQml(dir, "EqualizerCard.qml", equalizerCard);
        // The draw stands to the left of the && so that it runs even after an earlier failure; ok
        // then stays false once a page has failed. The other pages follow the same pattern.
        ok = gallery.draw(QStringLiteral("editors-equalizer"), card, props) && ok;
        // The same model and file serve again: draw builds a new card each time, which starts from
        // the values set here.
        model.mixer().setEqualizer("com.example.player", 4, -5.5, 0);
        // The drag is shown by setting the canvas's active band directly, with no mouse button
        // held down while the pictures are taken.
        ok = gallery.draw(QStringLiteral("editors-equalizer-dragging"), card, props, [](QQuickItem& root) {
            if (auto* canvas = root.findChild<QQuickItem*>(QStringLiteral("curveCanvas")))
                canvas->setProperty("activeBand", 1);
        }) && ok;
    }

    const QUrl envelope = writeQml(dir, "Envelope.qml", envelopeHost);
    struct Envelope {
        const char* name;
        bool on, active;
        double attenuation, attack, hold, release;
    };
    // The rows follow the field order: name, on, active, attenuation, attack, hold, release. The
    // first three share their numbers and differ only in the two flags, so their pictures can be
    // compared directly; the last three change the numbers with ducking on.
    const Envelope envelopes[] = {
        {"defaults-off", false, false, 0.35, 0.25, 0.6, 1.0},
        {"defaults-on", true, false, 0.35, 0.25, 0.6, 1.0},
        {"active", true, true, 0.35, 0.25, 0.6, 1.0},
        {"deepest-slowest", true, false, 0.05, 2, 3, 5},
        {"fastest-no-hold", true, false, 0.5, 0.1, 0, 0.1},
        {"no-lowering", true, false, 1, 0.25, 0.6, 1.0},
    };
    for (const Envelope& e : envelopes) {
        // The row name becomes part of the file name: "active" gives editors-envelope-active, to
        // which drawAll adds the appearance.
        ok = gallery.draw(QStringLiteral("editors-envelope-%1").arg(QLatin1String(e.name)), envelope,
                          {{QStringLiteral("duckingOn"), e.on},
                           {QStringLiteral("active"), e.active},
                           {QStringLiteral("attenuation"), e.attenuation},
                           {QStringLiteral("attack"), e.attack},
                           {QStringLiteral("hold"), e.hold},
                           {QStringLiteral("release"), e.release}}) &&
             ok;
    }

    const QUrl ducking = writeQml(dir, "Ducking.qml", duckingHost);
    struct Ducking {
        const char* name;
        // Runs after the model is made and before the editor exists, so the editor is created with
        // the state already in place.
        std::function<void(ModelWorld&, AppModel&)> prepare;
    };
    const Ducking states[] = {
        {"off", [](ModelWorld&, AppModel&) {}},
        {"on-no-discovery", [](ModelWorld&, AppModel& m) { setUpDucking(m, true); }},
        {"on-listening",
         [](ModelWorld& w, AppModel& m) {
             setUpDucking(m, true);
             startDiscovery(w, m);
         }},
        {"stale-voice-app",
         [](ModelWorld&, AppModel& m) {
             setUpDucking(m, true);
             // The voice app is replaced after the usual set-up, so ducking stays enabled with its
             // target group while its source is an id that setUpDucking never remembered.
             DuckingSettings s = m.mixer().ducking();
             s.sourceID = "com.example.gone";
             m.mixer().setDucking(s);
         }},
    };
    for (const Ducking& state : states) {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        // The order matters: world, model, preparation, drawing. The draw destroys the editor
        // before it returns, so no view is left pointing at a model that goes away at the end of
        // this turn.
        state.prepare(world, model);
        ok = gallery.draw(QStringLiteral("editors-ducking-%1").arg(QLatin1String(state.name)), ducking,
                          withModel(model)) &&
             ok;
    }
    {
        // The voice app's menu open.
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        setUpDucking(model, true);
        startDiscovery(world, model);
        // The two empty braces skip the prepare and size arguments. The click belongs in the
        // opening step because that runs once the window has its final size, when the picker's
        // centre can be found.
        ok = gallery.draw(QStringLiteral("editors-ducking-voice-menu-open"), ducking, withModel(model), {}, {},
                          [](QQuickWindow& window, QQuickItem&) { click(window, QStringLiteral("voicePicker")); }) &&
             ok;
    }
    {
        // The sample demonstration playing in the editor.
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        setUpDucking(model, false);
        ok = gallery.draw(QStringLiteral("editors-ducking-sample-playing"), ducking, withModel(model),
                          [](QQuickItem& root) {
                              auto* state = root.findChild<QObject*>(QStringLiteral("duckingEditorState"));
                              if (state) QMetaObject::invokeMethod(state, "togglePreview");
                              // The wait runs the event loop, so that playback and the bindings
                              // that follow it can move on before the first picture.
                              QTest::qWait(50);
                          }) &&
             ok;
    }

    const QUrl sample = writeQml(dir, "Sample.qml", sampleHost);
    ok = gallery.draw(QStringLiteral("editors-sample-mix"), sample, {}) && ok;
    ok = gallery.draw(QStringLiteral("editors-sample-mix-playing"), sample, {}, [](QQuickItem& root) {
        if (auto* player = root.findChild<QObject*>(QStringLiteral("samplePlayer"))) {
            // The level is set before the start, so the sample begins with it rather than changing
            // while it plays.
            player->setProperty("musicLevel", 0.4);
            QMetaObject::invokeMethod(player, "startPlain");
        }
        QTest::qWait(50);
    }) && ok;
    // The device is shared by the pages of this set, so the refusal comes after those that need
    // playback. The start below then fails, and the page shows how the view reports it.
    device->refuseStarts("There is no sound output device.");
    ok = gallery.draw(QStringLiteral("editors-sample-mix-unavailable"), sample, {}, [](QQuickItem& root) {
        if (auto* player = root.findChild<QObject*>(QStringLiteral("samplePlayer")))
            QMetaObject::invokeMethod(player, "startPlain");
        QTest::qWait(50);
    }) && ok;
    // Sets later in name order, such as "general", run in the same process and must not find this
    // set's device. Failed draws only clear ok, so this line is still reached after them.
    SampleMixServices::install(SampleMixServices::standard());
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
