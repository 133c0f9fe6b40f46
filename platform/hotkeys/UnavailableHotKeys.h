#pragma once

#include "platform/hotkeys/HotKeys.h"

namespace tonlark {

// The hot-key service of a run without a desktop service: no handler can be installed and no
// chord registered, so every hot key reports that it could not be set up.
class UnavailableHotKeys final : public HotKeyService {
public:
    Registration registerHotKey(std::uint32_t, std::uint32_t, const HotKeyID&) override { return {}; }
    void unregisterHotKey(Handle) override {}
    std::optional<Handle> installHandler(Handler) override { return std::nullopt; }
    void removeHandler(Handle) override {}
};

}  // namespace tonlark
