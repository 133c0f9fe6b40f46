/*
 * Maps each preset to its stored text, title and gains, and finds presets back from text or gains
 * by walking allCases, so a preset missing from that list would never be found.
 */
#include "core/EqualizerPreset.h"

namespace tonlark {

std::string_view EqualizerPresets::rawValue(EqualizerPreset preset) {
    switch (preset) {
    case EqualizerPreset::flat: return "flat";
    case EqualizerPreset::voice: return "voice";
    case EqualizerPreset::warm: return "warm";
    case EqualizerPreset::clarity: return "clarity";
    }
    // Reached only by a value outside the enumeration, which is treated as flat.
    return "flat";
}

std::optional<EqualizerPreset> EqualizerPresets::fromRawValue(std::string_view raw) {
    for (EqualizerPreset p : allCases) {
        if (rawValue(p) == raw) return p;
    }
    return std::nullopt;
}

const char* EqualizerPresets::title(EqualizerPreset preset) {
    switch (preset) {
    case EqualizerPreset::flat: return "Flat";
    case EqualizerPreset::voice: return "Voice";
    case EqualizerPreset::warm: return "Warm";
    case EqualizerPreset::clarity: return "Clarity";
    }
    return "Flat";
}

EqualizerSettings EqualizerPresets::settings(EqualizerPreset preset) {
    switch (preset) {
    case EqualizerPreset::flat: return EqualizerSettings(0, 0, 0);
    case EqualizerPreset::voice: return EqualizerSettings(-2.5, 2.5, 1.5);
    case EqualizerPreset::warm: return EqualizerSettings(3, -0.5, -1.5);
    case EqualizerPreset::clarity: return EqualizerSettings(-1, 1, 3);
    }
    return {};
}

std::optional<EqualizerPreset> EqualizerPresets::matching(const EqualizerSettings& settings) {
    const EqualizerSettings clean = settings.sanitized();
    for (EqualizerPreset p : allCases) {
        // The parameter hides the function of the same name, hence the qualified call. Exact
        // comparison works because both sides went through the same clamping: 9, -0.5, -1.5
        // becomes 6, -0.5, -1.5 and so matches no preset.
        if (EqualizerPresets::settings(p) == clean) return p;
    }
    return std::nullopt;
}

}  // namespace tonlark
