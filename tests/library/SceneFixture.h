/*
 * Seeds the stored library and the per-application preferences in the constructor, before any
 * workspace exists. A test may then extend that stored state, for instance with storeScene(), and
 * calls start() to open the workspace on it. Afterwards stored() and storedEqualizer() read back
 * what was saved, while group() reads the live library, so a test can compare the two sides.
 */
#pragma once

// A workspace whose library remembers three applications (two with settings of their own, one
// with an equaliser) and two groups.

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
#include "tests/library/WorkspaceTesting.h"

namespace tonlark {

inline void PrintTo(const VolumeSetting& s, std::ostream* os) {
    *os << "{" << s.volume << (s.muted ? ", muted, " : ", unmuted, ") << s.balance << "}";
}
inline void PrintTo(const EqualizerSettings& s, std::ostream* os) {
    *os << "{" << s.low << ", " << s.mid << ", " << s.high << "}";
}

class SceneFixture : public testing::WorkspaceTest {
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
        // The ids are taken before the groups are copied into the library, so they match the
        // stored copies and serve group() as lookup keys.
        musicID = music.id;
        voiceID = voice.id;
        library.groups = {music, voice};
        storeLibrary(library);
        VolumePreferences stored(defaults);
        stored.set(VolumeSetting(0.6, false, 0.1), alpha);
        stored.set(VolumeSetting(0.7, true, -0.2), beta);
        EqualizerPreferences(defaults).set(EqualizerSettings(1, 2, 3), alpha);
    }

    MixerWorkspace& start() { return open(); }

    // Reads through a new VolumePreferences over defaults, so the answer does not come from an
    // object the workspace holds.
    VolumeSetting stored(const std::string& app) { return VolumePreferences(defaults).setting(app); }
    EqualizerSettings storedEqualizer(const std::string& app) {
        return EqualizerPreferences(defaults).settings(app);
    }
    // Needs start() first, since it dereferences workspace. An unknown id throws, because there is
    // no group to return a reference to.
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
        storeLibrary(library);
    }

    Uuid musicID, voiceID;
};

}  // namespace tonlark
