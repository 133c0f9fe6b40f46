#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/EqualizerSettings.h"

namespace tonlark {

// The four equaliser presets offered as chips beside the curve.
enum class EqualizerPreset { flat, voice, warm, clarity };

struct EqualizerPresets final {
    static constexpr std::array<EqualizerPreset, 4> allCases{EqualizerPreset::flat, EqualizerPreset::voice,
                                                            EqualizerPreset::warm, EqualizerPreset::clarity};
    // "flat", "voice", "warm", "clarity".
    static std::string_view rawValue(EqualizerPreset preset);
    // Exactly one of the four raw values (case-sensitive); anything else is no preset.
    static std::optional<EqualizerPreset> fromRawValue(std::string_view raw);
    // The English title ("Flat", ...), the key of its translation.
    static const char* title(EqualizerPreset preset);
    static EqualizerSettings settings(EqualizerPreset preset);
    // The preset whose gains equal the cleaned settings exactly, if any.
    static std::optional<EqualizerPreset> matching(const EqualizerSettings& settings);
};

}  // namespace tonlark
