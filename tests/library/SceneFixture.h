#pragma once

// A workspace over an in-memory database whose library remembers three applications and two
// groups, with every callback counted.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EqualizerPreferences.h"
#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "core/VolumePreferences.h"
#include "library/MixerWorkspace.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {

inline void PrintTo(const VolumeSetting& s, std::ostream* os) {
    *os << "{" << s.volume << (s.muted ? ", muted, " : ", unmuted, ") << s.balance << "}";
}
inline void PrintTo(const EqualizerSettings& s, std::ostream* os) {
    *os << "{" << s.low << ", " << s.mid << ", " << s.high << "}";
}

class SceneFixture : public ::testing::Test {
protected:
    static inline const std::string alpha = "com.example.alpha";
    static inline const std::string beta = "com.example.beta";
    static inline const std::string gamma = "com.example.gamma";

    SceneFixture() {
        MixerLibrary library;
        library.apps = {{alpha, "Alpha"}, {beta, "Beta"}, {gamma, "Gamma"}};
        AppGroup music = AppGroup::named("Music");
        AppGroup voice = AppGroup::named("Voice");
        voice.setting = VolumeSetting(0.5, false);
        musicID = music.id;
        voiceID = voice.id;
        library.groups = {music, voice};
        MixerLibraryStore(defaults).save(library);
        VolumePreferences stored(defaults);
        stored.set(VolumeSetting(0.6, false, 0.1), alpha);
        stored.set(VolumeSetting(0.7, true, -0.2), beta);
        EqualizerPreferences(defaults).set(EqualizerSettings(1, 2, 3), alpha);
    }

    // Makes the workspace over the database as it now is.
    MixerWorkspace& start() {
        workspace = std::make_unique<MixerWorkspace>(defaults);
        workspace->changed = [this] { calls.push_back("changed"); };
        workspace->listeningChanged = [this] { calls.push_back("listeningChanged"); };
        workspace->duckingChanged = [this] { calls.push_back("duckingChanged"); };
        return *workspace;
    }

    VolumeSetting stored(const std::string& app) const { return VolumePreferences(defaults).setting(app); }
    EqualizerSettings storedEqualizer(const std::string& app) const {
        return EqualizerPreferences(defaults).settings(app);
    }
    MixerLibrary storedLibrary() const { return MixerLibraryStore(defaults).load(); }
    ListeningSettings storedListening() const { return ListeningSettingsStore(defaults).load(); }
    const AppGroup& group(const Uuid& id) const {
        for (const AppGroup& g : workspace->library().groups) {
            if (g.id == id) return g;
        }
        throw std::logic_error("no such group");
    }
    // Adds the scene to the library the workspace will load (call before start()).
    void storeScene(const AudioScene& scene) {
        MixerLibrary library = storedLibrary();
        library.scenes.push_back(scene);
        MixerLibraryStore(defaults).save(library);
    }

    mutable MemoryUserDefaults defaults;  // the stores take it by reference even to read
    Uuid musicID, voiceID;
    std::unique_ptr<MixerWorkspace> workspace;
    std::vector<std::string> calls;  // the callbacks, in the order they were called
};

}  // namespace tonlark
