#pragma once

#include <memory>

#include "platform/eventtap/EventTap.h"

namespace tonlark {

// The event taps of a run without a desktop service: the process is never trusted and no tap
// can be created, so the media keys report that they cannot be caught.
class UnavailableEventTaps final : public EventTapService {
public:
    bool isProcessTrusted(bool) override { return false; }
    std::unique_ptr<EventTap> createTap(std::uint64_t, Callback) override { return nullptr; }
};

}  // namespace tonlark
