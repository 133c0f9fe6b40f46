// The ducking editor over a model on the simulated machine: its status line, the voice-app
// picker, the group chips, the parameter rows and the sample demonstration.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "library/MixerWorkspace.h"
#include "model/ModelWorld.h"
#include "platform/sound/CapturingSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "ui/editors/DuckingEditorState.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace {

using testing::ModelWorld;

// Two simulated applications with different levels. Their identifiers are the ones the tests use
// as a voice app that is present; "com.example.absent" and "com.example.gone" match neither.
std::string scenario() {
    return testing::modelScenario({testing::appProcess(501, "com.example.player", "Player", -6),
                                   testing::appProcess(502, "com.example.calls", "Calls", -14)});
}

class DuckingEditorTest : public ::testing::Test {
protected:
    ModelWorld world{scenario()};
    // The model comes from world, so world has to be declared first: members are initialised in
    // the order of their declaration.
    AppModel& model = world.makeModel();
    std::shared_ptr<CapturingSoundDevice> device = CapturingSoundDevice::make();

    // The sample player takes its services from one shared place. Here it gets the simulated clock
    // and scheduler and a capturing device, so playback moves only when a test runs the scheduler,
    // and the device can count its outputs.
    void SetUp() override {
        SampleMixServices s;
        s.clock = &world.clock;
        s.scheduler = &world.scheduler;
        s.analysis = &BuiltInSoundAnalysis::shared();
        s.makeOutput = device->factory();
        s.voiceResource = QString::fromLatin1(Resources::sampleVoice());
        SampleMixServices::install(s);
    }
    // The installed services point into this fixture's world, so the standard ones are put back
    // before world is destroyed.
    void TearDown() override { SampleMixServices::install(SampleMixServices::standard()); }

    MixerWorkspace& mixer() { return model.mixer(); }
    // Takes the id from the back of the list, which relies on a new group being added last.
    Uuid group(const char* name) {
        mixer().createGroup(name);
        return mixer().library().groups.back().id;
    }
    // Copies the current settings, edits the copy and writes it back whole, so fields the edit
    // does not touch keep their values.
    void change(const std::function<void(DuckingSettings&)>& edit) {
        DuckingSettings s = mixer().ducking();
        edit(s);
        mixer().setDucking(s);
    }
    // Runs the work that is already due before moving the clock on by 1.5 seconds, which gives
    // discovery time to find the simulated applications.
    void startDiscovery() {
        model.startMonitoring();
        world.scheduler.runDue();
        world.advance(1.5);
    }
};

TEST_F(DuckingEditorTest, TheStatusLineFollowsTheFirstRuleThatHolds) {
    DuckingEditorState editor;
    editor.setModelObject(&model);
    const Uuid music = group("Music");
    enum Tone { Live = 0, Caution = 2, Neutral = 4 };
    EXPECT_EQ(editor.statusText(), "Ducking off");
    EXPECT_EQ(editor.badgeTone(), Neutral);
    EXPECT_TRUE(editor.badgeDot());

    // Off wins whatever else is set.
    change([&](DuckingSettings& s) {
        s.sourceID = "com.example.calls";
        s.targetGroups = {music};
    });
    EXPECT_EQ(editor.statusText(), "Ducking off");

    // The voice app is still set from the step before and only the group is missing. The next step
    // reverses this, and both give the same text.
    change([](DuckingSettings& s) {
        s.enabled = true;
        s.targetGroups.clear();
    });
    EXPECT_EQ(editor.statusText(), "Choose a voice app and group");
    EXPECT_EQ(editor.badgeTone(), Caution);
    change([&](DuckingSettings& s) {
        s.targetGroups = {music};
        s.sourceID.reset();
    });
    EXPECT_EQ(editor.statusText(), "Choose a voice app and group");

    change([](DuckingSettings& s) { s.sourceID = "com.example.calls"; });
    EXPECT_EQ(editor.statusText(), "Enable discovery to listen");

    // Discovery has to be running first, because the rule about enabling it comes before the one
    // about an absent app and would hide it.
    startDiscovery();
    change([](DuckingSettings& s) { s.sourceID = "com.example.absent"; });
    EXPECT_EQ(editor.statusText(), "Waiting for selected app");

    QSignalSpy changed(&editor, &DuckingEditorState::changed);
    change([](DuckingSettings& s) { s.sourceID = "com.example.calls"; });
    // Asks for at least one signal, since a single edit may be announced more than once.
    EXPECT_GE(changed.count(), 1);
    // The application is there: the model's own text, shown as it is.
    EXPECT_EQ(editor.statusText(), model.speechStatusText());
    EXPECT_FALSE(editor.statusText().isEmpty());
}

