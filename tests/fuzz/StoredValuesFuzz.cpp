// Every stored-value decoder: any bytes either decode or give nothing, in time linear in their
// size; a value that decodes encodes and decodes back to itself.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "core/DuckingSettings.h"
#include "core/EqualizerSettings.h"
#include "core/LimiterSettings.h"
#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "core/RecentAudioHistory.h"
#include "core/ShortcutChord.h"
#include "core/VolumeSetting.h"

namespace {

template <class T>
void roundTrip(std::string_view text) {
    const auto value = tonlark::decodeJson<T>(text);
    if (!value) return;
    const auto encoded = tonlark::encodeJson(*value);
    if (!encoded) std::abort();  // a decoded value always encodes
    const auto again = tonlark::decodeJson<T>(*encoded);
    if (!again || !(*again == *value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    roundTrip<tonlark::MixerLibrary>(text);
    roundTrip<tonlark::ListeningSettings>(text);
    roundTrip<tonlark::RecentAudioHistory>(text);
    roundTrip<tonlark::DuckingSettings>(text);
    roundTrip<tonlark::ShortcutChord>(text);
    roundTrip<std::map<std::string, tonlark::VolumeSetting>>(text);
    roundTrip<std::map<std::string, tonlark::EqualizerSettings>>(text);
    roundTrip<std::map<std::string, tonlark::LimiterSettings>>(text);
    return 0;
}
