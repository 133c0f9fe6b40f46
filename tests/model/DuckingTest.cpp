// Speech-triggered ducking on the simulated machine, with a speech classifier that answers
// what the test says.

#include "OutputsWorld.h"

#include <atomic>
#include <mutex>

#include "engine/SpeechDetector.h"
#include "platform/speech/SoundAnalysis.h"

namespace tonlark::testing {
namespace {

// Hears speech in every buffer while `speaking` is set.
class ScriptedSpeech final : public SoundAnalysis {
public:
    // One mutex guards the request and the observer, and analyze holds it through the callback.
    // removeAllRequests therefore waits for a result in progress, and the old observer gets none
    // afterwards. An observer must not add or remove requests from inside its callback, because
    // the mutex is not recursive.
    class Analyzer final : public AudioStreamAnalyzer {
    public:
        explicit Analyzer(ScriptedSpeech& owner) : owner_(owner) {}
        void addRequest(std::shared_ptr<const ClassifySoundRequest> request, ResultsObserver* observer) override {
            std::lock_guard lock(mutex_);
            request_ = std::move(request);
            // A plain pointer that the analyzer does not own: the observer must stay alive until
            // removeAllRequests clears it or another request replaces it.
            observer_ = observer;
        }
        void removeAllRequests() override {
            std::lock_guard lock(mutex_);
            observer_ = nullptr;
        }
        void analyze(const AudioPCMBuffer&, std::int64_t) override {
            std::lock_guard lock(mutex_);
            // Counted ahead of the observer check, so buffers that arrive with no request attached
            // count too.
            ++owner_.buffers;
            if (!observer_) return;
            ClassificationResult result;
            // The samples are ignored: the flag alone picks 0.9 or 0.1, so even a nearly silent
            // app can be reported as speaking.
            result.classifications = {{"speech", owner_.speaking ? 0.9 : 0.1}};
            observer_->requestDidProduceResult(*request_, result);
        }
        void completeAnalysis() override {}

    private:
        ScriptedSpeech& owner_;
        std::mutex mutex_;
        std::shared_ptr<const ClassifySoundRequest> request_;
        ResultsObserver* observer_ = nullptr;
    };

    std::shared_ptr<ClassifySoundRequest> makeClassifySoundRequest(int version) override {
        return std::make_shared<ClassifySoundRequest>(version, std::vector<std::string>{"speech", "silence"});
    }
    std::unique_ptr<AudioStreamAnalyzer> makeStreamAnalyzer(const AnalysisFormat&) override {
        return std::make_unique<Analyzer>(*this);
    }

    std::atomic<bool> speaking{false};
    std::atomic<int> buffers{0};
};

// A voice application and a music application on the speakers.
class DuckingTest : public OutputsWorld {
protected:
    DuckingTest()
        : OutputsWorld(outputsScenario({appProcess(600, "com.example.voice", "Voice", -12),
                                        appProcess(601, "com.example.music", "Music", -6)})) {}

    AppModel::Services services() {
        AppModel::Services s = OutputsWorld::services();
        s.speechAnalysis = &speech;
        return s;
    }

    // Ducking of the group "Music" (holding the music app) while the voice app speaks.
    AppModel& openDucking() {
        // The library and the listening settings are stored before the model is built, so they are
        // in place when it starts. Ducking is set afterwards through the mixer and refers to the
        // group by the id stored here.
        MixerLibrary library;
        library.rememberApp("com.example.voice", "Voice");
        library.rememberApp("com.example.music", "Music");
        AppGroup group;
        group.id = Uuid::random();
        group.name = "Music";
        group.members = {"com.example.music"};
        library.groups.push_back(group);
        storeLibrary(library);
        ListeningSettings listening;
        listening.autoRestore = true;
        storeListening(listening);
        world.model = std::make_unique<AppModel>(true, defaults, services());
        AppModel* model = world.model.get();
        DuckingSettings ducking;
        ducking.enabled = true;
        ducking.sourceID = "com.example.voice";
        ducking.targetGroups = {group.id};
        model->mixer().setDucking(ducking);
        return *model;
    }

    // One monitoring round of 100 ms; the detector's verdict is settled before the next round.
    void round() {
        world.scheduler.runDue();
        world.round();
        // The detector is null once ducking has no target, and the model is null until openDucking
        // has run, so both are checked before draining.
        if (world.model && world.model->speechDetector()) world.model->speechDetector()->drain();
    }
    void rounds(int count) {
        for (int i = 0; i < count; ++i) round();
    }

