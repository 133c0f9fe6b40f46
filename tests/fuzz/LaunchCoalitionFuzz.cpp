// The coalition report parser: any output either proves a coalition or gives nothing.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/LaunchCoalition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    for (const std::int32_t pid : {812, -3}) {
        if (const auto c = tonlark::LaunchCoalition::fromOutput(output, pid, "com.kagi.orion")) {
            if (c->owner != "com.kagi.orion") std::abort();
        }
    }
    return 0;
}
