#pragma once

#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "core/Json.h"
#include "core/VolumeSetting.h"

namespace tonlark {

// The built-in groups that sort applications by what they are.
enum class StarterGroup { games, voice, music, browser, other };

// The built-in scenes that set the starter groups to fixed levels for a situation.
enum class ScenePreset { gaming, streaming, calls, recording, focus, balanced };

inline constexpr std::array<StarterGroup, 5> allStarterGroups = {StarterGroup::games, StarterGroup::voice,
                                                                 StarterGroup::music, StarterGroup::browser,
                                                                 StarterGroup::other};
inline constexpr std::array<ScenePreset, 6> allScenePresets = {ScenePreset::gaming, ScenePreset::streaming,
                                                               ScenePreset::calls,  ScenePreset::recording,
                                                               ScenePreset::focus,  ScenePreset::balanced};

// "Games", "Voice chat", "Music", "Browser", "Other apps".
std::string_view title(StarterGroup group);
// "Gaming", "Streaming", "Calls", "Recording", "Focus", "Balanced".
std::string_view title(ScenePreset preset);

// The level of every starter group in the preset: a stored level of 0 is a muted group at full
// volume, any other level is that volume, unmuted; the balance is always 0.
std::map<StarterGroup, VolumeSetting> groupLevels(ScenePreset preset);

template <>
struct JsonEnum<StarterGroup> {
    static constexpr std::array<std::pair<StarterGroup, std::string_view>, 5> cases{{
        {StarterGroup::games, "games"},
        {StarterGroup::voice, "voice"},
        {StarterGroup::music, "music"},
        {StarterGroup::browser, "browser"},
        {StarterGroup::other, "other"},
    }};
};

template <>
struct JsonEnum<ScenePreset> {
    static constexpr std::array<std::pair<ScenePreset, std::string_view>, 6> cases{{
        {ScenePreset::gaming, "gaming"},
        {ScenePreset::streaming, "streaming"},
        {ScenePreset::calls, "calls"},
        {ScenePreset::recording, "recording"},
        {ScenePreset::focus, "focus"},
        {ScenePreset::balanced, "balanced"},
    }};
};

}  // namespace tonlark