    ScriptedSpeech speech;
};

TEST_F(DuckingTest, SpeechInTheVoiceAppDucksAndTheEnvelopeReleases) {
    AppModel& m = openDucking();
    rounds(3);
    EXPECT_EQ(m.speechStatus(), "Listening for speech");
    EXPECT_EQ(m.duckingGain(), 1.0);

    speech.speaking = true;
    // Ten rounds of 100 ms give one second of speech.
    rounds(10);  // longer than the attack
    EXPECT_EQ(m.speechStatus(), "Speech detected");
    EXPECT_TRUE(m.duckingActive());
    // openDucking leaves the attenuation at its default, so a fresh settings object supplies the
    // expected value.
    EXPECT_NEAR(m.duckingGain(), DuckingSettings().attenuation, 0.01);

    speech.speaking = false;
    // Half a second after speech stops the gain is still low. After 3.5 seconds in total it must
    // equal 1 exactly, so the release has to arrive at full gain and not just approach it.
    rounds(5);  // within the hold
    EXPECT_LT(m.duckingGain(), 0.5);
    rounds(30);  // hold and release
    EXPECT_FALSE(m.duckingActive());
    EXPECT_EQ(m.duckingGain(), 1.0);
}

TEST_F(DuckingTest, AControlledTargetIsRenderedAtTheAttenuationWhileSomeoneSpeaks) {
    // The voice plays to the display, so the speakers carry the rendered music alone.
    audio.setProcessOutputDevices(audio.processWithPID(600), {device("display")});
    AppModel& m = openDucking();
    rounds(3);
    m.startControl(m.rows().at("com.example.music"), false);
    ASSERT_TRUE(m.rows().at("com.example.music")->controlling());
    const auto speakersPeak = [&] {
        // Whatever was played earlier is taken and dropped, so the peak returned covers one round
        // at the current gain.
        audio.takePlayed(device("speakers"));
        round();
        return audio.takePlayed(device("speakers")).peak[0];
    };
    rounds(2);
    const float full = speakersPeak();
    // The music app plays at -6 dB, and 10^(-6/20) is 0.5011872, so the rendered path adds no gain
    // of its own before anyone speaks.
    EXPECT_NEAR(full, 0.5011872f, 2e-3);

    speech.speaking = true;
    rounds(12);  // longer than the attack, and the render's ramp
    ASSERT_TRUE(m.duckingActive());
    // Compared with the measured full level, so the check isolates the ducking factor from the
    // source level.
    EXPECT_NEAR(speakersPeak(), full * float(m.mixer().ducking().attenuation), 2e-3);

    speech.speaking = false;
    rounds(40);  // hold and release
    EXPECT_FALSE(m.duckingActive());
    EXPECT_NEAR(speakersPeak(), full, 2e-3);
}

TEST_F(DuckingTest, AQuietVoiceAppDoesNotDuckAndStoppingDuckingDetaches) {
    SoundSpec quiet;
    quiet.levelDB = -70;
    // Set before the model starts. The scripted classifier still reports speech at -70 dB, which
    // shows that a verdict alone does not duck: the app's level has to pass a threshold as well.
    audio.setProcessSound(audio.processWithPID(600), quiet);
    AppModel& m = openDucking();
    speech.speaking = true;
    rounds(10);
    EXPECT_EQ(m.speechStatus(), "Speech detected");
    EXPECT_EQ(m.duckingGain(), 1.0);  // below the threshold

    DuckingSettings off = m.mixer().ducking();
    // Ducking stays enabled with its source still chosen; the empty target set by itself detaches
    // the detector. The status and the null detector are checked before another round runs, so the
    // change takes effect within setDucking.
    off.targetGroups.clear();
    m.mixer().setDucking(off);
    EXPECT_EQ(m.speechStatus(), "Waiting for selected app");
    EXPECT_EQ(m.speechDetector(), nullptr);
    rounds(3);
    EXPECT_EQ(m.speechDetector(), nullptr);  // no target: stays detached
}

TEST_F(DuckingTest, WithoutASessionForTheVoiceAppDetectionWaits) {
    // The process is gone before the model is built, while the stored library still remembers the
    // app. Being remembered is not enough: without a running process the status stays at waiting
    // and the gain at 1, whatever the classifier would say.
    audio.exitProcess(audio.processWithPID(600));
    AppModel& m = openDucking();
    speech.speaking = true;
    rounds(10);
    EXPECT_EQ(m.speechStatus(), "Waiting for selected app");
    EXPECT_EQ(m.duckingGain(), 1.0);
}

}  // namespace
}  // namespace tonlark::testing