TEST_F(DuckingEditorTest, ThePickerOffersSavedAppsAndKeepsAStaleChoiceVisible) {
    DuckingEditorState editor;
    editor.setModelObject(&model);
    auto titles = [&] {
        std::vector<std::string> out;
        for (const QVariant& row : editor.voiceRows()) out.push_back(row.toMap()["title"].toString().toStdString());
        return out;
    };
    EXPECT_EQ(titles(), std::vector<std::string>{"Choose an app"});
    EXPECT_TRUE(editor.noApps());

    change([](DuckingSettings& s) { s.sourceID = "com.example.gone"; });
    EXPECT_EQ(titles(), (std::vector<std::string>{"Choose an app", "Previously selected app (unavailable)"}));
    // Row 0 is the "Choose an app" entry, so the unavailable app sits at 1.
    EXPECT_EQ(editor.voiceIndex(), 1);

    mixer().rememberApp("com.example.calls", "Calls");
    mixer().rememberApp("com.example.player", "Player");
    EXPECT_FALSE(editor.noApps());
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Choose an app", "Previously selected app (unavailable)", "Calls", "Player"}));
    // Row 3 is Player while the unavailable app still takes row 1. Once Player is chosen that row
    // disappears, and Player moves up to index 2.
    editor.chooseVoiceRow(3);
    EXPECT_EQ(mixer().ducking().sourceID, "com.example.player");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Choose an app", "Calls", "Player"}));
    EXPECT_EQ(editor.voiceIndex(), 2);
    editor.chooseVoiceRow(0);
    // Row 0 clears the choice altogether; it does not store an empty identifier.
    EXPECT_EQ(mixer().ducking().sourceID, std::nullopt);
}

TEST_F(DuckingEditorTest, EachEditChangesOneFieldOfTheCurrentSettings) {
    DuckingEditorState editor;
    editor.setModelObject(&model);
    const Uuid music = group("Music");
    const Uuid games = group("Games");
    change([](DuckingSettings& s) { s.sourceID = "com.example.calls"; });

    // Created after the setup's own change, so the count of 3 below covers just the three toggles.
    QSignalSpy written(&mixer(), &MixerWorkspace::duckingUpdated);
    const QString id = QString::fromStdString(music.text());
    editor.toggleTargetGroup(id);
    EXPECT_EQ(mixer().ducking().targetGroups, std::set<Uuid>{music});
    editor.toggleTargetGroup(QString::fromStdString(games.text()));
    // The second toggle of Music takes it out again and leaves Games alone in the set.
    editor.toggleTargetGroup(id);
    EXPECT_EQ(mixer().ducking().targetGroups, std::set<Uuid>{games});
    EXPECT_EQ(written.count(), 3);
    EXPECT_EQ(editor.groups().size(), 2);
    EXPECT_FALSE(editor.groups()[0].toMap()["selected"].toBool());
    EXPECT_TRUE(editor.groups()[1].toMap()["selected"].toBool());

    editor.setEnabled(true);
    editor.setParameter("thresholdDB", -40.6);
    editor.setParameter("release", 2);
    editor.setParameter("attenuation", 0.35);
    const DuckingSettings s = mixer().ducking();
    EXPECT_TRUE(s.enabled);
    // The voice app and the groups were not part of the last four edits and must come through
    // unchanged.
    EXPECT_EQ(s.sourceID, "com.example.calls");
    EXPECT_EQ(s.targetGroups, std::set<Uuid>{games});
    EXPECT_EQ(s.thresholdDB, -40.6);
    EXPECT_EQ(s.release, 2);

    auto text = [&](int row) { return editor.parameters()[row].toMap()["text"].toString().toStdString(); };
    EXPECT_EQ(text(0), "35%");
    // The text drops the fraction while the setting keeps it: -40.6 is shown as -40, where
    // rounding would give -41.
    EXPECT_EQ(text(1), "-40 dBFS");
    EXPECT_EQ(text(4), "2.0 s");
    // A second value close to a whole number: rounding would show -60 here.
    editor.setParameter("thresholdDB", -59.9);
    EXPECT_EQ(text(1), "-59 dBFS");
}

TEST_F(DuckingEditorTest, TheDemonstrationFollowsTheLiveSettingsAndStopsWithTheEditor) {
    {
        DuckingEditorState editor;
        editor.setModelObject(&model);
        ASSERT_TRUE(editor.previewAvailable());
        editor.togglePreview();
        EXPECT_TRUE(editor.preview()->loading());
        // The toggle only begins loading; playback starts once the scheduler has run the work that
        // is due.
        world.scheduler.runDue();
        ASSERT_TRUE(editor.preview()->playing());
        EXPECT_EQ(device->running(), 1);
        // Pressed again while it plays: it stops.
        editor.togglePreview();
        EXPECT_FALSE(editor.preview()->playing());
        EXPECT_EQ(device->running(), 0);
        // Started once more so that the editor is destroyed at the end of this block while the
        // sample is playing. Afterwards the device must have no output running and none left
        // alive.
        editor.togglePreview();
        world.scheduler.runDue();
        EXPECT_EQ(device->running(), 1);
    }
    EXPECT_EQ(device->running(), 0);
    EXPECT_EQ(device->alive(), 0);
}

}  // namespace
}  // namespace tonlark
