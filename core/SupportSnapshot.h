#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Json.h"
#include "core/RecoveryKind.h"

namespace tonlark {

// The diagnostics report: versions, counts and states, never identifiers, names or paths of
// applications. The model fills it in; the diagnostics view shows `reportText()`.
struct SupportSnapshot final {
    int reportVersion = 1;  // version of this report's layout
    std::string appVersion;
    std::string operatingSystem;
    std::string architecture;
    bool discoveryEnabled = false;                   // monitoring is switched on
    bool audioCallbacksObservedThisSession = false;  // some session's IO procedure ran since launch
    int visibleSourceCount = 0;                      // rows shown
    int eligibleSourceCount = 0;                     // rows that can be controlled
    int activeControlCount = 0;                      // controlled sessions running
    int failedSourceCount = 0;                       // sources whose tap session failed
    int availableOutputCount = 0;                    // output devices listed
    bool hardwareQuerySucceeded = false;             // the device list and default output were read
    bool defaultOutputAvailable = false;             // a default output device exists
    std::optional<double> outputSampleRate;          // nominal rate of the default output, Hz
    bool cleanupRequiresRestart = false;             // a teardown failed
    std::optional<RecoveryKind> recoveryKind;        // kind of the error shown
    std::optional<std::int32_t> audioErrorCode;      // audio-system status of the error shown
    bool shortcutEnabled = false;                    // the panel's global shortcut is on
    bool shortcutRegistered = false;                 // and registered with the system

    SupportSnapshot(std::string appVersion, std::string operatingSystem, std::string architecture)
        : appVersion(std::move(appVersion)),
          operatingSystem(std::move(operatingSystem)),
          architecture(std::move(architecture)) {}

    // The report as pretty-printed JSON with sorted keys (slashes not escaped; absent
    // optionals left out), or "Diagnostic report unavailable." when it cannot be encoded.
    std::string reportText() const;

    friend bool operator==(const SupportSnapshot&, const SupportSnapshot&) = default;
};

// Every field under its name; the three optionals are left out when absent.
template <>
struct JsonCodec<SupportSnapshot> {
    static OrderedJson encode(const SupportSnapshot& s);
    static SupportSnapshot decode(const Json& j);
};

}  // namespace tonlark
