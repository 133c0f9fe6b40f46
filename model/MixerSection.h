#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tonlark {

// The sections of the mixer window, in the order of its sidebar.
enum class MixerSection { mixer, scenes, automation, history, settings };

inline constexpr std::array<MixerSection, 5> allMixerSections{MixerSection::mixer, MixerSection::scenes,
                                                              MixerSection::automation, MixerSection::history,
                                                              MixerSection::settings};

// "mixer", "scenes", "automation", "history", "settings".
std::string_view rawValue(MixerSection section);
// The section of a raw value (exact, case-sensitive); nothing for any other text.
std::optional<MixerSection> mixerSectionFromRawValue(std::string_view raw);
// The localizable title: "Mixer", "Scenes", "Automation", "History", "Settings".
QString title(MixerSection section);

}  // namespace tonlark
