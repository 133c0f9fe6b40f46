#pragma once

#include <optional>
#include <string>

namespace tonlark {

// The quick mute of all controlled applications and the one application left audible by
// solo.
struct QuickMixState final {
    bool muted = false;
    std::optional<std::string> soloID;

    void toggleMute() { muted = !muted; }
    // Soloing the soloed application clears the solo; any other one replaces it.
    void toggleSolo(const std::string& sourceID) {
        if (soloID == sourceID) {
            soloID.reset();
        } else {
            soloID = sourceID;
        }
    }
    void clearSolo() { soloID.reset(); }
    void clear() { *this = QuickMixState(); }

    // Nothing is audible while muted; otherwise everything, or only the soloed application.
    bool isAudible(const std::string& sourceID) const { return !muted && (!soloID || *soloID == sourceID); }

    friend bool operator==(const QuickMixState&, const QuickMixState&) = default;
};

}  // namespace tonlark
